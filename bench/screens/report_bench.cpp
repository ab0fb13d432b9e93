// report_bench DB [PDF]: the standard report of every incapacity of company 1 in the demo
// database DB (fill it first with webhost_bench_fill), prepared and written as PDF as the
// preview's download does. Prints the rows, the time of each phase and the process's peak
// memory (resident set) before and after.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "appserver/embedded_server.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap.h"
#include "screens/dtm_reporte.h"
#include "screens/frm_nm_incap.h"

namespace {

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zn;
  if (argc < 2) {
    std::fprintf(stderr, "usage: report_bench DB [PDF]\n");
    return 2;
  }
  const std::string db = argv[1];
  const std::string pdf = argc > 2 ? argv[2] : db + ".pdf";
  try {
    appserver::RegisterEmbeddedServers();
    appserver::TDemoLogin login = appserver::PrepareDemoDatabase("sqlite", db);
    gStProtocolo = "sqlite";
    gStAliasCnx = db;
    gStParUsu = "ADMIN";
    gStParPas = login.Password;
    gStParEmp = "1";
    auto libre = std::make_unique<TDtmGnLibre>();
    DtmGnLibre = libre.get();
    auto dtm = std::make_unique<TDtmNmIncap>();
    auto reporte = std::make_unique<TDtmReporte>();
    DtmReporte = reporte.get();
    auto form = std::make_unique<TfrmNmIncap>();
    form->DoCreate();
    const int rows = dtm->QryNmIncap->RecordCount();
    const double before = PeakMb();

    auto t0 = std::chrono::steady_clock::now();
    reporte->GenerarReporte("P", 0);  // no preview installed: the prepared pages stay
    const double prepare = Seconds(t0);
    TReport& r = reporte->frxRptNmIncap();
    auto t1 = std::chrono::steady_clock::now();
    r.ExportToPdf(pdf);
    const double write = Seconds(t1);
    std::printf("rows %d, pages %d, prepare %.2f s, PDF %.2f s (%.1f MB), total %.2f s\n", rows,
                r.PreparedPageCount(), prepare, write,
                double(std::filesystem::file_size(pdf)) / 1e6, prepare + write);
    std::printf("peak resident memory: %.0f MB with the list loaded, %.0f MB after the report\n",
                before, PeakMb());
    FreeComponent(form);
    form.reset();
    DtmReporte = nullptr;
    reporte.reset();
    dtm.reset();
    DtmGnLibre = nullptr;
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "report_bench: %s\n", e.what());
    return 1;
  }
}

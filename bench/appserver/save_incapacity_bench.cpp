// One full save of a new incapacity through the embedded server on SQLite: the record keyed as a
// person does (employee, concept, number, dates, days, base and value, each with its field
// rules), then the post with every save rule switched on (30-day limit, vacation and assignment
// overlaps, the recovery question answered, milestones, child-licence days), the apply and the
// request flags. Prints the median and the spread of ROUNDS saves (the aim: median under 20 ms).
//
// save_incapacity_bench [ROUNDS]; the database goes to $ZN_TEST_TMP (or /tmp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appserver/credentials.h"
#include "appserver/embedded_server.h"
#include "platform/data/connection.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_ui_host.h"
#include "records/dtm_nm_incap.h"
#include "rtl/date_time.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 101;
  const char* tmp = std::getenv("ZN_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "appserver";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "bench_save_incapacity.db").string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);

  const std::string password = zn::appserver::GenerateSecret(16);
  zn::appserver::CreateDemoDatabase("sqlite", file, "ADMIN", password);
  zn::appserver::RegisterEmbeddedServers();
  zn::SDCOMConnection connection;
  connection.SetConnectionParams({"sqlite", file, "", "ADMIN", password});
  connection.Open();  // the login is not part of what is measured

  zn::TScriptedUiHost ui;
  zn::Application().SetTag(1);
  zn::gStCodiUsua = "ADMIN";
  zn::TDtmGnLibre libre;
  zn::DtmGnLibre = &libre;
  auto dtm = std::make_unique<zn::TDtmNmIncap>();
  dtm->SetRemoteServer(&connection);
  // What the company change leaves for company 1, with every rule on.
  dtm->gSmPaiEmpr = 1;
  dtm->gInNumDiaX180 = 180;
  dtm->gStNomEPS = "EPS";
  dtm->gSmCodVact = 120;
  dtm->gStZ0000357 = "S";
  dtm->gStZ0000070 = "S";
  dtm->gZ0000008 = true;
  dtm->GenerarSQLConceptos("ADMIN");
  zn::SClientDataSet& q = *dtm->QryNmIncap;
  q.Open();

  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    const zn::TDateTime from = zn::EncodeDate(2026, 1, 5) + 7 * (r % 50);
    auto start = Clock::now();
    q.Append();
    q.FieldByName("cod_empl").SetAsFloat(1001);
    q.FieldByName("cod_conc").SetAsInteger(101);
    q.FieldByName("num_reso").SetAsString("B-" + std::to_string(r));
    q.FieldByName("fec_desd").SetAsDateTime(from);
    q.FieldByName("fec_hast").SetAsDateTime(from + 4);
    q.FieldByName("fec_inic").SetAsDateTime(from);
    q.FieldByName("num_dias").SetAsFloat(5);
    q.FieldByName("bas_liqu").SetAsFloat(500000);
    q.FieldByName("val_inca").SetAsFloat(333333);
    ui.AnswerQuestion(zn::mrYes, "recobro");
    q.Post();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // Every save asked the recovery question and stored its row.
  if (!ui.Failures().empty() || ui.PendingAnswers() != 0 ||
      ui.Messages().size() != static_cast<size_t>(rounds) || q.ChangeCount() != 0 ||
      q.FieldByName("tip_inca").AsString() != "IGE" || q.FieldByName("NUM_LICP").AsInteger() != 5) {
    std::fprintf(stderr, "the saves did not go as expected\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("saves: %d, rows now %d\n", rounds, q.RecordCount());
  std::printf(
      "full save of a new incapacity, median: %.2f ms (min %.2f, p90 %.2f; aim under "
      "20 ms)\n",
      ms[ms.size() / 2], ms.front(), ms[ms.size() * 9 / 10]);
  dtm.reset();
  zn::DtmGnLibre = nullptr;
  return 0;
}

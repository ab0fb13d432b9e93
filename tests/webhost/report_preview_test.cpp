// The report preview of the web host: the dialog the page gets, the pages and exports it asks
// for while the module waits in the preview, and the progress of a report with its cancel.
#include "webhost/report_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/report/report.h"
#include "webhost/renderer.h"
#include "webhost/web_ui_host.h"
#include "webhost_test_util.h"

namespace zn::webhost {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TLogicThread;
using testing::TPageModel;

class ReportPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zn-preview-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ds_.AddField<TIntegerField>("NUM_DIAS");
    ds_.CreateDataSet();
    for (int i = 1; i <= 120; ++i) ds_.AppendRecord({i});
    report_.Title = "Reporte de prueba";
    report_.AddDataSet("Ds", &ds_);
    TReportPage& page = report_.AddPage("Page1");
    page.AddBand(TBandType::btPageHeader, "PageHeader1", 8).AddMemo("MemTitulo", 0, 0, 100, 6, "Título");
    TReportBand& data = page.AddBand(TBandType::btMasterData, "MasterData1", 5);
    data.DataSetName = "Ds";
    data.AddMemo("MemDias", 0, 0, 30, 5, "[Ds.\"NUM_DIAS\"]");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  TClientDataSet ds_;
  TReport report_;
  TSnapshotStore store_;
};

TEST_F(ReportPreviewTest, ThePageAsksForPagesAndExportsWhileThePreviewIsOpen) {
  TWebRenderer renderer(store_);
  TWebUiHost ui(renderer, dir_.string());
  TWebReportPreview preview(renderer, ui, dir_.string());
  TPageModel page(store_);
  TLogicThread logic;
  logic.Call([&] { preview.Install(); });
  std::atomic<bool> shown{false};
  Application().Post([&] {
    report_.ShowPreview();
    shown = true;
  });
  ASSERT_TRUE(page.WaitFor([&] { return page.meta["dialogs"].size() == 1; }));
  const json d = page.meta["dialogs"][0];
  EXPECT_EQ(d["type"], "preview");
  EXPECT_EQ(d["caption"], "Reporte de prueba");
  const int pages = d["pages"].get<int>();
  EXPECT_GT(pages, 1);
  const int n = d["preview"].get<int>();

  std::string png = logic.Call([&] { return preview.PagePng(n, pages - 1, 48); });
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_TRUE(logic.Call([&] { return preview.PagePng(n, pages, 96); }).empty());
  EXPECT_TRUE(logic.Call([&] { return preview.PagePng(n + 1, 0, 96); }).empty());
  std::string name;
  std::string pdf = logic.Call([&] { return preview.Export(n, "pdf", name); });
  EXPECT_EQ(name, "Reporte-de-prueba.pdf");
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_TRUE(logic.Call([&] { return preview.Export(n, "xls", name); }).empty());
  EXPECT_FALSE(shown);

  // Closing the dialog ends the preview; its report is no longer served.
  logic.Call([&] { ui.Answer(d["id"].get<int>(), {{"cancel", true}}); });
  ASSERT_TRUE(page.WaitFor([&] { return page.meta["dialogs"].empty() && shown; }));
  EXPECT_TRUE(logic.Call([&] { return preview.PagePng(n, 0, 96); }).empty());
  logic.Call([&] { preview.Uninstall(); });
}

TEST_F(ReportPreviewTest, ProgressIsPublishedAndACancelStopsThePreparation) {
  TWebRenderer renderer(store_);
  TWebUiHost ui(renderer, dir_.string());
  TWebReportPreview preview(renderer, ui, dir_.string());
  TPageModel page(store_);
  TLogicThread logic;
  json seen;
  logic.Call([&] {
    preview.Install();
    // The person presses "Cancelar" while row 60 prints.
    report_.OnProgress = [&](int done, int) {
      // The first row was published at once: the page sees how far the report got.
      if (done == 2) seen = json::parse(store_.Changes(0, std::chrono::milliseconds(0)))["meta"];
      if (done == 60) preview.Cancel();
      return true;
    };
  });
  bool aborted = logic.Call([&] {
    try {
      report_.PrepareReport();
    } catch (const EAbort&) {
      return true;
    }
    return false;
  });
  EXPECT_TRUE(aborted);
  EXPECT_FALSE(report_.Prepared());
  // The progress shown went with the cancel; a later report runs to its end.
  ASSERT_TRUE(page.WaitFor([&] { return page.meta.contains("report") && page.meta["report"].is_null(); }));
  EXPECT_EQ(seen["report"], (json{{"done", 1}, {"total", 120}, {"caption", "Reporte de prueba"}}));
  // A cancel with no report running is not kept for the next one.
  logic.Call([&] {
    report_.OnProgress = nullptr;
    preview.Cancel();
    report_.PrepareReport();
    preview.Uninstall();
  });
  EXPECT_TRUE(report_.Prepared());
}

}  // namespace
}  // namespace zn::webhost

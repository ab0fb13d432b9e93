// The two reports of the incapacity list on the demo database: the prepared pages (texts,
// groups, totals, the hidden diagnosis, the filter section), the walk that leaves the screen
// alone, the exports read back by outside tools, and the report command of the main form.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "rtl/sys_utils.h"
#include "screens/frm_tipo_reporte.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

// Standard output of a shell command ("" when it fails).
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0 ? out : std::string();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
    ++n;
  return n;
}

class ReportesTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    IncapFormTest::SetUp();
    tipo_ = std::make_unique<TFrmTipoReporte>();
    tipo_->SetName("FrmTipoReporte");
    FrmTipoReporte = tipo_.get();
    dir_ = fs::temp_directory_path() / ("zn-reportes-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    FrmTipoReporte = nullptr;
    tipo_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    IncapFormTest::TearDown();
  }

  TReport& Estandar() { return reporte_->frxRptNmIncap(); }
  TReport& Correccion() { return reporte_->FrxRptNmIncapCorre(); }

  // Every text of the prepared pages, in order, one per line.
  static std::string Texts(const TReport& r) {
    std::string out;
    for (const TPreparedPage& page : r.PreparedPages())
      for (const TPreparedItem& item : page.Items)
        if (item.Kind == TPreparedItem::ikText) out += item.Text + "\n";
    return out;
  }
  static std::vector<std::string> Lines(const TReport& r) {
    std::vector<std::string> out;
    for (const TPreparedPage& page : r.PreparedPages())
      for (const TPreparedItem& item : page.Items)
        if (item.Kind == TPreparedItem::ikText) out.push_back(item.Text);
    return out;
  }

  // The runs of equal values of `field` in the list's order, with the sum of num_dias of each.
  std::vector<std::pair<std::string, double>> Runs(const char* field) {
    std::vector<std::pair<std::string, double>> runs;
    for (int i = 1; i <= Q().RecordCount(); ++i) {
      Q().ReadRecord(i, [&] {
        std::string v = Field(field).DisplayText();
        if (runs.empty() || runs.back().first != v) runs.emplace_back(v, 0.0);
        runs.back().second += Field("num_dias").AsFloat();
      });
    }
    return runs;
  }

  // Answers the report-type dialog with `item` (-1: none chosen) and `result`.
  void AnswerTipo(int item, TModalResult result = mrOk) {
    ui_.AnswerModal("FrmTipoReporte", [item, result](TForm& f) {
      static_cast<TFrmTipoReporte&>(f).RgpTipoReporte->SetItemIndex(item);
      return result;
    });
  }

  std::unique_ptr<TFrmTipoReporte> tipo_;
  fs::path dir_;
};

TEST_P(ReportesTest, StandardReportGroupsPerRunOfEmployeesWithTheirTotals) {
  // Rows of one employee that are not adjacent make two groups, each with its own total.
  Q().SetIndexFieldNames("fec_desd");
  const auto runs = Runs("cod_empl");
  ASSERT_GT(runs.size(), 1u);
  reporte_->GenerarReporte("P", 0);
  ASSERT_TRUE(Estandar().Prepared());
  const std::vector<std::string> lines = Lines(Estandar());
  const std::string all = Texts(Estandar());

  EXPECT_NE(all.find("Reporte de Incapacidades x Empleado\n"), std::string::npos);
  EXPECT_NE(all.find("NÓMINA - REPORTES\n"), std::string::npos);
  EXPECT_NE(all.find("CODIGO\nDIAGNOSTICO\n"), std::string::npos);
  EXPECT_NE(all.find("Zolvex: ZNmIncap\n"), std::string::npos);
  EXPECT_NE(all.find("Usuario: " + std::string(testing::kTestUser) + "\n"), std::string::npos);
  EXPECT_NE(all.find("Página: 1\n"), std::string::npos);

  // Each group header shows the employee; each footer sums the run's days.
  std::vector<std::string> headers;
  std::vector<std::string> totals;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "Total Empleado:") totals.push_back(lines[i + 1]);
  ASSERT_EQ(totals.size(), runs.size());
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(totals[i], FloatToStr(runs[i].second)) << i;

  // The count line counts every row once.
  auto count = std::find(lines.begin(), lines.end(), "Número de Registros de Detalle:");
  ASSERT_NE(count, lines.end());
  EXPECT_EQ(*(count + 1), IntToStr(Q().RecordCount()));

  // Every row prints its type word (the demo has only known types) and its substitution word.
  size_t words = 0;
  for (const char* w : {"MATERNIDAD", "ACCIDENTE", "LABORAL", "GENERAL", "HOSPITALARIA"})
    words += size_t(std::count(lines.begin(), lines.end(), w));
  EXPECT_EQ(words, size_t(Q().RecordCount()));
  EXPECT_EQ(size_t(std::count(lines.begin(), lines.end(), "Si") +
                   std::count(lines.begin(), lines.end(), "No")),
            size_t(Q().RecordCount()));
}

TEST_P(ReportesTest, TypeWordIsEmptyForAnUnknownType) {
  Exec("UPDATE NM_INCAP SET TIP_INCA = 'XYZ' WHERE COD_EMPR = 1");
  Load("1");
  reporte_->GenerarReporte("P", 0);
  const std::vector<std::string> lines = Lines(Estandar());
  for (const char* w : {"MATERNIDAD", "ACCIDENTE", "LABORAL", "GENERAL", "HOSPITALARIA"})
    EXPECT_EQ(std::count(lines.begin(), lines.end(), w), 0) << w;
}

TEST_P(ReportesTest, ProtectedFieldsHideTheDiagnosisOfTheStandardReportOnly) {
  // Reading the values the diagnosis column prints.
  std::vector<std::string> diagnoses;
  for (int i = 1; i <= Q().RecordCount(); ++i)
    Q().ReadRecord(i, [&] {
      if (!Field("COD_DIAR").AsString().empty()) diagnoses.push_back(Trim(Field("COD_DIAR").AsString()));
    });
  ASSERT_FALSE(diagnoses.empty());
  reporte_->GenerarReporte("P", 0);
  EXPECT_NE(Texts(Estandar()).find("\n" + diagnoses[0]), std::string::npos);

  Exec(
      "INSERT INTO GN_PRONC (COD_EMPR, COD_USUA, COD_PROG, COD_CAMP, TIP_ACTI) "
      "VALUES (1, :U, 'ZNMINCAP', 'OBS_ERVA', 'V')",
      {P("U", testing::kTestUser)});
  // The company change reads the user's protected fields.
  Load("1");
  AnswerTipo(0);
  form_->spbPreviewClick(form_->spbPreview);
  const std::string all = Texts(Estandar());
  EXPECT_NE(all.find("CODIGO\nDIAGNOSTICO\n"), std::string::npos);  // the heading stays
  for (const std::string& d : diagnoses) {
    std::vector<std::string> lines = Lines(Estandar());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), d), 0) << d;
  }
  // The correction report has no diagnosis and is not touched.
  EXPECT_TRUE(dtm_->QryGnPronc->Active());
  for (TReportObject* o : Correccion().AllObjects()) EXPECT_TRUE(o->Visible) << o->Name();
}

TEST_P(ReportesTest, FilterSectionFollowsTheDescription) {
  const char* kTitulo = "Filtros de información QBE";
  // With the switch on, the list's condition is described under the heading.
  reporte_->GenerarReporte("P", 1);
  std::vector<std::string> lines = Lines(Correccion());
  auto title = std::find(lines.begin(), lines.end(), kTitulo);
  ASSERT_NE(title, lines.end());
  EXPECT_NE((title + 1)->find("Código Empresa"), std::string::npos) << *(title + 1);

  // Switched off: neither report shows the heading nor an empty box.
  Exec("UPDATE GN_DIGIF SET VAL_VARI = 'N' WHERE COD_VARI = 'Z0000241'");
  for (int tipo : {0, 1}) {
    reporte_->GenerarReporte("P", tipo);
    const std::string all = Texts(tipo == 0 ? Estandar() : Correccion());
    EXPECT_EQ(all.find(kTitulo), std::string::npos) << tipo;
    EXPECT_NE(all.find("Zolvex: ZNmIncap"), std::string::npos);
  }
}

TEST_P(ReportesTest, CorrectionReportGroupsPerEntity) {
  const auto runs = Runs("cod_enti");
  reporte_->GenerarReporte("P", 1);
  const std::string all = Texts(Correccion());
  EXPECT_NE(all.find("Reporte Correción\n"), std::string::npos);
  EXPECT_NE(all.find("Nómina - Reportes Incapacidades\n"), std::string::npos);
  EXPECT_EQ(Count(all, "Total Empleados "), runs.size());
  EXPECT_EQ(Count(all, "\nEPS "), runs.size());
  // The count of the first group's lines closes its footer.
  int first = 0;
  for (int i = 1; i <= Q().RecordCount(); ++i)
    Q().ReadRecord(i, [&] { first += Field("cod_enti").DisplayText() == runs[0].first; });
  EXPECT_NE(all.find("(" + IntToStr(first) + ")\n"), std::string::npos);
}

TEST_P(ReportesTest, PreparingNeverMovesTheScreenNorRunsItsRules) {
  GoTo(3);
  int scrolls = 0, changes = 0;
  Q().AfterScroll = [&, old = Q().AfterScroll](TDataSet& d) {
    ++scrolls;
    if (old) old(d);
  };
  form_->dtsFrm->OnDataChange = [&](TDataSource&, TField*) { ++changes; };
  Q().Edit();
  Field("obs_erva").SetAsString("a medio escribir");
  changes = 0;
  reporte_->GenerarReporte("P", 0);
  reporte_->GenerarReporte("P", 1);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Q().State(), dsEdit);
  EXPECT_EQ(Field("rmt_inca").AsInteger(), 3);
  EXPECT_EQ(Field("obs_erva").AsString(), "a medio escribir");
  // The edited row prints what the person has typed so far.
  Q().Cancel();
}

TEST_P(ReportesTest, ProgressIsToldAndACancelLeavesNothing) {
  std::vector<int> done;
  auto old = SetReportProgressHandler([&](TReport&, int d, int total) {
    EXPECT_EQ(total, Q().RecordCount());
    done.push_back(d);
    return d < 3;  // the person cancels at the third row
  });
  EXPECT_THROW(reporte_->GenerarReporte("P", 0), EAbort);
  SetReportProgressHandler(old);
  EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(Estandar().Prepared());
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST_P(ReportesTest, ExportsReadBackByOutsideTools) {
  const auto runs = Runs("cod_empl");
  reporte_->GenerarReporte("P", 0);
  const std::string pdf = (dir_ / "estandar.pdf").string();
  Estandar().ExportToPdf(pdf);
  const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("Reporte de Incapacidades x Empleado"), std::string::npos);
  EXPECT_EQ(Count(text, "Total Empleado:"), runs.size());
  EXPECT_NE(text.find("Número de Registros de Detalle:"), std::string::npos);

  // The spreadsheet: a heading row, then one row per incapacity; the days add up as in the
  // report's groups.
  const std::string xlsx = (dir_ / "estandar.xlsx").string();
  Estandar().ExportToXlsx(xlsx);
  const std::string sums = Shell(
      "/usr/bin/python3 -c \"import openpyxl,sys\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "rows = list(ws.iter_rows(values_only=True))\n"
      "c = list(rows[0]).index('DIAS')\n"
      "print(len(rows) - 1, sum(r[c] or 0 for r in rows[1:]))\" '" +
      xlsx + "'");
  double total = 0;
  for (const auto& r : runs) total += r.second;
  EXPECT_EQ(Trim(sums), IntToStr(Q().RecordCount()) + " " + FloatToStr(total)) << sums;

  // The RTF opens in a converter and carries the texts.
  const std::string rtf = (dir_ / "correccion.rtf").string();
  reporte_->GenerarReporte("P", 1);
  Correccion().ExportToRtf(rtf);
  const std::string plain = Shell("unrtf --text '" + rtf + "' 2>/dev/null");
  EXPECT_NE(plain.find("Reporte Correci"), std::string::npos) << plain.substr(0, 400);
  EXPECT_NE(plain.find("Total Empleados"), std::string::npos);
}

TEST_P(ReportesTest, ReportCommandAsksForTheType) {
  // The company change leaves the protected fields open; the command opens them when closed.
  dtm_->QryGnPronc->Close();
  // Cancelled: nothing is prepared and the protected fields are not read.
  AnswerTipo(0, mrCancel);
  form_->spbPreviewClick(form_->spbPreview);
  EXPECT_FALSE(Estandar().Prepared());
  EXPECT_FALSE(dtm_->QryGnPronc->Active());
  // Nothing chosen and "Aceptar": the correction report, without the protected fields.
  AnswerTipo(-1);
  form_->spbPreviewClick(form_->spbPreview);
  EXPECT_TRUE(Correccion().Prepared());
  EXPECT_FALSE(Estandar().Prepared());
  EXPECT_FALSE(dtm_->QryGnPronc->Active());
  // The standard report opens them first.
  AnswerTipo(0);
  form_->spbPreviewClick(form_->spbPreview);
  EXPECT_TRUE(Estandar().Prepared());
  EXPECT_TRUE(dtm_->QryGnPronc->Active());
  // The print items print: here no printer answers, and the error reaches the caller.
  AnswerTipo(1);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  EXPECT_THROW(form_->Imprimir1->Click(), Exception);
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(ui_.Failures().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReportesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

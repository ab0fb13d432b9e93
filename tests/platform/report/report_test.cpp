/*
 * Drives the report engine end to end: a fixture fills an in-memory dataset, builds one landscape
 * report over it, prepares it, and compares the prepared pages, the table rows and the exported
 * files with literal expectations. Text checks flatten the prepared pages into strings, while the
 * PDF and XLSX tests read their output back with external tools. The image tests decode PNG
 * headers or single pixels. The printing tests put a fake lp at the front of the process by
 * replacing PATH. Most tests call Fill and Build first and then set hooks, since the hooks run
 * while pages are being prepared.
 */
#include "platform/report/report.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

// The directory name joins the process id and the running test's name, so parallel runs do not
// collide. It must be called from inside a running test, and a second call in the same test wipes
// what the first call's directory held.
std::string ScratchDir() {
  const char* base = std::getenv("ZN_TEST_TMP");
  // A variable that is set but blank counts as unset, otherwise the path would become relative to
  // the working directory.
  fs::path dir = fs::path(base && *base ? base : "/tmp") /
                 ("report-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// Binary mode keeps the bytes as written. A file that cannot be opened yields an empty string, so
// a missing export shows up as a failed comparison in the caller.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs a command line built by the test itself (fixed programs, scratch paths) and returns its
// standard output.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // A pipe that cannot be opened gives empty output, and the exit status of the command is
  // dropped. A missing tool therefore surfaces as expected text not being found.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The member order is the order in which SetUp adds the fields, because Fill passes the values to
// AppendRecord by position.
struct Row {
  int empl;
  const char* name;
  int days;
  double value;
  const char* type;
};

// The report keeps a pointer to the dataset, so ds_ is declared before report_ and is destroyed
// after it.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This label becomes the spreadsheet heading of the first column, since Build puts no column
    // header memo above the employee number.
    ds_.AddField<TIntegerField>("COD_EMPL")->SetDisplayLabel("Identificación");
    ds_.AddField<TStringField>("NOMBRE", 60)->SetDisplayLabel("Nombre");
    ds_.AddField<TIntegerField>("NUM_DIAS")->SetDisplayLabel("Días");
    ds_.AddField<TFloatField>("VAL_INCA", true)->SetDisplayLabel("Valor");
    ds_.AddField<TStringField>("TIP_INCA", 3);
    ds_.CreateDataSet();
  }
  void Fill(const std::vector<Row>& rows) {
    for (const Row& r : rows) ds_.AppendRecord({r.empl, r.name, r.days, r.value, r.type});
    // Leaves the cursor on record 1, whatever the number of rows appended. Tests that check the
    // cursor afterwards move it themselves.
    ds_.First();
  }

  // Landscape letter: a page header with the page counter, a column header, a group per
  // employee, the detail line, the group total, the summary and a page footer.
  void Build(double detailHeight = 5) {
    // The name also serves as the sheet title in the XLSX export.
    report_.Name = "Incapacidades";
    report_.AddDataSet("Ds", &ds_);
    // Declared variables have a default to print when no callback answers. An undeclared and
    // unanswered name makes the preparation fail instead.
    report_.SetVariable("gStFiltQBE", "");
    report_.SetVariable("gStCodUsua", "");
    TReportPage& page = report_.AddPage("Page1");
    // Sizes are in millimetres: 11 x 8.5 inches. With 5 mm margins the height left is 205.9, and
    // the page header (12), column header (8) and page footer (6) leave 179.9 for the body. The
    // page break tests depend on these numbers.
    page.PaperWidth = 279.4, page.PaperHeight = 215.9;
    page.SetMargins(5);
    TReportBand& header = page.AddBand(TBandType::btPageHeader, "PageHeader1", 12);
    TReportMemo& title = header.AddMemo("MemTitulo", 0, 0, 150, 6, "NÓMINA - REPORTES");
    title.Font.Bold = true;
    header.AddMemo("MemPagina", 200, 0, 69, 6, "Página: [Page#] de [TotalPages#]").HAlign =
        THAlign::haRight;
    TReportBand& columns = page.AddBand(TBandType::btColumnHeader, "ColumnHeader1", 8);
    columns.AddLine("Rule1", 0, 0, 269, 0);
    columns.AddMemo("HdrNombre", 30, 1, 80, 6, "NOMBRES Y\nAPELLIDOS");
    columns.AddMemo("HdrDias", 120, 1, 20, 6, "DIAS");
    TReportBand& group = page.AddBand(TBandType::btGroupHeader, "GroupHeader1", 6);
    // A new group starts when this value differs from the previous row's. Rows are not sorted, so
    // a value that returns later opens another group.
    group.Condition = "Ds.\"COD_EMPL\"";
    TReportMemo& box = group.AddMemo("MemEmpl", 0, 0, 100, 6, "[Ds.\"COD_EMPL\"]");
    box.Frame.All();
    // Among the objects built here only the group box has this fill, which is how a later test
    // recognises it among the prepared items.
    box.FillColor = rclBtnFace;
    TReportBand& data = page.AddBand(TBandType::btMasterData, "MasterData1", detailHeight);
    data.DataSetName = "Ds";
    data.AddMemo("MemEmplD", 0, 0, 25, 5, "[Ds.\"COD_EMPL\"]");
    data.AddMemo("MemNombre", 30, 0, 80, 5, "[<Ds.\"NOMBRE\">]");
    data.AddMemo("MemDias", 120, 0, 20, 5, "[Ds.\"NUM_DIAS\"]").HAlign = THAlign::haRight;
    // Starts without text; an OnBeforePrint hook fills it for each row. Without a hook the column
    // stays in the table rows as an empty cell.
    data.AddMemo("MemTipo", 150, 0, 30, 5, "");
    TReportBand& footer = page.AddBand(TBandType::btGroupFooter, "GroupFooter1", 6);
    // Both aggregates cover the current group only: the sum adds the days of its rows and the
    // count is the number of detail lines printed for it.
    footer.AddMemo("MemTotal", 0, 0, 140, 6,
                   "Total Empleado: [SUM(<Ds.\"NUM_DIAS\">)] en [COUNT(MasterData1)] líneas");
    TReportBand& summary = page.AddBand(TBandType::btSummary, "ReportSummary1", 12);
    summary.AddMemo("MemRegistros", 0, 0, 100, 5, "Número de Registros de Detalle: [Line#]");
    summary.AddMemo("MemTitFiltro", 0, 5, 100, 5, "Filtros de información QBE").Font.Bold = true;
    // The memo is declared 2 mm high at offset 10 of a 12 mm band, so a longer filter text relies
    // on stretching to be shown in full.
    summary.AddMemo("MemFiltro", 0, 10, 269, 2, "[gStFiltQBE]").StretchToText = true;
    TReportBand& pageFooter = page.AddBand(TBandType::btPageFooter, "PageFooter1", 6);
    pageFooter.AddMemo("MemUsuario", 0, 0, 100, 6, "Usuario: [gStCodUsua]");
  }

  // Every text of the prepared pages, page by page.
  std::vector<std::vector<std::string>> Texts() const {
    std::vector<std::vector<std::string>> pages;
    for (const TPreparedPage& p : report_.PreparedPages()) {
      pages.emplace_back();
      for (const TPreparedItem& item : p.Items)
        if (item.Kind == TPreparedItem::ikText) pages.back().push_back(item.Text);
    }
    return pages;
  }
  std::vector<std::string> AllTexts() const {
    std::vector<std::string> all;
    for (auto& page : Texts()) all.insert(all.end(), page.begin(), page.end());
    return all;
  }
  // Counts whole texts that are equal, not substrings: "7" does not match "Total Empleado: 7".
  int Count(const std::string& text) const {
    int n = 0;
    for (auto& t : AllTexts()) n += t == text;
    return n;
  }

  TClientDataSet ds_;
  TReport report_;
};

// PNG bytes of a small drawing, for a picture object.
std::string RenderPngOfOnePage() {
  // One band and one filled memo cover the whole 20 x 10 mm page, with no margins. Any point away
  // from the lettering has the fill colour, which the picture test samples later.
  TReport r;
  TReportPage& page = r.AddPage("P");
  page.PaperWidth = 20, page.PaperHeight = 10;
  page.SetMargins(0);
  TReportMemo& m = page.AddBand(TBandType::btSummary, "S", 10).AddMemo("M", 0, 0, 20, 10, "logo");
  m.FillColor = 0x3366CC;
  r.PrepareReport();
  return r.RenderPagePng(0, 72);
}

// Three runs come out of four rows: 7 with 3 + 2 days, 9 with 10, and 7 again with 4. The expected
// totals 5, 10 and 4 throughout the tests follow from this.
const std::vector<Row> kRows = {
    {7, "José Núñez", 3, 150000.5, "IGE"},
    {7, "José Núñez", 2, 100000, "LMA"},
    {9, "Ana Peña", 10, 500000, "ATR"},
    {7, "José Núñez", 4, 200000, "XXX"},  // the same employee again, not adjacent
};

TEST_F(ReportTest, GroupsRunsOfEqualValuesWithTheirOwnTotalsAndCounts) {
  Fill(kRows);
  Build();
  // Moves the cursor away from the first record, so that the check on RecNo at the end can tell a
  // restored cursor from one merely rewound.
  ds_.Last();
  report_.PrepareReport();
  ASSERT_EQ(report_.PreparedPageCount(), 1);
  // Employee 7 prints two groups: the dataset's order is kept.
  EXPECT_EQ(Count("7"), 2 + 3);  // two group boxes, three detail lines
  EXPECT_EQ(Count("Total Empleado: 5 en 2 líneas"), 1);
  EXPECT_EQ(Count("Total Empleado: 10 en 1 líneas"), 1);
  EXPECT_EQ(Count("Total Empleado: 4 en 1 líneas"), 1);
  EXPECT_EQ(Count("Número de Registros de Detalle: 4"), 1);
  EXPECT_EQ(Count("Página: 1 de 1"), 1);
  // The totals follow their groups: 5, then 10, then 4, top to bottom.
  std::vector<std::string> order;
  // "Total Empleado: " is 16 characters long, so two characters from offset 16 give the start of
  // the sum: "5 " for a one-digit total and "10" for a two-digit one.
  for (auto& t : AllTexts())
    if (t.rfind("Total", 0) == 0) order.push_back(t.substr(16, 2));
  EXPECT_EQ(order, (std::vector<std::string>{"5 ", "10", "4 "}));
  // The cursor is back where it was.
  EXPECT_EQ(ds_.RecNo(), 4);
}

TEST_F(ReportTest, AnEmptyDataSetPrintsOnlyHeadersSummaryAndFooter) {
  Build();
  report_.PrepareReport();
  ASSERT_EQ(report_.PreparedPageCount(), 1);
  EXPECT_EQ(Count("Número de Registros de Detalle: 0"), 1);
  // The group footer is the only object whose text holds "Total", so its absence shows that no
  // group was opened for a dataset without rows.
  for (auto& t : AllTexts()) EXPECT_EQ(t.find("Total"), std::string::npos) << t;
  EXPECT_TRUE(report_.TableRows().empty());
}

TEST_F(ReportTest, PageBreaksKeepBandsAboveTheFooterAndNumberThePages) {
  std::vector<Row> rows;
  // Integer division gives employee 0 to rows 0-29, 1 to rows 30-59 and so on: four groups of 30
  // rows each.
  for (int i = 0; i < 120; ++i) rows.push_back({i / 30, "Empleado", 1, 1, "IGE"});
  Fill(rows);
  Build();
  report_.PrepareReport();
  int pages = report_.PreparedPageCount();
  // 120 lines of 5 mm, 4 groups of 12 mm, on pages of about 180 mm of body.
  EXPECT_GE(pages, 4);
  // The bands need 120 x 5 + 4 x 12 + 12 = 660 mm, and 660 / 179.9 is about 3.7, hence at least
  // four pages. The fifth is allowed for space left unused at page ends.
  EXPECT_LE(pages, 5);
  auto texts = Texts();
  for (int p = 0; p < pages; ++p) {
    // The total is known only after the last page is laid out, yet it must already be right on
    // page 1, so each page is compared with the final count.
    std::string counter = "Página: " + std::to_string(p + 1) + " de " + std::to_string(pages);
    EXPECT_NE(std::find(texts[p].begin(), texts[p].end(), counter), texts[p].end()) << counter;
    EXPECT_NE(std::find(texts[p].begin(), texts[p].end(), "Usuario: "), texts[p].end());
    // Nothing but the page footer reaches below the footer's top.
    const double footerTop = 215.9 - 5 - 6;
    // The footer's top is at 204.9 mm. The footer memo is exempted by its text, and the small
    // tolerance absorbs rounding from adding up band heights.
    for (const TPreparedItem& item : report_.PreparedPages()[p].Items) {
      if (item.Text != "Usuario: ") {
        EXPECT_LE(item.Y + item.H, footerTop + 1e-6) << item.Text;
      }
    }
  }
  // Table rows follow data rows, not pages: repeated headers and group bands add none.
  EXPECT_EQ(report_.TableRows().size(), 120u);
}

TEST_F(ReportTest, StartNewPageAndBandsTallerThanThePage) {
  Fill(kRows);
  Build();
  report_.FindObject("GroupHeader1");
  // FindObject returns the base object type, so the cast is valid only because Build created this
  // name as a band.
  static_cast<TReportBand*>(report_.FindObject("GroupHeader1"))->StartNewPage = true;
  report_.PrepareReport();
  EXPECT_EQ(report_.PreparedPageCount(), 3);  // one page per group; the first needs no break

  // A data band taller than an empty page prints one per page instead of looping.
  TReport tall;
  tall.AddDataSet("Ds", &ds_);
  TReportPage& page = tall.AddPage("P");
  TReportBand& data = page.AddBand(TBandType::btMasterData, "MasterData1", 400);
  data.DataSetName = "Ds";
  data.AddMemo("M", 0, 0, 50, 5, "[Ds.\"NOMBRE\"]");
  tall.PrepareReport();
  // Four records, each on its own page. A layout that kept asking for a fresh page until the band
  // fitted would never finish.
  EXPECT_EQ(tall.PreparedPageCount(), 4);
}

TEST_F(ReportTest, VariablesComeFromTheCallbackAndHooksChangeObjects) {
  Fill(kRows);
  Build();
  std::vector<std::string> asked;
  // The callback is asked for declared variables as well, and a value it assigns takes the place
  // of the declared default. Leaving the argument untouched keeps the default.
  report_.OnGetValue = [&](const std::string& name, Variant& value) {
    asked.push_back(name);
    if (name == "gStCodUsua") value = "ADMIN";
    if (name == "gStFiltQBE") value = "Identificación Igual a 7";
  };
  // The type word and the hiding of a blank filter, as the reports' scripts do.
  report_.OnBeforePrint = [&](TReportObject& sender) {
    // The hook runs before each object prints, with the dataset on the row being printed, so the
    // text set here belongs to that row only. The type "XXX" falls through to no word at all.
    if (sender.Name() == "MemTipo") {
      std::string t = report_.Calc("Ds.\"TIP_INCA\"").AsString();
      static_cast<TReportMemo&>(sender).Text = t == "LMA"   ? "MATERNIDAD"
                                               : t == "IGE" ? "GENERAL"
                                               : t == "ATR" ? "ACCIDENTE"
                                                            : "";
    }
    // The band's own call comes before those of the memos on it, so visibility decided here still
    // applies to them. Both outcomes are assigned, because Visible persists into the next
    // preparation.
    if (sender.Name() == "ReportSummary1") {
      bool blank = Trim(report_.Calc("gStFiltQBE").AsString()).empty();
      report_.FindObject("MemTitFiltro")->Visible = !blank;
      report_.FindObject("MemFiltro")->Visible = !blank;
    }
  };
  report_.PrepareReport();
  EXPECT_EQ(Count("Usuario: ADMIN"), 1);
  EXPECT_EQ(Count("Identificación Igual a 7"), 1);
  EXPECT_EQ(Count("Filtros de información QBE"), 1);
  EXPECT_EQ(Count("MATERNIDAD"), 1);
  EXPECT_EQ(Count("GENERAL"), 1);
  EXPECT_EQ(Count("ACCIDENTE"), 1);
  // Asked on every use, never cached.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "gStFiltQBE"), 2);

  // A blank description hides the filter section; the declared default stands when the
  // callback leaves the value alone.
  report_.OnGetValue = [](const std::string& name, Variant& value) {
    if (name == "gStFiltQBE") value = "   ";
  };
  report_.PrepareReport();
  EXPECT_EQ(Count("Filtros de información QBE"), 0);
  EXPECT_EQ(Count("Usuario: "), 1);
}

TEST_F(ReportTest, BadExpressionsAreClearErrorsAndLeaveNoPages) {
  Fill(kRows);
  // Each case pairs a memo text with the exact message, which ends with the name of the memo so
  // that a report's author can find it.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[gStNoDeclarada]", "Unknown variable 'gStNoDeclarada' in MemX"},
      {"[Otro.\"COD_EMPL\"]", "Unknown data set 'Otro' in MemX"},
      {"[Ds.\"NO_EXISTE\"]", "Unknown field 'NO_EXISTE' of data set 'Ds' in MemX"},
      {"[1 + 2]", "Cannot evaluate '1 + 2' in MemX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh report for each case keeps an earlier failure from influencing the page count
    // checked below.
    TReport r;
    r.AddDataSet("Ds", &ds_);
    r.AddPage("P").AddBand(TBandType::btSummary, "S", 5).AddMemo("MemX", 0, 0, 50, 5, c.text);
    try {
      r.PrepareReport();
      ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(r.PreparedPageCount(), 0);
    EXPECT_FALSE(r.Prepared());
  }
  // A hook that raises part-way: the error reaches the caller, no pages stay, and the data
  // set is back on its record.
  Build();
  ds_.First();
  // The cursor starts on record 2, neither first nor last, so a later RecNo of 2 can only come
  // from restoring the position.
  ds_.Next();
  int rows = 0;
  report_.OnBeforePrint = [&](TReportObject& sender) {
    // The counter advances only for the detail band, thanks to the short-circuit. The third detail
    // line raises, when two lines and a finished group are already laid out.
    if (sender.Name() == "MasterData1" && ++rows == 3) throw Exception("hook failed");
  };
  EXPECT_THROW(report_.PrepareReport(), Exception);
  EXPECT_EQ(report_.PreparedPageCount(), 0);
  EXPECT_EQ(ds_.RecNo(), 2);
  // Preparation disables the dataset's controls while it scans, so the error path has to enable
  // them again or bound controls would stay frozen.
  EXPECT_FALSE(ds_.ControlsDisabled());

  // An unmatched bracket prints as it stands; a name the callback answers needs no declaration.
  TReport r;
  r.OnGetValue = [](const std::string& name, Variant& value) {
    if (name == "gStNomProg") value = "ZNmIncap";
  };
  r.AddPage("P")
      .AddBand(TBandType::btSummary, "S", 5)
      .AddMemo("M", 0, 0, 50, 5, "[gStNomProg] [abierto");
  r.PrepareReport();
  EXPECT_EQ(r.PreparedPages()[0].Items[0].Text, "ZNmIncap [abierto");
}

TEST_F(ReportTest, PdfHoldsTheTextsWithTheirAccents) {
  Fill(kRows);
  Build();
  std::string dir = ScratchDir();
  std::string pdf = dir + "/reporte.pdf";
  report_.Title = "Reporte de Incapacidades x Empleado";
  // No PrepareReport call precedes this: exporting prepares the pages by itself.
  report_.ExportToPdf(pdf);
  // The layout option keeps words of one printed line together, which the multi-word expectations
  // need, and the final dash sends the text to standard output.
  std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
  for (const char* expected :
       {"NÓMINA - REPORTES", "José Núñez", "Ana Peña", "Total Empleado: 5 en 2 líneas",
        "Página: 1 de 1", "Número de Registros de Detalle: 4"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  std::string info = RunCommand("pdfinfo '" + pdf + "'");
  // PDF points are 1/72 inch, so 11 x 8.5 inches gives 792 x 612.
  EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Reporte de Incapacidades x Empleado"), std::string::npos) << info;

  // A failed export names the path and leaves no file behind.
  EXPECT_THROW(report_.ExportToPdf(dir + "/missing/dir/r.pdf"), EReportError);
  // The one entry is reporte.pdf from the successful export; a leftover or a directory created on
  // the way would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& bytes) {
  // An 8-byte signature, a 4-byte length and the 4-byte chunk name come before the width at offset
  // 16 and the height at 20, so 24 bytes are needed. Anything else reports a size of 0 x 0.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  // Reads a big-endian 32-bit number; bytes 00 00 04 20 give 4 x 256 + 32 = 1056. The casts to
  // unsigned stop bytes above 127 from being sign-extended.
  auto be = [&](size_t at) {
    return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
           (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
  };
  return {int(be(16)), int(be(20))};
}

TEST_F(ReportTest, PngPagesHaveThePaperSizeAtTheResolution) {
  std::vector<Row> rows;
  // Every row is its own group of 6 + 5 + 6 = 17 mm, so about ten fit on a page and 70 rows
  // certainly fill more than the two pages needed below.
  for (int i = 0; i < 70; ++i) rows.push_back({i, "Empleado", 1, 1, "IGE"});
  Fill(rows);
  Build();
  std::string dir = ScratchDir();
  // Given a directory, the export names the files page-1.png, page-2.png and so on inside it.
  std::vector<std::string> files = report_.ExportToPng(dir);
  ASSERT_EQ(int(files.size()), report_.PreparedPageCount());
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[1], dir + "/page-2.png");
  EXPECT_EQ(PngSize(ReadFile(files[0])), std::make_pair(1056, 816));  // 11 x 8.5 in at 96 dpi

  // The %d is replaced by the page number, counted from 1. At 150 dpi the paper is 11 x 150 = 1650
  // by 8.5 x 150 = 1275 pixels.
  std::vector<std::string> patterned = report_.ExportToPng(dir + "/r%d.png", 150);
  EXPECT_EQ(patterned[0], dir + "/r1.png");
  EXPECT_EQ(PngSize(ReadFile(patterned[0])), std::make_pair(1650, 1275));
  // A plain file name goes to the first page as it is, and later pages get their number before the
  // extension.
  std::vector<std::string> named = report_.ExportToPng(dir + "/hoja.png");
  EXPECT_EQ(named[0], dir + "/hoja.png");
  EXPECT_EQ(named[1], dir + "/hoja-2.png");

  EXPECT_EQ(PngSize(report_.RenderPagePng(0)), std::make_pair(1056, 816));
  // Page indexes start at 0, so the page count itself is the first index out of range.
  EXPECT_THROW(report_.RenderPagePng(report_.PreparedPageCount()), EReportError);
  EXPECT_THROW(report_.ExportToPng(dir, 0), EReportError);
}

TEST_F(ReportTest, RtfIsADocumentWithEscapedTexts) {
  Fill(kRows);
  Build(200);  // one detail line per page
  report_.PrepareReport();
  report_.FindObject("MemTitulo");
  // The text mixes the three characters RTF reserves, an accented letter and a character outside
  // the 16-bit range, so that one title exercises every kind of escape.
  static_cast<TReportMemo*>(report_.FindObject("MemTitulo"))->Text = "{\\x} NÓMINA 😀";
  std::string path = ScratchDir() + "/r.rtf";
  // The prepared pages hold texts already resolved, so the changed title needs a second
  // preparation to appear.
  report_.PrepareReport();
  report_.ExportToRtf(path);
  std::string rtf = ReadFile(path);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  // RTF measures in twips, 1440 to the inch: 11 x 1440 = 15840 and 8.5 x 1440 = 12240.
  EXPECT_NE(rtf.find("\\paperw15840\\paperh12240"), std::string::npos);
  EXPECT_NE(rtf.find("\\landscape"), std::string::npos);
  EXPECT_NE(rtf.find("Jos\\u233?"), std::string::npos);
  EXPECT_NE(rtf.find("N\\u250?\\u241?ez"), std::string::npos);
  // RTF writes Unicode as signed 16-bit numbers, so the emoji U+1F600 becomes its surrogates D83D
  // and DE00: 55357 - 65536 = -10179 and 56832 - 65536 = -8704. The question mark after each is
  // the fallback for readers without Unicode.
  EXPECT_NE(rtf.find("\\{\\\\x\\} N\\u211?MINA \\u-10179?\\u-8704?"), std::string::npos);
  EXPECT_NE(rtf.find("Total Empleado: 5 en 2 l\\u237?neas"), std::string::npos);
  size_t breaks = 0;
  // The newline in the pattern keeps longer control words that begin the same way from being
  // counted.
  for (size_t p = rtf.find("\\page\n"); p != std::string::npos; p = rtf.find("\\page\n", p + 1))
    ++breaks;
  EXPECT_EQ(int(breaks), report_.PreparedPageCount() - 1);
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    // Skips the character after a backslash, so an escaped brace from a text does not count as a
    // group delimiter.
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}') {
      --depth;
    }
    // Checked at each step, because a group closed before it is opened could still end in a
    // balanced total.
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
}

TEST_F(ReportTest, XlsxHasAHeaderRowAndOneRowPerDataRow) {
  Fill(kRows);
  Build();
  std::string path = ScratchDir() + "/r.xlsx";
  report_.ExportToXlsx(path);
  std::string out = RunCommand(
      "/usr/bin/python3 -c \"import openpyxl,sys\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "ws = wb.active\n"
      "print(ws.title)\n"
      "for row in ws.iter_rows(values_only=True): print(repr(row))\" '" +
      path + "'");
  // The repr output tells numbers from strings, so 7 and 3 without quotes prove numeric cells. The
  // line break in the second heading becomes a space, and the fourth column is None because
  // nothing filled MemTipo.
  EXPECT_EQ(out,
            "Incapacidades\n"
            "('Identificación', 'NOMBRES Y APELLIDOS', 'DIAS', None)\n"
            "(7, 'José Núñez', 3, None)\n"
            "(7, 'José Núñez', 2, None)\n"
            "(9, 'Ana Peña', 10, None)\n"
            "(7, 'José Núñez', 4, None)\n");
}

// Replaces PATH for the whole process during a test, which is why the previous value is kept and
// put back in TearDown, also after a failed assertion.
class PrintTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    dir_ = ScratchDir();
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  // An lp that records its arguments and keeps a copy of the file, then exits with `status`.
  void FakeLp(int status) {
    std::ofstream script(dir_ + "/lp");
    // Each argument is appended on a line of its own, so a printer name with blanks still shows as
    // one argument. cp is called by its full path because PATH will hold only the scratch
    // directory. The last argument is taken to be the file to print.
    script << "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
           << dir_
           << "/args'; done\n"
              "for a in \"$@\"; do last=\"$a\"; done\n"
              "/bin/cp \"$last\" '"
           << dir_
           << "/printed.pdf'\n"
              "echo 'lp: printer is not ready'\n"
              "exit "
           << status << "\n";
    // Closing flushes the script to disk, which has to happen before anything tries to run it.
    script.close();
    chmod((dir_ + "/lp").c_str(), 0755);
    // With the scratch directory as the only entry, a real lp on the machine cannot be reached.
    setenv("PATH", dir_.c_str(), 1);
  }
  std::string old_path_;
  std::string dir_;
};

TEST_F(PrintTest, PrintSendsThePdfToLpWithThePrinterAsOneArgument) {
  Fill(kRows);
  Build();
  FakeLp(0);
  // The name is full of characters a shell would act on; the comparison below holds only if it
  // reaches lp untouched, without passing through a shell.
  report_.Print("Oficina; rm -rf $HOME `x`");
  std::string args = ReadFile(dir_ + "/args");
  EXPECT_EQ(args.rfind("-d\nOficina; rm -rf $HOME `x`\n", 0), 0u) << args;
  EXPECT_EQ(ReadFile(dir_ + "/printed.pdf").rfind("%PDF", 0), 0u);
  // The spooled copy is removed afterwards.
  std::string spooled = args.substr(args.rfind('\n', args.size() - 2) + 1);
  // The recorded text ends with a newline, so the search starts before it to find where the last
  // line begins; what remains is the file's path plus that newline, dropped here.
  spooled.pop_back();
  EXPECT_FALSE(fs::exists(spooled)) << spooled;

  // The fake lp appends to its record, so the arguments of the first print must go before the
  // second is counted.
  fs::remove(dir_ + "/args");
  report_.Print();  // default printer: no -d
  std::string only = ReadFile(dir_ + "/args");
  EXPECT_EQ(std::count(only.begin(), only.end(), '\n'), 1) << only;  // the file alone
  EXPECT_EQ(only.rfind("-d\n", 0), std::string::npos) << only;
}

TEST_F(PrintTest, LpFailingOrMissingIsAnError) {
  Fill(kRows);
  Build();
  FakeLp(3);
  try {
    report_.Print("X");
    ADD_FAILURE() << "no error";
  } catch (const EReportError& e) {
    // The message carries both the exit status and what lp printed, so the user sees the printer's
    // own explanation.
    EXPECT_EQ(e.Message(), "Printing failed: lp exited with status 3: lp: printer is not ready");
  }
  // Points PATH at a directory that does not exist, so the lookup itself fails and a different
  // message is expected.
  setenv("PATH", (dir_ + "/none").c_str(), 1);
  try {
    report_.Print();
    ADD_FAILURE() << "no error";
  } catch (const EReportError& e) {
    EXPECT_NE(e.Message().find("'lp' was not found"), std::string::npos) << e.Message();
  }
}

TEST_F(ReportTest, PreviewGoesToTheHostsHandlerWhenThereIsOne) {
  Fill(kRows);
  Build();
  // Without a handler the call reports that nothing was shown, but the pages are prepared all the
  // same, as the next check confirms.
  EXPECT_FALSE(report_.ShowPreview());
  EXPECT_EQ(report_.PreparedPageCount(), 1);

  int shown = 0;
  auto old = SetReportPreviewHandler([&](TReport& r) {
    ++shown;
    EXPECT_EQ(PngSize(r.RenderPagePng(0)).first, 1056);
  });
  EXPECT_TRUE(report_.ShowPreview());
  EXPECT_EQ(shown, 1);
  // The handler is shared by all reports and captures a local variable by reference, so the
  // previous one must be back before this test returns.
  SetReportPreviewHandler(old);
}

TEST_F(ReportTest, AllObjectsWalksEveryBandAndObject) {
  Build();
  // Hiding every memo of a field, as the protected-field rule does.
  int hidden = 0;
  for (TReportObject* o : report_.AllObjects()) {
    // The kind is tested before the cast, since the walk also returns bands and lines, which have
    // no Text.
    if (o->Kind() == TReportObjectKind::okMemo &&
        static_cast<TReportMemo*>(o)->Text.find("NUM_DIAS") != std::string::npos) {
      o->Visible = false;
      ++hidden;
    }
  }
  EXPECT_EQ(hidden, 2);  // the detail column and the group total
  Fill(kRows);
  report_.PrepareReport();
  // The first row has 3 days, and that number would appear as a text of its own if the detail memo
  // still printed.
  EXPECT_EQ(Count("3"), 0);
  // The spreadsheet keeps the column, empty.
  ASSERT_EQ(report_.TableRows()[0].size(), 4u);
  EXPECT_EQ(report_.TableRows()[0][2].Text, "");
  // Seven bands plus the fifteen objects on them, counting the rule line in the column header; the
  // page itself is not among them.
  EXPECT_EQ(report_.AllObjects().size(), 7u + 15u);
}

TEST_F(ReportTest, GroupHeadersKeepWithTheirFirstRow) {
  std::vector<Row> rows;
  // Every row opens a group of 17 mm. On the first page ten groups take 170 of 179.9 mm, so a 6 mm
  // header would still fit in the rest but not together with its 5 mm line, which is the case at
  // stake.
  for (int i = 0; i < 120; ++i) rows.push_back({i, "Empleado", 1, 1, "IGE"});
  Fill(rows);
  Build();
  report_.PrepareReport();
  for (const TPreparedPage& page : report_.PreparedPages()) {
    // The last band above the footer is never a group box without its line.
    const TPreparedItem* lowest = nullptr;
    // The page footer is skipped by its text, and the strict comparison keeps the first item among
    // those at the same height.
    for (const TPreparedItem& item : page.Items)
      if (item.Kind == TPreparedItem::ikText && item.Text != "Usuario: " &&
          (!lowest || item.Y > lowest->Y))
        lowest = &item;
    ASSERT_NE(lowest, nullptr);
    EXPECT_FALSE(lowest->FillColor == rclBtnFace) << lowest->Text;
  }
}

TEST_F(ReportTest, DataFieldsDisplayFormatsAndPictures) {
  Fill(kRows);
  // A setting shared by the whole process; it is fixed here because the "m" in the display format
  // writes the currency symbol.
  FormatSettings().CurrencyString = "$";
  TReport r;
  r.AddDataSet("Ds", &ds_);
  TReportBand& data = r.AddPage("P").AddBand(TBandType::btMasterData, "MasterData1", 5);
  data.DataSetName = "Ds";
  TReportMemo& value = data.AddMemo("MemValor", 0, 0, 40, 5);
  // The field is named in lower case on purpose: it must still find VAL_INCA.
  value.DataSetName = "Ds", value.DataField = "val_inca", value.DisplayFormat = "%2.2m";
  // A blank before the closing bracket belongs to the expression and is ignored, while the two
  // spaces between the brackets are text and are kept.
  data.AddMemo("MemDias", 50, 0, 40, 5, "EPS [<Ds.\"NUM_DIAS\">]  [<Ds.\"NOMBRE\"> ]");
  TReportPicture& logo = data.AddPicture("Logo", 100, 0, 20, 5);
  logo.Data = RenderPngOfOnePage();
  data.AddPicture("NoPng", 130, 0, 20, 5).Data = "BM not a png";
  r.PrepareReport();
  const auto& items = r.PreparedPages()[0].Items;
  // Four records with four objects each; the picture that cannot be decoded still takes its place
  // among the items.
  ASSERT_EQ(items.size(), 16u);
  EXPECT_EQ(items[0].Text, "$150,000.50");
  EXPECT_EQ(items[1].Text, "EPS 3  José Núñez");
  EXPECT_EQ(items[2].Kind, TPreparedItem::ikImage);
  // The data field keeps its number for the spreadsheet; a text of several parts does not.
  EXPECT_TRUE(r.TableRows()[0][0].IsNumber);
  EXPECT_DOUBLE_EQ(r.TableRows()[0][0].Number, 150000.5);
  EXPECT_FALSE(r.TableRows()[0][1].IsNumber);
  // Both pictures draw (the second as nothing).
  EXPECT_GT(r.RenderPagePng(0).size(), 1000u);
}

// The colour (0xRRGGBB) at a point of a PNG image.
uint32_t PixelAt(const std::string& png, int x, int y) {
  // Lets cairo read the image from memory; pos remembers how much earlier calls have consumed.
  struct Reader {
    const std::string* data;
    size_t pos;
  } reader{&png, 0};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // A request beyond the end is answered with a read error, so a truncated image fails to
        // decode instead of copying past the string.
        if (r->pos + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->data->data() + r->pos, length);
        r->pos += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  // Real results are masked to 24 bits, so this value can never equal an expected colour. A
  // decoding failure is thus not mistaken for white.
  uint32_t pixel = 0xFFFFFFFF;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    // Pending drawing must be flushed before the pixels are read directly.
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // Rows are addressed in bytes through the stride, which may exceed the width, and only then is
    // x applied in 32-bit pixels. The mask drops the top byte, which is not part of the colour.
    pixel = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(image))[x] &
            0xFFFFFF;
  }
  cairo_surface_destroy(image);
  return pixel;
}

// A 2 x 2 bitmap of one colour, 24 bits, bottom-up.
std::string Bmp(uint8_t r, uint8_t g, uint8_t b) {
  // The headers take 14 + 40 = 54 bytes, and the pixels 2 rows of 6 bytes plus 2 of padding, 16 in
  // all.
  std::string bmp(54, '\0');
  // Writes the low byte first, as the format requires: 70 in four bytes becomes 46 00 00 00 in
  // hexadecimal.
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, 54 + 16, 4), put(10, 54, 4), put(14, 40, 4), put(18, 2, 4), put(22, 2, 4);
  put(26, 1, 2), put(28, 24, 2);
  for (int row = 0; row < 2; ++row) {
    // Pixels are stored blue, green, red, the reverse of the parameters.
    for (int px = 0; px < 2; ++px) bmp += {char(b), char(g), char(r)};
    bmp += std::string(2, '\0');  // rows padded to 4 bytes
  }
  return bmp;
}

TEST_F(ReportTest, PicturesFromBytesOrFromTheFileAFieldNames) {
  std::string dir = ScratchDir();
  std::string png = RenderPngOfOnePage();  // a blue box
  { std::ofstream(dir + "/logo.png", std::ios::binary) << png; }
  TClientDataSet empresa;
  empresa.AddField<TStringField>("BMP_REPO", 255);
  empresa.CreateDataSet();
  // The record holds only the path; the picture has to open the file it names.
  empresa.AppendRecord({dir + "/logo.png"});
  struct Case {
    const char* name;
    std::string data;  // empty: from the field
    uint32_t colour;
  } cases[] = {
      {"file named by the field", "", 0x3366CC},
      {"bitmap bytes", Bmp(0xCC, 0x11, 0x22), 0xCC1122},
      {"not an image", "BMx", 0xFFFFFF},
      {"missing file", dir + "/none.png", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReport r;
    r.AddDataSet("QryGnEmpre", &empresa);
    TReportPage& page = r.AddPage("P");
    page.PaperWidth = 40, page.PaperHeight = 20;
    page.SetMargins(0);
    TReportPicture& logo =
        page.AddBand(TBandType::btSummary, "S", 20).AddPicture("Logo", 0, 0, 40, 20);
    // Only the first case binds the picture to the field; the others hand it a string in Data
    // directly.
    if (c.data.empty()) {
      logo.DataSetName = "QryGnEmpre", logo.DataField = "BMP_REPO";
    } else {
      logo.Data = c.data;
    }
    // Renders without an explicit preparation. The image is 40 x 20 pixels, so the point sampled
    // next is the centre of both the paper and the picture.
    std::string page1 = r.RenderPagePng(0, 25.4);  // one pixel per mm
    EXPECT_EQ(PixelAt(page1, 20, 10), c.colour);
  }
}

}  // namespace
}  // namespace zn

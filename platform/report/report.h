// TReport: a banded report over datasets, laid out into pages and exported.
//
// A report holds named pages; a page holds bands from top to bottom; a band holds objects (memos,
// lines, pictures). Positions and sizes are millimetres from the band's top-left corner; fonts
// are in points. PrepareReport lays the definition out into prepared pages, which the exports
// and the preview read.
//
// Bands of a page, in the order they print:
//   btReportTitle   once, at the top of the first page of the report page
//   btPageHeader    at the top of every page
//   btColumnHeader  under the page header on every page
//   btGroupHeader   before the first row of each run of rows whose Condition gives equal text;
//                   group headers nest in the order they were added (the first is the outer one)
//   btMasterData    once per row of its dataset, in the dataset's current order. The rows are
//                   read in place (TDataSet::ReadRecord): the cursor never moves, no scroll
//                   event runs and no data source hears of the walk
//   btGroupFooter   after the last row of a run; footers pair with the group headers from the
//                   inside out (the first footer added closes the innermost group)
//   btSummary       once, after the last row
//   btPageFooter    at the bottom of every page
// An empty dataset prints no group header, data band or group footer; the summary still prints.
// Group headers keep with their first row: when the headers and one data band (at their defined
// heights) do not fit in what is left of the page, they start the next one.
// A band that does not fit in what is left of the page goes to a new page (a band taller than
// an empty page prints on it anyway, cut at its bottom). A band with StartNewPage begins a new
// page unless the page holds nothing but its headers yet.
//
// Texts. A memo's text is copied with every "[expression]" replaced by its value:
//   [Name]                       a variable: the declared default (SetVariable), passed to
//                                OnGetValue, which may replace it
//   [DataSet."FIELD"]            the field's DisplayText on the current row of the report data
//   [<DataSet."FIELD">]            set registered under that user name (AddDataSet); the field
//                                name is found without regard to case
//   [Page#] [TotalPages#]        the page number and the number of prepared pages
//   [Line#]                      the row number of the data band (in the summary: the rows
//                                printed)
//   [DATE] [TIME]                the date and time at which PrepareReport started
//   [SUM(<DataSet."FIELD">)]     the sum of the field over the current group (in a group
//                                footer) or the whole report (elsewhere)
//   [COUNT(BandName)]            the rows of the named data band over the same scope
// A memo with DataField set shows that field of DataSetName (its Text is then ignored). With
// DisplayFormat set, a numeric value is formatted by Format(DisplayFormat, value) ("%2.2m").
// A name that is neither declared nor given a value by OnGetValue raises EReportError "Unknown
// variable '<name>' in <object>"; an unknown data set or field raises EReportError too. A "["
// without its "]" is printed as it stands.
//
// Hooks. Before a band prints, OnBeforePrint runs for the band and then for each of its objects
// (the object's own hook first, then the report's); a hook may change texts, Visible and
// heights, and may read values through Calc. Hidden objects and hidden bands print nothing.
//
// Exports write a temporary file beside the target and rename it over the target when complete,
// so a failed export leaves an earlier file as it was. Each raises EReportError with the path and
// the reason. An export of a report not prepared yet prepares it first.
//
// One thread: a report, its data sets and the preview handler are used on the logic thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/variant.h"

namespace zn {

class TDataSet;
class TReport;
class TReportBand;

class EReportError : public Exception {
 public:
  using Exception::Exception;
};

// Report colours are 0xRRGGBB (not the controls' TColor values).
constexpr uint32_t rclNone = 0xFFFFFFFFu;  // no fill
constexpr uint32_t rclBlack = 0x000000u;
constexpr uint32_t rclBtnFace = 0xF0F0F0u;

enum class THAlign { haLeft, haCenter, haRight };
enum class TVAlign { vaTop, vaCenter, vaBottom };

struct TReportFont {
  std::string Name = "Arial";
  double Size = 8;  // points
  bool Bold = false;
  bool Italic = false;
  uint32_t Color = rclBlack;
};

// Which sides of a memo's box are drawn.
struct TReportFrame {
  bool Left = false, Top = false, Right = false, Bottom = false;
  double Width = 0.3;  // mm
  void All(bool on = true) { Left = Top = Right = Bottom = on; }
  bool Any() const { return Left || Top || Right || Bottom; }
};

enum class TReportObjectKind { okBand, okMemo, okLine, okPicture };

class TReportObject {
 public:
  TReportObject(TReportObjectKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  TReportObject(const TReportObject&) = delete;
  TReportObject& operator=(const TReportObject&) = delete;
  virtual ~TReportObject() = default;

  TReportObjectKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  // The band that holds the object (nullptr for a band).
  TReportBand* Band() const { return band_; }

  double Left = 0, Top = 0, Width = 0, Height = 0;  // mm
  bool Visible = true;
  std::function<void(TReportObject& Sender)> OnBeforePrint;

 private:
  friend class TReportBand;
  TReportObjectKind kind_;
  std::string name_;
  TReportBand* band_ = nullptr;
};

class TReportMemo : public TReportObject {
 public:
  explicit TReportMemo(std::string name)
      : TReportObject(TReportObjectKind::okMemo, std::move(name)) {}
  std::string Text;  // may hold "\n" line breaks and [expressions]
  std::string DataSetName;
  std::string DataField;
  std::string DisplayFormat;
  TReportFont Font;
  THAlign HAlign = THAlign::haLeft;
  TVAlign VAlign = TVAlign::vaTop;
  bool WordWrap = true;
  // The memo (and its band) grows to hold its text; it never shrinks below Height.
  bool StretchToText = false;
  TReportFrame Frame;
  uint32_t FillColor = rclNone;
};

// A straight line from (Left, Top) to (Left + Width, Top + Height).
class TReportLine : public TReportObject {
 public:
  explicit TReportLine(std::string name)
      : TReportObject(TReportObjectKind::okLine, std::move(name)) {}
  double LineWidth = 0.3;  // mm
  uint32_t Color = rclBlack;
};

// An image from a field or from Data: PNG or uncompressed Windows bitmap (24 or 32 bits) bytes,
// or the name of a file holding one (at most 16 MB). Scaled to fit its box keeping its aspect,
// centred when Center is set. Anything else draws nothing.
class TReportPicture : public TReportObject {
 public:
  explicit TReportPicture(std::string name)
      : TReportObject(TReportObjectKind::okPicture, std::move(name)) {}
  std::string DataSetName;
  std::string DataField;
  std::string Data;
  bool Center = true;
};

enum class TBandType {
  btReportTitle,
  btPageHeader,
  btColumnHeader,
  btGroupHeader,
  btMasterData,
  btGroupFooter,
  btSummary,
  btPageFooter
};

class TReportBand : public TReportObject {
 public:
  TReportBand(TBandType type, std::string name)
      : TReportObject(TReportObjectKind::okBand, std::move(name)), type_(type) {}
  TBandType BandType() const { return type_; }

  // btMasterData: the user name of the report data set it runs over (AddDataSet).
  std::string DataSetName;
  // btGroupHeader: the expression whose text starts a new group when it changes, as in a memo
  // but without brackets: DataSet."FIELD" (or <DataSet."FIELD">).
  std::string Condition;
  bool StartNewPage = false;

  // The objects, in the order added (and drawn). The band owns them.
  TReportMemo& AddMemo(std::string name, double left, double top, double width, double height,
                       std::string text = {});
  TReportLine& AddLine(std::string name, double left, double top, double width, double height);
  TReportPicture& AddPicture(std::string name, double left, double top, double width,
                             double height);
  const std::vector<std::unique_ptr<TReportObject>>& Objects() const { return objects_; }

 private:
  template <class T>
  T& AddObject(std::string name, double left, double top, double width, double height);
  TBandType type_;
  std::vector<std::unique_ptr<TReportObject>> objects_;
};

class TReportPage {
 public:
  explicit TReportPage(std::string name) : name_(std::move(name)) {}
  TReportPage(const TReportPage&) = delete;
  TReportPage& operator=(const TReportPage&) = delete;
  const std::string& Name() const { return name_; }

  // Letter portrait by default.
  double PaperWidth = 215.9, PaperHeight = 279.4;  // mm
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
  void SetMargins(double all) { LeftMargin = TopMargin = RightMargin = BottomMargin = all; }

  // The band's Height is its height (mm); its width is the page's between the margins.
  TReportBand& AddBand(TBandType type, std::string name, double height);
  const std::vector<std::unique_ptr<TReportBand>>& Bands() const { return bands_; }

 private:
  std::string name_;
  std::vector<std::unique_ptr<TReportBand>> bands_;
};

// What a prepared page holds: boxes and lines in mm from the paper's top-left corner.
struct TPreparedItem {
  enum TKind { ikText, ikLine, ikImage } Kind = ikText;
  double X = 0, Y = 0, W = 0, H = 0;  // lines: from (X, Y) to (X + W, Y + H)
  std::string Text;
  TReportFont Font;
  THAlign HAlign = THAlign::haLeft;
  TVAlign VAlign = TVAlign::vaTop;
  bool WordWrap = true;
  TReportFrame Frame;
  uint32_t FillColor = rclNone;
  double LineWidth = 0.3;
  uint32_t LineColor = rclBlack;
  std::string ImageData;  // PNG bytes
  bool ImageCenter = true;
};

struct TPreparedPage {
  double Width = 0, Height = 0;  // mm
  std::vector<TPreparedItem> Items;
};

// A row of the data band as the spreadsheet export writes it: one cell per visible memo, left
// to right. Numeric field values keep their number.
struct TTableCell {
  std::string Text;
  bool IsNumber = false;
  double Number = 0;
};

class TReport {
 public:
  TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;
  ~TReport();

  std::string Name;
  // Document properties of the PDF.
  std::string Title, Author, Subject;

  TReportPage& AddPage(std::string name);
  const std::vector<std::unique_ptr<TReportPage>>& Pages() const { return pages_; }

  // Registers `dataSet` (not owned; it must outlive the report's use) under `userName`.
  // The report moves its cursor while preparing and puts it back on the record that was
  // current; it never opens or closes it.
  void AddDataSet(std::string userName, TDataSet* dataSet);
  TDataSet* FindDataSet(const std::string& userName) const;

  // Declares a variable with its default value (names compared exactly).
  void SetVariable(const std::string& name, const Variant& value);
  const std::map<std::string, Variant>& Variables() const { return variables_; }
  // Asked for every variable a text refers to, each time it is printed; `Value` arrives holding
  // the declared default (unassigned for an undeclared name).
  std::function<void(const std::string& VarName, Variant& Value)> OnGetValue;
  // Runs before every band and object prints, after the object's own OnBeforePrint.
  std::function<void(TReportObject& Sender)> OnBeforePrint;
  // Asked after each row of a data band with the rows printed and the rows the band has, first
  // here, then by the process-wide progress handler (SetReportProgressHandler). An answer of
  // false cancels: PrepareReport raises EAbort and leaves no prepared pages.
  std::function<bool(int Done, int Total)> OnProgress;

  // Every band and object of every page, in definition order; the named one or nullptr.
  std::vector<TReportObject*> AllObjects() const;
  TReportObject* FindObject(const std::string& name) const;

  // The value of one expression (as inside brackets: `gStFiltQBE`, `Ds."F"`, `Page#` ...) at
  // the point the preparation has reached; for hooks. Raises as a memo would. Fields give their
  // Value, Page# the page being filled; TotalPages# is 0 until the layout is done.
  Variant Calc(const std::string& expression);

  // Lays the report out again from the start (the earlier prepared pages are dropped).
  // Errors of hooks, of the callback and of the datasets propagate; the prepared pages are then
  // empty.
  void PrepareReport();
  void ClearPreparedPages();
  bool Prepared() const { return prepared_; }
  const std::vector<TPreparedPage>& PreparedPages() const { return prepared_pages_; }
  int PreparedPageCount() const { return int(prepared_pages_.size()); }
  // The data band's rows as printed (see TTableCell) and the heading of each column: the text
  // of the column-header memo that overlaps the column most, else the field's label.
  const std::vector<std::vector<TTableCell>>& TableRows() const { return table_rows_; }
  const std::vector<std::string>& TableHeader() const { return table_header_; }

  // ---- Exports (see the file comment) -----------------------------------------------------
  void ExportToPdf(const std::string& path);
  // `target`: an existing directory (pages as page-1.png, page-2.png ...), a pattern holding
  // "%d" (replaced by the page number), or a file name (the first page; further pages take
  // "-<n>" before the extension). Returns the files written, in page order. `dpi` > 0.
  std::vector<std::string> ExportToPng(const std::string& target, double dpi = 96);
  // One page as PNG bytes (0-based index), for a preview. EReportError outside the pages.
  std::string RenderPagePng(int pageIndex, double dpi = 96);
  // An RTF document: one positioned text frame per text box, pages separated by page breaks.
  void ExportToRtf(const std::string& path);
  // An Excel workbook: a header row (TableHeader) then one row per data row (TableRows).
  void ExportToXlsx(const std::string& path);

  // Prints the prepared pages: the PDF goes to `lp` (found on PATH) with "-d <printerName>",
  // or to the default printer when the name is empty. EReportError when lp cannot be found or
  // reports a failure.
  void Print(const std::string& printerName = {});

  // Prepares the report (unless it is prepared already) and hands it to the preview handler
  // installed by the host, returning true; without a handler returns false and leaves the
  // prepared pages for the host (RenderPagePng).
  bool ShowPreview();

 private:
  friend class TReportEngine;
  std::vector<std::unique_ptr<TReportPage>> pages_;
  std::vector<std::pair<std::string, TDataSet*>> datasets_;
  std::map<std::string, Variant> variables_;
  std::vector<TPreparedPage> prepared_pages_;
  std::vector<std::vector<TTableCell>> table_rows_;
  std::vector<std::string> table_header_;
  bool prepared_ = false;
  class TReportEngine* engine_ = nullptr;  // while PrepareReport runs
};

// The host's preview: shows the prepared report (modal or not). Process-wide; an empty
// function removes it. Returns the handler that was installed.
using TReportPreviewHandler = std::function<void(TReport& Report)>;
TReportPreviewHandler SetReportPreviewHandler(TReportPreviewHandler handler);

// The host's progress display of a report being prepared (see TReport::OnProgress); false
// cancels. Process-wide; an empty function removes it. Returns the handler that was installed.
using TReportProgressHandler = std::function<bool(TReport& Report, int Done, int Total)>;
TReportProgressHandler SetReportProgressHandler(TReportProgressHandler handler);

}  // namespace zn

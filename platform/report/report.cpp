/*
 * Builds report definitions out of pages, bands and objects, and lays them out into prepared pages
 * of positioned items. PrepareReport runs a TReportEngine, which walks the data rows, evaluates
 * expressions and writes straight into the report's prepared pages, table rows and table header. A
 * band first goes through its hooks, then has its items built relative to its own top, and is
 * moved into place once its page is settled. Sums and counts are read from scopes, one for the
 * report and one per group, and the engine switches between them as it opens and closes groups.
 */
#include "platform/report/report.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/data/dataset.h"
#include "platform/report/report_render.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/sys_utils.h"

namespace zn {

using report_detail::MeasureTextHeight;

// ---- Definition ------------------------------------------------------------------------------

template <class T>
T& TReportBand::AddObject(std::string name, double left, double top, double width, double height) {
  // The object lives on the heap behind a unique_ptr, so the reference returned stays valid while
  // later additions make the vector grow.
  auto object = std::make_unique<T>(std::move(name));
  object->Left = left, object->Top = top, object->Width = width, object->Height = height;
  object->band_ = this;
  T& ref = *object;
  objects_.push_back(std::move(object));
  return ref;
}

TReportMemo& TReportBand::AddMemo(std::string name, double left, double top, double width,
                                  double height, std::string text) {
  TReportMemo& memo = AddObject<TReportMemo>(std::move(name), left, top, width, height);
  memo.Text = std::move(text);
  return memo;
}

TReportLine& TReportBand::AddLine(std::string name, double left, double top, double width,
                                  double height) {
  return AddObject<TReportLine>(std::move(name), left, top, width, height);
}

TReportPicture& TReportBand::AddPicture(std::string name, double left, double top, double width,
                                        double height) {
  return AddObject<TReportPicture>(std::move(name), left, top, width, height);
}

TReportBand& TReportPage::AddBand(TBandType type, std::string name, double height) {
  auto band = std::make_unique<TReportBand>(type, std::move(name));
  band->Height = height;
  TReportBand& ref = *band;
  bands_.push_back(std::move(band));
  return ref;
}

TReport::TReport() = default;
TReport::~TReport() = default;

TReportPage& TReport::AddPage(std::string name) {
  pages_.push_back(std::make_unique<TReportPage>(std::move(name)));
  return *pages_.back();
}

// User names are unique without regard to case: registering a name again swaps the data set
// pointer and keeps the name as first written. The lower-case sum keys of the engine rely on this.
void TReport::AddDataSet(std::string userName, TDataSet* dataSet) {
  for (auto& [name, ds] : datasets_) {
    if (SameText(name, userName)) {
      ds = dataSet;
      return;
    }
  }
  datasets_.emplace_back(std::move(userName), dataSet);
}

TDataSet* TReport::FindDataSet(const std::string& userName) const {
  for (const auto& [name, ds] : datasets_)
    if (SameText(name, userName)) return ds;
  return nullptr;
}

void TReport::SetVariable(const std::string& name, const Variant& value) {
  variables_[name] = value;
}

// Each band comes just before its own objects. FindObject walks this list and returns the first
// match, so with duplicate names the one defined earlier wins.
std::vector<TReportObject*> TReport::AllObjects() const {
  std::vector<TReportObject*> all;
  for (const auto& page : pages_) {
    for (const auto& band : page->Bands()) {
      all.push_back(band.get());
      for (const auto& object : band->Objects()) all.push_back(object.get());
    }
  }
  return all;
}

TReportObject* TReport::FindObject(const std::string& name) const {
  for (TReportObject* object : AllObjects())
    if (SameText(object->Name(), name)) return object;
  return nullptr;
}

// Pages, table rows, heading and the prepared flag are dropped together, because they describe one
// and the same run. An empty heading is also what lets the next run build it anew.
void TReport::ClearPreparedPages() {
  prepared_pages_.clear();
  table_rows_.clear();
  table_header_.clear();
  prepared_ = false;
}

// ---- Layout ----------------------------------------------------------------------------------

namespace {

// Page numbers are known only once the band is placed (Page#) or the report is done
// (TotalPages#); texts carry these marks until then.
const std::string kPageMark = "\x01P\x02";
const std::string kTotalPagesMark = "\x01T\x02";

// The context is null when an expression comes from Calc rather than from an object, and error
// messages then name the report.
std::string ObjectLabel(const TReportObject* object) {
  return object ? object->Name() : std::string("the report");
}

// Bytes from 0x80 up are accepted so that names with UTF-8 letters pass. A leading digit is
// refused, as is an empty name.
bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_' || c >= 0x80)) return false;
  return !std::isdigit(static_cast<unsigned char>(s[0]));
}

// "Ds."FIELD"" or "<Ds."FIELD">" -> data set and field names.
bool SplitFieldRef(std::string expr, std::string& dataSet, std::string& field) {
  expr = Trim(expr);
  if (expr.size() >= 2 && expr.front() == '<' && expr.back() == '>')
    expr = Trim(expr.substr(1, expr.size() - 2));
  size_t dot = expr.find(".\"");
  // The size test keeps the opening quote from being taken for the closing one: in Ds." the dot is
  // at 2 and the size is 4, below 5, so it is refused. For Ds."QTY" the size is 8, and the field
  // is the 3 characters from position 4.
  if (dot == std::string::npos || expr.size() < dot + 3 || expr.back() != '"') return false;
  dataSet = Trim(expr.substr(0, dot));
  field = expr.substr(dot + 2, expr.size() - dot - 3);
  return !dataSet.empty() && !field.empty();
}

// Image bytes as they are, or the content of the file they name.
std::string ImageBytes(const std::string& value) {
  // Values that are too long for a path, hold a NUL or start with a bitmap or PNG signature are
  // taken as image data without touching the file system. A name that is no regular file, or a
  // file above 16 MB, also comes back unchanged.
  if (value.empty() || value.size() > 4096 || value.find('\0') != std::string::npos ||
      value.compare(0, 2, "BM") == 0 || value.compare(0, 4, "\x89PNG") == 0)
    return value;
  std::error_code ec;
  std::filesystem::path path(value);
  if (!std::filesystem::is_regular_file(path, ec) ||
      std::filesystem::file_size(path, ec) > (16u << 20) || ec)
    return value;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.bad() ? value : bytes;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// The handler sits in a function-local static, so it is constructed on first use and does not
// depend on the initialisation order of other globals.
TReportProgressHandler& ReportProgressHandler() {
  static TReportProgressHandler handler;
  return handler;
}

}  // namespace

TReportProgressHandler SetReportProgressHandler(TReportProgressHandler handler) {
  TReportProgressHandler old = std::move(ReportProgressHandler());
  ReportProgressHandler() = std::move(handler);
  return old;
}

// Holds the state of one run and lives on the stack of PrepareReport, or of Calc when no
// preparation is under way. It reaches into the report's private members as a friend and owns none
// of the bands or data sets it points to.
class TReportEngine {
 public:
  // The time is taken once, so DATE and TIME read the same on every page however long the run
  // takes.
  explicit TReportEngine(TReport& report) : r_(report), start_(Now()) {}

  void Run();

  // The value of an expression; `asText` gives the text a memo prints (fields by DisplayText,
  // numbers through `displayFormat`).
  Variant Eval(const std::string& rawExpr, const TReportObject* context, bool asText,
               const std::string& displayFormat = {});

 private:
  struct TScope {
    int rows = 0;
    std::map<std::string, double> sums;  // "dataset.field" in lower case
  };
  // Pairs a group header with its footer. The footer stays null when the page defines fewer
  // footers than headers, and PrintBand accepts that null.
  struct TGroup {
    TReportBand* header = nullptr;
    TReportBand* footer = nullptr;
  };

  TField& FieldOf(const std::string& dataSet, const std::string& field,
                  const TReportObject* context) const;
  std::string ResolveText(const std::string& text, const TReportObject* context,
                          const std::string& displayFormat);
  void RunPage(TReportPage& page);
  void StartPage();
  void EndPage();
  // Prints a band at the current position, breaking the page first when needed. The band's
  // memos in `cells` when given (data rows for the spreadsheet).
  void PrintBand(TReportBand* band, std::vector<TTableCell>* cells = nullptr);
  void PlaceBand(TReportBand& band, double y, std::vector<TPreparedItem>& items);
  double BuildItems(TReportBand& band, std::vector<TPreparedItem>& items,
                    std::vector<TTableCell>* cells);
  void RunHooks(TReportObject& object);
  // Tells the progress hooks; EAbort when one of them cancels.
  void Progress(int done, int total);
  void Accumulate();
  void BuildTableHeader(TReportPage& page, TReportBand& data);

  TReport& r_;
  TDateTime start_;
  TReportPage* page_ = nullptr;
  TReportBand* data_ = nullptr;
  TReportBand* pageFooter_ = nullptr;
  std::vector<TGroup> groups_;
  std::vector<TScope> scopes_;  // 0: the report, 1 + i: group i
  // The fields of the open data sets with their aggregate keys; filled at the first row.
  std::vector<std::pair<TField*, std::string>> summable_;
  int scope_ = 0;  // the scope aggregates read now
  // Rows printed so far. It is raised before the data band prints, so the first row shows 1, and
  // it runs on from one report page definition to the next.
  int line_ = 0;
  bool firstPageOfDefinition_ = true;
  bool pageHasBody_ = false;  // something besides the headers is on the page
  // Top of the next band, in millimetres from the top of the paper.
  double y_ = 0;
  double limit_ = 0;  // the page footer's top
};

TField& TReportEngine::FieldOf(const std::string& dataSet, const std::string& field,
                               const TReportObject* context) const {
  TDataSet* ds = r_.FindDataSet(dataSet);
  if (!ds) throw EReportError("Unknown data set '" + dataSet + "' in " + ObjectLabel(context));
  TField* f = ds->FindField(field);
  if (!f)
    throw EReportError("Unknown field '" + field + "' of data set '" + dataSet + "' in " +
                       ObjectLabel(context));
  return *f;
}

// The fixed names are tried first, then SUM and COUNT, then field references, and variables last,
// so a variable cannot take the name Page# or DATE. With asText unset the raw value is returned
// and displayFormat is ignored.
Variant TReportEngine::Eval(const std::string& rawExpr, const TReportObject* context, bool asText,
                            const std::string& displayFormat) {
  std::string expr = Trim(rawExpr);
  auto number = [&](double v) -> Variant {
    if (!asText) return Variant(v);
    if (!displayFormat.empty()) return Variant(Format(displayFormat, {Variant(v)}));
    return Variant(FloatToStr(v));
  };
  // As text this yields a mark, since the band may still move to a new page after its items are
  // built. As a value it is the count of pages started, which is the number of the page being
  // filled.
  if (SameText(expr, "Page#")) return asText ? Variant(kPageMark) : Variant(r_.PreparedPageCount());
  if (SameText(expr, "TotalPages#")) return asText ? Variant(kTotalPagesMark) : Variant(0);
  if (SameText(expr, "Line#")) return asText ? Variant(IntToStr(line_)) : Variant(line_);
  if (SameText(expr, "DATE"))
    return asText ? Variant(DateToStr(DateOf(start_))) : Variant::Date(DateOf(start_));
  if (SameText(expr, "TIME"))
    return asText ? Variant(FormatDateTime(FormatSettings().LongTimeFormat, start_))
                  : Variant::Date(TimeOf(start_));
  if (expr.size() > 5 && StartsText("SUM(", expr) && expr.back() == ')') {
    std::string ds, field;
    // Dropping the 4 characters of the prefix and the closing parenthesis turns SUM(<Ds."QTY">)
    // into <Ds."QTY">, and SplitFieldRef then removes the angle brackets.
    if (!SplitFieldRef(expr.substr(4, expr.size() - 5), ds, field))
      throw EReportError("Cannot evaluate '" + expr + "' in " + ObjectLabel(context));
    TField& f = FieldOf(ds, field, context);
    double sum = 0;
    if (scope_ < int(scopes_.size())) {
      // The key is built the same way as in Accumulate, and the two must stay in step. A missing
      // key gives 0, as happens before the first row or when the field has been null or not
      // numeric in the rows so far.
      auto it = scopes_[scope_].sums.find(LowerCase(ds + "." + f.FieldName()));
      if (it != scopes_[scope_].sums.end()) sum = it->second;
    }
    return number(sum);
  }
  if (expr.size() > 7 && StartsText("COUNT(", expr) && expr.back() == ')') {
    std::string band = Trim(expr.substr(6, expr.size() - 7));
    int rows = 0;
    // Only the data band of the current page has a row count. The name of another existing object
    // gives 0, and an unknown name raises.
    if (data_ && SameText(band, data_->Name()) && scope_ < int(scopes_.size()))
      rows = scopes_[scope_].rows;
    else if (!r_.FindObject(band))
      throw EReportError("Unknown band '" + band + "' in " + ObjectLabel(context));
    return asText ? Variant(IntToStr(rows)) : Variant(rows);
  }
  std::string ds, field;
  if (SplitFieldRef(expr, ds, field)) {
    TField& f = FieldOf(ds, field, context);
    if (!asText) return f.Value();
    if (!displayFormat.empty() && !f.IsNull() && f.Value().IsNumeric())
      return Variant(Format(displayFormat, {Variant(f.AsFloat())}));
    return Variant(f.DisplayText());
  }
  if (!IsIdentifier(expr))
    throw EReportError("Cannot evaluate '" + expr + "' in " + ObjectLabel(context));
  auto declared = r_.variables_.find(expr);
  Variant value = declared != r_.variables_.end() ? declared->second : Variant();
  if (r_.OnGetValue) {
    // The function is copied before the call, so a callback that assigns a new OnGetValue does not
    // destroy the one that is running.
    auto callback = r_.OnGetValue;
    callback(expr, value);
  }
  // A declared variable may stay empty and prints as such. The error is for an undeclared name
  // that the callback left unassigned.
  if (declared == r_.variables_.end() && value.IsEmpty())
    throw EReportError("Unknown variable '" + expr + "' in " + ObjectLabel(context));
  if (!asText) return value;
  if (!displayFormat.empty() && value.IsNumeric()) return Variant(Format(displayFormat, {value}));
  return Variant(VarToStr(value));
}

// An expression ends at the first closing bracket after its opening one, and inserted values are
// not scanned again. With "a[x]b[y" the x is evaluated, then the search for a closing bracket
// fails and "b[y" is appended as it stands.
std::string TReportEngine::ResolveText(const std::string& text, const TReportObject* context,
                                       const std::string& displayFormat) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('[', pos);
    if (open == std::string::npos) break;
    size_t close = text.find(']', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    out += Eval(text.substr(open + 1, close - open - 1), context, true, displayFormat).AsString();
    pos = close + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// The hooks are copied before they run, so a hook may replace or clear itself. Callers test
// Visible and read positions only afterwards, which is how a hook's changes take effect on the
// same print.
void TReportEngine::RunHooks(TReportObject& object) {
  if (object.OnBeforePrint) {
    auto hook = object.OnBeforePrint;
    hook(object);
  }
  if (r_.OnBeforePrint) {
    auto hook = r_.OnBeforePrint;
    hook(object);
  }
}

// Turns the band's objects into items whose X already includes the left margin while Y is still
// counted from the band's top. Returns the height the band needs, which is at least its Height.
// The page is not touched, so the caller can still decide where the band goes.
double TReportEngine::BuildItems(TReportBand& band, std::vector<TPreparedItem>& items,
                                 std::vector<TTableCell>* cells) {
  double left = page_->LeftMargin;
  double height = band.Height;
  std::vector<std::pair<double, TTableCell>> row;
  for (const auto& object : band.Objects()) {
    RunHooks(*object);
    if (object->Kind() == TReportObjectKind::okMemo) {
      auto& memo = static_cast<TReportMemo&>(*object);
      TTableCell cell;
      if (memo.Visible) {
        TPreparedItem item;
        item.Kind = TPreparedItem::ikText;
        item.X = left + memo.Left, item.Y = memo.Top, item.W = memo.Width, item.H = memo.Height;
        if (!memo.DataField.empty()) {
          TField& f = FieldOf(memo.DataSetName, memo.DataField, &memo);
          item.Text = Eval(memo.DataSetName + ".\"" + memo.DataField + "\"", &memo, true,
                           memo.DisplayFormat)
                          .AsString();
          // The cell keeps the unformatted number beside the formatted text, so the table data
          // does not lose precision to DisplayFormat.
          if (!f.IsNull() && f.Value().IsNumeric()) cell.IsNumber = true, cell.Number = f.AsFloat();
        } else {
          item.Text = ResolveText(memo.Text, &memo, memo.DisplayFormat);
          std::string ds, field, t = Trim(memo.Text);
          // Text counts as a number only when a single field reference fills it. [Ds."QTY"] gets a
          // numeric cell, while "Qty: [Ds."QTY"]" or two references side by side stay plain text.
          if (t.size() > 2 && t.front() == '[' && t.back() == ']' &&
              t.find('[', 1) == std::string::npos &&
              SplitFieldRef(t.substr(1, t.size() - 2), ds, field)) {
            TField& f = FieldOf(ds, field, &memo);
            if (!f.IsNull() && f.Value().IsNumeric())
              cell.IsNumber = true, cell.Number = f.AsFloat();
          }
        }
        item.Font = memo.Font;
        item.HAlign = memo.HAlign, item.VAlign = memo.VAlign, item.WordWrap = memo.WordWrap;
        item.Frame = memo.Frame, item.FillColor = memo.FillColor;
        if (memo.StretchToText) {
          // For a memo at Top 2 with Height 5 whose text measures 12, the item becomes 12 high and
          // a band of Height 10 grows to 14. Shorter text leaves both as defined.
          item.H = std::max(memo.Height,
                            MeasureTextHeight(item.Text, memo.Font, memo.Width, memo.WordWrap));
          height = std::max(height, memo.Top + item.H);
        }
        cell.Text = item.Text;
        items.push_back(std::move(item));
      }
      // A hidden memo still adds an empty cell. This keeps the cells of a row lined up with the
      // headings, which BuildTableHeader makes for hidden memos too.
      row.emplace_back(memo.Left, std::move(cell));
    } else if (object->Kind() == TReportObjectKind::okLine && object->Visible) {
      auto& line = static_cast<TReportLine&>(*object);
      TPreparedItem item;
      item.Kind = TPreparedItem::ikLine;
      item.X = left + line.Left, item.Y = line.Top, item.W = line.Width, item.H = line.Height;
      item.LineWidth = line.LineWidth, item.LineColor = line.Color;
      items.push_back(std::move(item));
    } else if (object->Kind() == TReportObjectKind::okPicture && object->Visible) {
      auto& picture = static_cast<TReportPicture&>(*object);
      TPreparedItem item;
      item.Kind = TPreparedItem::ikImage;
      item.X = left + picture.Left, item.Y = picture.Top, item.W = picture.Width,
      item.H = picture.Height;
      item.ImageCenter = picture.Center;
      item.ImageData =
          ImageBytes(picture.DataField.empty()
                         ? picture.Data
                         : FieldOf(picture.DataSetName, picture.DataField, &picture).AsString());
      items.push_back(std::move(item));
    }
  }
  if (cells) {
    // Sorted by Left in the same stable way as the headings in BuildTableHeader, so memos with
    // equal Left keep their definition order in both.
    std::stable_sort(row.begin(), row.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [x, cell] : row) cells->push_back(std::move(cell));
  }
  return height;
}

// Shifts the items down to the band's place on the newest page and moves them into it. The page is
// known for certain here, so the page mark is replaced by the number of pages so far, counted from
// 1.
void TReportEngine::PlaceBand(TReportBand& band, double y, std::vector<TPreparedItem>& items) {
  (void)band;
  TPreparedPage& page = r_.prepared_pages_.back();
  std::string number = IntToStr(int64_t(r_.prepared_pages_.size()));
  for (TPreparedItem& item : items) {
    item.Y += y;
    ReplaceAll(item.Text, kPageMark, number);
    page.Items.push_back(std::move(item));
  }
}

// The items are built before the break test because stretched memos decide the real height. A
// break therefore leaves the items valid, and they are placed on the new page without running the
// hooks again.
void TReportEngine::PrintBand(TReportBand* band, std::vector<TTableCell>* cells) {
  if (!band) return;
  RunHooks(*band);
  if (!band->Visible) return;
  std::vector<TPreparedItem> items;
  double height = BuildItems(*band, items, cells);
  // Titles and headers do not count as body and never break the page. StartPage prints them
  // through this same method, so a break here would call it again from within itself.
  bool body = band->BandType() != TBandType::btPageHeader &&
              band->BandType() != TBandType::btColumnHeader &&
              band->BandType() != TBandType::btReportTitle;
  // Without a body band on the page a break would gain nothing, so an oversized band prints where
  // it is instead of starting pages for ever. The small tolerance lets a band that exactly fills
  // the page stay despite rounding.
  if (body && pageHasBody_ && (band->StartNewPage || y_ + height > limit_ + 1e-9)) {
    EndPage();
    StartPage();
  }
  PlaceBand(*band, y_, items);
  y_ += height;
  if (body) pageHasBody_ = true;
}

void TReportEngine::StartPage() {
  TPreparedPage page;
  page.Width = page_->PaperWidth;
  page.Height = page_->PaperHeight;
  r_.prepared_pages_.push_back(std::move(page));
  y_ = page_->TopMargin;
  // The space of the page footer is set aside up front. On the default page of 279.4 mm with
  // margins of 10 and a footer of 10, the limit is 259.4, so a band of 5 starting at 255 goes to
  // the next page.
  limit_ = page_->PaperHeight - page_->BottomMargin - (pageFooter_ ? pageFooter_->Height : 0);
  pageHasBody_ = false;
  // A page can start in the middle of a group. Its headers read the report's totals, and the
  // group's scope is put back for the caller.
  int savedScope = scope_;
  scope_ = 0;
  for (const auto& band : page_->Bands()) {
    if (band->BandType() == TBandType::btReportTitle && firstPageOfDefinition_)
      PrintBand(band.get());
  }
  firstPageOfDefinition_ = false;
  for (TBandType type : {TBandType::btPageHeader, TBandType::btColumnHeader})
    for (const auto& band : page_->Bands())
      if (band->BandType() == type) PrintBand(band.get());
  scope_ = savedScope;
}

// Places the footer so that its bottom meets the bottom margin, whatever height it was built with.
// The page itself is already in the report, so without a footer there is nothing to finish.
void TReportEngine::EndPage() {
  if (!pageFooter_) return;
  int savedScope = scope_;
  scope_ = 0;
  RunHooks(*pageFooter_);
  if (pageFooter_->Visible) {
    std::vector<TPreparedItem> items;
    double height = BuildItems(*pageFooter_, items, nullptr);
    PlaceBand(*pageFooter_, page_->PaperHeight - page_->BottomMargin - height, items);
  }
  scope_ = savedScope;
}

// The report's own hook is asked first, and when it cancels the process-wide handler is not asked.
// The EAbort passes through PrepareReport, which drops the pages made so far.
void TReportEngine::Progress(int done, int total) {
  if (r_.OnProgress) {
    auto hook = r_.OnProgress;
    if (!hook(done, total)) throw EAbort("Report cancelled");
  }
  if (TReportProgressHandler handler = ReportProgressHandler())
    if (!handler(r_, done, total)) throw EAbort("Report cancelled");
}

// Adds the current row to the report's scope and to every group's scope at once. Fields of all
// open registered data sets take part, each contributing its current value once per data row. Null
// and non-numeric values are skipped but the row is still counted.
void TReportEngine::Accumulate() {
  if (summable_.empty()) {
    for (const auto& [name, ds] : r_.datasets_)
      if (ds && ds->Active())
        for (TField* f : ds->Fields())
          summable_.emplace_back(f, LowerCase(name + "." + f->FieldName()));
  }
  for (TScope& scope : scopes_) ++scope.rows;
  for (const auto& [f, key] : summable_) {
    if (f->IsNull()) continue;
    Variant v = f->Value();
    if (!v.IsNumeric()) continue;
    double d = v.AsFloat();
    for (TScope& scope : scopes_) scope.sums[key] += d;
  }
}

// Makes one heading for each memo of the data band, from left to right, and pushes an empty one
// when nothing suits, so that headings and cells keep the same count.
void TReportEngine::BuildTableHeader(TReportPage& page, TReportBand& data) {
  std::vector<const TReportMemo*> columns;
  for (const auto& o : data.Objects())
    if (o->Kind() == TReportObjectKind::okMemo)
      columns.push_back(static_cast<TReportMemo*>(o.get()));
  std::stable_sort(columns.begin(), columns.end(),
                   [](auto* a, auto* b) { return a->Left < b->Left; });
  for (const TReportMemo* column : columns) {
    const TReportMemo* best = nullptr;
    double bestOverlap = 0;
    for (const auto& band : page.Bands()) {
      if (band->BandType() != TBandType::btColumnHeader) continue;
      for (const auto& o : band->Objects()) {
        if (o->Kind() != TReportObjectKind::okMemo) continue;
        // The overlap is zero or negative when the two boxes do not meet. For a column from 20 to
        // 50, a heading from 0 to 30 overlaps by 10 and one from 30 to 60 by 20, so the second is
        // chosen. On a tie the lower heading wins.
        double overlap = std::min(o->Left + o->Width, column->Left + column->Width) -
                         std::max(o->Left, column->Left);
        if (overlap > bestOverlap + 1e-9 ||
            (best && std::abs(overlap - bestOverlap) <= 1e-9 && o->Top > best->Top)) {
          if (overlap <= 0) continue;
          best = static_cast<TReportMemo*>(o.get());
          bestOverlap = overlap;
        }
      }
    }
    std::string heading;
    if (best) {
      // The heading is the memo's text as defined: expressions in it are not evaluated.
      heading = best->Text;
      ReplaceAll(heading, "\n", " ");
    } else {
      std::string ds = column->DataSetName, field = column->DataField, t = Trim(column->Text);
      if (field.empty() && t.size() > 2 && t.front() == '[' && t.back() == ']')
        SplitFieldRef(t.substr(1, t.size() - 2), ds, field);
      TDataSet* set = ds.empty() ? nullptr : r_.FindDataSet(ds);
      TField* f = set ? set->FindField(field) : nullptr;
      if (f) heading = f->DisplayLabel();
    }
    r_.table_header_.push_back(heading);
  }
}


void TReportEngine::RunPage(TReportPage& page) {
  page_ = &page;
  data_ = nullptr;
  pageFooter_ = nullptr;
  groups_.clear();
  std::vector<TReportBand*> footers;
  for (const auto& band : page.Bands()) {
    switch (band->BandType()) {
      case TBandType::btMasterData:
        if (data_) throw EReportError("Page " + page.Name() + " has more than one data band");
        data_ = band.get();
        break;
      case TBandType::btPageFooter:
        pageFooter_ = band.get();
        break;
      case TBandType::btGroupHeader:
        groups_.push_back({band.get(), nullptr});
        break;
      case TBandType::btGroupFooter:
        footers.push_back(band.get());
        break;
      default:
        break;
    }
  }
  if (footers.size() > groups_.size())
    throw EReportError("Page " + page.Name() + " has a group footer without a group header");
  // With three headers and two footers, the first footer goes to the third header and the second
  // to the second header, leaving the outermost group without one.
  for (size_t i = 0; i < footers.size(); ++i) groups_[groups_.size() - 1 - i].footer = footers[i];

  // The scopes must be in place before StartPage, since the title and headers printed there may
  // already ask for sums. Totals start from zero for each report page definition.
  scopes_.assign(1 + groups_.size(), TScope{});
  summable_.clear();
  scope_ = 0;
  firstPageOfDefinition_ = true;
  StartPage();

  TDataSet* ds = nullptr;
  if (data_) {
    ds = r_.FindDataSet(data_->DataSetName);
    if (!ds)
      throw EReportError("Unknown data set '" + data_->DataSetName + "' in " + data_->Name());
    if (!ds->Active())
      throw EReportError("Data set '" + data_->DataSetName + "' of " + data_->Name() +
                         " is not open");
    // Only the first data band that yields headings sets them. Rows of later report pages are
    // added below the same heading.
    if (r_.table_header_.empty()) BuildTableHeader(page, *data_);
  } else if (!groups_.empty()) {
    throw EReportError("Page " + page.Name() + " has a group header without a data band");
  }

  if (ds) {
    auto groupValues = [&] {
      std::vector<std::string> values;
      for (const TGroup& g : groups_)
        values.push_back(Eval(g.header->Condition, g.header, true).AsString());
      return values;
    };
    // Opens the groups from `openFrom` on and prints the current row.
    auto printRow = [&](size_t openFrom) {
      // A group header keeps with its first row: both go to a new page when they do not fit.
      double opening = 0;
      for (size_t i = openFrom; i < groups_.size(); ++i)
        if (groups_[i].header->Visible) opening += groups_[i].header->Height;
      // With no header to print this test is skipped, and PrintBand alone decides on the break for
      // the data band.
      if (opening > 0 && pageHasBody_ && y_ + opening + data_->Height > limit_ + 1e-9) {
        EndPage();
        StartPage();
      }
      for (size_t i = openFrom; i < groups_.size(); ++i) {
        // The scope is emptied before its header prints, so sums read in a group header are zero:
        // the first row is added only after all headers are out.
        scopes_[1 + i] = TScope{};
        scope_ = int(1 + i);
        PrintBand(groups_[i].header);
      }
      Accumulate();
      ++line_;
      // Back to the report's scope, so a sum in a data row is a running total that already
      // includes that row.
      scope_ = 0;
      std::vector<TTableCell> cells;
      PrintBand(data_, &cells);
      // A row is stored even when a hook hid the data band. It is then empty, and the table still
      // has one entry per record.
      r_.table_rows_.push_back(std::move(cells));
    };
    // Closes the groups from `from` on, inside out, while their last row is current.
    auto closeGroups = [&](size_t from) {
      for (size_t i = groups_.size(); i > from; --i) {
        // Scope 0 belongs to the report, so the group at index i - 1 has scope i.
        scope_ = int(i);
        PrintBand(groups_[i - 1].footer);
      }
      scope_ = 0;
    };
    // The rows are read in place (ReadRecord), never made current: the dataset's scroll events,
    // its data sources and whatever is bound to them see nothing of the walk, and an edit in
    // progress stays as it is. A row that opens a group is read again after its predecessor
    // has closed the groups that end there.
    const int total = ds->RecordCount();
    std::vector<std::string> previous;
    for (int rec = 1; rec <= total; ++rec) {
      std::vector<std::string> values;
      size_t changed = groups_.size();
      bool printed = false;
      ds->ReadRecord(rec, [&] {
        values = groupValues();
        if (rec == 1) {
          changed = 0;
        } else {
          // The outermost difference decides, and all groups inside it restart even if their own
          // text is unchanged. With groups by country and city, going from (FR, Paris) to (US,
          // Paris) gives 0, so both close and open again.
          for (size_t i = 0; i < groups_.size(); ++i)
            if (values[i] != previous[i]) {
              changed = i;
              break;
            }
        }
        // The row can print within this read only when no group has to close first. The first
        // record has no predecessor, so it opens all groups directly.
        if (rec == 1 || changed == groups_.size()) {
          printRow(changed);
          printed = true;
        }
      });
      if (!printed) {
        // Footers must see the fields of the last row of their group, so the previous record is
        // read for them before the new record prints its headers.
        ds->ReadRecord(rec - 1, [&] { closeGroups(changed); });
        ds->ReadRecord(rec, [&] { printRow(changed); });
      }
      previous = std::move(values);
      Progress(rec, total);
    }
    // No following row is left to end the last groups, so they are closed here against the final
    // record.
    if (total > 0) ds->ReadRecord(total, [&] { closeGroups(0); });
  }

  for (const auto& band : page.Bands()) {
    if (band->BandType() == TBandType::btSummary) {
      scope_ = 0;
      PrintBand(band.get());
    }
  }
  EndPage();
}

void TReportEngine::Run() {
  if (r_.pages_.empty()) throw EReportError("The report has no pages");
  for (const auto& page : r_.pages_) RunPage(*page);
  // The number of pages is final only after all report pages have run, so the total is filled into
  // the items in a second pass.
  std::string total = IntToStr(int64_t(r_.prepared_pages_.size()));
  for (TPreparedPage& page : r_.prepared_pages_)
    for (TPreparedItem& item : page.Items) ReplaceAll(item.Text, kTotalPagesMark, total);
}

void TReport::PrepareReport() {
  ClearPreparedPages();
  TReportEngine engine(*this);
  // Calc uses the engine stored here, so hooks see the run in progress. The engine is a local
  // object, and the earlier pointer must be put back on both the normal and the error path, or
  // Calc would use a destroyed engine.
  TReportEngine* outer = engine_;
  engine_ = &engine;
  try {
    engine.Run();
  } catch (...) {
    engine_ = outer;
    ClearPreparedPages();
    throw;
  }
  engine_ = outer;
  prepared_ = true;
}

// Outside a preparation a fresh engine without scopes or rows answers: sums and counts give 0,
// Line# is 0, and DATE and TIME are those of the call.
Variant TReport::Calc(const std::string& expression) {
  if (engine_) return engine_->Eval(expression, nullptr, false);
  TReportEngine engine(*this);
  return engine.Eval(expression, nullptr, false);
}

}  // namespace zn

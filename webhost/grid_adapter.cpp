/*
 * Lets the page read and drive a data grid and a navigator with JSON, row and column numbers and
 * button names. GridAdapterFor and NavigatorAdapterFor each rebind one static adapter to the
 * control they are given, so a pointer kept from an earlier call acts on the newest control. Rows
 * count from 0 on the page and records from 1 in the data set, and the methods convert between the
 * two. Changes go through the grid's User calls, which can refuse, and a refusal comes back as
 * false.
 */
#include "webhost/grid_adapter.h"

#include <algorithm>

#include "platform/host/host_controls.h"
#include "platform/ui/db_grid.h"

namespace zn::webhost {

using nlohmann::json;

namespace {

const char* StateName(TDataSetState s) {
  switch (s) {
    case dsInactive:
      return "inactive";
    case dsBrowse:
      return "browse";
    case dsEdit:
      return "edit";
    case dsInsert:
      return "insert";
    default:
      return "other";
  }
}

json RowTexts(TDBGrid& g) {
  json row = json::array();
  for (int c = 0; c < g.Columns().Count(); ++c) row.push_back(g.CellText(c));
  return row;
}

class TGridAdapter : public IGridAdapter {
 public:
  TDBGrid* grid = nullptr;

  void Describe(json& n) override {
    TDBGrid& g = *grid;
    json cols = json::array();
    for (int i = 0; i < g.Columns().Count(); ++i) {
      TColumn* c = g.Columns()[i];
      json col = {{"f", c->FieldName()},
                  {"t", c->Title().Caption()},
                  {"w", c->Width()},
                  {"ro", c->ReadOnly()},
                  {"vis", c->Visible()}};
      std::string colour = ColorToHtml(c->Color());
      if (!colour.empty()) col["col"] = colour;
      if (c->PickList().Count() > 0) {
        json pick = json::array();
        for (int k = 0; k < c->PickList().Count(); ++k) pick.push_back(c->PickList()[k]);
        col["pick"] = std::move(pick);
      }
      if (c->ShowsEllipsis()) col["btn"] = true;
      cols.push_back(std::move(col));
    }
    n["cols"] = std::move(cols);
    TDataSet* ds = g.DataSet();
    bool active = ds && ds->Active();
    // A missing or inactive data set is described as 0 rows, current row -1 and state "inactive".
    // For an active one, RecNo 3 becomes row 2 and RecNo 0 becomes -1.
    n["rc"] = active ? ds->RecordCount() : 0;
    n["rn"] = active && ds->RecNo() > 0 ? ds->RecNo() - 1 : -1;
    n["ds"] = StateName(active ? ds->State() : dsInactive);
    // Either condition alone makes the whole grid read-only; the flag of a single column travels
    // in its own "ro".
    n["ro"] = g.ReadOnly() || !(g.Options & dgEditing);
    n["sel"] = g.SelectedIndex();
    if (active && (ds->State() == dsEdit || ds->State() == dsInsert)) n["cur"] = RowTexts(g);
    if (auto* z = dynamic_cast<TZolvexDBgrid*>(&g)) {
      n["odd"] = ColorToHtml(z->ColorFilaImpar);
      n["even"] = ColorToHtml(z->ColorFilaPar);
    }
  }

  json Rows(int offset, int count) override {
    TDBGrid& g = *grid;
    TDataSet* ds = g.DataSet();
    if (offset < 0) offset = 0;
    json out = {{"offset", offset}, {"rows", json::array()}};
    if (!ds || !ds->Active()) {
      out["rc"] = 0;
      return out;
    }
    const int rc = ds->RecordCount();
    out["rc"] = rc;
    // A negative count gives no rows, and the end is cut at the row count: with 25 records, offset
    // 20 and count 10 give rows 20 to 24.
    const int end = std::min(rc, offset + std::max(0, count));
    for (int r = offset; r < end; ++r) {
      json row;
      // RowTexts reads through the grid's CellText, so it has to run inside the callback, while
      // record r + 1 is the one being read.
      ds->ReadRecord(r + 1, [&] { row = RowTexts(g); });
      out["rows"].push_back(std::move(row));
    }
    return out;
  }

  bool SelectRow(int row) override { return grid->UserSelectRecord(row + 1); }

  bool EditCell(int row, int col, const std::string& text) override {
    TDBGrid& g = *grid;
    if (col < 0 || col >= g.Columns().Count()) return false;
    TDataSet* ds = g.DataSet();
    if (!ds || !ds->Active()) return false;
    // The row is compared and moved only in browse state. During an edit or insert the text goes
    // to the record already open, whatever `row` says. A refused move stops here, before the text
    // could reach another record.
    if (ds->State() == dsBrowse && ds->RecNo() != row + 1 && !g.UserSelectRecord(row + 1))
      return false;
    if (g.SelectedIndex() != col && !g.UserSelectColumn(col)) return false;
    TColumn* c = g.Columns()[col];
    // A text found in the pick list is chosen as an item and returns without CommitEdit. Any other
    // text continues below as typed input, so the list does not limit what can be entered.
    if (c->PickList().Count() > 0) {
      int index = c->PickList().IndexOf(text);
      if (index >= 0) return g.UserPickItem(index);
    }
    if (!g.UserEditCell(text)) return false;
    g.CommitEdit();
    return true;
  }

  bool EditButton(int row, int col) override {
    TDBGrid& g = *grid;
    TDataSet* ds = g.DataSet();
    if (!ds || !ds->Active() || col < 0 || col >= g.Columns().Count()) return false;
    // As in EditCell, the right record and column must be selected first, because
    // UserEditButtonClick takes no position and acts on the current cell.
    if (ds->State() == dsBrowse && ds->RecNo() != row + 1 && !g.UserSelectRecord(row + 1))
      return false;
    if (g.SelectedIndex() != col && !g.UserSelectColumn(col)) return false;
    return g.UserEditButtonClick();
  }
};

struct TButtonName {
  TNavigateBtn Button;
  const char* Name;
};
// Describe and Press both use this table, so a name sent to the page leads back to the same
// button. Its order is the order of the buttons in "btns".
constexpr TButtonName kButtons[] = {
    {TNavigateBtn::nbFirst, "first"},   {TNavigateBtn::nbPrior, "prior"},
    {TNavigateBtn::nbNext, "next"},     {TNavigateBtn::nbLast, "last"},
    {TNavigateBtn::nbInsert, "insert"}, {TNavigateBtn::nbDelete, "delete"},
    {TNavigateBtn::nbEdit, "edit"},     {TNavigateBtn::nbPost, "post"},
    {TNavigateBtn::nbCancel, "cancel"}, {TNavigateBtn::nbRefresh, "refresh"},
};

class TNavigatorAdapter : public INavigatorAdapter {
 public:
  TZNavegador* nav = nullptr;

  void Describe(json& n) override {
    json btns = json::array();
    for (const TButtonName& b : kButtons) {
      bool visible = std::find(nav->VisibleButtons.begin(), nav->VisibleButtons.end(), b.Button) !=
                     nav->VisibleButtons.end();
      // A hidden button is left out of the list altogether; the entries carry only the name and
      // the enabled flag.
      if (!visible) continue;
      btns.push_back({{"b", b.Name}, {"e", nav->ButtonEnabled(b.Button)}});
    }
    n["btns"] = std::move(btns);
  }

  bool Press(const std::string& button) override {
    for (const TButtonName& b : kButtons)
      if (button == b.Name) {
        // Checked again at the press, since the button may have been disabled after the page was
        // last described.
        if (!nav->ButtonEnabled(b.Button)) return false;
        nav->BtnClick(b.Button);
        return true;
      }
    return false;
  }
};

}  // namespace

IGridAdapter* GridAdapterFor(TControl* control) {
  static TGridAdapter adapter;
  // The cast also gives null for a null control, so the result of a failed lookup can be passed in
  // directly.
  auto* g = dynamic_cast<TDBGrid*>(control);
  if (!g) return nullptr;
  adapter.grid = g;
  return &adapter;
}

INavigatorAdapter* NavigatorAdapterFor(TControl* control) {
  static TNavigatorAdapter adapter;
  auto* n = dynamic_cast<TZNavegador*>(control);
  if (!n) return nullptr;
  adapter.nav = n;
  return &adapter;
}

}  // namespace zn::webhost

// How the page reaches the data-aware grid and the navigator.
//
// GridAdapterFor gives an adapter for a control that is a data grid (nullptr for any other);
// NavigatorAdapterFor the same for a navigator. The adapters read and drive the controls on the
// logic thread.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace zn {
class TControl;
}

namespace zn::webhost {

class IGridAdapter {
 public:
  virtual ~IGridAdapter() = default;
  // Adds to the grid's node: "cols" (field, title, width, colour, read-only, visible, pick
  // list, ellipsis), "rc" row count, "rn" current row (0-based, -1 none), "ro", "ds" state.
  virtual void Describe(nlohmann::json& node) = 0;
  // {"offset":O,"rc":N,"rows":[[text per column], ...]} for at most `count` rows from `offset`.
  // Each row is read in place (TDataSet::ReadRecord, calculated fields included): the cursor
  // does not move, no scroll handler runs and the data sources hear nothing, in every state. The
  // record being edited reads its pending values; one being inserted is not among the rows
  // (Describe gives it as "cur"). Errors of the module's field handlers propagate. Only these
  // rows are calculated: the module's calculated-fields handler sees them as rows read in place
  // (TDataSet::CalcRecord) and takes the display columns the list query fetched for them
  // (TDataSet::FetchedValue), so a page costs no look-up of its own.
  virtual nlohmann::json Rows(int offset, int count) = 0;
  // The person clicked row `row` (0-based): the current record moves there.
  virtual bool SelectRow(int row) = 0;
  // The person typed `text` into cell (row, col) and left it.
  virtual bool EditCell(int row, int col, const std::string& text) = 0;
  // The person pressed the ellipsis button of cell (row, col).
  virtual bool EditButton(int row, int col) = 0;
};

class INavigatorAdapter {
 public:
  virtual ~INavigatorAdapter() = default;
  // Adds "btns": [{"b": "first", "e": enabled, "v": visible}, ...].
  virtual void Describe(nlohmann::json& node) = 0;
  // Presses button `button` ("first", "prior", "next", "last", "insert", "delete", "edit",
  // "post", "cancel", "refresh").
  virtual bool Press(const std::string& button) = 0;
};

// Adapters bound to `control`; nullptr when it is not of that kind. Valid while the control
// lives; the renderer asks again for each use.
IGridAdapter* GridAdapterFor(TControl* control);
INavigatorAdapter* NavigatorAdapterFor(TControl* control);

}  // namespace zn::webhost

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
  // In browse state the cursor visits the rows with the controls disabled and the scroll
  // handlers detached, and comes back to the current record; while a record is edited or
  // inserted the cursor must stay, so only rows read before are given (others come as null).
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

// True while a grid adapter reads rows: the cursor visits the window's rows and comes back, so
// the change notices of that visit say nothing new.
bool ReadingGridRows();

}  // namespace zn::webhost

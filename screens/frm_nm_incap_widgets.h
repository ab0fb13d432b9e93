// The control classes of the main form, in one place: the platform's standard and data-aware
// controls, the grid, and the host's pickers, code combos and small controls.
#pragma once

#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"

namespace zn {

// The host's attachment button beside the record: the host shows the attachment dialog from it;
// the program only places it.
class TAdjButton : public TSpeedButton {
 public:
  const char* ClassName() const override { return "TAdjButton"; }
};

}  // namespace zn

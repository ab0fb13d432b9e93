// Code combos: a list of display texts with a parallel list of codes (Codigos), so that the
// person picks a text and the program reads (or stores) its code.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/db_controls.h"
#include "platform/ui/std_controls.h"
#include "rtl/string_list.h"

namespace zn {

// TZsCmbCodigo: a plain code combo (the company combo, the lookup dialog's field combo).
// Items() holds the texts and Codigos the codes, line by line.
class TZsCmbCodigo : public TComboBox {
 public:
  TZsCmbCodigo() { Style = TComboBoxStyle::csDropDownList; }
  const char* ClassName() const override { return "TZsCmbCodigo"; }

  TStringList Codigos;
  // The code of the chosen item; "" when none is chosen or the item has no code.
  std::string Codigo() const;
  // Chooses the item whose code is `code` (exact comparison); false, and no item chosen, when
  // none has it. Like SetItemIndex, it runs no change handler.
  bool SetCodigo(std::string_view code);
  // Adds an item with its code.
  void AddItem(std::string text, std::string code);
};

// TDBCmbCodigoBox: a data-aware code combo. The field stores the chosen item's code; a field
// value shows the item whose code it is (no item when none has it).
class TDBCmbCodigoBox : public TDBComboBox {
 public:
  TDBCmbCodigoBox() { Style = TComboBoxStyle::csDropDownList; }
  const char* ClassName() const override { return "TDBCmbCodigoBox"; }

  TStringList Codigos;
  std::string Codigo() const;

 protected:
  std::string ValueToStore() const override { return Codigo(); }
  void ShowValue(const std::string& fieldText) override;
};

}  // namespace zn

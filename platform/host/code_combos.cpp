/*
 * Translates between a combo's chosen row and its code by index alone, so Items and Codigos must
 * be changed in step.
 */
#include "platform/host/code_combos.h"

namespace zn {

namespace {
std::string CodeAt(const TStringList& codes, int index) {
  return index >= 0 && index < codes.Count() ? codes[index] : std::string();
}
int IndexOfCode(const TStringList& codes, std::string_view code) {
  // With duplicate codes the first one wins.
  for (int i = 0; i < codes.Count(); ++i)
    if (codes[i] == code) return i;
  return -1;
}
}  // namespace

std::string TZsCmbCodigo::Codigo() const {
  return CodeAt(Codigos, ItemIndex());
}

bool TZsCmbCodigo::SetCodigo(std::string_view code) {
  int i = IndexOfCode(Codigos, code);
  // A code without a row counts as absent: with three codes and two items, index 2 becomes -1.
  if (i >= Items().Count()) i = -1;
  SetItemIndex(i);
  return i >= 0;
}

void TZsCmbCodigo::AddItem(std::string text, std::string code) {
  Items().Add(std::move(text));
  Codigos.Add(std::move(code));
}

std::string TDBCmbCodigoBox::Codigo() const {
  return CodeAt(Codigos, ItemIndex());
}

void TDBCmbCodigoBox::ShowValue(const std::string& fieldText) {
  // An empty field selects nothing, even if an item has the code "".
  int i = fieldText.empty() ? -1 : IndexOfCode(Codigos, fieldText);
  if (i >= Items().Count()) i = -1;
  SetItemIndex(i);
}

}  // namespace zn

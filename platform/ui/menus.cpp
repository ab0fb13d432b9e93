/*
 * Keeps menu items as a tree and reports their changes to the renderer. Items point up through
 * parent_, and only the root made by TMenu knows its menu, so Changed climbs to the root and then
 * along the menu's owners to the first control, whose observer is told. Changes in a tree not
 * attached to a menu go unreported.
 */
#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/ui/control.h"

namespace zn {

// Unlinks in both directions: the parent forgets this item, and the children are not deleted but
// become roots of their own.
TMenuItem::~TMenuItem() {
  if (parent_) {
    auto& list = parent_->items_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  for (TMenuItem* c : items_) c->parent_ = nullptr;
}

void TMenuItem::SetCaption(std::string_view value) {
  if (caption_ == value) return;
  caption_ = std::string(value);
  Changed("Caption");
}

void TMenuItem::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Changed("Visible");
}

void TMenuItem::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Changed("Enabled");
}

void TMenuItem::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  Changed("Checked");
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[size_t(index)];
}

void TMenuItem::Add(TMenuItem* item) {
  // Refuses the item itself and its ancestors, since a cycle would make the climb in Menu endless.
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw EInvalidOperation("A menu item cannot contain itself");
  // An item has one parent at a time. Adding it again to the same parent moves it to the end.
  if (item->parent_) item->parent_->Remove(item);
  item->parent_ = this;
  items_.push_back(item);
  Changed("Items");
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  Changed("Items");
}

TMenu* TMenuItem::Menu() const {
  const TMenuItem* p = this;
  while (p->parent_) p = p->parent_;
  return p->menu_;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

bool TMenuItem::UserClick() {
  // One hidden or disabled ancestor makes the item unreachable for the user, while Click called by
  // code skips this test.
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (!p->visible_ || !p->enabled_) return false;
  Click();
  return true;
}

void TMenuItem::Changed(const char* property) {
  TMenu* menu = Menu();
  if (!menu) return;
  // The renderer of the form that owns the menu hears about it.
  for (TComponent* o = menu->Owner(); o; o = o->Owner())
    if (auto* c = dynamic_cast<TControl*>(o)) {
      if (IControlObserver* obs = c->Observer()) obs->MenuItemChanged(this, property);
      return;
    }
}

TMenu::TMenu() : root_(std::make_unique<TMenuItem>()) {
  root_->menu_ = this;
}

void TPopupMenu::Popup(int x, int y) {
  PopupX = x;
  PopupY = y;
  // Sent after the position is stored, so an observer can read PopupX and PopupY at once.
  Items()->Changed("Popup");
}

}  // namespace zn

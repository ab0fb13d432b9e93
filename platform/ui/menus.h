// Menus: TMainMenu and TPopupMenu hold a tree of TMenuItem.
//
// Items are components (their owner, usually the form, frees them); the tree links are plain
// pointers, like the parent of a control. Click runs OnClick whatever the Enabled state (a
// programmatic click); UserClick only reaches a visible, enabled item whose parents are so too.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace zn {

class TMenu;

class TMenuItem : public TComponent {
 public:
  TMenuItem() = default;
  ~TMenuItem() override;
  const char* ClassName() const override { return "TMenuItem"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  std::string ShortCut;  // "Ctrl+P", shown by the renderer
  int HelpContext = 0;

  // Sub-items, in insertion order.
  int Count() const { return int(items_.size()); }
  // Raises EComponentError "List index out of bounds (<index>)".
  TMenuItem* Items(int index) const;
  // Appends `item` (taken out of any other parent item first).
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item);
  TMenuItem* Parent() const { return parent_; }
  // The menu at the root of the tree, nullptr when the item hangs on none.
  TMenu* Menu() const;

  void Click();
  bool UserClick();
  TNotifyEvent OnClick;

 private:
  friend class TMenu;
  friend class TPopupMenu;
  void Changed(const char* property);

  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item only
  std::vector<TMenuItem*> items_;
};

class TMenu : public TComponent {
 public:
  TMenu();
  const char* ClassName() const override { return "TMenu"; }
  // The invisible root whose sub-items are the menu's entries (owned by the menu).
  TMenuItem* Items() const { return root_.get(); }

 private:
  std::unique_ptr<TMenuItem> root_;
};

class TMainMenu : public TMenu {
 public:
  const char* ClassName() const override { return "TMainMenu"; }
};

class TPopupMenu : public TMenu {
 public:
  const char* ClassName() const override { return "TPopupMenu"; }
  // Asks the renderer to show it (the observer hears "Popup" on the menu's root item).
  void Popup(int x, int y);
  int PopupX = 0, PopupY = 0;
};

}  // namespace zn

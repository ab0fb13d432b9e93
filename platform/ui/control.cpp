/*
 * Holds the state of visual controls and reports each change to an observer found by walking up
 * the parent chain. Setters return early when nothing changes, otherwise they store the value and
 * call Changed, which passes the property name to the nearest observer. Parent links are separate
 * from ownership: controls_ holds plain pointers, so the destructors and SetParent must keep both
 * ends consistent. The form tracks the focus and is told before a control is hidden, disabled,
 * moved or destroyed. Named property access goes through the same setters.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/form.h"
#include "rtl/sys_utils.h"

namespace zn {

// Returns 0xRRGGBB, or -1 for the values that stand for no concrete colour. Those are tested first
// because the conversion below would turn them into ordinary colours. A top byte of 0xFF marks a
// system colour, whose low byte selects an entry of the fixed palette.
int32_t ColorToRGB(TColor color) {
  if (color == clNone || color == clDefault || color == clLeaveAsIs) return -1;
  if ((uint32_t(color) & 0xFF000000u) == 0xFF000000u) {
    switch (uint32_t(color) & 0xFFu) {
      case 5:
        return 0xFFFFFF;  // window
      case 8:
        return 0x000000;  // window text
      case 15:
        return 0xF0F0F0;  // button face
      case 17:
        return 0x6D6D6D;  // grey text
      case 18:
        return 0x000000;  // button text
      case 24:
        return 0xFFFFE1;  // tooltip background
      default:
        // Any other system index gets the same neutral grey.
        return 0xC0C0C0;
    }
  }
  uint32_t bgr = uint32_t(color) & 0xFFFFFFu;
  // Swaps the outer bytes, as TColor keeps red lowest: 0x112233 gives 0x330000 | 0x2200 | 0x11,
  // that is 0x332211.
  return int32_t(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

std::string ColorToHtml(TColor color) {
  int32_t rgb = ColorToRGB(color);
  // An empty string tells the caller that there is no colour to write.
  if (rgb < 0) return "";
  char buf[16];
  // Padding to six digits keeps leading zeros: 0x0000FF becomes "#0000ff".
  std::snprintf(buf, sizeof buf, "#%06x", unsigned(rgb));
  return buf;
}

// ---- TControl -----------------------------------------------------------------------------

TControl::~TControl() {
  // The observer and the form are found through parent_, so both are told before that link is cut.
  // The derived parts of the control are already destroyed by now, so the observer cannot use it
  // as its original class.
  if (IControlObserver* o = Observer()) o->ControlDestroying(this);
  if (TForm* form = ParentForm(); form && form != this) form->DefocusControl(this);
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_ = nullptr;
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // A loop in the parent chain would make every walk up it endless. If A contains B,
  // A.SetParent(B) finds A above B and throws.
  if (parent == this || (parent && InheritsFrom<TWinControl>() &&
                         static_cast<TWinControl*>(this)->ContainsControl(parent)))
    throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) {
    // Must come before parent_ changes, while the old form can still be reached.
    if (TForm* form = ParentForm(); form && form != this) form->DefocusControl(this);
    Changed("Parent");  // the renderer of the old form lets it go
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  if (parent_) {
    // Appending puts the control in front of its siblings. The notification that follows goes to
    // the observer of the new chain, the earlier one to that of the old chain.
    parent_->controls_.push_back(this);
    Changed("Parent");
  }
}

void TControl::BringToFront() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The end of the list is the front of the Z order, and SendToBack uses the beginning.
  list.push_back(this);
  Changed("ZOrder");
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.insert(list.begin(), this);
  Changed("ZOrder");
}

// The result can be this very control when it is the outermost form, which is why callers test
// `form != this` before asking for a defocus. It is null when the chain holds no form.
TForm* TControl::ParentForm() const {
  // The outermost form of the chain, as the desktop's GetParentForm does for embedded forms.
  TForm* found = nullptr;
  for (const TControl* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<TForm*>(const_cast<TControl*>(c))) found = f;
  return found;
}

void TControl::SetVisible(bool value) {
  if (visible_ == value) return;
  if (!value)
    if (TForm* form = ParentForm(); form && form != this) form->DefocusControl(this);
  // The focus was given up above, before the flag changed. Showing the control again does not
  // bring it back.
  visible_ = value;
  Changed("Visible");
}

bool TControl::Showing() const {
  // Each control up to the root must be visible, and the root must be a form. A control in a panel
  // that has no form is therefore not showing, even with all flags set.
  const TControl* c = this;
  for (; c->parent_; c = c->parent_)
    if (!c->visible_) return false;
  return c->visible_ && dynamic_cast<const TForm*>(c) != nullptr;
}

void TControl::SetEnabled(bool value) {
  if (enabled_ == value) return;
  if (!value)
    if (TForm* form = ParentForm(); form && form != this) form->DefocusControl(this);
  enabled_ = value;
  Changed("Enabled");
}

// Counts the control itself and everything above it, the form included, whereas the enabled flag
// alone says nothing about a disabled parent.
bool TControl::EnabledInChain() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void TControl::SetColor(TColor value) {
  // clLeaveAsIs means no change, so callers can pass it without testing for it.
  if (value == clLeaveAsIs || value == color_) return;
  color_ = value;
  Changed("Color");
}

void TControl::SetText(std::string_view value) {
  if (text_ == value) return;
  text_ = std::string(value);
  // One string serves both Caption and Text, so the virtual TextPropertyName decides which name
  // the observer hears.
  Changed(TextPropertyName());
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Differences are noted before the fields are overwritten, and all four fields are stored before
  // the first notification, so an observer never sees half a move. Going from (10, 10, 50, 20) to
  // (10, 30, 50, 20) reports only "Top".
  const bool changed[4] = {left != left_, top != top_, width != width_, height != height_};
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  const char* const names[4] = {"Left", "Top", "Width", "Height"};
  for (int i = 0; i < 4; ++i)
    if (changed[i]) Changed(names[i]);
}

void TControl::SetAlign(TAlign value) {
  if (align_ == value) return;
  align_ = value;
  Changed("Align");
}

void TControl::SetHint(std::string_view value) {
  if (hint_ == value) return;
  hint_ = std::string(value);
  Changed("Hint");
}

void TControl::SetFont(const TFont& font) {
  if (font == font_) return;
  font_ = font;
  Changed("Font");
}

void TControl::SetFontColor(TColor color) {
  // Edits a copy and hands it to SetFont, whose comparison drops a call that changes nothing.
  TFont f = font_;
  f.Color = color;
  SetFont(f);
}

void TControl::SetFontBold(bool bold) {
  TFont f = font_;
  f.Bold = bold;
  SetFont(f);
}

namespace {
// Names that HasProperty accepts for every control. A name added here also needs a branch in
// GetProperty and SetProperty.
const char* const kControlProps[] = {"Name", "Tag", "Visible", "Enabled", "Caption", "Text",
                                     "Left", "Top", "Width",   "Height",  "Hint"};
}

bool TControl::HasProperty(std::string_view name) const {
  // Kept out of the table because only some controls have a colour.
  if (SameText(name, "Color")) return HasColor();
  for (const char* p : kControlProps)
    if (SameText(name, p)) return true;
  return false;
}

// An unknown name gives an empty Variant, as does Color on a control without one; HasProperty
// tells whether a name exists.
Variant TControl::GetProperty(std::string_view name) const {
  if (SameText(name, "Name")) return Name();
  if (SameText(name, "Tag")) return Tag();
  if (SameText(name, "Visible")) return visible_;
  if (SameText(name, "Enabled")) return enabled_;
  if (SameText(name, "Color")) return HasColor() ? Variant(int(color_)) : Variant();
  if (SameText(name, "Caption") || SameText(name, "Text")) return text_;
  if (SameText(name, "Left")) return left_;
  if (SameText(name, "Top")) return top_;
  if (SameText(name, "Width")) return width_;
  if (SameText(name, "Height")) return height_;
  if (SameText(name, "Hint")) return hint_;
  return Variant();
}

// Uses the public setters, so their checks and notifications apply, and a bad name still throws.
// False means the property is unknown here, not that the value was the same.
bool TControl::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "Name"))
    SetName(value.AsString());
  else if (SameText(name, "Tag"))
    SetTag(value.AsInteger());
  else if (SameText(name, "Visible"))
    SetVisible(value.AsBoolean());
  else if (SameText(name, "Enabled"))
    SetEnabled(value.AsBoolean());
  else if (SameText(name, "Color") && HasColor())
    SetColor(value.AsInteger());
  else if (SameText(name, "Caption") || SameText(name, "Text"))
    SetText(value.AsString());
  else if (SameText(name, "Left"))
    SetLeft(value.AsInteger());
  else if (SameText(name, "Top"))
    SetTop(value.AsInteger());
  else if (SameText(name, "Width"))
    SetWidth(value.AsInteger());
  else if (SameText(name, "Height"))
    SetHeight(value.AsInteger());
  else if (SameText(name, "Hint"))
    SetHint(value.AsString());
  else
    return false;
  return true;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// The search starts at the control itself, so an observer set lower in the tree hides those above
// it.
IControlObserver* TControl::Observer() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (c->observer_) return c->observer_;
  return nullptr;
}

void TControl::Changed(const char* property) {
  if (IControlObserver* o = Observer()) o->PropertyChanged(this, property);
}

// ---- TWinControl --------------------------------------------------------------------------

TWinControl::~TWinControl() {
  // The form forgets a focus inside this control now, while the chain up to it still exists.
  if (TForm* form = ParentForm(); form && form != this) form->DefocusControl(this);
  // The children outlive their parent when the owner frees the parent first.
  for (TControl* c : controls_) c->parent_ = nullptr;
  // ~TControl runs next and takes this control out of its own parent's list.
  controls_.clear();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return controls_[size_t(index)];
}

// A control counts as containing itself, which SetParent relies on only for deeper parents; a null
// argument gives false.
bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

void TWinControl::SetTabStop(bool value) {
  if (tab_stop_ == value) return;
  tab_stop_ = value;
  Changed("TabStop");
}

void TWinControl::SetTabOrder(int value) {
  if (tab_order_ == value) return;
  tab_order_ = value;
  Changed("TabOrder");
}

// The walk stops below the outermost form, so that form's own flags do not matter, while those of
// an embedded form on the way do. Without a form the answer is false.
bool TWinControl::CanFocus() const {
  TForm* form = ParentForm();
  if (!form) return false;
  for (const TControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  TForm* form = ParentForm();
  return form && form->FocusedControl() == this;
}

void TWinControl::SetFocus() {
  TForm* form = ParentForm();
  if (!form) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  // CanFocus is not consulted here; the request goes to the form as it is.
  form->FocusControl(this);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// Returns the key once the handler has run; without a handler it comes back unchanged.
char TWinControl::KeyPress(char key) {
  if (OnKeyPress) OnKeyPress(this, key);
  return key;
}

bool TWinControl::HasProperty(std::string_view name) const {
  // Each level adds its own names and leaves the others to the base class; GetProperty and
  // SetProperty follow the same order.
  return SameText(name, "TabStop") || SameText(name, "TabOrder") || TControl::HasProperty(name);
}

Variant TWinControl::GetProperty(std::string_view name) const {
  if (SameText(name, "TabStop")) return tab_stop_;
  if (SameText(name, "TabOrder")) return tab_order_;
  return TControl::GetProperty(name);
}

bool TWinControl::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "TabStop"))
    SetTabStop(value.AsBoolean());
  else if (SameText(name, "TabOrder"))
    SetTabOrder(value.AsInteger());
  else
    return TControl::SetProperty(name, value);
  return true;
}

}  // namespace zn

// TControl and TWinControl: visible things without drawing.
//
// A control has a parent (a windowed control that lists it among its children, in insertion
// order), a position and size, a Visible and an Enabled flag, a colour, a caption or text and a
// font. Nothing is drawn: a renderer (the web host) attaches an IControlObserver to a form and
// is told every time a property changes, then reads the new value from the control.
//
// Children are not owned by their parent: the owner (usually the form) frees them. Freeing a
// parent leaves its children without parent; freeing a child takes it out of its parent's list.
//
// Focus: only windowed controls take focus. CanFocus is true when the control and every parent
// up to its form are visible and enabled. SetFocus raises EInvalidOperation "Cannot focus a
// disabled or invisible window" when CanFocus is false. Moving the focus runs OnExit of the
// control that had it (and of its containers up to the common container), then OnEnter from
// the outermost new container down to the control. A control may refuse to lose the focus by
// raising from its exit (a data-aware edit whose field refuses the text does): the focus then
// stays where it was and the error propagates to whoever moved the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "rtl/variant.h"

namespace zn {

class TControl;
class TWinControl;
class TForm;
class TMenuItem;
class TDBGrid;
class TColumn;

// Colours as the desktop keeps them: 0x00BBGGRR for plain colours, 0xFF0000nn for the system
// colours (clWindow is system colour 5), and two special values.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = TColor(0xFF000005);
constexpr TColor clWindowText = TColor(0xFF000008);
constexpr TColor clBtnFace = TColor(0xFF00000F);
constexpr TColor clBtnText = TColor(0xFF000012);
constexpr TColor clInfoBk = TColor(0xFF000018);
constexpr TColor clGrayText = TColor(0xFF000011);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
// "Leave the colour as it is": SetColor ignores it, so routines that take a colour to apply can
// be told to apply none.
constexpr TColor clLeaveAsIs = -1;

// The colour as 0xRRGGBB for a renderer, with the system colours at their classic values
// (clWindow white, clBtnFace F0F0F0, clInfoBk FFFFE1 ...). clNone, clDefault and clLeaveAsIs
// give -1.
int32_t ColorToRGB(TColor color);
// "#rrggbb" of ColorToRGB, "" for the special values.
std::string ColorToHtml(TColor color);

struct TFont {
  std::string Name = "Tahoma";
  int Size = 8;
  TColor Color = clWindowText;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const TFont&) const = default;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// What a renderer hears. Property names are the published names ("Visible", "Enabled",
// "Color", "Caption", "Text", "Left", "Top", "Width", "Height", "Font", "Hint", "TabStop",
// "TabOrder", "ReadOnly", "Checked", "State", "ItemIndex", "Items", "ActivePage", "TabVisible",
// "ActiveControl", "ModalResult", "Parent", "Columns", "SelectedIndex", "Data" ...). The calls
// come on the logic thread, synchronously, after the value has changed.
class IControlObserver {
 public:
  virtual ~IControlObserver() = default;
  virtual void PropertyChanged(TControl* control, const char* property) = 0;
  // A grid column's property changed ("FieldName", "Title", "Color", "ReadOnly", "Visible",
  // "PickList", "ButtonStyle", "Width"); "Columns" on the grid itself for adds and removals.
  virtual void ColumnChanged(TDBGrid* /*grid*/, TColumn* /*column*/, const char* /*property*/) {}
  // A menu item of a menu owned by the form changed ("Caption", "Visible", "Enabled",
  // "Checked", "Items").
  virtual void MenuItemChanged(TMenuItem* /*item*/, const char* /*property*/) {}
  // The control is about to be destroyed; the observer must forget it.
  virtual void ControlDestroying(TControl* /*control*/) {}
};

using TKeyPressEvent = std::function<void(TComponent* Sender, char& Key)>;

class TControl : public TComponent {
 public:
  TControl() = default;
  ~TControl() override;
  const char* ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return parent_; }
  // Moves the control to the end of `parent`'s children (nullptr detaches it).
  void SetParent(TWinControl* parent);
  // The form the control sits on (itself for a form), nullptr when it is on none.
  TForm* ParentForm() const;
  // Moves the control to the end (front) or the start (back) of its parent's children; the
  // observer hears "ZOrder".
  void BringToFront();
  void SendToBack();

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent visible (a form counts when it is shown).
  bool Showing() const;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  // Enabled itself and every parent up to the form enabled.
  bool EnabledInChain() const;

  // Whether the kind publishes a Color property (buttons and page controls do not).
  virtual bool HasColor() const { return true; }
  TColor Color() const { return color_; }
  // clLeaveAsIs is ignored.
  void SetColor(TColor value);

  // Caption and Text are one property under two names, as on the desktop: a label shows it as
  // its caption, an edit as its text.
  const std::string& Caption() const { return text_; }
  void SetCaption(std::string_view value) { SetText(value); }
  const std::string& Text() const { return text_; }
  virtual void SetText(std::string_view value);
  // The name the observer hears for it: "Caption", or "Text" for edits and combo boxes.
  virtual const char* TextPropertyName() const { return "Caption"; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  void SetBounds(int left, int top, int width, int height);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string_view value);
  int HelpContext() const { return help_context_; }
  void SetHelpContext(int value) { help_context_ = value; }

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  void SetFontColor(TColor color);
  void SetFontBold(bool bold);

  // Published properties by name, as the desktop's run-time type information offers them:
  // HasProperty says whether this kind publishes the name; GetProperty gives its value (an
  // unassigned Variant for a name it lacks); SetProperty sets it and returns false for a name
  // it lacks. Common names: Name, Tag, Visible, Enabled, Color (when HasColor), Caption, Text,
  // Left, Top, Width, Height, Hint; kinds add their own (ReadOnly, Checked, ItemIndex,
  // TabStop, TabOrder ...).
  virtual bool HasProperty(std::string_view name) const;
  virtual Variant GetProperty(std::string_view name) const;
  virtual bool SetProperty(std::string_view name, const Variant& value);

  // Runs OnClick, whatever the Enabled state (as a programmatic click does on the desktop).
  // Input from a user should only reach a control that is Showing and EnabledInChain.
  virtual void Click();
  virtual void DblClick();
  // What a click of the user does to this kind: Click for most, a toggle for check boxes.
  virtual void HandleUserClick() { Click(); }
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

  // The observer of the form the control is on (or of the control itself when it is a root with
  // one), nullptr when none is attached.
  IControlObserver* Observer() const;
  // Attaches a renderer to this control and everything inside it (normally a form).
  void SetObserver(IControlObserver* observer) { observer_ = observer; }
  // Tells the observer, if any, that `property` changed.
  void Changed(const char* property);

 protected:
  // Sets the initial visibility without notice (forms start hidden).
  void InitVisible(bool value) { visible_ = value; }
  // Sets the initial colour without notice (edits start clWindow).
  void InitColor(TColor value) { color_ = value; }

  std::string text_;

 private:
  friend class TWinControl;
  TWinControl* parent_ = nullptr;
  IControlObserver* observer_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  std::string hint_;
  int help_context_ = 0;
  TFont font_;
};

// A control that cannot take the focus (labels, speed buttons, images).
class TGraphicControl : public TControl {
 public:
  const char* ClassName() const override { return "TGraphicControl"; }
};

class TWinControl : public TControl {
 public:
  TWinControl() = default;
  ~TWinControl() override;
  const char* ClassName() const override { return "TWinControl"; }

  // Children in insertion order.
  int ControlCount() const { return int(controls_.size()); }
  // Raises EComponentError "List index out of bounds (<index>)".
  TControl* Controls(int index) const;
  // True when `control` is this one or lies inside it.
  bool ContainsControl(const TControl* control) const;

  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool value);
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int value);

  // See the file comment.
  virtual bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  // Runs OnEnter. Forms call it when the focus arrives.
  virtual void DoEnter();
  // Runs OnExit; a data-aware control first writes its pending edit (and may raise to keep the
  // focus).
  virtual void DoExit();
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // A key typed into the control: runs OnKeyPress, which may change or clear the key (0).
  // Returns the key that remains, for the caller to apply.
  char KeyPress(char key);
  TKeyPressEvent OnKeyPress;
  // A key OnKeyPress left that the control answers itself before the form does (Escape in a
  // data-aware edit). True when it was used.
  virtual bool ControlKey(char /*key*/) { return false; }

  // Whether a click of the user moves the focus here (edits, buttons, boxes, grids); panels,
  // group boxes and scroll boxes keep it where it is.
  virtual bool FocusOnClick() const { return false; }

  bool HasProperty(std::string_view name) const override;
  Variant GetProperty(std::string_view name) const override;
  bool SetProperty(std::string_view name, const Variant& value) override;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
  bool tab_stop_ = true;
  int tab_order_ = -1;
};

}  // namespace zn

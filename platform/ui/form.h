// TForm: a top-level window without drawing.
//
// A form starts hidden. Show makes it visible (OnShow) and gives the focus to its ActiveControl
// or, when that is none, to the first focusable control in tab order. ShowModal shows it, tells
// the UiHost (so a renderer opens it as a dialog, or a test answers it), and runs a nested event
// loop of the application on the calling (logic) thread until ModalResult is set, by code or by
// an event the renderer posted; then it hides the form and returns the result. While the nested
// loop runs, every other queued event runs too, exactly as on the desktop.
//
// Setting ModalResult to a value other than mrNone ends the loop once OnCloseQuery allows it and
// OnClose does not answer caNone. Close on a modal form sets ModalResult to mrCancel. A button
// whose ModalResult is not mrNone sets the form's on click (before its OnClick runs).
//
// OnCreate is run by DoCreate (the code that builds a form calls it when its controls exist);
// OnDestroy runs once, from BeforeDestruction, while the form is still whole.
#pragma once

#include <functional>

#include "platform/ui/control.h"

namespace zn {

class TMainMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };

using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;
  const char* ClassName() const override { return "TForm"; }

  void SetVisible(bool value) override;

  // Runs OnCreate.
  void DoCreate();
  void BeforeDestruction() override;

  // See the file comment. Raises EInvalidOperation "Cannot make a visible window modal" when
  // the form is already visible. An application terminated while the loop runs ends it with
  // mrCancel.
  TModalResult ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult value);
  // Modal: ModalResult := mrCancel. Otherwise OnCloseQuery and OnClose decide; caHide and caFree
  // hide the form (caFree also frees an owned form once the current event has finished).
  void Close();

  // The control that has (or will get, when the form shows) the focus.
  TWinControl* ActiveControl() const { return active_; }
  // As SetFocus on `control` (nullptr clears it without events).
  void SetActiveControl(TWinControl* control);
  // The control that holds the focus now (nullptr while the form is hidden).
  TWinControl* FocusedControl() const { return focused_; }
  // Moves the focus (see control.h); raises EInvalidOperation when `control` cannot take it.
  void FocusControl(TWinControl* control);
  // Takes the focus away from `control` and what lies inside it without running exits (it is
  // being hidden, disabled, moved or freed).
  void DefocusControl(TControl* control);
  // The next focusable control after the focused one in tab order (wrapping), nullptr when none.
  TWinControl* FindNextControl(TWinControl* current, bool forward = true) const;
  // Moves the focus to FindNextControl (as the Tab key does).
  void SelectNext(bool forward = true);

  // A key the user pressed while the form is active: the focused control's OnKeyPress runs
  // first (KeyPreview: the form's first) and may swallow it; then Enter clicks the visible,
  // enabled Default button, Escape the Cancel button, Tab moves the focus on. True when the key
  // was used or swallowed.
  bool UserKeyPress(char key);
  TKeyPressEvent OnKeyPress;

  // The client area is the whole form here (nothing is drawn around it).
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int value) { SetWidth(value); }
  void SetClientHeight(int value) { SetHeight(value); }

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu) { menu_ = menu; }

  TPosition Position = TPosition::poDesigned;
  TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
  bool KeyPreview = false;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 private:
  bool CloseQuery();
  bool CloseModal();
  void FocusFirst();

  bool modal_ = false;
  bool destroyed_ = false;
  TModalResult modal_result_ = mrNone;
  TWinControl* active_ = nullptr;
  TWinControl* focused_ = nullptr;
  TMainMenu* menu_ = nullptr;
};

// User input as a renderer delivers it. Each does nothing and returns false when the control is
// not showing or not enabled (a user cannot reach it); errors raised by handlers propagate.
//
// UserClick: a windowed control that takes the focus on a click (buttons, check boxes, edits,
// grids ...) gets it first, so a data-aware edit that had it writes its field (and a refusal
// cancels the click); then Click runs.
bool UserClick(TControl* control);
// Moves the focus to `control` (as a click or the Tab key would).
bool UserFocus(TWinControl* control);

}  // namespace zn

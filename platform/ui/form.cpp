/*
 * Implements the form's focus handling, its close sequence, the nested modal loop and the entry
 * points for user input. Two pointers carry the focus state: active_ remembers a control even
 * while the form is hidden, and focused_ is set only while it is visible. Key presses, clicks and
 * showing the form all end in FocusControl, which runs exit and enter handlers that may themselves
 * move the focus, so callers check the outcome afterwards. A modal run is driven by modal_result_,
 * which the loop's condition turns into a close attempt.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/ui_host.h"

namespace zn {

namespace {
constexpr const char* kCannotFocus = "Cannot focus a disabled or invisible window";

// Windowed controls inside `root` in tab order (TabOrder, then insertion), depth first.
void CollectTabOrder(const TWinControl* root, std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> kids;
  for (int i = 0; i < root->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(root->Controls(i))) kids.push_back(w);
  // A negative TabOrder counts as 1 << 30 and so sorts last, and the stable sort keeps insertion
  // order among equals: orders 2, -1, 0, 2 come out as 0, 2, 2, -1.
  std::stable_sort(kids.begin(), kids.end(), [](TWinControl* a, TWinControl* b) {
    int ta = a->TabOrder() < 0 ? 1 << 30 : a->TabOrder();
    int tb = b->TabOrder() < 0 ? 1 << 30 : b->TabOrder();
    return ta < tb;
  });
  for (TWinControl* w : kids) {
    out.push_back(w);
    CollectTabOrder(w, out);
  }
}
}  // namespace

TForm::TForm() {
  InitVisible(false);
  InitColor(clBtnFace);
}

TForm::~TForm() {
  active_ = focused_ = nullptr;
  // Drops a release still queued by ReleaseLater, which would otherwise refer to a destroyed form.
  Application().ForgetRelease(this);
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (destroyed_) return;
  // Set before the handler runs, so a nested call cannot run OnDestroy a second time.
  destroyed_ = true;
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

void TForm::SetVisible(bool value) {
  if (value == Visible()) return;
  if (!value) {
    focused_ = nullptr;  // ActiveControl stays: it gets the focus back on the next Show
    TControl::SetVisible(false);
    if (OnHide) OnHide(this);
    return;
  }
  TControl::SetVisible(true);
  if (OnShow) OnShow(this);
  // OnShow may have hidden the form again, in which case nothing may take the focus.
  if (Visible()) FocusFirst();
}

void TForm::FocusFirst() {
  // An OnShow handler may already have focused a control, and that choice stands.
  if (focused_) return;
  if (active_ && active_->CanFocus()) {
    TWinControl* target = active_;
    active_ = nullptr;
    FocusControl(target);
    return;
  }
  std::vector<TWinControl*> order;
  CollectTabOrder(this, order);
  for (TWinControl* w : order)
    if (w->TabStop() && w->CanFocus()) {
      FocusControl(w);
      return;
    }
}

void TForm::SetModalResult(TModalResult value) {
  if (modal_result_ == value) return;
  modal_result_ = value;
  Changed("ModalResult");
}

bool TForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(this, can_close);
  return can_close;
}

// Any action but caNone counts as consent here. Hiding the form is left to ShowModal's cleanup.
bool TForm::CloseModal() {
  if (!CloseQuery()) return false;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  return action != TCloseAction::caNone;
}

TModalResult TForm::ShowModal() {
  if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  TApplication& app = Application();
  // Cleared before Show, so a result left from an earlier run cannot end this one, while a result
  // set by OnShow is kept.
  modal_result_ = mrNone;
  modal_ = true;
  // Built before Show, so an exception from OnShow also clears modal_ and hides the form. Errors
  // from OnHide are caught because a destructor must not throw. Locals are destroyed in reverse
  // order, so the host hears ModalEnded before the form is hidden.
  struct Reset {
    TForm* f;
    ~Reset() {
      f->modal_ = false;
      try {
        f->SetVisible(false);
      } catch (...) {
        Application().HandleException(std::current_exception());
      }
    }
  } reset{this};
  Show();
  UiHost& host = app.Host();
  host.ModalStarted(*this);
  struct End {
    UiHost& h;
    TForm& f;
    ~End() { h.ModalEnded(f); }
  } end{host, *this};
  app.RunUntil([&] {
    // Tested first, so termination ends the loop without asking OnCloseQuery or OnClose.
    if (app.Terminated()) {
      modal_result_ = mrCancel;
      return true;
    }
    if (modal_result_ == mrNone) return false;
    bool close = false;
    try {
      close = CloseModal();
    } catch (...) {
      app.HandleException(std::current_exception());
    }
    // A refusal or an exception discards the answer, so the loop waits for a new one. With mrOk
    // refused by OnCloseQuery, the result returns to mrNone and the form stays open.
    if (!close) modal_result_ = mrNone;
    return close;
  });
  if (modal_result_ == mrNone) modal_result_ = mrCancel;  // the application was terminated
  return modal_result_;
}

void TForm::Close() {
  // Only the result is set; the modal loop then runs the close handlers through CloseModal, so
  // they are not asked twice.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  Hide();
  // The release is deferred because Close may be running inside a handler of this form or of one
  // of its controls.
  if (action == TCloseAction::caFree && Owner()) Application().ReleaseLater(this);
}

void TForm::SetActiveControl(TWinControl* control) {
  if (!control) {
    active_ = focused_ = nullptr;
    Changed("ActiveControl");
    return;
  }
  FocusControl(control);
}

void TForm::FocusControl(TWinControl* control) {
  if (!control) {
    SetActiveControl(nullptr);
    return;
  }
  if (control->ParentForm() != this || !control->CanFocus()) throw EInvalidOperation(kCannotFocus);
  // A hidden form only remembers the control, without enter or exit events; FocusFirst gives it
  // the focus on the next show.
  if (!Visible()) {
    active_ = control;
    Changed("ActiveControl");
    return;
  }
  if (control == focused_) return;
  TWinControl* old = focused_;
  // The innermost container of the old focus that also holds the new one: nothing from there
  // up leaves or receives the focus.
  TWinControl* common = this;
  for (TWinControl* w = old; w; w = w->Parent())
    if (w->ContainsControl(control)) {
      common = w;
      break;
    }
  // Exits run from the inside out while focused_ still names the old control, so an exit handler
  // that throws leaves the focus where it was. Moving from an edit in panel A to one in panel B
  // exits the edit and then A, then enters B and the new edit.
  for (TWinControl* w = old; w && w != common; w = w->Parent()) {
    w->DoExit();
    if (focused_ != old) return;  // an exit handler moved the focus itself
  }
  focused_ = active_ = control;
  Changed("ActiveControl");
  std::vector<TWinControl*> path;
  for (TWinControl* w = control; w && w != common; w = w->Parent()) path.push_back(w);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    (*it)->DoEnter();
    if (focused_ != control) return;  // an enter handler moved it on
  }
}

void TForm::DefocusControl(TControl* control) {
  auto* w = dynamic_cast<TWinControl*>(control);
  auto inside = [&](TWinControl* c) { return c && (c == control || (w && w->ContainsControl(c))); };
  bool changed = false;
  if (inside(focused_)) {
    focused_ = nullptr;
    changed = true;
  }
  if (inside(active_)) {
    active_ = nullptr;
    changed = true;
  }
  if (changed) Changed("ActiveControl");
}

TWinControl* TForm::FindNextControl(TWinControl* current, bool forward) const {
  std::vector<TWinControl*> order;
  CollectTabOrder(this, order);
  if (order.empty()) return nullptr;
  if (!forward) std::reverse(order.begin(), order.end());
  size_t start = 0;
  auto it = std::find(order.begin(), order.end(), current);
  // The search starts just after `current` and wraps. With A, B, C and `current` C, start is 3 and
  // the modulo yields A, B, C, where C itself is skipped. A control not in the list, or nullptr,
  // starts at the first entry.
  if (it != order.end()) start = size_t(it - order.begin()) + 1;
  for (size_t k = 0; k < order.size(); ++k) {
    TWinControl* w = order[(start + k) % order.size()];
    if (w != current && w->TabStop() && w->CanFocus()) return w;
  }
  return nullptr;
}

void TForm::SelectNext(bool forward) {
  if (TWinControl* next = FindNextControl(focused_, forward)) FocusControl(next);
}

bool TForm::UserKeyPress(char key) {
  if (!Visible() || !EnabledInChain()) return false;
  if (KeyPreview && OnKeyPress) {
    OnKeyPress(this, key);
    if (key == 0) return true;
  }
  if (focused_) {
    key = focused_->KeyPress(key);
    if (key == 0) return true;
    // A control that uses the key itself keeps it from the Tab, Enter and Escape handling below.
    if (focused_->ControlKey(key)) return true;
  }
  if (key == '\t') {
    SelectNext();
    return true;
  }
  if (key != '\r' && key != 27) return false;
  std::vector<TWinControl*> order;
  // The list is not filtered by TabStop, so a button left out of tabbing can still answer Enter or
  // Escape.
  CollectTabOrder(this, order);
  for (TWinControl* w : order) {
    auto* b = dynamic_cast<TButton*>(w);
    if (b && ((key == '\r' && b->Default) || (key == 27 && b->Cancel))) return UserClick(b);
  }
  return false;
}

bool UserFocus(TWinControl* control) {
  if (!control || !control->Showing() || !control->CanFocus()) return false;
  TForm* form = control->ParentForm();
  form->FocusControl(control);
  // Handlers may have sent the focus elsewhere, so success is judged by where it ended up.
  return form->FocusedControl() == control;
}

bool UserClick(TControl* control) {
  if (!control || !control->Showing() || !control->EnabledInChain()) return false;
  if (auto* w = dynamic_cast<TWinControl*>(control); w && w->FocusOnClick()) {
    // The focus moves before the click, so the exit handlers of the previous control finish first;
    // if the focus does not arrive, the click is dropped.
    if (!UserFocus(w)) return false;
  }
  control->HandleUserClick();
  return true;
}

}  // namespace zn

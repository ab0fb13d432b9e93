#include "webhost/page_events.h"

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "webhost/grid_adapter.h"
#include "webhost/renderer.h"
#include "webhost/web_ui_host.h"

namespace zn::webhost {

using nlohmann::json;

namespace {

// A missing key, a string such as "3" or a fraction such as 3.5 gives def; nothing throws for a
// wrong type.
int IntOf(const json& e, const char* key, int def = 0) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_number_integer()) return def;
  return it->get<int>();
}

std::string TextOf(const json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

// Takes the result of Resolve directly, so a null control counts as unreachable.
bool Reachable(TControl* c) {
  return c && c->Showing() && c->EnabledInChain();
}

// Focus first, as a click of the person would, for controls that take it on a click.
bool FocusForInput(TControl* c) {
  // True also covers controls that need no focus change. False means that UserFocus did not give
  // the focus, and callers then drop the input.
  auto* w = dynamic_cast<TWinControl*>(c);
  if (!w || !w->FocusOnClick() || w->Focused()) return true;
  return UserFocus(w);
}

}  // namespace

TPageEvents::TPageEvents(TWebRenderer& renderer, TWebUiHost& ui, TResize resize)
    : renderer_(renderer), ui_(ui), resize_(std::move(resize)) {}

void TPageEvents::Post(json event) {
  // Shared, so that queueing never copies the event.
  auto shared = std::make_shared<const json>(std::move(event));
  Application().Post([this, shared] { Run(*shared); });
}

// The acknowledgement comes after the catch, so an event whose handler threw still counts as
// handled. It also comes before Publish, so the same publication carries it. An event without an
// unsigned seq is applied but not acknowledged.
void TPageEvents::Run(const json& event) {
  try {
    Apply(event);
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
  ui_.OfferSavedFiles();
  auto seq = event.find("seq");
  auto page = event.find("page");
  if (seq != event.end() && seq->is_number_unsigned())
    renderer_.Acknowledge(page != event.end() && page->is_string() ? page->get<std::string>() : "",
                          seq->get<uint64_t>());
  renderer_.Publish();
}

void TPageEvents::Apply(const json& e) {
  if (!e.is_object()) return;
  const std::string type = TextOf(e, "type");
  const std::string tab = TextOf(e, "tab");
  if (type == "attach" || type == "takeover") {
    if (!tab.empty() && (type == "takeover" || owner_.empty())) {
      owner_ = tab;
      renderer_.SetMetaValue("owner", owner_);
    }
    return;
  }
  if (!owner_.empty() && tab != owner_) return;  // the screen is open in another tab
  if (type == "answer") {
    // Only the dialog on top answers; one below it waits for it.
    const int dialog = IntOf(e, "dialog");
    if (dialog != ui_.TopDialog()) return;
    json a = json::object();
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "path") a[it.key()] = *it;  // only the upload handler names a file
    ui_.Answer(dialog, a);
    return;
  }
  if (type == "resize") {
    int w = IntOf(e, "w"), h = IntOf(e, "h");
    if (w <= 0 || h <= 0 || w > 100000 || h > 100000) return;
    if (resize_ && (w != last_width_ || h != last_height_)) {
      last_width_ = w;
      last_height_ = h;
      resize_(w, h);
    }
    return;
  }
  // An open dialog is modal: the forms below it take nothing until it is answered.
  if (ui_.TopDialog() != 0) return;
  if (type == "menu") {
    // The menus are the main form's: a modal form on top keeps them away as well.
    if (renderer_.Roots().size() > 1) return;
    if (TMenuItem* item = renderer_.ResolveMenuItem(IntOf(e, "id"))) item->UserClick();
    return;
  }
  TControl* c = renderer_.Resolve(IntOf(e, "id"));
  if (!Reachable(c)) return;
  // A modal form on top keeps the person away from the forms below it.
  const auto& roots = renderer_.Roots();
  if (!roots.empty() && c->ParentForm() != roots.back()) return;

  if (type == "click") {
    UserClick(c);
  } else if (type == "dblclick") {
    if (FocusForInput(c)) c->DblClick();
  } else if (type == "focus") {
    if (auto* w = dynamic_cast<TWinControl*>(c)) UserFocus(w);
  } else if (type == "edit") {
    std::string text = TextOf(e, "text");
    if (auto* ed = dynamic_cast<TCustomEdit*>(c)) {
      if (!FocusForInput(c)) return;
      if (ed->Text() != text) ed->UserEdit(text);
    } else if (auto* co = dynamic_cast<TComboBox*>(c)) {
      if (!FocusForInput(c)) return;
      if (co->Text() != text) co->UserEdit(text);
    }
  } else if (type == "key") {
    auto* w = dynamic_cast<TWinControl*>(c);
    TForm* form = c->ParentForm();
    if (!w || !form) return;
    if (!w->Focused() && !UserFocus(w)) return;
    const std::string key = TextOf(e, "key");
    if (key == "Enter" || key == "Escape") {
      form->UserKeyPress(key == "Enter" ? '\r' : char(27));
      return;
    }
    if (key.empty()) return;
    // A typed character: the form's preview and the control's OnKeyPress may change or swallow
    // it (a character beyond ASCII goes in as it is); what remains goes into the text.
    std::string typed = key;
    if (key.size() == 1) {
      char k = key[0];
      if (form->KeyPreview && form->OnKeyPress) {
        TKeyPressEvent preview = form->OnKeyPress;
        preview(form, k);
        if (k == 0) return;
      }
      k = w->KeyPress(k);
      if (k == 0) return;
      typed = std::string(1, k);
    }
    if (auto* ed = dynamic_cast<TCustomEdit*>(c))
      ed->UserEdit(TextOf(e, "before") + typed + TextOf(e, "after"));
  } else if (type == "select") {
    int index = IntOf(e, "index", -1);
    if (!FocusForInput(c)) return;
    if (auto* rg = dynamic_cast<TRadioGroup*>(c))
      rg->UserSelect(index);
    else if (auto* co = dynamic_cast<TComboBox*>(c))
      co->UserSelect(index);
  } else if (type == "tab") {
    auto* pc = dynamic_cast<TPageControl*>(c);
    auto* sheet = dynamic_cast<TTabSheet*>(renderer_.Resolve(IntOf(e, "sheet")));
    if (pc && sheet && sheet->PageControl() == pc) pc->UserSelectPage(sheet);
  } else if (type == "nav") {
    if (INavigatorAdapter* nav = NavigatorAdapterFor(c)) nav->Press(TextOf(e, "button"));
  } else if (type == "gridrow" || type == "gridcell" || type == "gridbtn") {
    IGridAdapter* g = GridAdapterFor(c);
    if (!g || !FocusForInput(c)) return;  // the edit that had the focus leaves it first
    int row = IntOf(e, "row", -1), col = IntOf(e, "col", -1);
    if (type == "gridrow")
      g->SelectRow(row);
    else if (type == "gridcell")
      g->EditCell(row, col, TextOf(e, "text"));
    else
      g->EditButton(row, col);
  }
}

}  // namespace zn::webhost

/*
 * Mirrors the live control trees as JSON text per node and publishes only what differs from the
 * last publication. Observer calls and changes of roots or dialogs set a dirty flag and queue a
 * single Publish on the application's queue. Publish then walks the trees from the roots, compares
 * each node's text with published_, and sends changes, removals and a fresh meta object to the
 * store. In the other direction, Resolve turns an id sent by the page back into a control, after
 * checking that it still hangs on a root. The order of roots_ matters: the last one is the form on
 * top.
 */
#include "webhost/renderer.h"

#include <algorithm>

#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "rtl/sys_utils.h"
#include "webhost/grid_adapter.h"

namespace zn::webhost {

using nlohmann::json;

namespace {

const char* AlignName(TAlign a) {
  switch (a) {
    case TAlign::alTop:
      return "top";
    case TAlign::alBottom:
      return "bottom";
    case TAlign::alLeft:
      return "left";
    case TAlign::alRight:
      return "right";
    case TAlign::alClient:
      return "client";
    default:
      return "";
  }
}

json ItemsOf(const TStringList& list) {
  json a = json::array();
  for (int i = 0; i < list.Count(); ++i) a.push_back(list[i]);
  return a;
}

// Matches any part of the class name, so derived or renamed classes count as long as they contain
// it.
bool ClassNameHas(const TControl* c, const char* part) {
  return std::string(c->ClassName()).find(part) != std::string::npos;
}

}  // namespace

TWebRenderer::TWebRenderer(TSnapshotStore& store) : store_(store) {}

// Forms still shown must not call back into a destroyed renderer. One that has another observer by
// now is left alone.
TWebRenderer::~TWebRenderer() {
  for (TForm* f : roots_)
    if (f->Observer() == this) f->SetObserver(nullptr);
}

void TWebRenderer::AddRoot(TForm* form) {
  // Adding a form again changes nothing; it keeps its place in the order.
  if (!form || std::find(roots_.begin(), roots_.end(), form) != roots_.end()) return;
  roots_.push_back(form);
  form->SetObserver(this);
  MarkDirty();
}

void TWebRenderer::RemoveRoot(TForm* form) {
  auto it = std::find(roots_.begin(), roots_.end(), form);
  if (it == roots_.end()) return;
  roots_.erase(it);
  if (form->Observer() == this) form->SetObserver(nullptr);
  // Its controls will not say when they die (nobody observes them now): forget them here.
  Forget(form);
  MarkDirty();
}

// Walks the children, so the control must still be alive here. The ids go from the maps only; the
// page hears of the removal at the next Publish, which no longer finds them in the walk.
void TWebRenderer::Forget(TControl* control) {
  if (auto* w = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < w->ControlCount(); ++i) Forget(w->Controls(i));
  auto it = ids_.find(control);
  if (it != ids_.end()) {
    controls_.erase(it->second);
    ids_.erase(it);
  }
}

bool TWebRenderer::OnRoots(const TControl* control) const {
  // Searched from the roots down, so that a pointer to a control freed unseen is never touched.
  std::vector<const TControl*> stack(roots_.begin(), roots_.end());
  while (!stack.empty()) {
    const TControl* c = stack.back();
    stack.pop_back();
    if (c == control) return true;
    if (auto* w = dynamic_cast<const TWinControl*>(c))
      for (int i = 0; i < w->ControlCount(); ++i) stack.push_back(w->Controls(i));
  }
  return false;
}

int TWebRenderer::OpenDialog(json dialog) {
  // Ids start at 1, which leaves 0 free to mean no dialog.
  int id = next_dialog_++;
  dialog["id"] = id;
  dialogs_.push_back(std::move(dialog));
  MarkDirty();
  return id;
}

void TWebRenderer::CloseDialog(int id) {
  auto it = std::find_if(dialogs_.begin(), dialogs_.end(),
                         [&](const json& d) { return d.value("id", 0) == id; });
  if (it != dialogs_.end()) dialogs_.erase(it);
  MarkDirty();
}

bool TWebRenderer::DialogOpen(int id) const {
  return std::any_of(dialogs_.begin(), dialogs_.end(),
                     [&](const json& d) { return d.value("id", 0) == id; });
}

void TWebRenderer::Acknowledge(const std::string& page, uint64_t seq) {
  // Keeps the eight pages heard from last: the page moves to the back of ack_order_, and a ninth
  // one pushes out the front with its counts.
  constexpr size_t kPages = 8;
  auto o = std::find(ack_order_.begin(), ack_order_.end(), page);
  if (o != ack_order_.end()) ack_order_.erase(o);
  ack_order_.push_back(page);
  if (ack_order_.size() > kPages) {
    acks_.erase(ack_order_.front());
    ack_order_.erase(ack_order_.begin());
  }
  TAcks& a = acks_[page];
  // A seq at or below Prefix is already covered, so a repeat is ignored.
  if (seq <= a.Prefix) return;
  a.Done.insert(seq);
  // Closes gaps. With Prefix 3, events 5 and 6 finishing while 4 waits for a dialog leave Prefix
  // at 3 and Done at {5, 6}; when 4 finishes, Prefix runs up to 6 and Done is empty.
  while (!a.Done.empty() && *a.Done.begin() == a.Prefix + 1) {
    a.Done.erase(a.Done.begin());
    ++a.Prefix;
  }
}

// Only stores the flag and queues nothing; it reaches the page with the next Publish, as acks,
// downloads and extra meta values do.
void TWebRenderer::SetBusy(bool busy) {
  busy_ = busy;
}

void TWebRenderer::AddDownload(const std::string& name) {
  if (std::find(downloads_.begin(), downloads_.end(), name) == downloads_.end())
    downloads_.push_back(name);
}

// Meta writes its own members over these, so a key such as "roots" or "focus" set here would be
// lost.
void TWebRenderer::SetMetaValue(const std::string& key, json value) {
  extra_meta_[key] = std::move(value);
}

void TWebRenderer::MarkDirty() {
  dirty_ = true;
  SchedulePublish();
}

void TWebRenderer::SchedulePublish() {
  // Many changes in one handler end in one publication.
  if (publish_pending_) return;
  publish_pending_ = true;
  // The queued call may run after the renderer is destroyed. life_ dies with it, so the weak
  // pointer must be tested before `this` is used.
  std::weak_ptr<int> life = life_;
  Application().Post([this, life] {
    if (life.expired()) return;
    // Cleared before Publish, so that a change made during it can queue another one.
    publish_pending_ = false;
    Publish();
  });
}

void TWebRenderer::PropertyChanged(TControl* control, const char* property) {
  // New data may leave a grid's other members unchanged. The version, sent as "dv", makes the
  // node's text differ so that it is published again. The counter is shared by all grids: after 4,
  // the next change of any grid gives that grid 5.
  if (control && property && std::string_view(property) == "Data") {
    auto it = ids_.find(control);
    if (it != ids_.end()) data_versions_[it->second] = ++data_counter_;
  }
  MarkDirty();
}

// The column is not needed: the next walk compares the whole grid node.
void TWebRenderer::ColumnChanged(TDBGrid*, TColumn*, const char*) {
  MarkDirty();
}

void TWebRenderer::MenuItemChanged(TMenuItem*, const char*) {
  MarkDirty();
}

void TWebRenderer::ControlDestroying(TControl* control) {
  // The map is searched by address, without touching the half-destroyed control.
  auto it = ids_.find(control);
  if (it != ids_.end()) {
    controls_.erase(it->second);
    ids_.erase(it);
  }
  // The control is being destroyed (its dynamic type is no longer the form's): compare
  // addresses only.
  auto r = std::find_if(roots_.begin(), roots_.end(),
                        [&](TForm* f) { return static_cast<TControl*>(f) == control; });
  if (r != roots_.end()) roots_.erase(r);
  MarkDirty();
}

int TWebRenderer::IdOf(TControl* control) {
  auto it = ids_.find(control);
  if (it != ids_.end()) return it->second;
  // Controls and menu items draw from the same counter, so a number never stands for both.
  int id = next_id_++;
  ids_[control] = id;
  controls_[id] = control;
  return id;
}

TControl* TWebRenderer::Resolve(int id) const {
  auto it = controls_.find(id);
  if (it == controls_.end()) return nullptr;
  // The control must still hang on a root: one taken off its form, or freed without telling
  // anyone, is not touched.
  return OnRoots(it->second) ? it->second : nullptr;
}

TMenuItem* TWebRenderer::ResolveMenuItem(int id) const {
  auto it = menu_items_.find(id);
  return it == menu_items_.end() ? nullptr : it->second;
}

// An item keeps its id from one publication to the next, so the page can send it back later. Items
// with children carry them nested under "sub" instead of as nodes of their own.
json TWebRenderer::MenuOf(TMenuItem* item) {
  json a = json::array();
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    auto it = menu_ids_.find(sub);
    int id;
    if (it == menu_ids_.end()) {
      id = next_id_++;
      menu_ids_[sub] = id;
      menu_items_[id] = sub;
    } else {
      id = it->second;
    }
    json m = {{"id", id},
              {"t", sub->Caption()},
              {"v", sub->Visible()},
              {"e", sub->Enabled()},
              {"ck", sub->Checked()}};
    if (sub->Count() > 0) m["sub"] = MenuOf(sub);
    a.push_back(std::move(m));
  }
  return a;
}

// Publishes nothing, but may assign ids to the control and those it refers to.
json TWebRenderer::NodeOf(TControl* control) {
  return BuildNode(control, IdOf(control));
}

// Many members are written only when they differ from the usual case (colour, bold, hint,
// Default), so a missing key means the default.
json TWebRenderer::BuildNode(TControl* c, int id) {
  json n;
  n["id"] = id;
  n["n"] = c->Name();
  n["v"] = c->Visible();
  n["e"] = c->EnabledInChain();
  n["x"] = c->Left();
  n["y"] = c->Top();
  n["w"] = c->Width();
  n["h"] = c->Height();
  if (c->Align() != TAlign::alNone) n["al"] = AlignName(c->Align());
  if (c->HasColor()) n["col"] = ColorToHtml(c->Color());
  if (c->Font().Color != clWindowText) n["fc"] = ColorToHtml(c->Font().Color);
  if (c->Font().Bold) n["fb"] = true;
  if (!c->Hint().empty()) n["hint"] = c->Hint();
  std::string text = c->Text();

  // The first match wins, so the order counts: grid and navigator adapters come before the class
  // tests, and the broad TWinControl test comes last, where it would otherwise catch the kinds
  // above it.
  const char* kind = "other";
  if (auto* g = GridAdapterFor(c)) {
    kind = "grid";
    g->Describe(n);
    auto dv = data_versions_.find(id);
    n["dv"] = dv == data_versions_.end() ? 0 : dv->second;
  } else if (auto* nav = NavigatorAdapterFor(c)) {
    kind = "nav";
    nav->Describe(n);
  } else if (auto* f = dynamic_cast<TForm*>(c)) {
    kind = "form";
    if (f->Menu()) n["menu"] = MenuOf(f->Menu()->Items());
    n["modal"] = f->Modal();
  } else if (dynamic_cast<TTabSheet*>(c)) {
    kind = "tab";
    n["tv"] = static_cast<TTabSheet*>(c)->TabVisible();
  } else if (auto* pc = dynamic_cast<TPageControl*>(c)) {
    kind = "pages";
    n["ap"] = pc->ActivePage() ? IdOf(pc->ActivePage()) : 0;
  } else if (auto* rg = dynamic_cast<TRadioGroup*>(c)) {
    kind = "radio";
    n["it"] = ItemsOf(rg->Items());
    n["ix"] = rg->ItemIndex();
    n["cols"] = rg->Columns();
  } else if (dynamic_cast<TGroupBox*>(c)) {
    kind = "group";
  } else if (dynamic_cast<TScrollBox*>(c)) {
    kind = "scroll";
  } else if (auto* e = dynamic_cast<TCustomEdit*>(c)) {
    kind = ClassNameHas(c, "Memo") ? "memo" : "edit";
    n["ro"] = e->ReadOnly();
    // A data edit takes at most its text field's size.
    int limit = e->MaxLength;
    if (auto* db = dynamic_cast<TDBEdit*>(c)) {
      TField* f = db->Field();
      // A limit of 0 means none. For a text field of size 12, MaxLength 20 gives 12, MaxLength 5
      // stays 5, and MaxLength 0 gives 12.
      if (f && f->Size() > 0 &&
          (f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftFixedChar))
        limit = limit > 0 ? std::min(limit, f->Size()) : f->Size();
    }
    if (limit > 0) n["ml"] = limit;
    if (e->CharCase == TEditCharCase::ecUpperCase) n["cc"] = "u";
    if (e->CharCase == TEditCharCase::ecLowerCase) n["cc"] = "l";
    // Must come before "t" is filled below, which takes whatever is left in `text`.
    if (e->PasswordChar != 0) {
      n["pw"] = true;
      text.clear();  // a password never leaves the process
    }
    if (e->OnKeyPress) n["kp"] = true;
  } else if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
    kind = "check";
    n["ck"] = int(cb->State());
  } else if (auto* co = dynamic_cast<TComboBox*>(c)) {
    kind = "combo";
    n["it"] = ItemsOf(co->Items());
    n["ix"] = co->ItemIndex();
    n["ro"] = co->ReadOnly();
    if (co->Style == TComboBoxStyle::csDropDownList) n["st"] = "list";
  } else if (auto* b = dynamic_cast<TButton*>(c)) {
    kind = "button";
    if (b->Default) n["def"] = true;
    if (b->Cancel) n["cancel"] = true;
  } else if (auto* sb = dynamic_cast<TSpeedButton*>(c)) {
    kind = "speed";
    if (sb->Down) n["down"] = true;
    if (ClassNameHas(c, "TZsFecha"))
      n["glyph"] = "date";
    else if (ClassNameHas(c, "TZPField"))
      n["glyph"] = "pick";
  } else if (dynamic_cast<TLabel*>(c)) {
    kind = "label";
  } else if (dynamic_cast<TImage*>(c)) {
    kind = "image";
  } else if (dynamic_cast<TPanel*>(c)) {
    kind = "panel";
  } else if (dynamic_cast<TWinControl*>(c)) {
    kind = "panel";
  } else {
    kind = "label";
  }
  n["k"] = kind;
  n["t"] = text;
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    n["tab"] = w->TabOrder();
    json kids = json::array();
    // Only ids are listed; Walk builds the children's nodes separately, so a changed child does
    // not resend its parent.
    for (int i = 0; i < w->ControlCount(); ++i) kids.push_back(IdOf(w->Controls(i)));
    n["c"] = std::move(kids);
  }
  return n;
}

void TWebRenderer::Walk(TControl* c, std::map<int, std::string>& out, std::set<int>& seen) {
  int id = IdOf(c);
  // A control reached twice is written once.
  if (!seen.insert(id).second) return;
  // The replace handler puts a substitute character for invalid UTF-8; the default one would throw
  // and stop the publication.
  out[id] = BuildNode(c, id).dump(-1, ' ', false, json::error_handler_t::replace);
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (int i = 0; i < w->ControlCount(); ++i) Walk(w->Controls(i), out, seen);
}

json TWebRenderer::Meta() {
  json m = extra_meta_;
  json roots = json::array();
  for (TForm* f : roots_) roots.push_back(IdOf(f));
  m["roots"] = std::move(roots);
  m["dialogs"] = dialogs_;
  // Only the top root's focus counts; 0 means no control has it.
  int focus = 0;
  if (!roots_.empty())
    if (TWinControl* fc = roots_.back()->FocusedControl()) focus = IdOf(fc);
  m["focus"] = focus;
  json acks = json::object();
  for (const auto& [page, a] : acks_) acks[page] = a.Prefix;
  m["acks"] = std::move(acks);
  m["busy"] = busy_;
  // The process's format settings: the page's own dialogs show and read dates and numbers as the
  // fields do.
  const TFormatSettings& fs = FormatSettings();
  m["fmt"] = {{"date", fs.ShortDateFormat},
              {"ds", std::string(1, fs.DateSeparator)},
              {"dec", std::string(1, fs.DecimalSeparator)},
              {"thou", std::string(1, fs.ThousandSeparator)},
              {"cur", fs.CurrencyString}};
  m["downloads"] = downloads_;
  return m;
}

// With clean trees the walk is skipped and just the meta goes out, so acknowledging an event stays
// cheap.
void TWebRenderer::Publish() {
  std::map<int, std::string> changed;
  std::vector<int> removed;
  if (dirty_) {
    // Cleared before the walk, so that a change signalled during it is not lost.
    dirty_ = false;
    std::map<int, std::string> all;
    std::set<int> seen;
    for (TForm* f : roots_) Walk(f, all, seen);
    for (auto& [id, json_text] : all) {
      // published_ holds the text last sent. A node set to a new value and back between two
      // publications compares equal and is not sent.
      auto it = published_.find(id);
      if (it == published_.end() || it->second != json_text) {
        changed[id] = json_text;
        published_[id] = json_text;
      }
    }
    // Whatever was published but not reached by this walk has left the page. erase returns the
    // next position, so the loop advances by itself only when nothing is erased.
    for (auto it = published_.begin(); it != published_.end();) {
      if (!seen.count(it->first)) {
        removed.push_back(it->first);
        it = published_.erase(it);
      } else {
        ++it;
      }
    }
    on_page_ = std::move(seen);
  }
  store_.Publish(changed, removed, Meta().dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace zn::webhost

/*
 * Keeps one sheet of a page control on show at a time. The sheets are not stored as a list: they
 * are picked out of the child controls on each call, so page indexes follow child order and shift
 * when a sheet leaves. The shared state is active_, which sheets also clear or claim when they are
 * destroyed or change page control. Choices by code and by the user both go through SetActivePage;
 * the user's path adds the checks and events around it.
 */
#include "platform/ui/page_control.h"

#include <algorithm>

#include "rtl/sys_utils.h"

namespace zn {

TTabSheet::TTabSheet() {
  InitVisible(false);  // shown when it becomes the active page
  SetTabStop(false);
}

TTabSheet::~TTabSheet() {
  // Clears the pointer directly, because SetActivePage would call SetVisible on a sheet that is
  // being destroyed.
  if (TPageControl* pc = PageControl(); pc && pc->active_ == this) pc->active_ = nullptr;
}

TPageControl* TTabSheet::PageControl() const {
  return dynamic_cast<TPageControl*>(Parent());
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  TPageControl* old = PageControl();
  // Must come before SetParent: SetActivePage hides the old page only while it is still parented
  // here.
  if (old && old->active_ == this) old->SetActivePage(nullptr);
  SetParent(pageControl);
  // The first sheet to join a control without an active page becomes the active one.
  if (pageControl && !pageControl->active_) pageControl->SetActivePage(this);
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (!pc) return -1;
  auto sheets = pc->Sheets();
  auto it = std::find(sheets.begin(), sheets.end(), this);
  return it == sheets.end() ? -1 : int(it - sheets.begin());
}

void TTabSheet::SetTabVisible(bool value) {
  if (tab_visible_ == value) return;
  tab_visible_ = value;
  Changed("TabVisible");
}

std::vector<TTabSheet*> TPageControl::Sheets() const {
  std::vector<TTabSheet*> out;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* s = dynamic_cast<TTabSheet*>(Controls(i))) out.push_back(s);
  return out;
}

int TPageControl::PageCount() const {
  return int(Sheets().size());
}

TTabSheet* TPageControl::Pages(int index) const {
  auto sheets = Sheets();
  if (index < 0 || index >= int(sheets.size()))
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return sheets[size_t(index)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->Parent() != this)
    throw EInvalidOperation("Page does not belong to the control");
  if (page == active_) return;
  TTabSheet* old = active_;
  active_ = page;
  // A page that was moved away through SetParent belongs to another parent by now, so its
  // visibility is left alone.
  if (old && old->Parent() == this) old->SetVisible(false);
  if (page) page->SetVisible(true);
  Changed("ActivePage");
}

int TPageControl::ActivePageIndex() const {
  return active_ ? active_->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
  auto sheets = Sheets();
  // Unlike Pages, an index out of range raises nothing: with 3 sheets, 3 or -1 leaves no page
  // active.
  SetActivePage(index >= 0 && index < int(sheets.size()) ? sheets[size_t(index)] : nullptr);
}

bool TPageControl::UserSelectPage(TTabSheet* page) {
  if (!page || page->Parent() != this || !page->TabVisible() || !Showing() || !EnabledInChain())
    return false;
  if (page == active_) return true;
  bool allow = true;
  // Runs while the old page is still active, so the handler can read it from ActivePage.
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  SetActivePage(page);
  if (OnChange) OnChange(this);
  return true;
}

bool TPageControl::HasProperty(std::string_view name) const {
  return SameText(name, "ActivePageIndex") || TWinControl::HasProperty(name);
}

Variant TPageControl::GetProperty(std::string_view name) const {
  if (SameText(name, "ActivePageIndex")) return ActivePageIndex();
  return TWinControl::GetProperty(name);
}

bool TPageControl::SetProperty(std::string_view name, const Variant& value) {
  if (SameText(name, "ActivePageIndex")) {
    SetActivePageIndex(value.AsInteger());
    return true;
  }
  return TWinControl::SetProperty(name, value);
}

}  // namespace zn

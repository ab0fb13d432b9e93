// TPageControl and TTabSheet: pages of which one shows at a time.
//
// A sheet belongs to the page control it is parented to, in parenting order (PageIndex). The
// active sheet is Visible; the others are not, so their controls cannot take the focus. Code
// that sets ActivePage runs no event; a user's choice of tab runs OnChanging (which may refuse)
// and OnChange. Hiding the tab of the active sheet (TabVisible false) keeps it active.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/control.h"

namespace zn {

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  TTabSheet();
  ~TTabSheet() override;
  const char* ClassName() const override { return "TTabSheet"; }
  bool HasColor() const override { return false; }

  // The page control this sheet is parented to, nullptr when none.
  TPageControl* PageControl() const;
  // Parents the sheet to `pageControl` (as SetParent).
  void SetPageControl(TPageControl* pageControl);
  // Position among the page control's sheets, -1 when on none.
  int PageIndex() const;

  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool value);

 private:
  bool tab_visible_ = true;
};

using TTabChangingEvent = std::function<void(TComponent* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
 public:
  const char* ClassName() const override { return "TPageControl"; }
  bool HasColor() const override { return false; }

  int PageCount() const;
  // Raises EComponentError "List index out of bounds (<index>)".
  TTabSheet* Pages(int index) const;

  TTabSheet* ActivePage() const { return active_; }
  // Shows `page` (one of this control's sheets, or nullptr) and hides the previous one; no event.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);

  // The user chose the tab of `page`: OnChanging may refuse, then the page shows and OnChange
  // runs. Refused when the page's tab is hidden or the control cannot be reached.
  bool UserSelectPage(TTabSheet* page);
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

  bool FocusOnClick() const override { return true; }
  bool HasProperty(std::string_view name) const override;
  Variant GetProperty(std::string_view name) const override;
  bool SetProperty(std::string_view name, const Variant& value) override;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> Sheets() const;
  TTabSheet* active_ = nullptr;
};

}  // namespace zn

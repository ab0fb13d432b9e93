/*
 * Drives the controls as program code and as a user would, and checks what they report back.
 * Handlers and an observer append short strings to a vector, and the tests compare the whole
 * vector, so a missing, extra or misplaced event fails as surely as a wrong value. Calls whose
 * names start with User stand for a person's action and return whether the control took it, while
 * the plain setters stand for code. The focus tests share one fixture and one log, which they
 * clear after the set-up steps so that only the step under test is compared.
 */
#include "platform/ui/control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"

namespace zn {
namespace {

// Flattens notifications into "name.property" text, so that one vector comparison covers order,
// number and content. The form is given only its address, so the tests here detach it with
// SetObserver(nullptr) before they end.
class RecordingObserver : public IControlObserver {
 public:
  void PropertyChanged(TControl* c, const char* property) override {
    // The name is copied into the log during the call, so entries stay readable after the control
    // itself has been freed.
    log.push_back(c->Name() + "." + property);
  }
  void MenuItemChanged(TMenuItem* item, const char* property) override {
    log.push_back(item->Name() + "." + property);
  }
  void ControlDestroying(TControl* c) override { log.push_back("destroying " + c->Name()); }
  std::vector<std::string> log;
};

// A form with a group box holding two edits and a panel holding one edit and a button.
class FocusForm : public ::testing::Test {
 protected:
  // Ownership and parenting are separate: NewComponent hands the controls to the form, while
  // SetParent builds the tree that focus moves through. The order EdtA, EdtB, EdtC, Btn is the tab
  // order the tests expect, so a new control placed between them changes those results. The form
  // stays hidden here because some tests need to act before Show.
  void SetUp() override {
    form.SetName("Frm");
    gbx = NewComponent<TGroupBox>(&form, "Gbx");
    a = NewComponent<TEdit>(&form, "EdtA");
    b = NewComponent<TEdit>(&form, "EdtB");
    pnl = NewComponent<TPanel>(&form, "Pnl");
    c = NewComponent<TEdit>(&form, "EdtC");
    btn = NewComponent<TButton>(&form, "Btn");
    gbx->SetParent(&form);
    a->SetParent(gbx);
    b->SetParent(gbx);
    pnl->SetParent(&form);
    c->SetParent(pnl);
    btn->SetParent(pnl);
    // The containers get handlers too, since a group box or panel has its own enter and exit when
    // the focus crosses its border.
    for (TWinControl* w : std::vector<TWinControl*>{gbx, a, b, pnl, c, btn}) {
      w->OnEnter = [this](TComponent* s) { log.push_back("enter " + s->Name()); };
      w->OnExit = [this](TComponent* s) { log.push_back("exit " + s->Name()); };
    }
  }
  TForm form;
  // Plain pointers, because the form owns the controls. A test that calls Free on one must not use
  // that pointer again.
  TGroupBox* gbx;
  TEdit *a, *b, *c;
  TPanel* pnl;
  TButton* btn;
  std::vector<std::string> log;
};

// The group box is the form's first child but no tab stop, so the focus goes on to EdtA inside it.
// Its OnEnter still runs, ahead of the edit's, because the focus came from outside the box.
TEST_F(FocusForm, ShowFocusesTheFirstTabStopAndEnterRunsOutermostFirst) {
  form.Show();
  EXPECT_EQ(form.FocusedControl(), a);
  EXPECT_EQ(log, (std::vector<std::string>{"enter Gbx", "enter EdtA"}));
}

TEST_F(FocusForm, MovingFocusExitsUpToTheCommonContainerThenEntersDownward) {
  form.Show();
  log.clear();
  b->SetFocus();  // same group box: only the edits change
  EXPECT_EQ(log, (std::vector<std::string>{"exit EdtA", "enter EdtB"}));
  log.clear();
  // EdtB and EdtC have only the form in common. Exits therefore run from the inside out (EdtB,
  // Gbx) until the form is reached, then enters run from the outside in (Pnl, EdtC).
  c->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"exit EdtB", "exit Gbx", "enter Pnl", "enter EdtC"}));
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(form.ActiveControl(), c);
  log.clear();
  c->SetFocus();  // already there: nothing runs
  EXPECT_TRUE(log.empty());
}

TEST_F(FocusForm, CanFocusNeedsEveryParentVisibleAndEnabled) {
  form.Show();
  EXPECT_TRUE(c->CanFocus());
  pnl->SetEnabled(false);
  EXPECT_FALSE(c->CanFocus());
  EXPECT_TRUE(c->Enabled());  // its own flag is untouched
  EXPECT_FALSE(c->EnabledInChain());
  // A try block instead of EXPECT_THROW, because the message text is part of what is checked.
  try {
    c->SetFocus();
    ADD_FAILURE() << "focused a control inside a disabled panel";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Cannot focus a disabled or invisible window");
  }
  // The refused SetFocus moved nothing: the focus is still where Show put it.
  EXPECT_EQ(form.FocusedControl(), a);
  pnl->SetEnabled(true);
  pnl->SetVisible(false);
  EXPECT_FALSE(c->CanFocus());
  EXPECT_THROW(c->SetFocus(), EInvalidOperation);
  pnl->SetVisible(true);
  c->SetFocus();
  EXPECT_TRUE(c->Focused());

  TEdit loose;  // on no form
  EXPECT_FALSE(loose.CanFocus());
  EXPECT_THROW(loose.SetFocus(), EInvalidOperation);
}

TEST_F(FocusForm, AnExitThatRaisesKeepsTheFocusAndTheErrorReachesTheMover) {
  form.Show();
  // Replaces the logging handler of the fixture, so EdtA leaves no entry of its own. An empty log
  // afterwards shows that the exit of Gbx and the enters of Pnl and EdtC did not run either.
  a->OnExit = [](TComponent*) { throw Exception("Valor no valido"); };
  log.clear();
  EXPECT_THROW(c->SetFocus(), Exception);
  EXPECT_EQ(form.FocusedControl(), a);
  EXPECT_TRUE(log.empty());                 // nothing entered
  // UserClick moves the focus before it clicks, so the exception from EdtA's OnExit comes out of
  // it as well.
  EXPECT_THROW(UserClick(btn), Exception);  // a click on the button cannot take the focus either
  EXPECT_EQ(form.FocusedControl(), a);
}

TEST_F(FocusForm, HidingOrDisablingTheFocusedControlDropsTheFocusSilently) {
  form.Show();
  c->SetFocus();
  log.clear();
  // EdtC loses the focus through its parent. No OnExit runs on this path, unlike a move by
  // SetFocus, so an exit handler can neither object to the hiding nor count on being told of it.
  pnl->SetVisible(false);
  EXPECT_EQ(form.FocusedControl(), nullptr);
  EXPECT_EQ(form.ActiveControl(), nullptr);
  EXPECT_TRUE(log.empty());
  b->SetFocus();
  // The same rule with the control's own flag instead of a parent's.
  b->SetEnabled(false);
  EXPECT_EQ(form.FocusedControl(), nullptr);
}

// Without a showing form there is no focus to move, so SetFocus just records the choice and runs
// no events. Show then focuses the recorded control instead of the first tab stop, and the enter
// events run at that point.
TEST_F(FocusForm, SetFocusOnAHiddenFormOnlyChoosesTheActiveControl) {
  c->SetFocus();
  EXPECT_EQ(form.ActiveControl(), c);
  EXPECT_EQ(form.FocusedControl(), nullptr);
  EXPECT_TRUE(log.empty());
  form.Show();
  EXPECT_EQ(form.FocusedControl(), c);
  EXPECT_EQ(log, (std::vector<std::string>{"enter Pnl", "enter EdtC"}));
}

// With EdtC disabled the stops are EdtA, EdtB and Btn. Forward from EdtA the walk gives EdtB, Btn
// and EdtA again; one step back from EdtA wraps round to Btn.
TEST_F(FocusForm, TabOrderWalksFocusableControlsAndWraps) {
  form.Show();
  c->SetEnabled(false);
  form.SelectNext();
  EXPECT_EQ(form.FocusedControl(), b);
  form.SelectNext();
  EXPECT_EQ(form.FocusedControl(), btn);  // EdtC is disabled; group box and panel are no stops
  form.SelectNext();
  EXPECT_EQ(form.FocusedControl(), a);
  form.SelectNext(false);
  EXPECT_EQ(form.FocusedControl(), btn);
}

TEST_F(FocusForm, FreeingTheContainerOfTheFocusLeavesNoDanglingFocus) {
  form.Show();
  c->SetFocus();
  pnl->Free();  // EdtC lives on (the form owns it) but is no longer on the form
  EXPECT_EQ(form.FocusedControl(), nullptr);
  EXPECT_EQ(form.ActiveControl(), nullptr);
  c->Free();
  log.clear();
  // With no control focused there is nothing to exit, so the log holds enters only, starting from
  // the outermost container.
  a->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"enter Gbx", "enter EdtA"}));
}

// Front is the highest index in Controls and back is index 0. The panel starts with EdtC at 0 and
// Btn at 1, so BringToFront moves EdtC to 1 and SendToBack returns it to 0, with the count
// unchanged.
TEST_F(FocusForm, BringToFrontAndSendToBackReorderTheParentsChildren) {
  c->BringToFront();
  EXPECT_EQ(pnl->Controls(1), c);
  c->SendToBack();
  EXPECT_EQ(pnl->Controls(0), c);
  EXPECT_EQ(pnl->ControlCount(), 2);
}

TEST_F(FocusForm, UserInputOnlyReachesShowingEnabledControls) {
  int clicks = 0;
  btn->OnClick = [&](TComponent*) { ++clicks; };
  EXPECT_FALSE(UserClick(btn));  // form hidden
  form.Show();
  EXPECT_TRUE(UserClick(btn));
  EXPECT_TRUE(btn->Focused());
  pnl->SetEnabled(false);
  EXPECT_FALSE(UserClick(btn));
  btn->Click();  // code still can
  // One click came from UserClick on the showing form and one from Click while the panel was
  // disabled. The two refused user clicks added nothing.
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(c->UserEdit("x"));
  pnl->SetEnabled(true);
  c->SetReadOnly(true);
  EXPECT_FALSE(c->UserEdit("x"));
  c->SetReadOnly(false);
  EXPECT_TRUE(c->UserEdit("x"));
  EXPECT_EQ(c->Text(), "x");
  EXPECT_TRUE(c->Modified);
}

TEST(Observer, HearsEachRealChangeOnceAndNothingWithoutChange) {
  RecordingObserver obs;
  TForm form;
  form.SetName("Frm");
  auto* gbx = NewComponent<TGroupBox>(&form, "Gbx");
  auto* edt = NewComponent<TEdit>(&form, "Edt");
  gbx->SetParent(&form);
  edt->SetParent(gbx);
  // Attached after the tree is built, so that the SetParent calls above are not in the log.
  form.SetObserver(&obs);
  edt->SetEnabled(false);
  edt->SetEnabled(false);
  edt->SetColor(clBtnFace);
  edt->SetColor(clLeaveAsIs);  // leaves the colour as it is
  edt->SetText("abc");
  edt->SetText("abc");
  gbx->SetCaption("Datos generales");
  edt->SetLeft(685);
  edt->SetFontBold(true);
  EXPECT_EQ(edt->Color(), clBtnFace);
  // Nine setter calls give six entries: the repeated SetEnabled and SetText and the clLeaveAsIs
  // colour change nothing and stay silent. Bold is reported under "Font", the property it belongs
  // to.
  EXPECT_EQ(obs.log, (std::vector<std::string>{"Edt.Enabled", "Edt.Color", "Edt.Text",
                                               "Gbx.Caption", "Edt.Left", "Edt.Font"}));
  obs.log.clear();
  TEdit outside;  // not on the form: nobody hears it
  outside.SetText("x");
  edt->Free();
  EXPECT_EQ(obs.log, (std::vector<std::string>{"destroying Edt"}));
  form.SetObserver(nullptr);
}

TEST(Observer, MenuItemsOfTheFormsMenuAreHeard) {
  RecordingObserver obs;
  TForm form;
  auto* menu = NewComponent<TMainMenu>(&form, "Menu");
  auto* item = NewComponent<TMenuItem>(&form, "Imprimir1");
  menu->Items()->Add(item);
  // The item has no control as its parent. It reaches the form's observer through the menu, which
  // is why the menu must be set on the form.
  form.SetMenu(menu);
  form.SetObserver(&obs);
  int clicks = 0;
  item->OnClick = [&](TComponent* s) {
    EXPECT_EQ(s, item);
    ++clicks;
  };
  item->SetCaption("&Imprimir");
  item->SetEnabled(false);
  EXPECT_FALSE(item->UserClick());
  // Click is the call for code and ignores Enabled, so the single click counted below is this one
  // and not the refused UserClick.
  item->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(obs.log, (std::vector<std::string>{"Imprimir1.Caption", "Imprimir1.Enabled"}));
  form.SetObserver(nullptr);
}

// Which properties exist by name depends on the class: a group box offers Color, a button and a
// speed button do not. Setting a name that is not offered returns false, and reading one gives an
// empty Variant, so neither throws. Names match without regard to case, as "enabled" shows.
TEST(Properties, ByNameAsTheRuntimeTypeInformationOffersThem) {
  TForm form;
  auto* gbx = NewComponent<TGroupBox>(&form, "Gbx");
  auto* btn = NewComponent<TButton>(&form, "Btn");
  auto* spb = NewComponent<TSpeedButton>(&form, "Spb");
  auto* chk = NewComponent<TCheckBox>(&form, "Chk");
  EXPECT_TRUE(gbx->HasProperty("Color"));
  EXPECT_FALSE(btn->HasProperty("Color"));
  EXPECT_FALSE(spb->HasProperty("Color"));
  EXPECT_TRUE(spb->HasProperty("Enabled"));
  EXPECT_FALSE(spb->HasProperty("TabStop"));
  EXPECT_TRUE(chk->HasProperty("Checked"));
  EXPECT_TRUE(gbx->SetProperty("Color", int(clInfoBk)));
  EXPECT_EQ(gbx->Color(), clInfoBk);
  EXPECT_FALSE(btn->SetProperty("Color", int(clInfoBk)));
  EXPECT_TRUE(btn->SetProperty("enabled", false));
  EXPECT_FALSE(btn->Enabled());
  EXPECT_TRUE(chk->SetProperty("Checked", true));
  EXPECT_EQ(chk->GetProperty("Checked"), Variant(true));
  EXPECT_TRUE(btn->GetProperty("Nothing").IsEmpty());
}

TEST(Colors, SystemColoursResolveForTheRenderer) {
  EXPECT_EQ(ColorToHtml(clWindow), "#ffffff");
  EXPECT_EQ(ColorToHtml(clInfoBk), "#ffffe1");
  EXPECT_EQ(ColorToHtml(clSilver), "#c0c0c0");
  EXPECT_EQ(ColorToHtml(clRed), "#ff0000");  // stored as 0x0000FF (BGR)
  EXPECT_EQ(ColorToHtml(clLeaveAsIs), "");
  // Real colours are never negative, so -1 can mean that there is no colour to draw.
  EXPECT_EQ(ColorToRGB(clDefault), -1);
}

TEST(CheckBox, CodeAndUserChangesRunOnClickAsTheDesktopDoes) {
  TCheckBox chk;
  int clicks = 0;
  chk.OnClick = [&](TComponent*) { ++clicks; };
  chk.SetChecked(true);
  chk.SetChecked(true);  // no change, no click
  EXPECT_EQ(clicks, 1);
  // Toggle goes from checked to unchecked. Once AllowGrayed is set, the next step from unchecked
  // is grayed, and the one after that is checked.
  chk.Toggle();
  EXPECT_FALSE(chk.Checked());
  EXPECT_EQ(clicks, 2);
  chk.AllowGrayed = true;
  chk.Toggle();
  EXPECT_EQ(chk.State(), TCheckBoxState::cbGrayed);
  chk.Toggle();
  EXPECT_EQ(chk.State(), TCheckBoxState::cbChecked);
}

TEST(ComboBox, CodeRunsNoEventsAndAUserChoiceRunsClickThenChange) {
  TForm form;
  auto* cmb = NewComponent<TComboBox>(&form, "DBCmbEstInca");
  cmb->SetParent(&form);
  cmb->Style = TComboBoxStyle::csDropDownList;
  for (const char* s : {"Pendiente", "Aprobada", "No Aprobada", "Cancelada"}) cmb->Items().Add(s);
  std::vector<std::string> log;
  cmb->OnClick = [&](TComponent*) { log.push_back("click " + cmb->Text()); };
  cmb->OnChange = [&](TComponent*) { log.push_back("change"); };
  cmb->SetItemIndex(1);
  EXPECT_EQ(cmb->Text(), "Aprobada");
  // Text is matched to the items without regard to case, so "cancelada" finds "Cancelada" at index
  // 3.
  cmb->SetText("cancelada");
  EXPECT_EQ(cmb->ItemIndex(), 3);
  cmb->SetText("Otra");  // a drop-down list holds no free text
  EXPECT_EQ(cmb->ItemIndex(), -1);
  EXPECT_EQ(cmb->Text(), "");
  cmb->SetItemIndex(9);
  EXPECT_EQ(cmb->ItemIndex(), -1);
  EXPECT_TRUE(log.empty());
  form.Show();
  EXPECT_TRUE(cmb->UserSelect(2));
  // The click handler already reads the new text, so the choice is in place before either event
  // runs.
  EXPECT_EQ(log, (std::vector<std::string>{"click No Aprobada", "change"}));
  // Four items have the indexes 0 to 3, so 4 is refused and the choice stays at 2.
  EXPECT_FALSE(cmb->UserSelect(4));
  // Deleting from the end leaves index 2 on the chosen item until the second call removes that
  // very item.
  cmb->Items().Delete(3);
  cmb->Items().Delete(2);  // the chosen item went away
  EXPECT_EQ(cmb->ItemIndex(), -1);
}

TEST(RadioGroup, ItemIndexClampsAndRunsOnClickOnChange) {
  TRadioGroup rgp;
  rgp.Items().Add("Reporte Estándar");
  rgp.Items().Add("Reporte Correción");
  EXPECT_EQ(rgp.ItemIndex(), -1);
  int clicks = 0;
  rgp.OnClick = [&](TComponent*) { ++clicks; };
  rgp.SetItemIndex(1);
  rgp.SetItemIndex(1);
  rgp.SetItemIndex(7);  // clamped to the last item: no change
  EXPECT_EQ(rgp.ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  // A negative index clears the choice. ItemIndex changes from 1 to -1 here, yet OnClick does not
  // run for it.
  rgp.SetItemIndex(-5);
  EXPECT_EQ(rgp.ItemIndex(), -1);
  EXPECT_EQ(clicks, 1);
}

TEST(PageControl, OnlyTheActiveSheetShowsAndUserChoiceRunsItsEvents) {
  TForm form;
  auto* pc = NewComponent<TPageControl>(&form, "PcObservaciones");
  auto* t1 = NewComponent<TTabSheet>(&form, "TabConTing");
  auto* t2 = NewComponent<TTabSheet>(&form, "TsObsErva");
  auto* edt = NewComponent<TEdit>(&form, "DBEobs_erva");
  pc->SetParent(&form);
  // The first sheet attached becomes the active page, so TabConTing shows and the edit on the
  // second sheet cannot take the focus yet.
  t1->SetPageControl(pc);
  t2->SetPageControl(pc);
  edt->SetParent(t2);
  form.Show();
  EXPECT_EQ(pc->ActivePage(), t1);
  EXPECT_EQ(t2->PageIndex(), 1);
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_FALSE(edt->CanFocus());
  pc->SetActivePage(t2);
  EXPECT_TRUE(edt->CanFocus());
  EXPECT_FALSE(t1->Visible());

  std::vector<std::string> log;
  bool allow = false;
  // OnChanging runs before the page changes and can veto it through ok, in which case OnChange
  // does not follow.
  pc->OnChanging = [&](TComponent*, bool& ok) {
    log.push_back("changing");
    ok = allow;
  };
  pc->OnChange = [&](TComponent*) { log.push_back("change"); };
  EXPECT_FALSE(pc->UserSelectPage(t1));
  EXPECT_EQ(pc->ActivePage(), t2);
  allow = true;
  t1->SetTabVisible(false);
  EXPECT_FALSE(pc->UserSelectPage(t1));  // a hidden tab cannot be clicked
  t1->SetTabVisible(true);
  EXPECT_TRUE(pc->UserSelectPage(t1));
  // The vetoed choice logged one "changing", the hidden tab logged nothing, and the accepted
  // choice logged "changing" and "change".
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  t1->Free();
  // Freeing the active sheet does not promote the remaining one: there is simply no active page.
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->PageCount(), 1);
}

}  // namespace
}  // namespace zn

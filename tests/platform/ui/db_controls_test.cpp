/*
 * Exercises the data-aware controls against an in-memory dataset on a form driven by a scripted
 * host, with no real window. Input enters through the User... calls, waits in the control, and
 * reaches the field when the control is left or the record is posted; changes in the dataset
 * travel back through the data source to the controls. The fixture opens two rows and shows the
 * form, so each test starts on the first record in browse state with the first edit focused.
 */
#include "platform/ui/db_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"
#include "platform/ui/scripted_ui_host.h"

namespace zn {
namespace {

// Rows in memory: the smallest dataset there is.
class TMemDataSet : public TDataSet {
 public:
  // Has to be filled before Open, which obtains its rows from here.
  TDataPacket Packet;

 protected:
  // Hands out a copy, so edits to the open dataset leave the packet as it was.
  TDataPacket FetchPacket() override { return Packet; }
};

// Two incapacity rows; a form with two bound edits, a bound check box, a bound radio group and a
// grid, all on one data source.
class DataForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.Packet.Fields = {{"cod_conc", TFieldType::ftString, 4},
                        {"ind_prga", TFieldType::ftString, 1},
                        {"TIP_LICP", TFieldType::ftString, 1},
                        {"num_dias", TFieldType::ftInteger, 0}};
    // The second row has a null radio value and a different check value, so a single Next shows
    // how each control reacts to a change.
    ds.Packet.Rows = {{"12", "S", "C", 3}, {"15", "N", Variant::Null(), 10}};
    conc = ds.AddField(TFieldType::ftString, "cod_conc", 4);
    prga = ds.AddField(TFieldType::ftString, "ind_prga", 1);
    licp = ds.AddField(TFieldType::ftString, "TIP_LICP", 1);
    dias = ds.AddField(TFieldType::ftInteger, "num_dias");
    // Calculated, so it has no counterpart in the packet; it is there to show that an edit bound
    // to it refuses input.
    nomb = ds.AddField(TFieldType::ftString, "DtfNomEmpl", 30, fkCalculated);
    conc->SetDisplayLabel("Concepto");
    // A single forbidden value is enough to exercise refusals: validation raises before the new
    // value is stored.
    conc->OnValidate = [](TField& f) {
      if (f.AsString() == "X") throw Exception("Valor no valido para el campo Concepto");
    };
    conc->OnChange = [this](TField& f) { log.push_back("conc changed to " + f.AsString()); };
    src.SetDataSet(&ds);

    form.SetName("frmNmIncap");
    edtConc = NewComponent<TDBEdit>(&form, "DBEcod_conc");
    edtDias = NewComponent<TDBEdit>(&form, "DBEnum_dias");
    chk = NewComponent<TDBCheckBox>(&form, "DBChckBxind_prga");
    rgp = NewComponent<TDBRadioGroup>(&form, "DbRgpTiplicp");
    grid = NewComponent<TDBGrid>(&form, "DBGFrm");
    // Parents are assigned in this order, starting with the edit that the tests expect to have the
    // focus after Show.
    for (TControl* c : std::vector<TControl*>{edtConc, edtDias, chk, rgp, grid})
      c->SetParent(&form);
    edtConc->SetDataSource(&src);
    edtConc->SetDataField("cod_conc");
    edtDias->SetDataSource(&src);
    edtDias->SetDataField("num_dias");
    chk->SetDataSource(&src);
    chk->SetDataField("ind_prga");
    rgp->Items().Add("Flexible");
    rgp->Items().Add("Compartida");
    // Values run parallel to Items by position: the field holds "C", which is Values[1], so item 1
    // is chosen.
    rgp->Values().Add("F");
    rgp->Values().Add("C");
    rgp->SetDataSource(&src);
    rgp->SetDataField("TIP_LICP");
    grid->SetDataSource(&src);
    // Sets the column positions used by the grid tests: 0 for the concept, 1 for the check value
    // and 2 for the days.
    for (const char* name : {"cod_conc", "ind_prga", "num_dias"})
      grid->Columns().Add()->SetFieldName(name);
    // Everything is bound while the dataset is closed, so opening it is what first fills the
    // controls.
    ds.Open();
    form.Show();
  }
  // Every test also ends by checking that the scripted host recorded no failures of its own.
  void TearDown() override { EXPECT_TRUE(ui.Failures().empty()); }

  // Declared first so that the host exists before the form and outlives it. The dataset and the
  // data source likewise precede the form, whose controls refer to them.
  TScriptedUiHost ui;
  TMemDataSet ds;
  TDataSource src;
  TField *conc, *prga, *licp, *dias, *nomb;
  TForm form;
  TDBEdit *edtConc, *edtDias;
  TDBCheckBox* chk;
  TDBRadioGroup* rgp;
  TDBGrid* grid;
  std::vector<std::string> log;
};

TEST_F(DataForm, BoundControlsShowTheCurrentRecordAndFollowScrollAndClose) {
  EXPECT_EQ(form.FocusedControl(), edtConc);
  EXPECT_EQ(edtConc->Text(), "12");
  EXPECT_EQ(edtDias->Text(), "3");
  EXPECT_TRUE(chk->Checked());
  EXPECT_EQ(rgp->ItemIndex(), 1);
  EXPECT_EQ(rgp->Value(), "C");
  ds.Next();
  EXPECT_EQ(edtConc->Text(), "15");
  EXPECT_FALSE(chk->Checked());
  EXPECT_EQ(chk->State(), TCheckBoxState::cbUnchecked);
  EXPECT_EQ(rgp->ItemIndex(), -1);  // a null field chooses no item
  ds.Close();
  EXPECT_EQ(edtConc->Text(), "");
  EXPECT_EQ(edtDias->Text(), "");
  EXPECT_EQ(rgp->ItemIndex(), -1);
  // With the dataset closed there is no record to edit, so the control reports itself as read-only
  // although its own flag was never set.
  EXPECT_TRUE(edtConc->ReadOnly());
}

TEST_F(DataForm, TypingEditsTheDatasetAndTheFieldIsWrittenOnExit) {
  EXPECT_TRUE(edtConc->UserEdit("77"));
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(conc->AsString(), "12");  // still only in the edit
  EXPECT_TRUE(log.empty());
  // Moving the focus is what writes the field; the change event fires once, with the new value
  // already in place.
  ASSERT_TRUE(UserFocus(edtDias));
  EXPECT_EQ(conc->AsString(), "77");
  EXPECT_EQ(log, std::vector<std::string>{"conc changed to 77"});
  EXPECT_FALSE(edtConc->DataLink().IsModified());
  // Leaving again without typing writes nothing.
  ASSERT_TRUE(UserFocus(edtConc));
  ASSERT_TRUE(UserFocus(edtDias));
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(DataForm, ARefusedValueKeepsTheFocusAndTheTextAndTheNextExitTriesAgain) {
  EXPECT_TRUE(edtConc->UserEdit("X"));
  try {
    // UserFocus runs the exit of the current edit, so the validation error comes out of this call
    // and the focus change is abandoned.
    UserFocus(edtDias);
    ADD_FAILURE() << "the refused value let the focus go";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Valor no valido para el campo Concepto");
  }
  EXPECT_EQ(form.FocusedControl(), edtConc);
  EXPECT_EQ(conc->AsString(), "12");
  EXPECT_EQ(edtConc->Text(), "X");
  EXPECT_TRUE(edtConc->DataLink().IsModified());

  // From the event queue, the default handler shows the refusal and the focus stays.
  Application().Post([&] { UserFocus(edtDias); });
  // An exception inside a posted call ends in the application's default handler, which shows it as
  // an error message, so nothing reaches the test here.
  Application().ProcessMessages();
  EXPECT_EQ(ui.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{"Valor no valido para el campo Concepto"});
  EXPECT_EQ(form.FocusedControl(), edtConc);

  // New input replaces the refused text, and the pending mark left by the refusal makes this exit
  // write again.
  EXPECT_TRUE(edtConc->UserEdit("13"));
  ASSERT_TRUE(UserFocus(edtDias));
  EXPECT_EQ(conc->AsString(), "13");
}

// A rule that clears the field while refusing the value (a question answered No) leaves the edit
// showing the field, with no input held; a plain refusal still keeps the typed text.
TEST_F(DataForm, ARuleThatChangesTheFieldWhileRefusingTheValueIsFollowedByTheEdit) {
  // This handler replaces the one from SetUp, so the rule for "X" is repeated to keep the plain
  // refusal for comparison.
  conc->OnValidate = [](TField& f) {
    if (f.AsString() == "X") throw Exception("Valor no valido para el campo Concepto");
    if (f.AsString() == "1002") {
      // Clearing changes the field from inside its own validation, and Abort then refuses the
      // value with a silent exception. The edit must notice that the field moved and drop "1002"
      // instead of holding it for a retry.
      f.Clear();
      Abort();
    }
  };
  EXPECT_TRUE(edtConc->UserEdit("X"));
  EXPECT_THROW(UserFocus(edtDias), Exception);
  EXPECT_EQ(form.FocusedControl(), edtConc);
  EXPECT_EQ(edtConc->Text(), "X");
  EXPECT_TRUE(edtConc->DataLink().IsModified());

  EXPECT_TRUE(edtConc->UserEdit("1002"));
  EXPECT_THROW(UserFocus(edtDias), EAbort);
  EXPECT_TRUE(conc->IsNull());
  EXPECT_EQ(edtConc->Text(), "");
  EXPECT_FALSE(edtConc->Modified);
  EXPECT_FALSE(edtConc->DataLink().IsModified());
  EXPECT_EQ(form.FocusedControl(), edtConc);
  // Nothing is pending: the next exit writes nothing and lets the focus go.
  log.clear();
  // Had the typed text stayed pending, this exit would validate it again and throw.
  ASSERT_TRUE(UserFocus(edtDias));
  EXPECT_TRUE(conc->IsNull());
  EXPECT_TRUE(log.empty());
}

TEST_F(DataForm, PostWritesPendingInputOfEveryBoundControl) {
  EXPECT_TRUE(edtConc->UserEdit("20"));
  ds.Post();  // a navigator button takes no focus: the data source collects the input
  EXPECT_EQ(ds.State(), dsBrowse);
  // Without collecting the input, the record would be posted with the old "12" while the edit
  // still showed "20".
  EXPECT_EQ(conc->AsString(), "20");
  EXPECT_EQ(edtConc->Text(), "20");
}

TEST_F(DataForm, EscapeBringsTheFieldsTextBack) {
  EXPECT_TRUE(edtConc->UserEdit("99"));
  // Reset also drops the pending mark, which is why the following exit writes nothing and logs no
  // change.
  edtConc->Reset();
  EXPECT_EQ(edtConc->Text(), "12");
  ASSERT_TRUE(UserFocus(edtDias));
  EXPECT_EQ(conc->AsString(), "12");
  EXPECT_TRUE(log.empty());
}

TEST_F(DataForm, InputIsRefusedWhenTheFieldOrDatasetCannotBeModified) {
  // Each obstacle is set and lifted in turn, so every refusal below has exactly one cause. The
  // state checks make sure a refused input did not put the dataset in edit first.
  conc->SetReadOnly(true);
  EXPECT_TRUE(edtConc->ReadOnly());
  EXPECT_FALSE(edtConc->UserEdit("1"));
  EXPECT_EQ(ds.State(), dsBrowse);
  conc->SetReadOnly(false);

  ds.SetReadOnly(true);
  EXPECT_FALSE(edtConc->UserEdit("1"));
  EXPECT_FALSE(edtDias->UserEdit("1"));
  // Toggle gives no result to test; the box simply stays checked, as the field still holds "S".
  chk->Toggle();
  EXPECT_TRUE(chk->Checked());
  EXPECT_FALSE(rgp->UserSelect(0));
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.SetReadOnly(false);

  src.SetAutoEdit(false);  // browsing stays browsing
  EXPECT_FALSE(edtConc->UserEdit("1"));
  src.SetAutoEdit(true);

  edtConc->SetReadOnly(true);  // the control's own flag
  EXPECT_FALSE(edtConc->UserEdit("1"));
  edtConc->SetReadOnly(false);

  // Needs no form: a data source and a field name are enough to decide whether it can be edited.
  TDBEdit calc;  // a calculated field is never typed into
  calc.SetDataSource(&src);
  calc.SetDataField("DtfNomEmpl");
  EXPECT_TRUE(calc.ReadOnly());
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(DataForm, CheckBoxMapsSAndNAndWritesTheUsersToggle) {
  int clicks = 0;
  chk->OnClick = [&](TComponent*) { ++clicks; };
  ds.Next();  // "N": the box follows, and runs OnClick as the desktop's does
  EXPECT_FALSE(chk->Checked());
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(UserClick(chk));  // takes the focus, edits, toggles
  EXPECT_EQ(form.FocusedControl(), chk);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(chk->Checked());
  // One click from the scroll and one from the user; the toggle itself is still pending, so the
  // field keeps "N" until the focus leaves.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(prga->AsString(), "N");
  ASSERT_TRUE(UserFocus(edtConc));
  EXPECT_EQ(prga->AsString(), "S");

  struct {
    Variant value;
    TCheckBoxState state;
  } cases[] = {{"S", TCheckBoxState::cbChecked},
               {"N", TCheckBoxState::cbUnchecked},
               {Variant::Null(), TCheckBoxState::cbGrayed},
               {"Z", TCheckBoxState::cbGrayed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(VarToStr(c.value));
    // Writes straight to the field, with the dataset still in edit from the toggle. Only known
    // values choose a side: null and an unlisted "Z" both turn the box gray.
    prga->SetValue(c.value);
    EXPECT_EQ(chk->State(), c.state);
  }
  // A list separated by semicolons: any entry matches, ignoring case, so "s" checks the box, but
  // only the first entry is ever written.
  chk->ValueChecked = "Si;S";
  prga->SetAsString("s");
  EXPECT_TRUE(chk->Checked());
  chk->Toggle();
  chk->Toggle();  // back to checked: "Si" is to be written
  // A field of size 1 refuses "Si" whole (it is never cut): the post stops, the field keeps "s".
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(prga->AsString(), "s");
  // With "S" first, the value to be written fits the field. Toggling twice marks the box as
  // changed again while leaving it checked, so the post turns "s" into "S".
  chk->ValueChecked = "S;Si";
  chk->Toggle();
  chk->Toggle();
  ds.Post();
  EXPECT_EQ(prga->AsString(), "S");
}

TEST_F(DataForm, RadioGroupValuesFollowTheFieldAndTheUsersChoiceIsWritten) {
  std::vector<std::string> events;
  rgp->OnClick = [&](TComponent*) { events.push_back("click"); };
  rgp->OnChange = [&](TComponent*) { events.push_back("change " + rgp->Value()); };
  ds.Next();
  // The null in the second row matches no value, so the reported value is blank.
  EXPECT_EQ(events, std::vector<std::string>{"change "});  // data changes run no OnClick
  events.clear();
  ASSERT_TRUE(rgp->UserSelect(0));
  EXPECT_EQ(ds.State(), dsEdit);
  // The click comes first and the change second, and the value is already the new one when the
  // change is heard.
  EXPECT_EQ(events, (std::vector<std::string>{"click", "change F"}));
  EXPECT_TRUE(licp->IsNull());
  ds.Post();
  EXPECT_EQ(licp->AsString(), "F");
  ds.First();
  EXPECT_EQ(rgp->ItemIndex(), 1);
  ds.Edit();
  // A value missing from Values selects nothing, just like null; the field itself keeps "Q" until
  // Cancel.
  licp->SetAsString("Q");
  EXPECT_EQ(rgp->ItemIndex(), -1);
  ds.Cancel();
}

TEST_F(DataForm, LookupComboShowsTheListTextAndWritesTheKey) {
  TMemDataSet concepts;
  concepts.Packet.Fields = {{"COD_CONC", TFieldType::ftString, 4},
                            {"NOM_CONC", TFieldType::ftString, 30}};
  concepts.Packet.Rows = {{"12", "Incapacidad general"}, {"15", "Licencia"}, {"20", "ATEP"}};
  concepts.Open();
  // Parks the list on its last record, so that filling the combo's items would be noticed if it
  // moved the cursor for good.
  concepts.Last();
  TDataSource list;
  list.SetDataSet(&concepts);
  auto* cmb = NewComponent<TDBLookupComboBox>(&form, "DBLcbConc");
  cmb->SetParent(&form);
  // Two sources are involved: the list source supplies the keys and the texts to choose from,
  // while the data source set below owns the field that receives the key.
  cmb->ListSource = &list;
  cmb->KeyField = "COD_CONC";
  cmb->ListField = "NOM_CONC";
  cmb->SetDataSource(&src);
  cmb->SetDataField("cod_conc");
  EXPECT_STREQ(cmb->ClassName(), "TDBLookupComboBox");
  EXPECT_TRUE(cmb->InheritsFrom<TDBComboBox>());
  EXPECT_EQ(cmb->Items().Count(), 3);
  EXPECT_EQ(concepts.RecNo(), 3);  // the list dataset stays where it was
  EXPECT_EQ(cmb->Text(), "Incapacidad general");
  EXPECT_EQ(cmb->KeyValue(), "12");
  ds.Next();
  EXPECT_EQ(cmb->Text(), "Licencia");
  // Item 2 is shown as "ATEP", but what goes to the concept field on posting is its key, "20".
  ASSERT_TRUE(cmb->UserSelect(2));
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Post();
  EXPECT_EQ(conc->AsString(), "20");
  EXPECT_EQ(cmb->Text(), "ATEP");
  ds.Edit();
  conc->SetAsString("99");  // no such concept
  EXPECT_EQ(cmb->ItemIndex(), -1);
  EXPECT_EQ(cmb->Text(), "");
  ds.Cancel();
}

TEST_F(DataForm, GridEditsACellUntilTheColumnIsLeftThenRunsColExit) {
  std::vector<std::string> events;
  // Records the field's value at the moment of leaving, so "exit cod_conc=33" proves that the cell
  // is written before OnColExit runs.
  grid->OnColExit = [&](TComponent*) {
    events.push_back("exit " + grid->SelectedField()->FieldName() + "=" +
                     grid->SelectedField()->AsString());
  };
  grid->OnColEnter = [&](TComponent*) {
    events.push_back("enter " + grid->SelectedField()->FieldName());
  };
  ASSERT_TRUE(UserClick(grid));
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_EQ(grid->SelectedField(), conc);
  EXPECT_EQ(grid->CellText(2), "3");
  EXPECT_TRUE(grid->UserEditCell("33"));
  EXPECT_EQ(ds.State(), dsEdit);
  // As with the edits, typed text stays in the cell editor and only the dataset's state has
  // changed.
  EXPECT_EQ(conc->AsString(), "12");
  EXPECT_TRUE(grid->UserSelectColumn(1));
  EXPECT_EQ(events, (std::vector<std::string>{"exit cod_conc=33", "enter ind_prga"}));
  EXPECT_EQ(conc->AsString(), "33");

  // A refused value stays in the editor and in the column.
  grid->SetSelectedIndex(0);
  EXPECT_TRUE(grid->UserEditCell("X"));
  events.clear();
  // The field refuses the value before the column is left, so neither OnColExit nor OnColEnter may
  // run.
  EXPECT_THROW(grid->UserSelectColumn(2), Exception);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_TRUE(grid->EditorModified());
  EXPECT_EQ(grid->EditorText(), "X");
  EXPECT_TRUE(events.empty());
  // Discards the refused "X"; otherwise the next attempt would fail on the field's rule instead of
  // on the handler under test.
  grid->CancelEdit();

  // OnColExit may refuse too.
  grid->OnColExit = [](TComponent*) {
    throw Exception("No existe Empleado asociado  a esta Identificación!!!!");
  };
  EXPECT_THROW(grid->UserSelectColumn(2), Exception);
  EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(DataForm, GridColumnsCarryTheirSettingsAndRefuseEditsWhereTheyMust) {
  grid->SetColor(clInfoBk);
  TColumn* prgaCol = grid->Columns()[1];
  EXPECT_EQ(prgaCol->Color(), clInfoBk);  // the grid's until it has its own
  prgaCol->SetColor(clBtnFace);
  grid->SetColor(clWindow);
  // Once a column has a colour of its own, a later change of the grid's colour no longer reaches
  // it.
  EXPECT_EQ(prgaCol->Color(), clBtnFace);
  EXPECT_EQ(prgaCol->Title().Caption(), "ind_prga");
  grid->Columns()[0]->Title().SetCaption("Código");
  EXPECT_EQ(grid->Columns()[0]->Title().Caption(), "Código");
  EXPECT_EQ(grid->Columns()[2]->Index(), 2);

  prgaCol->PickList().Add("SI");
  prgaCol->PickList().Add("NO");
  prgaCol->SetReadOnly(true);
  ASSERT_TRUE(UserClick(grid));
  // A read-only column can still be entered; it refuses only typing and picking.
  ASSERT_TRUE(grid->UserSelectColumn(1));
  EXPECT_FALSE(grid->UserEditCell("S"));
  EXPECT_FALSE(grid->UserPickItem(0));
  prgaCol->SetReadOnly(false);
  // Picking places the item's text in the editor without touching the field. The edit is cancelled
  // afterwards, since "NO" is longer than the one character the field holds.
  EXPECT_TRUE(grid->UserPickItem(1));
  EXPECT_EQ(grid->EditorText(), "NO");
  grid->CancelEdit();

  int buttons = 0;
  grid->OnEditButtonClick = [&](TComponent*) { ++buttons; };
  // The click does nothing until the selected column has the ellipsis style, so the counter later
  // shows a single call.
  EXPECT_FALSE(grid->UserEditButtonClick());
  grid->Columns()[2]->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  ASSERT_TRUE(grid->UserSelectColumn(2));
  EXPECT_TRUE(grid->UserEditButtonClick());
  EXPECT_EQ(buttons, 1);

  grid->Columns()[0]->SetVisible(false);
  EXPECT_FALSE(grid->UserSelectColumn(0));
  grid->SetReadOnly(true);
  EXPECT_FALSE(grid->UserEditCell("4"));
  // Three columns exist, so valid indexes are 0 to 2; a wrong one raises instead of returning a
  // null column.
  EXPECT_THROW(grid->Columns()[5], EComponentError);
}

TEST_F(DataForm, TheObserverHearsDataAndColumnChanges) {
  struct Obs : IControlObserver {
    std::vector<std::string> log;
    void PropertyChanged(TControl* c, const char* p) override {
      // Other bound controls change on the same scroll, so only the grid and one edit are logged
      // to keep the expected list short.
      if (c->Name() == "DBGFrm" || c->Name() == "DBEcod_conc") log.push_back(c->Name() + "." + p);
    }
    void ColumnChanged(TDBGrid*, TColumn* col, const char* p) override {
      // A null column means that the collection itself changed, as when a column is added, and is
      // logged as "grid".
      log.push_back((col ? col->FieldName() : std::string("grid")) + "." + p);
    }
  } obs;
  form.SetObserver(&obs);
  grid->Columns()[1]->SetReadOnly(true);
  grid->Columns().Add();
  ds.Next();
  // The observer is a local object and the form outlives it, so it must be detached before the
  // test returns.
  form.SetObserver(nullptr);
  EXPECT_EQ(obs.log, (std::vector<std::string>{"ind_prga.ReadOnly", "grid.Columns",
                                               "DBEcod_conc.Text", "DBGFrm.Data"}));
}

}  // namespace
}  // namespace zn

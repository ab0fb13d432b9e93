// Protected fields on the demo database: rows of GN_PRONC read for a company, a user and the
// program show fields read-only, hide them or leave them editable in each kind of control of a
// stand-in main form that carries the main form's names and bindings.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "tests/records/rules_fixture.h"

namespace zn {
namespace {

class ProtectedFieldsTest : public testing::RulesDbTest {
 protected:
  void SetUp() override {
    RulesDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Edits (with the label of the start date), a check box, a code combo, date buttons, the
    // grid and the pickers whose destinations reach the dates, as the main form has them.
    for (const auto& [name, field] : {std::pair{"DBEfec_desd", "fec_desd"},
                                      {"DBEfec_hast", "fec_hast"},
                                      {"DBEfec_inic", "fec_inic"},
                                      {"DBEcod_enti", "cod_enti"},
                                      {"DBEnum_dias", "num_dias"},
                                      {"DBEobs_erva", "obs_erva"},
                                      {"DBEcod_conc", "cod_conc"}}) {
      auto* edit = NewComponent<TDBEdit>(form_.get(), name);
      edit->SetDataSource(form_->dtsFrm);
      edit->SetDataField(field);
    }
    label_ = NewComponent<TLabel>(form_.get(), "Label7");
    label_->FocusControl = Edit("DBEfec_desd");
    label8_ = NewComponent<TLabel>(form_.get(), "Label8");
    label8_->FocusControl = Edit("DBEfec_hast");
    check_ = NewComponent<TDBCheckBox>(form_.get(), "DBChckBxind_prga");
    check_->SetDataSource(form_->dtsFrm);
    check_->SetDataField("ind_prga");
    combo_ = NewComponent<TDBCmbCodigoBox>(form_.get(), "DBCmbEstInca");
    combo_->SetDataSource(form_->dtsFrm);
    combo_->SetDataField("EST_INCA");
    date_ = NewComponent<TZsFecha>(form_.get(), "ZsFecha1");
    date_->SetDataSource(form_->dtsFrm);
    date_->SetDataField("fec_desd");
    for (const char* f : {"fec_desd", "fec_hast", "obs_erva", "ind_prga", "cod_conc"}) {
      TColumn& col = *form_->DBGFrm->Columns().Add();
      col.SetFieldName(f);
      col.SetColor(clInfoBk);
      col.SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    }
    irec_ = Picker("ZPFNumIrec", {"NUM_IREC", "NUM_DIAS", "FEC_DESD", "FEC_HAST", "FEC_INIC"});
    intr_ = Picker("ZPFNumIntr", {"RMT_INCA", "COD_CONC", "COD_DIAR", "NRO_INTR", "NUM_DIAS",
                                  "FEC_DESD", "FEC_HAST", "FEC_INIC", "COD_ENTI"});
    conc_ = Picker("ZPFldCod_conc", {"cod_conc"});
    dtm_->QryNmIncap->Open();
  }

  TDBEdit* Edit(const char* name) { return form_->FindComponentAs<TDBEdit>(name); }
  TColumn& Column(const char* field) {
    for (int i = 0; i < form_->DBGFrm->Columns().Count(); ++i)
      if (form_->DBGFrm->Columns().Items(i)->FieldName() == field)
        return *form_->DBGFrm->Columns().Items(i);
    throw Exception(std::string("no column ") + field);
  }
  TZPField* Picker(const char* name, std::initializer_list<const char*> destinations) {
    auto* p = NewComponent<TZPField>(form_.get(), name);
    for (const char* d : destinations) p->Destino.Add(d);
    return p;
  }
  void Protect(const char* user, const char* field, const char* action, int company = 1) {
    Exec(
        "INSERT INTO GN_PRONC (COD_EMPR, COD_USUA, COD_PROG, COD_CAMP, TIP_ACTI) "
        "VALUES (:E, :U, 'ZNMINCAP', :F, :A)",
        {P("E", company), P("U", user), P("F", field), P("A", action)});
  }
  // Reads the rows of the company, user and program as the company change does, and applies
  // them when there are any.
  void Apply(const char* user, int company = 1, const char* program = "ZNMINCAP") {
    SClientDataSet& q = *dtm_->QryGnPronc;
    q.Close();
    q.ParamByName("PCOD_EMPR").SetAsSmallInt(int16_t(company));
    q.ParamByName("PCOD_USUA").SetAsString(user);
    q.ParamByName("PCOD_PROG").SetAsString(program);
    q.Open();
    if (!q.IsEmpty()) dtm_->ValidarCampos();
  }
  bool Excluded(const char* field) { return form_->DBQbe1->ExcluirCampos.IndexOf(field) >= 0; }

  TLabel* label_ = nullptr;
  TLabel* label8_ = nullptr;
  TDBCheckBox* check_ = nullptr;
  TDBCmbCodigoBox* combo_ = nullptr;
  TZsFecha* date_ = nullptr;
  TZPField* irec_ = nullptr;
  TZPField* intr_ = nullptr;
  TZPField* conc_ = nullptr;
};

TEST_P(ProtectedFieldsTest, ReadOnlyStartDateReachesEveryControlAndThePickersFields) {
  Protect("ADMIN", "fec_desd", "V");  // lower case, as an administrator may key it
  Apply("ADMIN");

  TDBEdit& desd = *Edit("DBEfec_desd");
  EXPECT_TRUE(desd.Visible());
  EXPECT_FALSE(desd.Enabled());
  EXPECT_EQ(desd.Color(), clBtnFace);
  EXPECT_FALSE(label_->Enabled());
  EXPECT_EQ(label_->Color(), clBtnFace);
  EXPECT_TRUE(Column("fec_desd").Visible());
  EXPECT_TRUE(Column("fec_desd").ReadOnly());
  EXPECT_FALSE(Column("fec_desd").ShowsEllipsis());
  EXPECT_EQ(Column("fec_desd").Color(), clBtnFace);
  EXPECT_FALSE(date_->Enabled());
  EXPECT_TRUE(Excluded("FEC_DESD"));
  EXPECT_FALSE(Field("fec_desd").Visible());
  // The pickers that write the start date, and the edits of what they write after it.
  EXPECT_FALSE(irec_->Enabled());
  EXPECT_TRUE(irec_->Visible());
  EXPECT_FALSE(intr_->Enabled());
  for (const char* e : {"DBEfec_hast", "DBEfec_inic", "DBEcod_enti"}) {
    SCOPED_TRACE(e);
    EXPECT_FALSE(Edit(e)->Enabled());
    EXPECT_EQ(Edit(e)->Color(), clBtnFace);
  }
  EXPECT_TRUE(label8_->Enabled());  // labels only for the protected field's own edits
  // What comes before the start date in the pickers' lists stays as it was.
  EXPECT_TRUE(Edit("DBEnum_dias")->Enabled());
  EXPECT_TRUE(Edit("DBEcod_conc")->Enabled());
  EXPECT_TRUE(conc_->Enabled());
  // Other controls are not touched.
  EXPECT_TRUE(Column("fec_hast").ShowsEllipsis());
  EXPECT_TRUE(Field("fec_hast").Visible());
}

TEST_P(ProtectedFieldsTest, RowsOfOtherCompaniesUsersAndProgramsDoNotApply) {
  // A program code in mixed case counts as the program's.
  Exec(
      "INSERT INTO GN_PRONC (COD_EMPR, COD_USUA, COD_PROG, COD_CAMP, TIP_ACTI) "
      "VALUES (1, 'CONSULTA', 'ZNmIncap', 'FEC_DESD', 'N')");
  Protect("ADMIN", "FEC_DESD", "N", 2);
  Exec(
      "INSERT INTO GN_PRONC (COD_EMPR, COD_USUA, COD_PROG, COD_CAMP, TIP_ACTI) "
      "VALUES (1, 'ADMIN', 'ZNMOTRO', 'FEC_DESD', 'N')");
  // The company itself can never be protected.
  Protect("ADMIN", "COD_EMPR", "N");
  Apply("ADMIN");
  EXPECT_TRUE(Edit("DBEfec_desd")->Visible());
  EXPECT_TRUE(Field("fec_desd").Visible());
  EXPECT_FALSE(Excluded("FEC_DESD"));
  EXPECT_TRUE(Field("cod_empr").Visible());

  Apply("CONSULTA");
  EXPECT_FALSE(Edit("DBEfec_desd")->Visible());
}

TEST_P(ProtectedFieldsTest, HiddenAndEditableByKindOfControl) {
  // Each action on an edit with its column, a check box with its column and a code combo.
  static const struct {
    const char* Action;
    bool Visible, Enabled;
    TColor EditColor;
    bool ColumnReadOnly;
  } cases[] = {
      {"N", false, true, clYellow, false},
      {"V", true, false, clBtnFace, true},
      {"M", true, true, clWhite, false},
      {"X", true, true, clYellow, false},  // an unknown action changes nothing
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Action);
    // The state an earlier row or the screen left: shown, enabled, coloured.
    for (TControl* ctl : {static_cast<TControl*>(Edit("DBEobs_erva")),
                          static_cast<TControl*>(check_), static_cast<TControl*>(combo_)}) {
      ctl->SetVisible(true);
      ctl->SetEnabled(true);
      ctl->SetColor(clYellow);
    }
    for (const char* f : {"obs_erva", "ind_prga"}) {
      Column(f).SetVisible(true);
      Column(f).SetReadOnly(false);
      Column(f).SetColor(clYellow);
    }
    const std::string user = "U" + std::to_string(++n);
    Protect(user.c_str(), "OBS_ERVA", c.Action);
    Protect(user.c_str(), "IND_PRGA", c.Action);
    Protect(user.c_str(), "est_inca", c.Action);
    Apply(user.c_str());

    TDBEdit& obs = *Edit("DBEobs_erva");
    EXPECT_EQ(obs.Visible(), c.Visible);
    EXPECT_EQ(Column("obs_erva").Visible(), c.Visible);
    EXPECT_EQ(combo_->Visible(), c.Visible);
    EXPECT_EQ(check_->Visible(), c.Visible);
    EXPECT_EQ(Column("ind_prga").Visible(), c.Visible);
    if (c.Visible) {
      EXPECT_EQ(obs.Enabled(), c.Enabled);
      EXPECT_EQ(obs.Color(), c.EditColor);
      EXPECT_EQ(combo_->Enabled(), c.Enabled);
      EXPECT_EQ(combo_->Color(), c.EditColor);
      EXPECT_EQ(check_->Enabled(), c.Enabled);
      EXPECT_EQ(check_->Color(), clYellow);  // boxes keep their colour
      EXPECT_EQ(Column("obs_erva").ReadOnly(), c.ColumnReadOnly);
      EXPECT_EQ(Column("obs_erva").Color(), c.EditColor);
    }
    // Whatever the action, the field leaves the query by example and the dataset's view.
    EXPECT_TRUE(Excluded("OBS_ERVA"));
    EXPECT_FALSE(Field("obs_erva").Visible());
    Field("obs_erva").SetVisible(true);
  }
  // Each field is listed once however many rows name it.
  int listed = 0;
  for (int i = 0; i < form_->DBQbe1->ExcluirCampos.Count(); ++i)
    listed += form_->DBQbe1->ExcluirCampos[i] == "OBS_ERVA";
  EXPECT_EQ(listed, 1);
}

TEST_P(ProtectedFieldsTest, EditableRowReopensWhatAnEarlierRowLocked) {
  // In row order: the start date locked, then made editable again; a picker that lists the
  // concept in lower case hides with its field.
  Protect("ADMIN", "COD_CONC", "N");
  Protect("ADMIN", "FEC_DESD", "V");
  Apply("ADMIN");
  EXPECT_FALSE(date_->Enabled());
  EXPECT_FALSE(conc_->Visible());
  EXPECT_FALSE(Edit("DBEcod_conc")->Visible());
  EXPECT_FALSE(Field("cod_conc").Visible());

  Exec("UPDATE GN_PRONC SET TIP_ACTI = 'M' WHERE COD_CAMP = 'FEC_DESD'");
  Apply("ADMIN");
  TDBEdit& desd = *Edit("DBEfec_desd");
  EXPECT_TRUE(desd.Enabled());
  EXPECT_EQ(desd.Color(), clWhite);
  EXPECT_TRUE(date_->Enabled());
  EXPECT_FALSE(Column("fec_desd").ReadOnly());
  EXPECT_EQ(Column("fec_desd").Color(), clWhite);
  EXPECT_TRUE(irec_->Enabled());
  EXPECT_TRUE(irec_->Visible());
  EXPECT_TRUE(Edit("DBEfec_hast")->Enabled());
}

TEST_P(ProtectedFieldsTest, FieldThatNoControlShowsOnlyLeavesTheQueryByExample) {
  Protect("ADMIN", "NUM_RADI", "V");
  Protect("ADMIN", "NO_FIELD", "V");
  Apply("ADMIN");
  EXPECT_TRUE(Excluded("NUM_RADI"));
  EXPECT_FALSE(Field("num_radi").Visible());
  EXPECT_FALSE(Excluded("NO_FIELD"));
  EXPECT_TRUE(Edit("DBEfec_desd")->Enabled());
  EXPECT_TRUE(irec_->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ProtectedFieldsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

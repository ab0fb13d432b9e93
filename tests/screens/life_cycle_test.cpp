// The incapacity record's life cycle on the demo database through the real server: defaults and
// audit of a new record, the server properties and request flags of each save, and the
// handling of post and reconcile errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/session.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Events = std::vector<std::string>;

class LifeCycleTest : public testing::IncapFormTest {
 protected:
  // A new incapacity of employee 1001 with what the server and the required fields need; the
  // employee rules fill the contract.
  void NewIncapacity() {
    Q().Append();
    Field("cod_empl").SetAsFloat(1001);
    Field("cod_conc").SetAsInteger(101);
    Field("num_reso").SetAsString("T-0001");
    Field("fec_desd").SetAsDateTime(EncodeDate(2026, 1, 5));
    Field("fec_hast").SetAsDateTime(EncodeDate(2026, 1, 7));
    Field("num_dias").SetAsFloat(3);
    // The day count clears base and value: they are keyed after it.
    Field("bas_liqu").SetAsFloat(350000);
    Field("val_inca").SetAsFloat(233333);
  }
  TColumn& Column(const char* field) {
    return *form_->DBGFrm->Columns().Items(form_->NumCol(field));
  }
  // Counts the screen checks and the state the rules showed each time.
  std::vector<TDataSetState> screenChecks_;
  void WatchScreenChecks() {
    form_->Link().ValidacionesPantalla = [this] { screenChecks_.push_back(dtm_->FState); };
  }
};

TEST_P(LifeCycleTest, NewRecordDefaultsAndAuditByCountry) {
  static const struct {
    const char* Company;
    int Country;
  } cases[] = {{"1", 1}, {"2", 2}, {"4", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Company);
    Load(c.Company);
    ASSERT_EQ(dtm_->gSmPaiEmpr, c.Country);
    // What an earlier record left behind.
    AuEps180Autorizado = true;
    dtm_->gBoReconsileEror = true;
    dtm_->gBoShowAviso = true;
    form_->ChbValAusFecPago->SetChecked(true);
    form_->DBEbas_liqu->SetEnabled(false);
    form_->SpB6->SetEnabled(false);
    Column("bas_liqu").SetReadOnly(true);
    server_->Events.clear();

    Q().Append();
    // The payment and day-31 defaults reach the server through their field rules first; the
    // default payment date marks a change of its own, which the new record then clears.
    EXPECT_EQ(server_->EventsWithout("LiqProrro100"),
              (Events{"CambioDatos=1", "Dia31Pagos=1", "CambioDatos=1", "CambioDatos=0",
                      "Modificar=0", "AuEps180=0"}));
    EXPECT_FALSE(AuEps180Autorizado);
    EXPECT_FALSE(dtm_->gBoReconsileEror);
    EXPECT_FALSE(dtm_->gBoShowAviso);
    EXPECT_FALSE(dtm_->gBoCambiosDatos);
    EXPECT_FALSE(dtm_->gBoModificar);
    EXPECT_TRUE(Q().AutoCalcFields());

    EXPECT_EQ(Field("EST_INCA").AsString(), "A");
    EXPECT_EQ(Field("cod_empr").AsInteger(), StrToInt(c.Company));
    EXPECT_EQ(Field("rmt_inca").AsInteger(), 0);
    EXPECT_FALSE(Field("rmt_inca").IsNull());
    EXPECT_EQ(Field("act_usua").AsString(), testing::kTestUser);
    // The server's clock, not the client's.
    EXPECT_EQ(Field("act_hora").AsDateTime(), testing::FixedServerTime());
    EXPECT_EQ(Field("act_esta").AsString(), "A");
    EXPECT_EQ(Field("obs_erva").AsString(), "REG. INCAP ");
    EXPECT_EQ(Field("fec_inic").AsDateTime(), Date());
    for (const char* f : {"ind_prga", "des_di31", "IND_IREC", "SUS_PATR", "IND_CORR", "CAM_GRUE",
                          "TRA_CRIP", "REQ_HOSP"}) {
      EXPECT_EQ(Field(f).AsString(), "N") << f;
    }
    EXPECT_EQ(Field("DIA_ATRA").Value(), Variant(0.0));
    EXPECT_EQ(Field("VAL_ATRA").Value(), Variant(0.0));
    if (c.Country == 2) {
      EXPECT_EQ(Field("ind_pago").AsString(), "N");
      EXPECT_EQ(Field("bas_liqu").Value(), Variant(0.0));
      EXPECT_EQ(Field("val_inca").Value(), Variant(0.0));
    } else {
      EXPECT_EQ(Field("ind_pago").AsString(), "S");
      EXPECT_TRUE(Field("bas_liqu").IsNull());
      EXPECT_TRUE(Field("val_inca").IsNull());
    }
    if (c.Country == 6) {
      EXPECT_EQ(Field("TIP_AMED").AsString(), "N");
      EXPECT_EQ(Field("ENT_PART").AsString(), "N");
      EXPECT_EQ(Field("CON_TING").AsString(), "EC");
    } else {
      EXPECT_TRUE(Field("CON_TING").IsNull());
    }

    // The screen: base and value may be keyed, the reclassification waits for its box.
    EXPECT_TRUE(form_->DBEbas_liqu->Enabled());
    EXPECT_EQ(form_->DBEbas_liqu->Color(), clWindow);
    EXPECT_TRUE(form_->DBEval_inca->Enabled());
    EXPECT_TRUE(form_->SpB6->Enabled());
    EXPECT_TRUE(form_->SpBCalculaBase->Enabled());
    EXPECT_FALSE(Column("bas_liqu").ReadOnly());
    EXPECT_EQ(Column("bas_liqu").Color(), clInfoBk);
    EXPECT_TRUE(Column("bas_liqu").ShowsEllipsis());
    EXPECT_FALSE(Column("val_inca").ReadOnly());
    EXPECT_FALSE(form_->DBEdtNumIrec->Enabled());
    EXPECT_FALSE(form_->ZPFNumIrec->Enabled());
    EXPECT_FALSE(form_->ChbValAusFecPago->Checked());

    server_->Events.clear();
    Q().Cancel();
    EXPECT_EQ(server_->EventsWithout("LiqProrro100"), (Events{"CambioDatos=0", "Modificar=0", "AuEps180=0"}));
  }
}

TEST_P(LifeCycleTest, AutoCalcFieldsComeBackOnWhenTheNewRecordFails) {
  // The new record asks the server for the time for its audit fields, so a failing clock
  // interrupts Append partway through its defaults.
  server_->FailClock = true;
  try {
    Q().Append();
    FAIL() << "the new record should fail without the server's clock";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "El reloj del servidor no responde");
  }
  // Automatic calculation must be on again even though the defaults ended with an exception;
  // otherwise later edits would no longer refresh calculated fields.
  EXPECT_TRUE(Q().AutoCalcFields());
  // The test accepts either state after the failure and cancels only if the insertion is still
  // open.
  if (Q().State() == dsInsert) Q().Cancel();
}

TEST_P(LifeCycleTest, FlagsAndPropertiesOfAnInsertAndAnEdit) {
  const int64_t before = Scalar("SELECT COUNT(*) FROM NM_INCAP").AsInt64();

  // An insert: the new record's puts (the default payment date marks a change that the new
  // record then clears); the flags the save decides (the recovery question answered Yes, the
  // payment-date box ticked) go once before the post's puts and the apply, and once after it.
  // The keyed dates marked the record changed, and the post says so.
  server_->Events.clear();
  NewIncapacity();
  const Events puts = server_->EventsWithout("LiqProrro100");
  ASSERT_GE(puts.size(), 6u);
  EXPECT_EQ(Events(puts.begin(), puts.begin() + 6),
            (Events{"CambioDatos=1", "Dia31Pagos=1", "CambioDatos=1", "CambioDatos=0",
                    "Modificar=0", "AuEps180=0"}));
  server_->Events.clear();
  form_->ChbValAusFecPago->SetChecked(true);
  ui_.AnswerQuestion(mrYes, "recobro");
  Q().Post();
  EXPECT_EQ(server_->EventsWithout("LiqProrro100"),
            (Events{"request 10100", "CambioDatos=1", "Modificar=1", "apply DtsPNmIncap",
                    "request 10100"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NM_INCAP").AsInt64(), before + 1);
  const int rmt = Field("rmt_inca").AsInteger();
  ASSERT_GT(rmt, 0);
  const std::vector<TParamValue> key = {P("R", rmt)};
  EXPECT_EQ(Scalar("SELECT ACT_HORA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R", key)
                .AsDateTime(),
            testing::FixedServerTime());
  EXPECT_EQ(Trim(Scalar("SELECT ACT_USUA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R", key)
                     .AsString()),
            testing::kTestUser);
  EXPECT_EQ(Trim(Scalar("SELECT NRO_CONT FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R", key)
                     .AsString()),
            "C-1001");

  // An edit: the marks start false; what the rules leave (data changed; an approved record
  // unchanged in state is no modification for the server) reaches the server with the post,
  // before the apply; the flags the save decided follow the apply.
  server_->Events.clear();
  Q().Edit();
  EXPECT_EQ(dtm_->FState, dsEdit);
  dtm_->gBoCambiosDatos = true;
  dtm_->gBoModificar = true;
  Field("obs_erva").SetAsString("REVISADA");
  Q().Post();
  EXPECT_EQ(server_->EventsWithout("LiqProrro100"), (Events{"CambioDatos=0", "Modificar=0", "CambioDatos=1", "Modificar=0",
                                     "apply DtsPNmIncap", "request 00100"}));
  EXPECT_FALSE(dtm_->gBoInsRecin);
  EXPECT_TRUE(dtm_->gBoValFecAuns);
  EXPECT_EQ(Trim(Scalar("SELECT ACT_ESTA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R", key)
                     .AsString()),
            "M");
  EXPECT_TRUE(ui_.Messages().size() == 1u);  // the question; empty answers show nothing
}

TEST_P(LifeCycleTest, RetriedInsertAfterAReconcileError) {
  WatchScreenChecks();
  gpStPerMod = "N";
  NewIncapacity();
  dtm_->gBoCambiosDatos = true;  // as the date rules leave it; the save remembers it
  // The key of an existing incapacity: the server refuses the insert.
  Field("rmt_inca").SetAsInteger(1);
  server_->Events.clear();
  ui_.AnswerQuestion(mrYes, "recobro");
  EXPECT_THROW(Q().Post(), Exception);
  // The keyed dates marked the record changed.
  EXPECT_EQ(server_->EventsWithout("LiqProrro100"),
            (Events{"request 10000", "CambioDatos=1", "Modificar=1", "apply DtsPNmIncap failed",
                    "CambioDatos=0", "Modificar=0", "CambioDatos=1", "request 10000"}));
  // Back in edit as the insertion it still is, with the module permission as it was.
  EXPECT_EQ(Q().State(), dsEdit);
  EXPECT_EQ(dtm_->FState, dsInsert);
  EXPECT_EQ(screenChecks_, (std::vector<TDataSetState>{dsInsert}));
  EXPECT_EQ(gpStPerMod, "N");
  EXPECT_TRUE(dtm_->gBoReconsileEror);
  EXPECT_TRUE(dtm_->gBoCambiosDatos);
  EXPECT_EQ(Q().ChangeCount(), 1);
  EXPECT_EQ(Field("cod_empl").AsFloat(), 1001);

  // The user corrects the record and saves again: still a new row, so the recovery question
  // comes again, and the flags travel before and after the apply.
  server_->Events.clear();
  Field("rmt_inca").SetAsInteger(0);
  ui_.AnswerQuestion(mrNo, "recobro");
  Q().Post();
  EXPECT_EQ(server_->EventsStartingWith("apply"), (Events{"apply DtsPNmIncap"}));
  EXPECT_EQ(server_->EventsStartingWith("request"), (Events{"request 00000", "request 00000"}));
  EXPECT_EQ(Q().ChangeCount(), 0);
  EXPECT_GT(Field("rmt_inca").AsInteger(), 7);
  // Stored as the insert it is, though the retry was in edit.
  EXPECT_EQ(Trim(Scalar("SELECT ACT_ESTA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R",
                        {P("R", Field("rmt_inca").AsInteger())})
                     .AsString()),
            "A");
}

TEST_P(LifeCycleTest, ConcurrentModificationIsHandedBackForCorrection) {
  // Discarding the failed change: by cancelling the edit, or by a refresh.
  for (const bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "refresh" : "cancel");
    // Renews the form and data module but not the database: the second pass still finds the first
    // pass's VAL_ATRA.
    Load("1");
    screenChecks_.clear();
    WatchScreenChecks();
    gpStPerMod = "N";
    // The module permission while the record goes back to edit.
    std::vector<std::string> perModInEdit;
    // The original handler is kept and called from the wrapper, so the normal edit rules still run
    // while the permission is recorded.
    TDataSetNotifyEvent beforeEdit = Q().BeforeEdit;
    Q().BeforeEdit = [&](TDataSet& d) {
      perModInEdit.push_back(gpStPerMod);
      beforeEdit(d);
    };
    GoTo(7);
    const std::string original = Field("obs_erva").AsString();
    Q().Edit();
    Field("obs_erva").SetAsString("CAMBIO LOCAL");
    dtm_->gBoCambiosDatosBefore = false;
    // Someone else changes the record meanwhile.
    const double theirs = refresh ? 6 : 5;
    Exec("UPDATE NM_INCAP SET VAL_ATRA = :V WHERE COD_EMPR = 1 AND RMT_INCA = 7", {P("V", theirs)});
    try {
      Q().Post();
      FAIL() << "the concurrent change should come back";
    } catch (const EDatabaseError&) {
      FAIL() << "the reconcile error is raised as a plain error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "El registro fue modificado o eliminado por otro usuario.");
    }
    // A modification retried as a modification: the checks of an edit still apply.
    EXPECT_EQ(Q().State(), dsEdit);
    EXPECT_EQ(dtm_->FState, dsEdit);
    EXPECT_EQ(screenChecks_, (std::vector<TDataSetState>{dsEdit}));
    // "N" comes from the user's own Edit. "S" comes from the return to edit after the conflict,
    // when the permission is raised for a moment before "N" is restored.
    EXPECT_EQ(perModInEdit, (std::vector<std::string>{"N", "S"}));
    EXPECT_EQ(gpStPerMod, "N");
    EXPECT_TRUE(dtm_->gBoReconsileEror);
    EXPECT_EQ(Q().ChangeCount(), 1);
    EXPECT_EQ(Field("obs_erva").AsString(), "CAMBIO LOCAL");

    server_->Events.clear();
    if (refresh) {
      Q().Refresh();
    } else {
      Q().Cancel();
    }
    EXPECT_EQ(Q().ChangeCount(), 0);
    // A refresh cancels the untouched edit first and clears again before it reads.
    EXPECT_EQ(server_->EventsStartingWith("AuEps180").size(), refresh ? 2u : 1u);
    EXPECT_EQ(server_->EventsStartingWith("CambioDatos").back(), "CambioDatos=0");
    // Finds the record again, since the row the dataset stands on after a cancel or refresh is not
    // taken for granted.
    GoTo(7);
    if (refresh) {
      // A refresh reads the other user's value from the server; a cancel just brings back the text
      // held before the edit.
      EXPECT_EQ(Field("VAL_ATRA").AsFloat(), theirs);
      EXPECT_EQ(Trim(Field("obs_erva").AsString()), Trim(original));
    } else {
      EXPECT_EQ(Field("obs_erva").AsString(), original);
    }
    // Read over the direct connection: the refused text did not reach the table in either pass.
    EXPECT_EQ(
        Trim(
            Scalar("SELECT OBS_ERVA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = 7").AsString()),
        Trim(original));
  }
}

TEST_P(LifeCycleTest, ModulePermissionIsRestoredWhenReenteringEditFails) {
  gpStPerMod = "N";
  bool refuse = false;
  // Replaces the permission check with one that a local switch controls. The first Edit passes
  // because the switch is still off.
  form_->Link().ValidarPermisoMovi = [&](TDataSet&, const std::string&, bool) {
    if (refuse) throw Exception("Usuario no tiene permiso para realizar este movimiento.");
  };
  GoTo(7);
  Q().Edit();
  Field("obs_erva").SetAsString("CAMBIO LOCAL");
  Exec("UPDATE NM_INCAP SET VAL_ATRA = 5 WHERE COD_EMPR = 1 AND RMT_INCA = 7");
  // Switched on after the user's edit has begun, so the refusal hits the return to edit inside the
  // reconcile handling.
  refuse = true;
  try {
    Q().Post();
    FAIL() << "the reconcile path should fail";
  } catch (const Exception& e) {
    // The permission error replaces the conflict message, which shows that the failure came from
    // re-entering the edit.
    EXPECT_EQ(e.Message(), "Usuario no tiene permiso para realizar este movimiento.");
  }
  // The permission was raised for the re-entry and has to come back even when that step throws, or
  // the user would keep "S" for later work.
  EXPECT_EQ(gpStPerMod, "N");
  EXPECT_EQ(Q().State(), dsBrowse);
}

TEST_P(LifeCycleTest, FailedDeletionBringsTheRecordBack) {
  GoTo(7);
  const int before = Q().RecordCount();
  // Changes the row behind the client's back, so the deletion no longer matches what is stored and
  // the server refuses it.
  Exec("UPDATE NM_INCAP SET VAL_ATRA = 5 WHERE COD_EMPR = 1 AND RMT_INCA = 7");
  EXPECT_THROW(Q().Delete(), Exception);
  EXPECT_EQ(Q().State(), dsBrowse);
  // Unlike a failed modification, which stays pending for correction, a failed deletion is
  // dropped: nothing is pending, the row is listed again and the reconcile mark stays false.
  EXPECT_EQ(Q().ChangeCount(), 0);
  EXPECT_EQ(Q().RecordCount(), before);
  EXPECT_FALSE(dtm_->gBoReconsileEror);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = 7").AsInt64(),
            1);
}

TEST_P(LifeCycleTest, ServerAnswerAfterTheApplyIsShownOnce) {
  server_->DataAnswer = "No se pudo correr la fecha de vencimiento";
  GoTo(7);
  Q().Edit();
  Field("obs_erva").SetAsString("CON AVISO");
  Q().Post();
  // Has to be an ASSERT, because the next line reads the first message and would run past an empty
  // list.
  ASSERT_EQ(ui_.Messages().size(), 1u);
  const auto& m = ui_.Messages()[0];
  // The warning is a fixed heading, a line break and the server's answer as it came.
  EXPECT_EQ(m.Text, "Se Presento el siguiente error \r\nNo se pudo correr la fecha de vencimiento");
  EXPECT_EQ(m.Caption, "Incapacidades. ");
  EXPECT_EQ(m.Kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(m.Buttons, (TMsgDlgButtons{mbOK}));
  // The record was saved all the same.
  EXPECT_EQ(Q().ChangeCount(), 0);
}

TEST_P(LifeCycleTest, PostErrors) {
  const std::string atep = "LA FECHA DESDE DE LA INCAPACIDAD ES MENOR A LA FECHA DEL REGISTRO ATEP";
  static const struct {
    const char* Message;
    bool Atep;
  } cases[] = {
      {"Error: LA FECHA DESDE DE LA INCAPACIDAD ES MENOR A LA FECHA DEL REGISTRO ATEP (10/03/2025)",
       true},
      {"La Fecha Desde de la Incapacidad es menor a la Fecha del Registro ATEP", false},
      {"El campo 'Identificación' debe tener un valor", false},
  };
  GoTo(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    ui_.Clear();
    Q().Edit();
    EDatabaseError error(c.Message);
    TDataAction action = daFail;
    if (c.Atep) {
      dtm_->QryNmIncapPostError(Q(), error, action);
      EXPECT_EQ(action, daFail);
      EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError), (std::vector<std::string>{c.Message}));
      EXPECT_TRUE(Field("fec_desd").IsNull());
      EXPECT_TRUE(Field("fec_hast").IsNull());
      EXPECT_TRUE(Field("fec_inic").IsNull());
    } else {
      try {
        dtm_->QryNmIncapPostError(Q(), error, action);
        FAIL() << "passed on";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), c.Message);
      }
      EXPECT_TRUE(ui_.Messages().empty());
      EXPECT_FALSE(Field("fec_desd").IsNull());
    }
    Q().Cancel();
  }
  // Through a real post: a record without its employee is refused with the check's own text.
  Q().Append();
  Q().FieldByName("num_reso").SetAsString("T-0009");
  Q().FieldByName("bas_liqu").SetAsFloat(1);
  Q().FieldByName("val_inca").SetAsFloat(1);
  try {
    Q().Post();
    FAIL() << "a record without employee was posted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "El campo 'Identificación' debe tener un valor");
  }
  EXPECT_EQ(Q().State(), dsInsert);
  Q().Cancel();
}

TEST_P(LifeCycleTest, RecoveryClaimHeaderTakesTheAudit) {
  SClientDataSet& recin = *dtm_->QryNmRecin;
  // Closed first so that reopening fetches claim 1 of company 1 with the new parameters.
  recin.Close();
  recin.ParamByName("PSMCOD_EMPR").SetAsSmallInt(1);
  recin.ParamByName("PINRMT_RECI").SetAsInteger(1);
  recin.Open();
  ASSERT_FALSE(recin.IsEmpty());
  recin.Edit();
  recin.FieldByName("NUM_DIAS").SetAsFloat(3);
  // Post alone is enough to store the claim: the queries below read over another connection. The
  // edit is marked "M", where a new incapacity gets "A".
  recin.Post();
  EXPECT_EQ(
      Trim(Scalar("SELECT ACT_ESTA FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = 1").AsString()),
      "M");
  EXPECT_EQ(
      Trim(Scalar("SELECT ACT_USUA FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = 1").AsString()),
      testing::kTestUser);
  EXPECT_EQ(
      Scalar("SELECT ACT_HORA FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = 1").AsDateTime(),
      testing::FixedServerTime());
}

TEST_P(LifeCycleTest, EmployeeReconcileErrorIsShownAndRaised) {
  EReconcileError error("Contrato bloqueado por otro usuario", {});
  // Starts as raMerge so that the check at the end can tell whether the handler changed it; it
  // raises and leaves the choice as it was.
  TReconcileAction action = raMerge;
  try {
    dtm_->QryEmpleadoReconcileError(*dtm_->QryEmpleado, error, TUpdateKind::ukModify, action);
    FAIL() << "not raised";
  } catch (const EDatabaseError&) {
    FAIL() << "raised as a data error";
  } catch (const Exception& e) {
    // The same text reaches the user twice by design of the expectations: once as a message on
    // screen and once as an exception that is not a data error.
    EXPECT_EQ(e.Message(), "Contrato bloqueado por otro usuario");
  }
  EXPECT_EQ(action, raMerge);
  EXPECT_EQ(ui_.MessageTexts(), (std::vector<std::string>{"Contrato bloqueado por otro usuario"}));
}

// SetUp compares the parameter with "sqlite" and treats other values as PostgreSQL. The generator
// reuses the parameter as the test's suffix, as in "PostErrors/postgres", so a new value must
// consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, LifeCycleTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

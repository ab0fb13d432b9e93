// Deleting an incapacity from the main form on the demo database: the paths that delete, annul
// or refuse, the recovery claim's detail given back, and a failure part-way that leaves the
// database as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Events = std::vector<std::string>;

class DeletionTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    IncapFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Incapacity 2 (INC-0002 of employee 1001) has a day row and belongs to recovery claim 1;
    // incapacity 3 of the same claim too.
    Exec("UPDATE NM_INCAP SET RMT_DIAS = 70 WHERE COD_EMPR = 1 AND RMT_INCA = 2");
    Exec(
        "INSERT INTO NM_DIASN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, NUM_DIAS) "
        "VALUES (1, 70, 1001, 'C-1001', 101, 10)");
    Exec("UPDATE NM_RECIN SET INC_ASOC = 'S' WHERE COD_EMPR = 1 AND RMT_RECI = 1");
    for (const auto& [deti, reso] : {std::pair{1, "INC-0002"}, std::pair{2, "INC-0003"}})
      Exec(
          "INSERT INTO NM_DETIN (COD_EMPR, RMT_RECI, RMT_DETI, NUM_RESO, EST_INCA, IND_INCA) "
          "VALUES (1, 1, :D, :N, 'A', 'A')",
          {P("D", deti), P("N", reso)});
    dtm_->gZ0000224 = false;
    dtm_->gZ0000210 = "";
    raw_ = db_.Open();
    saved_ = raw_->Query("SELECT * FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA IN (2, 7)", {});
  }
  void TearDown() override {
    raw_.reset();
    IncapFormTest::TearDown();
  }
  // Puts incapacities 2 and 7, their day row and the claim back as SetUp left them.
  void Restore() {
    Exec("DELETE FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA IN (2, 7)");
    for (const auto& row : saved_.Rows) {
      std::string names, values;
      std::vector<TParamValue> params;
      for (size_t i = 0; i < saved_.Fields.size(); ++i) {
        const std::string p = "V" + std::to_string(i);
        names += (i ? ", " : "") + saved_.Fields[i].Name;
        values += (i ? ", :" : ":") + p;
        params.push_back({p, saved_.Fields[i].DataType, row[i]});
      }
      Exec("INSERT INTO NM_INCAP (" + names + ") VALUES (" + values + ")", params);
    }
    Exec("DELETE FROM NM_DIASN");
    Exec(
        "INSERT INTO NM_DIASN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, NUM_DIAS) "
        "VALUES (1, 70, 1001, 'C-1001', 101, 10)");
    Exec("UPDATE NM_DETIN SET EST_INCA = 'A', IND_INCA = 'A'");
    Exec("UPDATE NM_RECIN SET INC_ASOC = 'S' WHERE COD_EMPR = 1 AND RMT_RECI = 1");
  }
  std::unique_ptr<appserver::TDatabase> raw_;
  appserver::TDbResult saved_;
  int64_t Count(const std::string& sql) { return Scalar(sql).AsInt64(); }
  bool Stored(int rmt) {
    return Count("SELECT COUNT(*) FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = " +
                 std::to_string(rmt)) == 1;
  }
  std::string Detail(int deti) {
    return Trim(Scalar("SELECT EST_INCA FROM NM_DETIN WHERE COD_EMPR = 1 AND RMT_RECI = 1 AND "
                       "RMT_DETI = " +
                       std::to_string(deti))
                    .AsString()) +
           Trim(Scalar("SELECT IND_INCA FROM NM_DETIN WHERE COD_EMPR = 1 AND RMT_RECI = 1 AND "
                       "RMT_DETI = " +
                       std::to_string(deti))
                    .AsString());
  }
  std::string Header() {
    return Trim(
        Scalar("SELECT INC_ASOC FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = 1").AsString());
  }
  // Deletes from the list; answers the refusal's text ("" when it went through, "<abort>" for a
  // silent cancel).
  std::string DeleteOutcome() {
    try {
      Q().Delete();
      return "";
    } catch (const EAbort&) {
      return "<abort>";
    } catch (const Exception& e) {
      return e.Message();
    }
  }
};

TEST_P(DeletionTest, Paths) {
  const std::string records =
      "No se puede eliminar la incapacidad, ya Cuenta con registros de Recobro!!!";
  const std::string closed =
      "No Puede Borrar la Incapacidad, el Proceso de Recobro ya se Encuentra Cerrado!!!";
  const std::string refused = "Usuario no tiene permiso para realizar este movimiento.";
  enum TOutcome { kDeleted, kAnnulled, kKept };
  const struct {
    const char* Name;
    int Rmt;
    const char* NamedUser;      // Z0000210
    bool Accumulated;           // an NM_ACUMU row of the incapacity
    TModalResult Answer;        // to the accumulated question; mrNone: none asked
    int Recovery;               // RMT_DETR of an NM_DETRE row of claim 1; -1: none
    bool Closed;                // a detail row of the claim "A"/"C"
    bool Refuse;                // the permission check refuses
    const std::string Message;  // the refusal, "" or "<abort>"
    TOutcome Outcome;
  } cases[] = {
      {"plain delete", 7, "", false, mrNone, -1, false, false, "", kDeleted},
      {"accumulated, another user named", 7, "OTRO", true, mrNone, -1, false, false, "", kDeleted},
      {"accumulated, the named user: Yes", 7, "ADMIN", true, mrYes, -1, false, false, "<abort>",
       kAnnulled},
      {"accumulated, the named user: No", 7, "ADMIN", true, mrNo, -1, false, false, "<abort>",
       kKept},
      {"claim with recovery records", 2, "", false, mrNone, 1, false, false, records, kKept},
      {"claim whose first record is 0", 2, "", false, mrNone, 0, false, false, "", kDeleted},
      {"closed claim", 2, "", false, mrNone, -1, true, false, closed, kKept},
      {"own incapacity without permission", 7, "", false, mrNone, -1, false, true, refused, kKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Restore();
    Load("1");
    dtm_->gZ0000224 = false;
    dtm_->gZ0000210 = c.NamedUser;
    Exec("DELETE FROM NM_ACUMU");
    Exec("DELETE FROM NM_DETRE");
    Exec("UPDATE NM_DETIN SET IND_INCA = :I WHERE COD_EMPR = 1 AND RMT_RECI = 1 AND RMT_DETI = 2",
         {P("I", c.Closed ? "C" : "A")});
    if (c.Accumulated)
      Exec(
          "INSERT INTO NM_ACUMU (COD_EMPR, RMT_ACUM, COD_EMPL, NRO_CONT, OBS_ERVA, STR_RES1) "
          "SELECT COD_EMPR, 1, COD_EMPL, NRO_CONT, OBS_ERVA, NUM_RESO FROM NM_INCAP "
          "WHERE COD_EMPR = 1 AND RMT_INCA = :R",
          {P("R", c.Rmt)});
    if (c.Recovery >= 0)
      Exec("INSERT INTO NM_DETRE (COD_EMPR, RMT_RECI, RMT_DETI, RMT_DETR) VALUES (1, 1, 1, :R)",
           {P("R", c.Recovery)});
    if (c.Refuse)
      form_->Link().ValidarPermisoMovi = [&](TDataSet&, const std::string&, bool) {
        throw Exception(refused);
      };
    GoTo(c.Rmt);
    const int rows = Q().RecordCount();
    ui_.Clear();
    if (c.Answer != mrNone)
      ui_.AnswerQuestion(c.Answer, "La incapacidad ya se encuentra acumulada");
    server_->Events.clear();
    EXPECT_EQ(DeleteOutcome(), c.Message);
    // Nothing goes through the provider's apply: the server function did the work.
    EXPECT_TRUE(server_->EventsStartingWith("apply").empty());
    EXPECT_EQ(Q().ChangeCount(), 0);
    const std::string state =
        Trim(Scalar("SELECT EST_INCA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R",
                    {P("R", c.Rmt)})
                 .AsString());
    switch (c.Outcome) {
      case kDeleted:
        EXPECT_FALSE(Stored(c.Rmt));
        EXPECT_EQ(Q().RecordCount(), rows - 1);
        EXPECT_FALSE(Q().Locate("cod_empr;rmt_inca", VarArrayOf({1, c.Rmt})));
        break;
      case kAnnulled:
        EXPECT_EQ(state, "C");
        EXPECT_EQ(Q().RecordCount(), rows);
        // The user hears it and the list shows the new state.
        EXPECT_EQ(Field("rmt_inca").AsInteger(), c.Rmt);
        EXPECT_EQ(Field("EST_INCA").AsString(), "C");
        EXPECT_NE(ui_.MessageTexts().back().find("anulada"), std::string::npos);
        break;
      case kKept:
        EXPECT_EQ(state, "A");
        EXPECT_EQ(Q().RecordCount(), rows);
        break;
    }
    if (c.Rmt == 2) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM NM_DIASN WHERE COD_EMPR = 1 AND RMT_DIAS = 70"),
                c.Outcome == kDeleted ? 0 : 1);
    }
  }
}

TEST_P(DeletionTest, ClaimDetailGoesBackForThisIncapacityOnly) {
  GoTo(2);
  ASSERT_EQ(DeleteOutcome(), "");
  EXPECT_EQ(Detail(1), "BC");
  EXPECT_EQ(Detail(2), "AA");  // incapacity 3's detail of the same claim stays
  EXPECT_EQ(Header(), "N");
  EXPECT_EQ(ui_.MessageTexts(),
            (std::vector<std::string>{"Registro asociado borrado en Recobro de Incapacidades."}));
  EXPECT_EQ(
      Trim(Scalar("SELECT ACT_ESTA FROM NM_DETIN WHERE COD_EMPR = 1 AND RMT_DETI = 1").AsString()),
      "M");

  // With Z0000224 the detail stays; the header is still released.
  Exec("UPDATE NM_RECIN SET INC_ASOC = 'S' WHERE COD_EMPR = 1 AND RMT_RECI = 1");
  dtm_->gZ0000224 = true;
  ui_.Clear();
  GoTo(3);
  ASSERT_EQ(DeleteOutcome(), "");
  EXPECT_EQ(Detail(2), "AA");
  EXPECT_EQ(Header(), "N");
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

TEST_P(DeletionTest, FailurePartWayLeavesTheDatabaseAsItWas) {
  if (std::string(GetParam()) == "sqlite") {
    Exec(
        "CREATE TRIGGER ZN_NO_BORRAR BEFORE DELETE ON NM_INCAP BEGIN "
        "SELECT RAISE(ABORT, 'borrado bloqueado'); END");
  } else {
    Exec(
        "CREATE FUNCTION ZN_NO_BORRAR() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'borrado bloqueado'; END $$");
    Exec(
        "CREATE TRIGGER ZN_NO_BORRAR BEFORE DELETE ON NM_INCAP FOR EACH ROW "
        "EXECUTE FUNCTION ZN_NO_BORRAR()");
  }
  GoTo(2);
  const int rows = Q().RecordCount();
  const std::string outcome = DeleteOutcome();
  EXPECT_NE(outcome.find("borrado bloqueado"), std::string::npos) << outcome;
  // The detail, the header and the day row were changed before the deletion failed: all back.
  EXPECT_TRUE(Stored(2));
  EXPECT_EQ(Detail(1), "AA");
  EXPECT_EQ(Header(), "S");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NM_DIASN WHERE COD_EMPR = 1 AND RMT_DIAS = 70"), 1);
  EXPECT_EQ(Q().RecordCount(), rows);
  EXPECT_EQ(Field("rmt_inca").AsInteger(), 2);
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, DeletionTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

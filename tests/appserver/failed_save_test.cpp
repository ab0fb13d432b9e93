// A save the database refuses, through the client dataset and the real embedded server: the
// record stays visibly unsaved, and the refused change is never written by a later save.
#include <gtest/gtest.h>

#include "appserver/tools/incapacity_list_query.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "rtl/exceptions.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

class FailedSaveTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped()) return;
    // The database refuses one value: in the statement ("FALLA"), and, on PostgreSQL, only when
    // the transaction commits ("AL CONFIRMAR": the call itself fails, as with a full disk).
    auto db = OpenRaw();
    if (IsPostgres()) {
      db->ExecScript(
          "CREATE FUNCTION zn_falla() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "IF NEW.OBS_ERVA = 'FALLA' THEN RAISE EXCEPTION 'disco lleno'; END IF; RETURN NEW; "
          "END $$; "
          "CREATE TRIGGER zn_falla BEFORE UPDATE ON NM_INCAP FOR EACH ROW EXECUTE FUNCTION "
          "zn_falla(); "
          "CREATE FUNCTION zn_falla_al_confirmar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "IF NEW.OBS_ERVA = 'AL CONFIRMAR' THEN RAISE EXCEPTION 'disco lleno al confirmar'; "
          "END IF; RETURN NULL; END $$; "
          "CREATE CONSTRAINT TRIGGER zn_falla_al_confirmar AFTER UPDATE ON NM_INCAP DEFERRABLE "
          "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zn_falla_al_confirmar();");
    } else {
      db->ExecScript(
          "CREATE TRIGGER zn_falla BEFORE UPDATE ON NM_INCAP WHEN NEW.OBS_ERVA = 'FALLA' "
          "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    }
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetConnectionParams(Params());
    ds_ = std::make_unique<SClientDataSet>();
    ds_->SetRemoteServer(conn_.get());
    ds_->SetProviderName("DtsPNmIncap");
    ds_->SetSMainTable("NM_INCAP");
    ds_->SQL().SetText(kIncapacityListQuery);
    ds_->Open();
  }

  Variant StoredObs(int company, int seq) {
    auto db = OpenRaw();
    TDbResult r = db->Query("SELECT OBS_ERVA FROM NM_INCAP WHERE COD_EMPR = :E AND RMT_INCA = :R",
                            {{"E", TFieldType::ftSmallint, company},
                             {"R", TFieldType::ftInteger, seq}});
    return r.Rows.empty() ? Variant() : r.Rows[0][0];
  }
  bool Go(int company, int seq) { return ds_->Locate("cod_empr;rmt_inca", VarArrayOf({company, seq})); }

  std::unique_ptr<SDCOMConnection> conn_;
  std::unique_ptr<SClientDataSet> ds_;
};
ZN_SERVER_BACKENDS(FailedSaveTest);

TEST_P(FailedSaveTest, RefusedChangeStaysInEditAndNoLaterSaveWritesIt) {
  std::vector<const char*> refused = {"FALLA"};
  if (IsPostgres()) refused.push_back("AL CONFIRMAR");
  for (const char* value : refused) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(Go(1, 6));
    const Variant before = StoredObs(1, 6);
    ds_->Edit();
    ds_->FieldByName("obs_erva").SetAsString(value);
    try {
      ds_->Post();
      ADD_FAILURE() << "the refused save passed";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("disco lleno"), std::string::npos) << e.Message();
    }
    // Visibly unsaved: still in edit on the record, with what the person wrote.
    EXPECT_EQ(ds_->State(), dsEdit);
    EXPECT_EQ(ds_->FieldByName("rmt_inca").AsInteger(), 6);
    EXPECT_EQ(ds_->FieldByName("obs_erva").AsString(), value);
    EXPECT_EQ(StoredObs(1, 6), before);

    // The person gives it up and saves another record: only that one is written.
    ds_->Cancel();
    EXPECT_EQ(ds_->ChangeCount(), 0);
    EXPECT_EQ(ds_->FieldByName("obs_erva").Value(), before);
    ASSERT_TRUE(Go(1, 5));
    ds_->Edit();
    ds_->FieldByName("obs_erva").SetAsString(std::string("otra ") + value);
    ds_->Post();
    EXPECT_EQ(ds_->ChangeCount(), 0);
    EXPECT_EQ(StoredObs(1, 5), Variant(std::string("otra ") + value));
    EXPECT_EQ(StoredObs(1, 6), before);
  }

  // Refused, corrected and saved again by the person: the corrected value is written.
  ASSERT_TRUE(Go(1, 6));
  ds_->Edit();
  ds_->FieldByName("obs_erva").SetAsString("FALLA");
  EXPECT_THROW(ds_->Post(), EDatabaseError);
  ASSERT_EQ(ds_->State(), dsEdit);
  ds_->FieldByName("obs_erva").SetAsString("corregida");
  ds_->Post();
  EXPECT_EQ(ds_->ChangeCount(), 0);
  EXPECT_EQ(StoredObs(1, 6), Variant("corregida"));
}

TEST_P(FailedSaveTest, RefusedDeleteBringsTheRecordBack) {
  auto db = OpenRaw();
  if (IsPostgres()) {
    db->ExecScript(
        "CREATE FUNCTION zn_no_borrar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'no se puede borrar'; END $$; "
        "CREATE TRIGGER zn_no_borrar BEFORE DELETE ON NM_INCAP FOR EACH ROW EXECUTE FUNCTION "
        "zn_no_borrar();");
  } else {
    db->ExecScript(
        "CREATE TRIGGER zn_no_borrar BEFORE DELETE ON NM_INCAP "
        "BEGIN SELECT RAISE(ABORT, 'no se puede borrar'); END;");
  }
  const int count = ds_->RecordCount();
  ASSERT_TRUE(Go(1, 6));
  EXPECT_THROW(ds_->Delete(), EDatabaseError);
  EXPECT_EQ(ds_->RecordCount(), count);
  EXPECT_EQ(ds_->ChangeCount(), 0);
  ASSERT_TRUE(Go(1, 6));
  ASSERT_TRUE(Go(1, 5));
  ds_->Edit();
  ds_->FieldByName("obs_erva").SetAsString("sigue");
  ds_->Post();
  EXPECT_EQ(StoredObs(1, 5), Variant("sigue"));
  EXPECT_FALSE(StoredObs(1, 6).IsEmpty());
}

}  // namespace
}  // namespace zn::appserver::testing

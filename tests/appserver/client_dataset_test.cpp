// The data layer's client datasets over the real embedded server: the road the module takes.
#include <gtest/gtest.h>

#include "appserver/tools/incapacity_list_query.h"
#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

// Exercises the client datasets against a running server and compares what they show with what the
// database holds. A test makes a connection, opens a dataset on it, edits through fields and
// posts; SClientDataSet sends its changes on Post, while a plain TClientDataSet waits for
// ApplyUpdates. Stored reads through a separate raw connection, so a check does not depend on the
// dataset's own copy of the row. The dataset is handed the connection's address, so the connection
// is declared first and destroyed last.
class ClientDataSetTest : public ServerTest {
 protected:
  // A connection from the session values, as the main form builds it.
  std::unique_ptr<SDCOMConnection> NewConnection() {
    auto c = std::make_unique<SDCOMConnection>();
    c->SetConnectionParams(Params());
    return c;
  }
  // The incapacity list on provider "DtsPNmIncap", written to NM_INCAP.
  std::unique_ptr<SClientDataSet> IncapList(SDCOMConnection& c) {
    auto ds = std::make_unique<SClientDataSet>();
    ds->SetRemoteServer(&c);
    ds->SetProviderName("DtsPNmIncap");
    // Names the table to write to separately from the query, because the list also shows columns
    // such as DtfNomEmpl that NM_INCAP does not have.
    ds->SetSMainTable("NM_INCAP");
    ds->SQL().SetText(kIncapacityListQuery);
    ds->Open();
    return ds;
  }
  // The stored row of (company, sequence), straight from the database.
  std::vector<Variant> Stored(int company, int seq, const char* cols) {
    // `cols` goes into the statement as text and fixes the order of the returned values; company
    // and sequence are bound as parameters.
    auto db = OpenRaw();
    TDbResult r = db->Query(
        std::string("SELECT ") + cols + " FROM NM_INCAP WHERE COD_EMPR = :E AND RMT_INCA = :R",
        {{"E", TFieldType::ftSmallint, company}, {"R", TFieldType::ftInteger, seq}});
    // No row gives an empty vector, on which the callers' at(0) throws instead of reading past the
    // end.
    return r.Rows.empty() ? std::vector<Variant>{} : r.Rows[0];
  }
};
ZN_SERVER_BACKENDS(ClientDataSetTest);

TEST_P(ClientDataSetTest, OpensTheListWithTypedFields) {
  auto c = NewConnection();
  auto ds = IncapList(*c);
  EXPECT_EQ(ds->RecordCount(), 13);
  // The values pair up with the names in order, company 1 and sequence 6. A hit makes that record
  // current, and the field checks below read from it.
  ASSERT_TRUE(ds->Locate("cod_empr;rmt_inca", VarArrayOf({1, 6})));
  EXPECT_EQ(ds->FieldByName("fec_desd").AsDateTime(), EncodeDate(2025, 4, 1));
  EXPECT_EQ(ds->FieldByName("tip_inca").AsString(), "LMA");
  EXPECT_EQ(ds->FieldByName("DtfNomEmpl").AsString(), "Luisa Fernanda");
  EXPECT_DOUBLE_EQ(ds->FieldByName("num_dias").AsFloat(), 126.0);
}

TEST_P(ClientDataSetTest, PostAppliesAndNewRowReceivesItsSequence) {
  auto c = NewConnection();
  auto ds = IncapList(*c);
  std::vector<std::string> events;
  ds->BeforePost = [&](TDataSet&) { events.push_back("BeforePost"); };
  ds->AfterPost = [&](TDataSet&) { events.push_back("AfterPost"); };
  ds->BeforeApplyUpdates = [&](TClientDataSet&) { events.push_back("BeforeApplyUpdates"); };
  ds->AfterApplyUpdates = [&](TClientDataSet& d) {
    events.push_back("AfterApplyUpdates rmt_inca=" + d.FieldByName("rmt_inca").AsString());
  };
  // With a handler in place a refused apply would not raise; it would show up as an extra event
  // with its message, and the comparison of the event lists would fail.
  ds->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
    events.push_back("OnReconcileError " + e.Message());
  };

  ds->Append();
  ds->FieldByName("cod_empr").SetAsInteger(1);
  // Zero asks the server for the sequence; the highest in company 1 is 7, so the row becomes 8.
  ds->FieldByName("rmt_inca").SetAsInteger(0);
  ds->FieldByName("cod_empl").SetAsFloat(1004);
  ds->FieldByName("nro_cont").SetAsString("C-1004");
  ds->FieldByName("cod_conc").SetAsInteger(101);
  ds->FieldByName("tip_inca").SetAsString("IGE");
  ds->FieldByName("num_reso").SetAsString("INC-NUEVA");
  ds->FieldByName("fec_desd").SetAsDateTime(EncodeDate(2026, 1, 12));
  ds->FieldByName("fec_hast").SetAsDateTime(EncodeDate(2026, 1, 14));
  ds->FieldByName("num_dias").SetAsFloat(3);
  ds->FieldByName("act_hora").SetAsDateTime(EncodeDate(2026, 1, 15) + EncodeTime(10, 11, 12));
  ds->Post();

  // The row is posted locally before anything is sent, hence AfterPost comes ahead of
  // BeforeApplyUpdates. The last entry shows 8 and not 0: the assigned number is already in the
  // dataset when AfterApplyUpdates runs.
  std::vector<std::string> expected = {"BeforePost", "AfterPost", "BeforeApplyUpdates",
                                       "AfterApplyUpdates rmt_inca=8"};
  EXPECT_EQ(events, expected);
  // Zero pending changes: the accepted insert has left the change log and would not be sent a
  // second time.
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(ds->FieldByName("rmt_inca").AsInteger(), 8);
  std::vector<Variant> row = Stored(1, 8, "NUM_RESO, FEC_DESD, ACT_HORA");
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], Variant("INC-NUEVA"));
  EXPECT_EQ(row[1], Variant::Date(EncodeDate(2026, 1, 12)));
  EXPECT_EQ(row[2], Variant::Date(EncodeDate(2026, 1, 15) + EncodeTime(10, 11, 12)));

  // The new row can be edited again at once: its key is the one the server gave.
  ds->Edit();
  ds->FieldByName("obs_erva").SetAsString("REG. INCAP INC-NUEVA");
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(Stored(1, 8, "OBS_ERVA").at(0), Variant("REG. INCAP INC-NUEVA"));
}

TEST_P(ClientDataSetTest, SecondConnectionEditingTheSameRowIsReconciled) {
  auto c1 = NewConnection();
  auto c2 = NewConnection();
  // Both lists are opened before either edit, so the second holds the old num_dias and its later
  // update is a conflict.
  auto first = IncapList(*c1);
  auto second = IncapList(*c2);
  ASSERT_TRUE(first->Locate("cod_empr;rmt_inca", VarArrayOf({1, 5})));
  ASSERT_TRUE(second->Locate("cod_empr;rmt_inca", VarArrayOf({1, 5})));

  first->Edit();
  first->FieldByName("num_dias").SetAsFloat(12);
  first->Post();
  EXPECT_EQ(first->ChangeCount(), 0);

  std::vector<std::string> events;
  std::vector<Variant> current;
  second->AfterPost = [&](TDataSet&) { events.push_back("AfterPost"); };
  second->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind kind,
                                 TReconcileAction& action) {
    events.push_back("OnReconcileError");
    EXPECT_EQ(e.Message(), "El registro fue modificado o eliminado por otro usuario.");
    EXPECT_EQ(kind, TUpdateKind::ukModify);
    // Copied out of the error so that it can be examined after Post has returned.
    current = e.CurrentValues();
    action = raSkip;
  };
  second->AfterApplyUpdates = [&](TClientDataSet&) { events.push_back("AfterApplyUpdates"); };
  second->Edit();
  second->FieldByName("num_dias").SetAsFloat(20);
  second->Post();
  // AfterApplyUpdates is fired even though the row was refused, so that event does not by itself
  // mean success.
  std::vector<std::string> expected = {"AfterPost", "OnReconcileError", "AfterApplyUpdates"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(second->ChangeCount(), 1);  // the change stays for the user to correct
  EXPECT_FALSE(current.empty());
  EXPECT_DOUBLE_EQ(Stored(1, 5, "NUM_DIAS").at(0).AsFloat(), 12.0);  // the first change holds

  // Without a handler the failure is raised with the server's message.
  second->OnReconcileError = nullptr;
  // The skipped change is still pending and its old values are still those from before the first
  // editor's 12, so posting again runs into the same conflict.
  second->Edit();
  second->FieldByName("num_dias").SetAsFloat(21);
  try {
    second->Post();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "El registro fue modificado o eliminado por otro usuario.");
  }
  EXPECT_DOUBLE_EQ(Stored(1, 5, "NUM_DIAS").at(0).AsFloat(), 12.0);
}

TEST_P(ClientDataSetTest, FailingApplyWritesNothing) {
  auto c = NewConnection();
  auto ds = std::make_unique<TClientDataSet>();  // applies only when asked
  ds->SetRemoteServer(c.get());
  ds->SetProviderName("DtsPNmIncap");
  ds->SetCommandText("SELECT * FROM NM_INCAP WHERE COD_EMPR = :P_COD_EMPR ORDER BY RMT_INCA");
  ds->ParamByName("P_COD_EMPR").SetAsInteger(2);
  ds->Open();
  ASSERT_EQ(ds->RecordCount(), 2);
  ds->First();
  ds->Edit();
  ds->FieldByName("OBS_ERVA").SetAsString("no debe quedar");
  // Post only records the change locally here; nothing reaches the server until ApplyUpdates,
  // which is why two changes have piled up below.
  ds->Post();
  ds->Append();
  ds->FieldByName("COD_EMPR").SetAsInteger(2);
  ds->FieldByName("RMT_INCA").SetAsInteger(2);  // the key of the second stored row
  ds->FieldByName("COD_EMPL").SetAsFloat(2002);
  ds->FieldByName("NRO_CONT").SetAsString("C-2002");
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 2);
  std::string message;
  ds->OnReconcileError = [&](TClientDataSet&, EReconcileError& e, TUpdateKind kind,
                             TReconcileAction&) {
    message = e.Message();
    // The valid edit comes first, but the handler must be called for the insert, the row that
    // failed.
    EXPECT_EQ(kind, TUpdateKind::ukInsert);
  };
  // The argument is the number of errors tolerated, the result the number that occurred: one
  // duplicate key gives 1.
  EXPECT_EQ(ds->ApplyUpdates(0), 1);
  EXPECT_FALSE(message.empty());
  // Both changes stay pending, the valid edit too, since it was rolled back together with the
  // insert and has to be sent again.
  EXPECT_EQ(ds->ChangeCount(), 2);
  EXPECT_EQ(Stored(2, 1, "OBS_ERVA").at(0), Variant("REG. INCAP EC-0001"));
}

TEST_P(ClientDataSetTest, RefusedLoginLeavesTheConnectionClosed) {
  SDCOMConnection c;
  TConnectionParams p = Params();
  p.Password = "no-es";
  c.SetConnectionParams(p);
  EXPECT_THROW(c.Open(), EDatabaseError);
  EXPECT_FALSE(c.Connected());
  // The same object is opened again after the refusal, so a failed login must not leave it in a
  // state that blocks the next attempt.
  c.SetPassword(password_);
  c.Open();
  EXPECT_TRUE(c.Connected());
  // A call that answers with the backend under test shows that the connection really works, beyond
  // reporting itself as open.
  EXPECT_EQ(c.AppServer().Call("DriverDB"), Variant(GetParam()));
}

}  // namespace
}  // namespace zn::appserver::testing

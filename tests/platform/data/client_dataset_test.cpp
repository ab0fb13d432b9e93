/*
 * Runs client datasets against an in-memory fake server and checks how edits travel: into the
 * change log, out as a delta, into the table, and back as merged values, assigned keys or
 * reconcile errors. TClientDataSet holds its changes until ApplyUpdates is called, while
 * SClientDataSet applies on its own as part of Post and Delete. The tests look at both ends, the
 * dataset on one side and the recorded deltas and raw table rows on the other. Expected counts
 * depend on the four rows the fake table starts with, so the order of the steps inside a test
 * matters.
 */
#include "platform/data/client_dataset.h"

#include <gtest/gtest.h>

#include "tests/platform/data/test_support.h"

namespace zn::testing {
namespace {

class ClientDataSetTest : public ::testing::Test {
 protected:
  // Binds the dataset to a connection and opens it on the starting rows. Server, provider name and
  // fields are in place before Open. Handlers may be attached earlier: opening fires none of the
  // post or apply events that the ordering test logs.
  void Setup(TClientDataSet& d, FakeConnection& c) {
    d.SetRemoteServer(&c.connection);
    d.SetProviderName("DtsPNmIncap");
    AddIncapFields(d);
    d.Open();
  }
  // Returns a reference into the live table, so assigning through it acts as a change by another
  // user that no dataset knows about. The index is a position, not a key, and shifts when rows are
  // inserted or removed.
  std::vector<Variant>& DbRow(int index) { return db->Table("NM_INCAP").Rows[size_t(index)]; }
  // Must stay declared above conn: members are initialised in declaration order, and conn is built
  // from this pointer.
  std::shared_ptr<FakeDatabase> db = MakeDatabase();
  FakeConnection conn{db};
};

TEST_F(ClientDataSetTest, ChangeLogCountsUndoesAndMerges) {
  TClientDataSet ds;
  Setup(ds, conn);
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("edited");
  ds.Post();
  ds.Append();
  ds.FieldByName("cod_empr").SetAsInteger(1);
  ds.FieldByName("cod_empl").SetAsFloat(9);
  ds.Post();
  // Moves the cursor to C2, so the delete hits that row. The log then holds one modify, one insert
  // and one delete, and the row count is 4 + 1 - 1 = 4.
  ds.Locate("nro_cont", Variant("C2"));
  ds.Delete();
  EXPECT_EQ(ds.ChangeCount(), 3);
  EXPECT_EQ(ds.RecordCount(), 4);
  ds.First();
  EXPECT_EQ(ds.UpdateStatus(), usModified);
  ds.Last();
  EXPECT_EQ(ds.UpdateStatus(), usInserted);

  // Undoes all three kinds of change at once: the old text returns, the appended row goes and C2
  // is back.
  ds.CancelUpdates();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.RecordCount(), 4);
  ds.First();
  EXPECT_EQ(ds.FieldByName("obs_erva").AsString(), "first");
  // Besides checking that C2 exists again, this leaves the cursor on it, so the edit below changes
  // C2 and not the first row.
  EXPECT_TRUE(ds.Locate("nro_cont", Variant("C2")));
  EXPECT_EQ(conn.server->Deltas.size(), 0u);  // a plain client dataset keeps its log

  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("kept");
  ds.Post();
  ds.MergeChangeLog();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.FieldByName("obs_erva").AsString(), "kept");
  // Merging makes the present values the new baseline, so the old value now reads the same as the
  // current one.
  EXPECT_EQ(ds.FieldByName("obs_erva").OldValue(), Variant("kept"));

  // A post that changed nothing logs nothing.
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("kept");
  ds.Post();
  EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST_F(ClientDataSetTest, DeltaCarriesProviderFlagsOldValuesAndOnlyChangedColumns) {
  TClientDataSet ds;
  Setup(ds, conn);
  ds.Edit();
  ds.FieldByName("EST_INCA").SetAsString("C");
  ds.FieldByName("num_dias").SetAsFloat(11);
  ds.Post();
  // The result is the number of rows in error, not the number written.
  EXPECT_EQ(ds.ApplyUpdates(0), 0);
  ASSERT_EQ(conn.server->Deltas.size(), 1u);
  const TDelta& d = conn.server->Deltas[0];
  EXPECT_EQ(d.TableName, "");
  // The positions in Fields also index OldValues and NewValues, and they match the table columns
  // here: 3 is nro_cont, 4 num_dias, 8 EST_INCA.
  ASSERT_EQ(d.Fields.size(), 10u);  // data fields only
  EXPECT_EQ(d.Fields[0].Name, "cod_empr");
  EXPECT_TRUE(d.Fields[0].InKey && d.Fields[0].InWhere && d.Fields[0].InUpdate);
  EXPECT_FALSE(d.Fields[4].InWhere);  // num_dias: update only
  EXPECT_TRUE(d.Fields[4].InUpdate);
  EXPECT_TRUE(d.Fields[8].InWhere);  // EST_INCA finds the row again
  ASSERT_EQ(d.Rows.size(), 1u);
  const TDeltaRow& r = d.Rows[0];
  EXPECT_EQ(r.Kind, TUpdateKind::ukModify);
  EXPECT_EQ(r.OldValues[8], Variant("A"));
  EXPECT_EQ(r.NewValues[8], Variant("C"));
  EXPECT_EQ(r.NewValues[4], Variant(11.0));
  EXPECT_TRUE(r.NewValues[3].IsEmpty());  // unchanged columns are unassigned
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(DbRow(0)[8], Variant("C"));
  // A successful apply also moves the baseline: the old value was A when the delta was built and
  // is C now.
  EXPECT_EQ(ds.FieldByName("EST_INCA").OldValue(), Variant("C"));
}

// The host's dataset applies by itself after Post, in this order.
TEST_F(ClientDataSetTest, PostThenApplyRunInOrder) {
  SClientDataSet ds;
  ds.SetSMainTable("NM_INCAP");
  std::vector<std::string> log;
  ds.BeforePost = [&](TDataSet&) { log.push_back("BeforePost"); };
  ds.AfterPost = [&](TDataSet&) { log.push_back("AfterPost"); };
  ds.BeforeApplyUpdates = [&](TClientDataSet&) { log.push_back("BeforeApplyUpdates"); };
  // Runs inside the server call, which pins the write between the two client events.
  conn.server->OnApply = [&] { log.push_back("server applies"); };
  // Attached only to show that it stays silent: its entry is missing from the expected logs.
  ds.OnReconcileError = [&](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction&) {
    log.push_back("OnReconcileError");
  };
  // Recording the count inside the handler shows that the log is already emptied when this event
  // fires, not just after Post returns.
  ds.AfterApplyUpdates = [&](TClientDataSet& d) {
    log.push_back("AfterApplyUpdates changes=" + std::to_string(d.ChangeCount()));
  };
  Setup(ds, conn);
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("saved");
  ds.Post();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePost", "AfterPost", "BeforeApplyUpdates",
                                           "server applies", "AfterApplyUpdates changes=0"}));
  EXPECT_EQ(conn.server->Deltas.back().TableName, "NM_INCAP");
  EXPECT_EQ(DbRow(0)[7], Variant("saved"));

  log.clear();
  // A delete is sent at once too, but without the post events.
  ds.Delete();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeApplyUpdates", "server applies",
                                           "AfterApplyUpdates changes=0"}));
  EXPECT_EQ(db->Table("NM_INCAP").Rows.size(), 3u);
  EXPECT_EQ(conn.server->Deltas.back().Rows[0].Kind, TUpdateKind::ukDelete);

  // Nothing changed: nothing is sent.
  log.clear();
  ds.Edit();
  ds.Post();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePost", "AfterPost"}));
  // Still the two deltas from the save and the delete: the empty post fired its own events and
  // never began an apply.
  EXPECT_EQ(conn.server->Deltas.size(), 2u);
}

TEST_F(ClientDataSetTest, NewRowsReceiveTheSequenceTheServerAssigns) {
  SClientDataSet ds;
  ds.SetSMainTable("NM_INCAP");
  int calcs = 0;
  ds.OnCalcFields = [&](TDataSet&) { ++calcs; };
  Setup(ds, conn);
  ds.Append();
  ds.FieldByName("cod_empr").SetAsInteger(1);
  // The 0 goes out in the delta as it stands. The server stores 4 in its place and the client row
  // takes that number over.
  ds.FieldByName("rmt_inca").SetAsInteger(0);
  ds.FieldByName("cod_empl").SetAsFloat(100);
  ds.FieldByName("nro_cont").SetAsString("C1");
  ds.FieldByName("EST_INCA").SetAsString("A");
  // Reset here so that calculations triggered by the field assignments above don't count. What
  // remains comes from Post, and only a minimum is checked, not an exact number.
  calcs = 0;
  ds.Post();
  EXPECT_EQ(conn.server->Deltas.back().Rows[0].Kind, TUpdateKind::ukInsert);
  EXPECT_EQ(conn.server->Deltas.back().Rows[0].NewValues[1], Variant(0));
  EXPECT_EQ(ds.FieldByName("rmt_inca").AsInteger(), 4);
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C1");
  EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
  EXPECT_GE(calcs, 1);
  EXPECT_EQ(db->Table("NM_INCAP").Rows.back()[1], Variant(4));
  // The next edit of that row finds it by the assigned key.
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("later");
  ds.Post();
  EXPECT_EQ(db->Table("NM_INCAP").Rows.back()[7], Variant("later"));
}

// Two sessions edit the same row: the first one's change is kept, the second gets a reconcile
// error with the server's message and the row as the database now holds it.
TEST_F(ClientDataSetTest, SecondEditorOfARowGetsAReconcileError) {
  // A second server over the same database: both sessions see the same rows, but each server
  // records its own deltas.
  FakeConnection other(db);
  SClientDataSet a, b;
  a.SetSMainTable("NM_INCAP");
  b.SetSMainTable("NM_INCAP");
  Setup(a, conn);
  // Both datasets are opened before either edits, so each remembers EST_INCA as A. Once the first
  // writes P, the second one's old value A no longer matches the row.
  Setup(b, other);
  std::string message;
  Variant current;
  // Starts as a value the test doesn't expect, so the later check passes only if the handler set
  // it.
  TUpdateKind kind = TUpdateKind::ukInsert;
  bool afterApply = false;
  b.AfterApplyUpdates = [&](TClientDataSet&) { afterApply = true; };
  b.OnReconcileError = [&](TClientDataSet& d, EReconcileError& e, TUpdateKind k,
                           TReconcileAction& action) {
    message = e.Message();
    current = e.CurrentValues()[8];
    kind = k;
    EXPECT_EQ(d.FieldByName("nro_cont").AsString(), "C1");  // on the failed row
    // Has to be set before the throw below, as nothing after that runs. Skipping keeps the failed
    // change in the log, hence the count of 1 further down.
    action = raSkip;
    d.Edit();  // back in edit, as the module's handler does
    throw Exception(e.Message());
  };
  a.Edit();
  a.FieldByName("EST_INCA").SetAsString("P");
  a.Post();
  b.Edit();
  b.FieldByName("EST_INCA").SetAsString("C");
  try {
    b.Post();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Record changed by another user");
  }
  EXPECT_EQ(message, "Record changed by another user");
  EXPECT_EQ(current, Variant("P"));
  EXPECT_EQ(kind, TUpdateKind::ukModify);
  EXPECT_TRUE(afterApply);  // runs last, also when the handler raised
  EXPECT_EQ(b.State(), dsEdit);
  // The edit keeps the person's C although the database holds P.
  EXPECT_EQ(b.FieldByName("EST_INCA").AsString(), "C");
  EXPECT_EQ(b.ChangeCount(), 1);
  EXPECT_EQ(DbRow(0)[8], Variant("P"));

  // Giving up the edit gives up the failed change: it leaves the log, nothing is sent.
  b.Cancel();
  EXPECT_EQ(b.ChangeCount(), 0);
  // Back to A, the value this dataset loaded, not the P in the database: cancelling fetches
  // nothing.
  EXPECT_EQ(b.FieldByName("EST_INCA").AsString(), "A");

  // Taking the server's row ends the conflict.
  afterApply = false;
  // The old value is still A, so the next post conflicts again. This handler doesn't raise, and
  // Post returns normally with the server's P in the row and the change dropped.
  b.OnReconcileError = [](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& a) {
    a = raRefresh;
  };
  b.Edit();
  b.FieldByName("EST_INCA").SetAsString("C");
  b.Post();
  EXPECT_TRUE(afterApply);
  EXPECT_EQ(b.ChangeCount(), 0);
  EXPECT_EQ(b.State(), dsBrowse);
  EXPECT_EQ(b.FieldByName("EST_INCA").AsString(), "P");
}

TEST_F(ClientDataSetTest, ReconcileActions) {
  // Two changes are pending and one conflicts. Cancel and refresh drop that one, leaving 1, and
  // show A (the loaded value) or X (the server's). The others keep both and still show C. Only
  // merge lets the conflicting change through on a second apply, because it accepts the server's
  // row as the new baseline.
  struct Case {
    TReconcileAction action;
    int changesAfter;
    const char* clientValue;
    bool secondApplyWrites;
  } cases[] = {
      {raSkip, 2, "C", false},   {raCorrect, 2, "C", false}, {raMerge, 2, "C", true},
      {raCancel, 1, "A", false}, {raRefresh, 1, "X", false}, {raAbort, 2, "C", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.action));
    // Each case writes to the table, so each gets a fresh one. The fixture's conn was built on the
    // earlier database, which is why a local connection is needed; DbRow follows the reassigned
    // pointer.
    db = MakeDatabase();
    FakeConnection cn(db);
    TClientDataSet ds;
    Setup(ds, cn);
    ds.Edit();
    ds.FieldByName("EST_INCA").SetAsString("C");
    ds.Post();
    ds.Last();
    ds.Edit();
    ds.FieldByName("obs_erva").SetAsString("fine");
    ds.Post();
    // Done after the dataset loaded A and before it applies, so the old value A misses the row,
    // which now holds X.
    DbRow(0)[8] = Variant("X");  // someone else changed the first row
    int handled = 0;
    ds.OnReconcileError = [&](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& a) {
      ++handled;
      a = c.action;
    };
    EXPECT_EQ(ds.ApplyUpdates(), 1);
    EXPECT_EQ(handled, 1);
    // One transaction: the row without conflict was not written either.
    EXPECT_EQ(DbRow(3)[7], Variant("other"));
    EXPECT_EQ(ds.ChangeCount(), c.changesAfter);
    ds.First();
    EXPECT_EQ(ds.FieldByName("EST_INCA").AsString(), c.clientValue);
    // Without a handler the plain client dataset just returns the error count, so the second apply
    // can be judged by its result.
    ds.OnReconcileError = nullptr;
    int errors = ds.ApplyUpdates();
    // Two ways to reach zero errors: merge, where both changes go through, or cancel and refresh,
    // where only the harmless change is left. For skip, correct and abort the old value is still A
    // against X, so the conflict repeats.
    EXPECT_EQ(errors == 0, c.secondApplyWrites || c.changesAfter == 1);
    if (c.secondApplyWrites) {
      EXPECT_EQ(DbRow(0)[8], Variant("C"));
    }
  }
}

// A handler that raises after choosing its action: the action holds, every failed row is
// handled, AfterApplyUpdates runs, then the first error reaches the caller.
TEST_F(ClientDataSetTest, RaisingReconcileHandlerKeepsItsActionAndTheOrder) {
  TClientDataSet ds;
  Setup(ds, conn);
  for (int i = 0; i < 2; ++i) {
    // Record numbers start at 1, while DbRow indexes start at 0.
    ds.SetRecNo(i + 1);
    ds.Edit();
    ds.FieldByName("EST_INCA").SetAsString("C");
    ds.Post();
  }
  DbRow(0)[8] = Variant("X");
  DbRow(1)[8] = Variant("X");
  std::vector<std::string> log;
  ds.OnReconcileError = [&](TClientDataSet& d, EReconcileError&, TUpdateKind,
                            TReconcileAction& action) {
    log.push_back("reconcile " + d.FieldByName("nro_cont").AsString());
    action = raCancel;
    // Raised for both rows with different texts, so the message that reaches the caller tells
    // which one was kept: C1, the first.
    throw Exception("shown to the user " + d.FieldByName("nro_cont").AsString());
  };
  ds.AfterApplyUpdates = [&](TClientDataSet&) { log.push_back("AfterApplyUpdates"); };
  try {
    ds.ApplyUpdates();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "shown to the user C1");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"reconcile C1", "reconcile C2", "AfterApplyUpdates"}));
  // Both changes were cancelled although the handler threw each time, taking the count from 2 to
  // 0.
  EXPECT_EQ(ds.ChangeCount(), 0);
  ds.First();
  EXPECT_EQ(ds.FieldByName("EST_INCA").AsString(), "A");
}

TEST_F(ClientDataSetTest, AFailingApplyLeavesTheLogAndTheDatabaseAsTheyWere) {
  TClientDataSet ds;
  Setup(ds, conn);
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("one");
  ds.Post();
  ds.Next();
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("two");
  ds.Post();
  // Works for one call only: the second ApplyUpdates below succeeds without resetting it. The
  // failure arrives as an exception, not as a count of failed rows.
  conn.server->FailNextApply = true;
  try {
    ds.ApplyUpdates();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "connection to the database was lost");
  }
  EXPECT_EQ(ds.ChangeCount(), 2);
  EXPECT_EQ(DbRow(0)[7], Variant("first"));
  EXPECT_EQ(ds.ApplyUpdates(), 0);
  EXPECT_EQ(DbRow(0)[7], Variant("one"));
  EXPECT_EQ(DbRow(1)[7], Variant("two"));
}

// Without a reconcile handler the host's dataset raises the server's message: a failed save
// never passes silently, and the change stays in the log for another try.
TEST_F(ClientDataSetTest, UnhandledReconcileErrorIsRaised) {
  SClientDataSet ds;
  Setup(ds, conn);
  conn.server->FailInsertColumn = "NRO_CONT";
  // The server refuses an insert carrying this value, so the corrected C7 gets through later.
  conn.server->FailInsertValue = Variant("BAD");
  bool afterApply = false;
  ds.AfterApplyUpdates = [&](TClientDataSet&) { afterApply = true; };
  ds.Append();
  ds.FieldByName("cod_empr").SetAsInteger(1);
  ds.FieldByName("cod_empl").SetAsFloat(7);
  ds.FieldByName("nro_cont").SetAsString("BAD");
  try {
    ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "insert refused by the database");
  }
  EXPECT_TRUE(afterApply);
  // Back in edit with what the person wrote; the change is kept only for this edit.
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "BAD");
  EXPECT_EQ(db->Table("NM_INCAP").Rows.size(), 4u);
  // Corrected and saved again: still an insert.
  EXPECT_EQ(ds.UpdateStatus(), usInserted);
  ds.FieldByName("nro_cont").SetAsString("C7");
  // The corrected post replaces the failed entry instead of adding a modify on top of it, so a
  // single insert is sent and the table grows from 4 to 5 rows.
  ds.Post();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(db->Table("NM_INCAP").Rows.size(), 5u);
  EXPECT_EQ(conn.server->Deltas.back().Rows[0].Kind, TUpdateKind::ukInsert);
}

// A save that fails as a whole (the server could not commit): the new record is back in edit,
// still an insert, with what the person wrote; giving it up removes it, and the next save of
// another record sends that record alone.
TEST_F(ClientDataSetTest, FailedSaveOfANewRecordIsNotSentLater) {
  SClientDataSet ds;
  Setup(ds, conn);
  const int count = ds.RecordCount();
  ds.Append();
  ds.FieldByName("cod_empr").SetAsInteger(1);
  ds.FieldByName("cod_empl").SetAsFloat(7);
  ds.FieldByName("nro_cont").SetAsString("C9");
  conn.server->FailNextApply = true;
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(ds.UpdateStatus(), usInserted);
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C9");
  // The row was never stored, so there are no earlier values to return to and the whole record
  // disappears.
  ds.Cancel();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.RecordCount(), count);
  ds.First();
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("otra");
  ds.Post();
  ASSERT_FALSE(conn.server->Deltas.empty());
  // Would be 2 if the abandoned insert were still in the log.
  EXPECT_EQ(conn.server->Deltas.back().Rows.size(), 1u);
  EXPECT_EQ(conn.server->Deltas.back().Rows[0].Kind, TUpdateKind::ukModify);
  EXPECT_EQ(db->Table("NM_INCAP").Rows.size(), 4u);
}

TEST_F(ClientDataSetTest, RefreshNeedsAnEmptyLogAndKeepsTheRecordByKey) {
  TClientDataSet ds;
  Setup(ds, conn);
  // Starts away from the first row, so that keeping the record can be told apart from simply
  // landing at the top.
  ds.Locate("nro_cont", Variant("C3"));
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("pending");
  ds.Post();
  try {
    ds.Refresh();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Hay cambios sin aplicar: aplíquelos antes de refrescar los datos");
  }
  // The module's before-refresh handler discards the pending changes first.
  std::vector<std::string> log;
  // Fires before the check for pending changes, so emptying the log here lets the same Refresh
  // that raised above go through.
  ds.BeforeRefresh = [&](TDataSet& d) {
    log.push_back("BeforeRefresh");
    static_cast<TClientDataSet&>(d).CancelUpdates();
  };
  ds.AfterRefresh = [&](TDataSet&) { log.push_back("AfterRefresh"); };
  // Inserting at the front shifts the rows by one: C3 moves from index 2 to 3, where the next
  // statement edits it. A refresh that kept the position instead of the key would end on C2.
  db->Table("NM_INCAP")
      .Rows.insert(db->Table("NM_INCAP").Rows.begin(),
                   {1, 9, 1.0, "C0", 1.0, Variant::Null(), Variant::Null(), "new", "A", 1.0});
  DbRow(3)[7] = Variant("from elsewhere");
  ds.Refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeRefresh", "AfterRefresh"}));
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C3");
  EXPECT_EQ(ds.FieldByName("obs_erva").AsString(), "from elsewhere");
}

TEST_F(ClientDataSetTest, DataRequestSendsTheFlagsAndReturnsTheAnswer) {
  SClientDataSet ds;
  Setup(ds, conn);
  conn.server->DataRequestAnswer = Variant("vacaciones corridas");
  Variant answer = ds.DataRequest(VarArrayOf({true, false, true, false, false}));
  EXPECT_EQ(answer.AsString(), "vacaciones corridas");
  // Stops the test before the indexing below if no request arrived.
  ASSERT_EQ(conn.server->DataRequests.size(), 1u);
  const Variant& flags = conn.server->DataRequests[0];
  ASSERT_EQ(flags.ArrayLength(), 5u);
  EXPECT_TRUE(flags[0].AsBoolean());
  EXPECT_TRUE(flags[2].AsBoolean());
  EXPECT_FALSE(flags[4].AsBoolean());
}

TEST_F(ClientDataSetTest, CreateDataSetNeedsNoProvider) {
  TClientDataSet mem;
  mem.AddField<TIntegerField>("id");
  mem.AddField<TStringField>("name", 20);
  // Opens an empty in-memory dataset from the fields added above; with no fields it raises, as
  // checked further down.
  mem.CreateDataSet();
  EXPECT_TRUE(mem.IsEmpty());
  // Values are assigned in the order the fields were added. Each appended record is logged as a
  // change even without a server, which gives the count of 2.
  mem.AppendRecord({1, "uno"});
  mem.AppendRecord({2, "dos"});
  EXPECT_EQ(mem.Lookup("id", 2, "name"), Variant("dos"));
  EXPECT_EQ(mem.ChangeCount(), 2);
  mem.EmptyDataSet();
  EXPECT_TRUE(mem.IsEmpty());
  mem.Close();
  TClientDataSet noFields;
  EXPECT_THROW(noFields.CreateDataSet(), EDatabaseError);
  TClientDataSet noProvider;
  try {
    noProvider.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Missing data provider or data packet");
  }
}

}  // namespace
}  // namespace zn::testing

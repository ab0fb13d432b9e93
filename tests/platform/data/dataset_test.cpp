/*
 * Drives a client dataset through an in-memory connection and checks navigation, field lookup,
 * filtering, ordering, bookmarks, record events and notifications. The fixture wires two datasets
 * to one fake connection but leaves both closed, so a test can set filters or handlers before
 * opening. Rows are identified by nro_cont (C1 to C4) or by the text Keys() builds from the
 * visible view. The event tests append to a local log and compare the whole sequence, so an extra,
 * missing or reordered call fails. Edits stay in the dataset as pending changes, and no test here
 * sends them to the server.
 */
#include "platform/data/dataset.h"

#include <gtest/gtest.h>

#include "platform/data/data_source.h"
#include "tests/platform/data/test_support.h"

namespace zn::testing {
namespace {

// Googletest builds a new fixture for each test, so edits, filters and handlers left behind by one
// test do not reach the next.
class DataSetTest : public ::testing::Test {
 protected:
  // Both datasets share one connection and differ by provider name. companies is handed to
  // AddIncapFields but stays closed; a test that reads the lookup field has to open it first.
  void SetUp() override {
    companies.SetRemoteServer(&conn.connection);
    companies.SetProviderName("DtsPGnEmpre");
    ds.SetRemoteServer(&conn.connection);
    ds.SetProviderName("DtsPNmIncap");
    AddIncapFields(ds, &companies);
  }
  // rmt_inca of the visible rows, in view order, as "c.r" (company.sequence).
  std::string Keys() {
    // Walks the view from First to Eof, so the active filter and index decide which rows appear
    // and in what order. An empty view skips the loop and gives "".
    std::string out;
    // The walk moves the real cursor, so the position is saved here and restored at the end.
    // Without this, the tests that check the current record after calling Keys() would find
    // themselves past the last row.
    TBookmark b = ds.GetBookmark();
    ds.First();
    while (!ds.Eof()) {
      if (!out.empty()) out += " ";
      out += ds.FieldByName("cod_empr").AsString() + "." + ds.FieldByName("rmt_inca").AsString();
      ds.Next();
    }
    // GotoBookmark raises on a bookmark that is no longer valid, hence the check first. If it
    // fails, the cursor stays where the walk ended.
    if (ds.BookmarkValid(b)) ds.GotoBookmark(b);
    return out;
  }
  // Declared before the datasets, so it is destroyed after them; both hold a pointer to its
  // connection.
  FakeConnection conn{MakeDatabase()};
  TClientDataSet companies;
  TClientDataSet ds;
};

TEST_F(DataSetTest, NavigationFollowsTheDesktopRules) {
  ds.Open();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.RecNo(), 1);
  // A successful move clears Bof, even though the cursor was at the start a moment ago.
  ds.Next();
  EXPECT_FALSE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C4");
  ds.Next();  // stays on the last record
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 4);
  // MoveBy returns the distance really travelled: from record 4, a request for -10 stops at record
  // 1 and gives -3. Hitting the edge also sets Bof.
  EXPECT_EQ(ds.MoveBy(-10), -3);
  EXPECT_TRUE(ds.Bof());
  ds.SetRecNo(3);
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C3");
  int visited = 0;
  // Next sets Eof when it fails to move past the last row, not when it arrives there. That is why
  // this usual loop visits all 4 rows; were Eof set on arrival, it would stop after 3.
  for (ds.First(); !ds.Eof(); ds.Next()) ++visited;
  EXPECT_EQ(visited, 4);

  // No row matches, so the view is empty while the dataset stays open. Bof and Eof are then both
  // true, fields read null and RecNo is 0 instead of 1.
  ds.SetFilter("cod_empl = 12345");
  ds.SetFiltered(true);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.FieldByName("nro_cont").IsNull());
  EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(DataSetTest, FieldByNameAndFindField) {
  EXPECT_TRUE(ds.FieldByName("rmt_inca").IsNull());  // a closed dataset reads null
  EXPECT_EQ(ds.FieldByName("rmt_inca").AsInteger(), 0);
  ds.Open();
  // Names match without regard to case, and both lookups give the same field object, as the
  // compared addresses show.
  EXPECT_EQ(&ds.FieldByName("RMT_INCA"), ds.FindField("rmt_inca"));
  EXPECT_EQ(ds.FindField("missing"), nullptr);
  // FindField answers an unknown name with nullptr, while FieldByName raises, so callers of
  // FieldByName need no null check. The message quotes the name as it was asked for.
  try {
    ds.FieldByName("missing");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'missing' not found");
  }
  // Several names joined by semicolons give an array in the order of the names. The ASSERT ends
  // the test before a value that is not an array gets indexed.
  Variant v = ds.FieldValues("cod_empr;nro_cont");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v[0], Variant(1));
  EXPECT_EQ(v[1], Variant("C1"));
  EXPECT_EQ(ds.FieldCount(), 12);
  // Fields() counts from zero, so nro_cont is the fourth field; AppendRecord later relies on this
  // order.
  EXPECT_EQ(ds.Fields()[3].FieldName(), "nro_cont");
}

TEST_F(DataSetTest, PersistentFieldWithoutAColumnRefusesToOpen) {
  ds.Close();
  TClientDataSet bad;
  bad.SetRemoteServer(&conn.connection);
  bad.SetProviderName("DtsPNmIncap");
  // A field added by hand must find its column in the packet. Open raises when it does not,
  // leaving the dataset closed and the added field in place, so the count is still 1.
  bad.AddField<TStringField>("no_such_column", 5);
  EXPECT_THROW(bad.Open(), EDatabaseError);
  EXPECT_FALSE(bad.Active());
  EXPECT_EQ(bad.FieldCount(), 1);
}

TEST_F(DataSetTest, DynamicFieldsComeFromThePacket) {
  TClientDataSet q;
  q.SetRemoteServer(&conn.connection);
  q.SetProviderName("DtsPTemporal");
  // No fields were added beforehand, so Open creates them from the packet's column descriptions,
  // including type, size and the required flag. Close removes them again, whereas fields added by
  // hand survive.
  q.Open();
  EXPECT_EQ(q.FieldCount(), 10);
  EXPECT_EQ(q.FieldByName("val_inca").DataType(), TFieldType::ftCurrency);
  EXPECT_EQ(q.FieldByName("NRO_CONT").Size(), 12);
  EXPECT_TRUE(q.FieldByName("cod_empl").Required());
  q.Close();
  EXPECT_EQ(q.FieldCount(), 0);
}

TEST_F(DataSetTest, LocateOnOneOrSeveralFields) {
  ds.Open();
  int scrolls = 0;
  // Attached after Open so that opening is not counted.
  ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  struct Case {
    const char* fields;
    Variant values;
    TLocateOptions options;
    const char* found;  // nro_cont, or nullptr
  } cases[] = {
      {"rmt_inca", Variant(2), 0, "C2"},
      {"cod_empr;rmt_inca", VarArrayOf({2, 1}), 0, "C4"},
      {"cod_empl;nro_cont", VarArrayOf({100, "C3"}), 0, "C3"},
      {"cod_empl", Variant("300"), 0, "C4"},  // a text key against a number field
      {"cod_empl", Variant("abc"), 0, nullptr},
      {"nro_cont", Variant("c2"), 0, nullptr},  // exact and case-sensitive by default
      {"nro_cont", Variant("c2"), loCaseInsensitive, "C2"},
      {"obs_erva", Variant("thi"), loPartialKey, "C3"},
      {"obs_erva", Variant("THI"), loPartialKey | loCaseInsensitive, "C3"},
      {"obs_erva", Variant::Null(), 0, "C2"},  // a null key finds null values
      {"fec_desd", D(2024, 3, 1), 0, "C3"},
      {"fec_desd", Variant("01/04/2024"), 0, "C4"},
      {"EST_INCA", Variant("X"), 0, nullptr},
  };
  for (const Case& c : cases) {
    // Names the failing row of the table in the test output. Array values are shown as a
    // placeholder instead of being converted to text.
    SCOPED_TRACE(std::string(c.fields) + " = " +
                 (c.values.IsArray() ? "[..]" : VarToStr(c.values)));
    // Each search starts from C1. No case expects C1 as its match, so finding the cursor on C1
    // afterwards means that the search failed and did not move it.
    ds.First();
    // Reset after First, which may itself scroll; what is left is the count from Locate alone, 1
    // on success and 0 on failure.
    scrolls = 0;
    const bool found = ds.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.found != nullptr);
    EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), c.found ? c.found : "C1");
    EXPECT_EQ(scrolls, found ? 1 : 0);
  }
  // The number of values must match the number of fields. Two names with a single value raise an
  // error instead of searching on the first field only.
  EXPECT_THROW(ds.Locate("cod_empr;rmt_inca", Variant(1)), EDatabaseError);
}

TEST_F(DataSetTest, LookupDoesNotMove) {
  ds.Open();
  // Moves off the first record so that the final RecNo check can tell "did not move" from "went
  // back to the start".
  ds.Next();
  EXPECT_EQ(ds.Lookup("cod_empr;rmt_inca", VarArrayOf({1, 3}), "obs_erva"), Variant("third"));
  // Several result fields come back as an array, a single one as a plain value, and no match as
  // null. A null result can therefore also mean that the row was found but its field is null.
  Variant both = ds.Lookup("nro_cont", Variant("C4"), "cod_empl;val_inca");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0], Variant(300.0));
  EXPECT_EQ(both[1], Variant(99.0));
  EXPECT_TRUE(ds.Lookup("nro_cont", Variant("ZZ"), "obs_erva").IsNull());
  EXPECT_EQ(ds.RecNo(), 2);
}

// The expressions the datasets stream ("cod_empl > 0") and the ones the rules build.
TEST_F(DataSetTest, ClientFilters) {
  ds.Open();
  // Some rules the table fixes: "= NULL" acts like IS NULL, yet "<>" leaves null rows out. A
  // trailing star in an "=" text matches by prefix, so 'C*' keeps all four rows. Date differences
  // are in days: a row from 1 to 10 January gives 10 - 1 + 1 = 10, its num_dias. Dates may be
  // written year first or day first, and an empty filter keeps every row.
  struct Case {
    const char* filter;
    const char* keys;
  } cases[] = {
      {"cod_empl > 0", "1.1 1.2 1.3 2.1"},
      {"cod_empl > 150", "1.2 2.1"},
      {"cod_empr = 1 and num_dias >= 5", "1.1 1.2"},
      {"cod_empr = 2 OR nro_cont = 'C3'", "1.3 2.1"},
      {"not (EST_INCA = 'A')", "1.2 2.1"},
      {"obs_erva IS NULL", "1.2"},
      {"obs_erva is not null and val_inca is null", "1.3"},
      {"obs_erva <> 'first'", "1.3 2.1"},  // the null row is unknown, left out
      {"fec_desd >= '2024-03-01'", "1.3 2.1"},
      {"fec_desd < '01/03/2024'", "1.1 1.2"},
      {"nro_cont in ('C1', 'C4')", "1.1 2.1"},
      {"nro_cont not in ('C1', 'C4')", "1.2 1.3"},
      {"obs_erva like 'th%'", "1.3"},
      {"obs_erva like '_ther'", "2.1"},
      {"nro_cont = 'C*'", "1.1 1.2 1.3 2.1"},
      {"num_dias * 2 = 20", "1.1"},
      {"fec_hast - fec_desd + 1 = num_dias", "1.1 1.2 1.3 2.1"},
      {"upper(obs_erva) = 'OTHER'", "2.1"},
      {"[cod_empr] = 2", "2.1"},
      {"obs_erva = NULL", "1.2"},
      {"", "1.1 1.2 1.3 2.1"},
  };
  // Switched on before the loop, so each SetFilter below rebuilds the view at once.
  ds.SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ds.SetFilter(c.filter);
    EXPECT_EQ(Keys(), c.keys);
  }
  // Text comparison is case-sensitive by default, so 'c1' does not find C1.
  ds.SetFilter("nro_cont = 'c1'");
  EXPECT_EQ(Keys(), "");
  // Changing the options applies the current filter again; its text need not be set a second time.
  ds.SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(Keys(), "1.1");

  // A bad expression raises and leaves the filter in place.
  for (const char* bad : {"cod_empl >", "nope = 1", "cod_empl = 'x", "(cod_empl = 1",
                          "fec_desd = 'not a date'", "DtfNomEmpl = 'x'"}) {
    SCOPED_TRACE(bad);
    // On an open dataset SetFilter raises immediately, and both the old text and the old view
    // survive. The bad cases include syntax errors, an unknown field, an unreadable date and a
    // calculated field, which a filter expression cannot use.
    EXPECT_THROW(ds.SetFilter(bad), EDatabaseError);
    EXPECT_EQ(ds.Filter(), "nro_cont = 'c1'");
    EXPECT_EQ(Keys(), "1.1");
  }
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 4);
  // OnFilterRecord reads the row it is asked about.
  ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
    // While the handler runs, the dataset shows the row under test through FieldByName, whatever
    // row is current.
    accept = d.FieldByName("EST_INCA").AsString() == "A";
  };
  // The text filter is emptied so that the handler alone decides, and filtering is switched on
  // last so that the view is built with both settings in place.
  ds.SetFilter("");
  ds.SetFiltered(true);
  EXPECT_EQ(Keys(), "1.1 1.3");
}

TEST_F(DataSetTest, FilterSetBeforeOpenAppliesOnOpen) {
  ds.SetFilter("cod_empl > 150");
  ds.SetFiltered(true);
  ds.Open();
  EXPECT_EQ(Keys(), "1.2 2.1");
  ds.Close();
  // On a closed dataset the text is accepted unchecked, since there are no rows or columns to
  // check it against. The error appears at Open, which leaves the dataset closed.
  ds.SetFilter("bad >");
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
}

TEST_F(DataSetTest, IndexFieldNamesOrdersStablyAndKeepsTheCurrentRecord) {
  ds.Open();
  // Makes C2 current so that the sort has something to keep: it moves from position 2 to position
  // 3, and the cursor must follow the record, not the position.
  ds.Locate("nro_cont", Variant("C2"));
  ds.SetIndexFieldNames("cod_empl");
  EXPECT_EQ(Keys(), "1.1 1.3 1.2 2.1");  // ties keep their natural order
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C2");
  // The first name is the main key and the next one breaks its ties.
  ds.SetIndexFieldNames("EST_INCA;cod_empl");
  EXPECT_EQ(Keys(), "1.1 1.3 2.1 1.2");
  ds.SetIndexFieldNames("val_inca");  // null first
  EXPECT_EQ(Keys(), "1.3 1.2 2.1 1.1");
  // A posted row moves to its place and stays current.
  ds.Locate("nro_cont", Variant("C3"));
  ds.Edit();
  // C3 was first because its value was null. With 5000 it sorts after C1, the previous highest,
  // and so lands in position 4 when posted.
  ds.FieldByName("val_inca").SetAsFloat(5000);
  ds.Post();
  EXPECT_EQ(Keys(), "1.2 2.1 1.1 1.3");
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C3");
  EXPECT_EQ(ds.RecNo(), 4);
  // An empty list of names returns to the natural order, and C3 goes back to third place although
  // its new value is kept.
  ds.SetIndexFieldNames("");
  EXPECT_EQ(Keys(), "1.1 1.2 1.3 2.1");
  EXPECT_THROW(ds.SetIndexFieldNames("nope"), EDatabaseError);
}

TEST_F(DataSetTest, Bookmarks) {
  ds.Open();
  ds.SetRecNo(3);
  TBookmark b = ds.GetBookmark();
  ds.First();
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C3");
  // Deleting the row invalidates its bookmark. BookmarkValid reports that quietly, while
  // GotoBookmark raises.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
  // A bookmark belongs to one opening of the dataset: after Close and Open it is invalid, even
  // though the same rows are fetched again.
  TBookmark c = ds.GetBookmark();
  ds.Close();
  ds.Open();
  EXPECT_FALSE(ds.BookmarkValid(c));
}

TEST_F(DataSetTest, RecordLifeCycleEventsRunInOrder) {
  ds.Open();
  std::vector<std::string> log;
  // Builds a handler that logs its name with the numeric state at the time of the call. The log is
  // captured by reference, so all handlers write to the same list; the name is a string literal
  // and outlives the handler.
  auto on = [&](const char* name) {
    return [&log, name](TDataSet& d) {
      log.push_back(std::string(name) + ":" + std::to_string(int(d.State())));
    };
  };
  ds.BeforeInsert = on("BeforeInsert");
  ds.OnNewRecord = [&](TDataSet& d) {
    log.push_back("OnNewRecord:" + std::to_string(int(d.State())));
    d.FieldByName("EST_INCA").SetAsString("A");
    // Per the fake server's contract, a sequence column arriving as 0 or null is filled by the
    // server, so 0 marks a number still to be assigned.
    d.FieldByName("rmt_inca").SetAsInteger(0);
  };
  ds.AfterInsert = on("AfterInsert");
  ds.BeforeEdit = on("BeforeEdit");
  ds.AfterEdit = on("AfterEdit");
  ds.BeforePost = on("BeforePost");
  ds.AfterPost = on("AfterPost");
  ds.BeforeCancel = on("BeforeCancel");
  ds.AfterCancel = on("AfterCancel");
  ds.BeforeDelete = on("BeforeDelete");
  ds.AfterDelete = on("AfterDelete");
  ds.AfterScroll = on("AfterScroll");

  ds.Insert();
  EXPECT_FALSE(ds.Modified());  // values set by OnNewRecord do not count
  EXPECT_EQ(ds.FieldByName("EST_INCA").AsString(), "A");
  // A record being inserted has no place in the view yet, so RecNo is -1 until Post gives it one.
  EXPECT_EQ(ds.RecNo(), -1);
  ds.FieldByName("cod_empr").SetAsInteger(1);
  ds.FieldByName("cod_empl").SetAsFloat(400);
  ds.FieldByName("nro_cont").SetAsString("C9");
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.RecNo(), 1);  // inserted before the first record
  EXPECT_EQ(ds.UpdateStatus(), usInserted);
  ds.Edit();
  ds.Cancel();
  ds.Delete();
  // The expected log is written with the enumeration values, so renumbering the states would not
  // break the test.
  const std::string B = std::to_string(int(dsBrowse)), I = std::to_string(int(dsInsert)),
                    E = std::to_string(int(dsEdit));
  // Insert and Delete each end with AfterScroll because the current record changes. Post and the
  // Edit and Cancel pair keep the same record and fire none. The After events of Post and Cancel
  // already see the browse state.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "BeforeInsert:" + B, "OnNewRecord:" + I, "AfterInsert:" + I,
                     "AfterScroll:" + I, "BeforePost:" + I, "AfterPost:" + B, "BeforeEdit:" + B,
                     "AfterEdit:" + E, "BeforeCancel:" + E, "AfterCancel:" + B, "BeforeDelete:" + B,
                     "AfterDelete:" + B, "AfterScroll:" + B}));
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.ChangeCount(), 0);  // an inserted row deleted before applying leaves no trace
}

TEST_F(DataSetTest, EditingHelpersFollowTheDesktop) {
  // No row has this number, so the dataset opens with an empty view.
  ds.SetFilter("cod_empl = 1");
  ds.SetFiltered(true);
  ds.Open();
  ASSERT_TRUE(ds.IsEmpty());
  ds.Edit();  // on an empty dataset Edit starts an insert
  EXPECT_EQ(ds.State(), dsInsert);
  ds.Cancel();
  EXPECT_TRUE(ds.IsEmpty());
  ds.SetFiltered(false);

  // Scrolling posts a modified record and cancels an untouched one.
  ds.Edit();
  // The write marks the record as modified, so Next posts it and one pending change is counted.
  ds.FieldByName("obs_erva").SetAsString("changed");
  ds.Next();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.ChangeCount(), 1);
  // This new record gets no value, so the following Next cancels it and the count stays at 4.
  ds.Append();
  ds.Next();
  EXPECT_EQ(ds.RecordCount(), 4);

  // Cancel restores the values; Append goes after the last record.
  ds.First();
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("again");
  ds.Cancel();
  // Cancel goes back to the last posted value, "changed", not to the value first fetched from the
  // server.
  EXPECT_EQ(ds.FieldByName("obs_erva").AsString(), "changed");
  // The values are taken in field order, so the fourth, "C9", lands in nro_cont.
  ds.AppendRecord({1, 9, 1.0, "C9", 1.0});
  ds.Last();
  EXPECT_EQ(ds.FieldByName("nro_cont").AsString(), "C9");
  ds.SetReadOnly(true);
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(DataSetTest, RequiredFieldsAndPostErrorActions) {
  ds.Open();
  ds.Append();
  // cod_empl is left empty on purpose. It is a required field, and Post names it by its display
  // label, not by its column name.
  ds.FieldByName("cod_empr").SetAsInteger(1);
  try {
    ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "El campo 'Identificación' debe tener un valor");
  }
  EXPECT_EQ(ds.State(), dsInsert);  // still editable, nothing lost
  EXPECT_EQ(ds.FieldByName("cod_empr").AsInteger(), 1);

  // The handler sees the error while the record is still in insert state.
  std::vector<std::string> seen;
  ds.OnPostError = [&](TDataSet& d, EDatabaseError& e, TDataAction& action) {
    seen.push_back(e.Message() + " in state " + std::to_string(int(d.State())));
    // The record is still in insert state, so the handler may write to it. Supplying the missing
    // value before asking for daRetry lets the second attempt succeed, which is why the handler
    // runs once.
    d.FieldByName("cod_empl").SetAsFloat(500);
    action = daRetry;
  };
  ds.Post();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName("cod_empl").AsFloat(), 500);

  ds.Append();
  // daAbort replaces the database error with EAbort. The record stays open for editing, so the
  // next Post below tries the same one.
  ds.OnPostError = [](TDataSet&, EDatabaseError&, TDataAction& action) { action = daAbort; };
  EXPECT_THROW(ds.Post(), EAbort);
  EXPECT_EQ(ds.State(), dsInsert);
  ds.OnPostError = [](TDataSet&, EDatabaseError& e, TDataAction&) {
    throw Exception(e.Message());  // a plain error in its place
  };
  // EDatabaseError is caught first because it is also an Exception; in the other order the plain
  // error from the handler could not be told from the original one.
  try {
    ds.Post();
    FAIL();
  } catch (const EDatabaseError&) {
    FAIL() << "expected the handler's plain error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "El campo 'Identificación' debe tener un valor");
  }
  // BeforePost errors go straight to the caller.
  ds.OnPostError = [](TDataSet&, EDatabaseError&, TDataAction&) { FAIL(); };
  // cod_empl is still missing here, but BeforePost runs ahead of the required check, and its error
  // bypasses OnPostError, whose FAIL() would report a call.
  ds.BeforePost = [](TDataSet&) { throw Exception("Falta el Número de la Incapacidad"); };
  EXPECT_THROW(ds.Post(), Exception);
  EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(DataSetTest, CalculatedAndLookupFieldsFollowTheCurrentRecord) {
  // The lookup field reads its text from this dataset, so it must be open before the values are
  // checked.
  companies.Open();
  int calcs = 0;
  ds.OnCalcFields = [&](TDataSet& d) {
    ++calcs;
    // During the handler the dataset is in its own state, in which calculated fields can be
    // written and data fields are refused.
    EXPECT_EQ(d.State(), dsCalcFields);
    d.FieldByName("DtfNomEmpl").SetAsString("E" + d.FieldByName("cod_empl").AsString());
    EXPECT_THROW(d.FieldByName("num_dias").SetAsFloat(1), EDatabaseError);
  };
  ds.Open();
  // Opening calculates the current row only, not all four; other rows are calculated when they are
  // reached.
  EXPECT_EQ(calcs, 1);
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), "E100");
  EXPECT_EQ(ds.FieldByName("DtfNmbEmpresa").AsString(), "ZOL");
  ds.Last();
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), "E300");
  EXPECT_EQ(ds.FieldByName("DtfNmbEmpresa").AsString(), "ACM");
  EXPECT_EQ(calcs, 2);
  ds.Last();  // no move, no recalculation
  EXPECT_EQ(calcs, 2);

  // AutoCalcFields on: every data field write recalculates; off: only scrolls and posts do.
  ds.Edit();
  // With automatic calculation on, the new text is there right after the write. Once it is off,
  // the write of 302 still shows E301, and Post brings the field up to date.
  ds.FieldByName("cod_empl").SetAsFloat(301);
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), "E301");
  ds.SetAutoCalcFields(false);
  ds.FieldByName("cod_empl").SetAsFloat(302);
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), "E301");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), "E302");
  // Calculated fields are never stored nor sent.
  ds.Insert();
  // A new record starts with its calculated field empty instead of keeping the text of the row it
  // was inserted next to.
  EXPECT_TRUE(ds.FieldByName("DtfNomEmpl").IsNull());
  ds.Cancel();
  // A calculated text longer than its display field shows cut (a data field refuses it).
  const int size = ds.FieldByName("DtfNomEmpl").Size();
  ds.OnCalcFields = [&](TDataSet& d) {
    d.FieldByName("DtfNomEmpl").SetAsString(std::string(size + 10, 'x'));
  };
  // The move makes the new handler run. Its text is 10 characters too long and is cut to the
  // field's size without an error.
  ds.Prior();
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), std::string(size, 'x'));

  // An error of the handler reaches the code that moved the cursor.
  ds.OnCalcFields = [](TDataSet&) { throw Exception("calc failed"); };
  // The state must return to browse although the handler raised; otherwise the dataset would be
  // stuck in the calculation state.
  EXPECT_THROW(ds.First(), Exception);
  EXPECT_EQ(ds.State(), dsBrowse);
}

// A grid reads the rows it shows without moving the cursor or running scroll events.
TEST_F(DataSetTest, ReadRecordShowsAnotherRowWithoutMoving) {
  ds.OnCalcFields = [](TDataSet& d) {
    d.FieldByName("DtfNomEmpl").SetAsString("E" + d.FieldByName("cod_empl").AsString());
  };
  ds.Open();
  int scrolls = 0, told = 0;
  ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  TDataSource src;
  src.SetDataSet(&ds);
  src.OnDataChange = [&](TDataSource&, TField*) { ++told; };
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("pending");
  // The edit and the write above have already notified the data source, so the count restarts here
  // to cover ReadRecord alone.
  told = 0;
  std::vector<std::string> shown;
  for (int r = 1; r <= ds.RecordCount(); ++r)
    ds.ReadRecord(r, [&] {
      // Row 1 shows the text still being edited, not the stored one. Row 2 has a null text, hence
      // "/E200".
      shown.push_back(ds.FieldByName("obs_erva").AsString() + "/" +
                      ds.FieldByName("DtfNomEmpl").AsString());
      // The row is lent for reading only. A write is refused inside the callback even though the
      // dataset itself is in edit state.
      EXPECT_THROW(ds.FieldByName("obs_erva").SetAsString("no"), EDatabaseError);
    });
  EXPECT_EQ(shown, (std::vector<std::string>{"pending/E100", "/E200", "third/E100", "other/E300"}));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.FieldByName("obs_erva").AsString(), "pending");
  EXPECT_EQ(ds.FieldByName("DtfNomEmpl").AsString(), "E100");
  // Record numbers run from 1 to RecordCount, so 5 is out of range with four rows.
  EXPECT_THROW(ds.ReadRecord(5, [] {}), EDatabaseError);
}

// A calculated-fields handler learns which record it calculates and may take the columns the
// provider sent only while that row is as fetched.
TEST_F(DataSetTest, CalcRecordTellsTheRowAndItsFetchedColumns) {
  std::vector<std::string> seen;
  ds.OnCalcFields = [&](TDataSet& d) {
    const TDataSet::TCalcRecordInfo r = d.CalcRecord();
    // Starts with a marker so that the log shows whether a refused FetchedValue leaves its output
    // alone.
    Variant obs("untouched");
    const bool got = d.FetchedValue("OBS_ERVA", obs);
    Variant none;
    EXPECT_FALSE(d.FetchedValue("NO_SUCH_COLUMN", none));
    // An entry reads: current or merely read, state number, fetched flag, fetched value or "no",
    // then the variable itself. For row 2 the fetch succeeds with a null, which leaves the last
    // two parts empty instead of "no".
    seen.push_back(std::string(r.Current ? "cur" : "read") + "/" + std::to_string(int(r.State)) +
                   "/" + (r.Fetched ? "F" : "-") + "/" + (got ? obs.AsString() : "no") + "/" +
                   obs.AsString());
  };
  ds.Open();
  ds.ReadRecord(3, [] {});
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("changed");
  ds.ReadRecord(1, [] {});  // the edited record, read in place
  ds.ReadRecord(2, [] {});
  ds.Post();
  ds.ReadRecord(1, [] {});
  ds.Append();
  // Append and this write add a single entry between them, in insert state.
  ds.FieldByName("cod_empl").SetAsFloat(5);
  ds.Cancel();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "cur/1/F/first/first",   // opened
                      "read/1/F/third/third",  // another row, as fetched
                      "cur/2/-/no/untouched",  // the edit buffer after a write
                      "read/2/-/no/untouched",  // the same buffer, read in place
                      "read/1/F//",            // row 2 has no observations
                      "cur/1/-/no/untouched",  // posted: no longer as fetched
                      "read/1/-/no/untouched",
                      "cur/3/-/no/untouched",  // a new record
                      "cur/1/-/no/untouched",  // back on row 1 after the cancel
                  }));
}

// A field's handlers see the value the field held before the write (nested writes their own).
TEST_F(DataSetTest, PriorValueDuringTheHandlersOfAWrite) {
  ds.Open();
  ds.Edit();
  TField& dias = ds.FieldByName("num_dias");
  TField& obs = ds.FieldByName("obs_erva");
  std::vector<std::string> log;
  dias.OnValidate = [&](TField& f) {
    log.push_back("validate " + f.PriorValue().AsString() + "->" + f.AsString());
  };
  dias.OnChange = [&](TField& f) {
    log.push_back("change " + f.PriorValue().AsString() + "->" + f.AsString());
    // Writes another field from inside the handler, so the handlers of obs run before this one
    // returns.
    obs.SetAsString("o" + f.AsString());
  };
  obs.OnChange = [&](TField& f) {
    log.push_back("obs " + f.PriorValue().AsString() + "->" + f.AsString());
    // The outer write has not finished, so its prior value is still 10 here; the nested write has
    // not replaced it.
    log.push_back("days still " + dias.PriorValue().AsString());
  };
  dias.SetAsFloat(12);
  // Writing the same value runs the handlers again, now with 12 as both the prior and the new
  // value.
  dias.SetAsFloat(12);
  EXPECT_EQ(log, (std::vector<std::string>{"validate 10->12", "change 10->12", "obs first->o12",
                                           "days still 10", "validate 12->12", "change 12->12",
                                           "obs o12->o12", "days still 12"}));
  EXPECT_EQ(dias.PriorValue().AsFloat(), 12);  // outside the handlers: the value
  ds.Cancel();
}

TEST_F(DataSetTest, DataSourcesHearStateAndDataChanges) {
  TDataSource src;
  std::vector<std::string> log;
  src.OnStateChange = [&](TDataSource& s) {
    log.push_back("state " + std::to_string(int(s.State())));
  };
  src.OnDataChange = [&](TDataSource&, TField* f) {
    log.push_back(f ? "data " + f->FieldName() : "record");
  };
  src.SetDataSet(&ds);
  // Drops whatever attaching the source logged, so that the list starts with Open.
  log.clear();
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("x");
  ds.Post();
  const std::string B = std::to_string(int(dsBrowse)), E = std::to_string(int(dsEdit));
  // Open, Edit and Post each report the state first and then the record. Next reports the record
  // alone, and the write names its field.
  EXPECT_EQ(log, (std::vector<std::string>{"state " + B, "record", "record", "state " + E, "record",
                                           "data obs_erva", "state " + B, "record"}));

  // While controls are disabled nothing is heard; EnableControls tells once.
  log.clear();
  ds.DisableControls();
  ds.First();
  ds.Edit();
  ds.FieldByName("obs_erva").SetAsString("y");
  // The move, the edit and the write made meanwhile are summed up as one state change and one
  // record change; the single field is not named.
  ds.EnableControls();
  EXPECT_EQ(log, (std::vector<std::string>{"state " + E, "record"}));

  // Disabled data source: silent; State reads inactive.
  log.clear();
  src.SetEnabled(false);
  // Cleared again because disabling the source may itself be reported; the check concerns the
  // Cancel that follows.
  log.clear();
  ds.Cancel();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(src.State(), dsInactive);
  // A data source outliving its dataset is simply detached.
  {
    // Destroyed at the end of this block while src still refers to it. The dataset has to clear
    // that reference, or src would keep a dangling pointer.
    TClientDataSet tmp;
    src.SetDataSet(&tmp);
  }
  EXPECT_EQ(src.DataSet(), nullptr);
}

TEST_F(DataSetTest, DataLinksAreToldBeforeTheDataSourceEvents) {
  struct Link : TDataLink {
    std::vector<std::string>* log;
    void StateChanged() override { log->push_back("link state"); }
    void DataChanged(TField* f) override { log->push_back(f ? "link field" : "link record"); }
    void UpdateData() override { log->push_back("link update"); }
  };
  std::vector<std::string> log;
  TDataSource src;
  src.SetDataSet(&ds);
  src.OnUpdateData = [&](TDataSource&) { log.push_back("source update"); };
  src.OnStateChange = [&](TDataSource&) { log.push_back("source state"); };
  Link link;
  // Set before the link is attached, because the overrides write through this pointer as soon as
  // they are called.
  link.log = &log;
  link.SetDataSource(&src);
  ds.Open();
  ds.Edit();
  log.clear();
  // Post first asks for pending input, so that text still held by a control reaches the record
  // before it is stored. State and record changes follow, and the link hears each step before the
  // source's own event.
  ds.Post();
  EXPECT_EQ(log, (std::vector<std::string>{"link update", "source update", "link state",
                                           "source state", "link record"}));
  EXPECT_EQ(link.DataSet(), &ds);
  EXPECT_TRUE(link.Active());
}

}  // namespace
}  // namespace zn::testing

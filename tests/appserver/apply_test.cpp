// Applying deltas: optimistic concurrency, one transaction per apply, server-assigned sequences.
#include <gtest/gtest.h>

#include <thread>

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

// Compared in both directions: equal when a row no longer matches its old values, different when
// the database itself rejected the row.
constexpr const char* kChanged = "El registro fue modificado o eliminado por otro usuario.";

// The stored incapacity (company, sequence) as a packet of all its columns.
TDataPacket ReadIncap(IAppServer& s, int company, int seq) {
  // A missing row gives a packet with no rows, not an error; the tests use that to prove a row was
  // never written or is gone.
  return s.AS_GetRecords(
      "DtsPTemporal", "SELECT * FROM NM_INCAP WHERE COD_EMPR = :E AND RMT_INCA = :R",
      {{"E", TFieldType::ftSmallint, company}, {"R", TFieldType::ftInteger, seq}});
}

// Throws instead of returning -1, so callers can use the result directly as a subscript.
int Index(const TDataPacket& p, const std::string& name) {
  for (size_t i = 0; i < p.Fields.size(); ++i) {
    if (SameText(p.Fields[i].Name, name)) return static_cast<int>(i);
  }
  throw std::runtime_error("no field " + name);
}

// A delta over the packet's fields: every field finds the row, the key is marked.
TDelta DeltaFor(const TDataPacket& p) {
  TDelta d;
  d.TableName = "NM_INCAP";
  for (const TFieldDescriptor& f : p.Fields) {
    TDeltaField df;
    df.Name = f.Name;
    df.DataType = f.DataType;
    // The flag is OR-ed over the four key names, so a later name that differs does not clear an
    // earlier match.
    for (const char* k : {"COD_EMPR", "RMT_INCA", "COD_EMPL", "NRO_CONT"})
      df.InKey = df.InKey || SameText(f.Name, k);
    d.Fields.push_back(df);
  }
  return d;
}

// An empty Variant in NewValues means "leave this column alone", while Variant::Null() writes a
// null. OldValues carries the whole row as it was read, which is what the server compares with the
// stored one. `at` throws when the packet has no such row.
TDeltaRow Modify(const TDataPacket& p, size_t row,
                 std::vector<std::pair<const char*, Variant>> changes) {
  TDeltaRow r;
  r.Kind = TUpdateKind::ukModify;
  r.OldValues = p.Rows.at(row);
  r.NewValues.assign(p.Fields.size(), Variant());
  for (auto& [name, v] : changes) r.NewValues[Index(p, name)] = v;
  return r;
}

// Values follow the order of the packet's fields; a short list is padded with nulls, not with
// empty Variants. OldValues stays empty, as a new row has nothing to be found by.
TDeltaRow Insert(const TDataPacket& p, std::vector<Variant> values) {
  TDeltaRow r;
  r.Kind = TUpdateKind::ukInsert;
  r.NewValues = std::move(values);
  r.NewValues.resize(p.Fields.size(), Variant::Null());
  return r;
}

// A new row copied from a stored one with a new number, dates and sequence.
std::vector<Variant> NewFrom(const TDataPacket& p, size_t row, Variant seq, const char* number) {
  // Only the three columns set below change. Company, employee and contract stay those of the
  // stored row, so passing the sequence of an existing row yields a duplicate key.
  std::vector<Variant> v = p.Rows.at(row);
  v[Index(p, "RMT_INCA")] = seq;
  v[Index(p, "NUM_RESO")] = number;
  v[Index(p, "ACT_ESTA")] = "A";
  return v;
}

using ApplyTest = ServerTest;
ZN_SERVER_BACKENDS(ApplyTest);

// In SQL `column = NULL` is never true, so a search over all old values has to treat nulls
// separately or this update would find no row. The assertion on NUM_INPR makes sure the stored row
// really holds such a null.
TEST_P(ApplyTest, UpdateWritesTypedValuesAndFindsRowNullSafely) {
  auto s = Connect();
  TDataPacket p = ReadIncap(*s, 1, 1);
  ASSERT_EQ(p.Rows.size(), 1u);
  ASSERT_TRUE(p.Rows[0][Index(p, "NUM_INPR")].IsNull());  // a null among the WHERE values
  TDeltaRow r = Modify(p, 0,
                       {{"NUM_DIAS", 4.5},
                        {"FEC_HAST", Variant::Date(EncodeDate(2025, 2, 6))},
                        {"ACT_HORA", Variant::Date(EncodeDate(2026, 1, 2) + EncodeTime(8, 5, 9))},
                        {"OBS_ERVA", "Prórroga «médica»"},
                        {"COD_COIP", Variant::Null()}});
  TDelta d = DeltaFor(p);
  d.Rows.push_back(r);
  TApplyResult res = s->AS_ApplyUpdates("DtsPNmIncap", d);
  // The text after << is evaluated only when the assertion fails, so Errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(res.Errors.empty()) << res.Errors[0].Message;

  TDataPacket after = ReadIncap(*s, 1, 1);
  const auto& row = after.Rows.at(0);
  EXPECT_DOUBLE_EQ(row[Index(after, "NUM_DIAS")].AsFloat(), 4.5);
  EXPECT_EQ(row[Index(after, "FEC_HAST")], Variant::Date(EncodeDate(2025, 2, 6)));
  EXPECT_EQ(row[Index(after, "ACT_HORA")],
            Variant::Date(EncodeDate(2026, 1, 2) + EncodeTime(8, 5, 9)));
  EXPECT_EQ(row[Index(after, "OBS_ERVA")], Variant("Prórroga «médica»"));
  EXPECT_TRUE(row[Index(after, "COD_COIP")].IsNull());
  EXPECT_EQ(row[Index(after, "NUM_RESO")], Variant("INC-0001"));  // untouched

  // The values just written find the row again (dates with a time, nulls, doubles).
  TDelta again = DeltaFor(after);
  // The old values now include 4.5, a date with a time, accented text and a new null. If one of
  // them had been altered on its way to the table or back, the row would not be found and an error
  // would come back.
  again.Rows.push_back(Modify(after, 0, {{"NUM_RADI", "R-2"}}));
  res = s->AS_ApplyUpdates("DtsPNmIncap", again);
  EXPECT_TRUE(res.Errors.empty()) << res.Errors[0].Message;
}

// Both connections read the row before either writes, so the second delta still carries the old
// OBS_ERVA after the first one has replaced it.
TEST_P(ApplyTest, SecondEditorOfTheSameRowGetsAReconcileError) {
  auto first = Connect();
  auto second = Connect();
  TDataPacket p1 = ReadIncap(*first, 1, 2);
  TDataPacket p2 = ReadIncap(*second, 1, 2);

  TDelta d1 = DeltaFor(p1);
  d1.Rows.push_back(Modify(p1, 0, {{"OBS_ERVA", "primero"}}));
  ASSERT_TRUE(first->AS_ApplyUpdates("DtsPNmIncap", d1).Errors.empty());

  TDelta d2 = DeltaFor(p2);
  // NUM_DIAS is changed by this editor alone. Its staying at 10.0 below shows that the refused row
  // is not merged column by column.
  d2.Rows.push_back(Modify(p2, 0, {{"OBS_ERVA", "segundo"}, {"NUM_DIAS", 11.0}}));
  TApplyResult res = second->AS_ApplyUpdates("DtsPNmIncap", d2);
  ASSERT_EQ(res.Errors.size(), 1u);
  EXPECT_EQ(res.Errors[0].RowIndex, 0u);
  EXPECT_EQ(res.Errors[0].Message, kChanged);
  // CurrentValues runs parallel to the delta's fields, so the same Index works on it as on a
  // packet row.
  ASSERT_EQ(res.Errors[0].CurrentValues.size(), p2.Fields.size());
  EXPECT_EQ(res.Errors[0].CurrentValues[Index(p2, "OBS_ERVA")], Variant("primero"));

  TDataPacket now = ReadIncap(*second, 1, 2);
  EXPECT_EQ(now.Rows[0][Index(now, "OBS_ERVA")], Variant("primero"));
  EXPECT_DOUBLE_EQ(now.Rows[0][Index(now, "NUM_DIAS")].AsFloat(), 10.0);

  // A delete of the changed row is refused the same way; of a removed row too.
  TDelta del = DeltaFor(p2);
  TDeltaRow dr;
  dr.Kind = TUpdateKind::ukDelete;
  dr.OldValues = p2.Rows[0];
  del.Rows.push_back(dr);
  res = second->AS_ApplyUpdates("DtsPNmIncap", del);
  ASSERT_EQ(res.Errors.size(), 1u);
  EXPECT_EQ(res.Errors[0].Message, kChanged);
  EXPECT_EQ(ReadIncap(*second, 1, 2).Rows.size(), 1u);

  // Built from the fresh read, the same kind of delete succeeds: what was refused before was the
  // stale old values, not the delete.
  TDelta delFirst = DeltaFor(now);
  dr.OldValues = now.Rows[0];
  delFirst.Rows.push_back(dr);
  ASSERT_TRUE(first->AS_ApplyUpdates("DtsPNmIncap", delFirst).Errors.empty());
  EXPECT_TRUE(ReadIncap(*first, 1, 2).Rows.empty());
  // The row is gone by now. The error is still reported, but with no current values, which is how
  // a caller tells a removed row from a changed one.
  res = second->AS_ApplyUpdates("DtsPNmIncap", d2);
  ASSERT_EQ(res.Errors.size(), 1u);
  EXPECT_TRUE(res.Errors[0].CurrentValues.empty());
}

// Rows 0 and 1 are valid and row 2 collides with stored sequence 4. The error must name index 2,
// and the two earlier writes must be undone: OBS_ERVA keeps its old text and sequence 99 does not
// exist.
TEST_P(ApplyTest, FailingRowRollsBackTheWholeApply) {
  auto s = Connect();
  TDataPacket p = ReadIncap(*s, 1, 3);
  TDelta d = DeltaFor(p);
  d.Rows.push_back(Modify(p, 0, {{"OBS_ERVA", "cambiado"}}));
  d.Rows.push_back(Insert(p, NewFrom(p, 0, 99, "NUEVA-1")));
  d.Rows.push_back(Insert(p, NewFrom(p, 0, 4, "DUPLICADA")));  // the key of a stored row
  TApplyResult res = s->AS_ApplyUpdates("DtsPNmIncap", d);
  ASSERT_EQ(res.Errors.size(), 1u);
  EXPECT_EQ(res.Errors[0].RowIndex, 2u);
  EXPECT_FALSE(res.Errors[0].Message.empty());
  EXPECT_NE(res.Errors[0].Message, kChanged);  // the server's own text
  // The stored row with that key comes back.
  ASSERT_FALSE(res.Errors[0].CurrentValues.empty());
  EXPECT_EQ(res.Errors[0].CurrentValues[Index(p, "NUM_RESO")], Variant("INC-0004"));

  EXPECT_EQ(ReadIncap(*s, 1, 3).Rows[0][Index(p, "OBS_ERVA")], Variant("REG. INCAP INC-0003"));
  EXPECT_TRUE(ReadIncap(*s, 1, 99).Rows.empty());
  // Row 1 brought its own number, 99, so no sequence may be reported for it; an empty list is
  // accepted as well, and is tested first so that Assigned[1] is not read from it.
  EXPECT_TRUE(res.Assigned.empty() || res.Assigned[1].empty());

  // Not null broken, and a value of the wrong kind: errors as well, nothing written.
  TDelta bad = DeltaFor(p);
  std::vector<Variant> v = NewFrom(p, 0, 98, "X");
  v[Index(p, "NRO_CONT")] = Variant::Null();
  bad.Rows.push_back(Insert(p, v));
  res = s->AS_ApplyUpdates("DtsPNmIncap", bad);
  ASSERT_EQ(res.Errors.size(), 1u);
  EXPECT_TRUE(ReadIncap(*s, 1, 98).Rows.empty());
}

TEST_P(ApplyTest, ValuesAreWrittenInTheColumnsKindOrRefused) {
  auto s = Connect();
  TDataPacket p = ReadIncap(*s, 1, 1);
  struct Case {
    const char* field;
    Variant value;
    Variant stored;  // Empty: refused
  } cases[] = {
      {"NUM_DIAS", "12", 12.0},
      {"COD_CONC", 102.0, 102},
      {"NRO_RESO", 12345, "12345"},
      {"FEC_RADI", "2025-02-20", Variant::Date(EncodeDate(2025, 2, 20))},
      {"NUM_DIAS", "doce", Variant()},
      {"COD_CONC", 3.5, Variant()},
      {"COD_CONC", 70000, Variant()},
      {"NUM_RESO", "123456789012345678901", Variant()},
      {"FEC_RADI", "mañana", Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.value.AsString());
    // Read again for each case, because an accepted case changes the row and old values from
    // before it would no longer match.
    TDataPacket now = ReadIncap(*s, 1, 1);
    TDelta d = DeltaFor(now);
    d.Rows.push_back(Modify(now, 0, {{c.field, c.value}}));
    TApplyResult res = s->AS_ApplyUpdates("DtsPNmIncap", d);
    Variant after = ReadIncap(*s, 1, 1).Rows[0][Index(p, c.field)];
    if (c.stored.IsEmpty()) {
      ASSERT_EQ(res.Errors.size(), 1u);
      EXPECT_NE(res.Errors[0].Message.find(c.field), std::string::npos) << res.Errors[0].Message;
      // Compared with `now`, not `p`: the first case left 12 in NUM_DIAS, and the refused "doce"
      // must leave that 12 in place.
      EXPECT_EQ(after, now.Rows[0][Index(p, c.field)]);
    } else {
      ASSERT_TRUE(res.Errors.empty()) << res.Errors[0].Message;
      EXPECT_EQ(after, c.stored);
    }
  }
}

// Both 0 and null ask the server for a number. Company 1 continues at 8, and the second row gets
// 9, so numbering takes account of rows inserted earlier in the same apply.
TEST_P(ApplyTest, NewIncapacitiesGetTheirSequenceFromTheServer) {
  auto s = Connect();
  TDataPacket p = ReadIncap(*s, 1, 7);
  TDelta d = DeltaFor(p);
  d.Rows.push_back(Insert(p, NewFrom(p, 0, 0, "NUEVA-A")));
  d.Rows.push_back(Insert(p, NewFrom(p, 0, Variant::Null(), "NUEVA-B")));
  TApplyResult res = s->AS_ApplyUpdates("DtsPNmIncap", d);
  ASSERT_TRUE(res.Errors.empty()) << res.Errors[0].Message;
  ASSERT_EQ(res.Assigned.size(), 2u);
  // Assigned has one entry per delta row, each a list of column name and value pairs.
  ASSERT_EQ(res.Assigned[0].size(), 1u);
  EXPECT_TRUE(SameText(res.Assigned[0][0].first, "RMT_INCA"));
  EXPECT_EQ(res.Assigned[0][0].second, Variant(8));
  EXPECT_EQ(res.Assigned[1][0].second, Variant(9));
  EXPECT_EQ(ReadIncap(*s, 1, 9).Rows.at(0)[Index(p, "NUM_RESO")], Variant("NUEVA-B"));

  // Numbers run per company: company 2 holds 1 and 2.
  TDataPacket p2 = ReadIncap(*s, 2, 1);
  TDelta d2 = DeltaFor(p2);
  d2.Rows.push_back(Insert(p2, NewFrom(p2, 0, 0, "EC-NUEVA")));
  res = s->AS_ApplyUpdates("DtsPNmIncap", d2);
  ASSERT_TRUE(res.Errors.empty());
  EXPECT_EQ(res.Assigned[0][0].second, Variant(3));

  // A delta without the sequence column still numbers the row.
  TDelta few;
  // Table and column names come in lower case here, and DtfNomEmpl is no column of the table, so
  // its value has to be skipped, not rejected.
  few.TableName = "nm_incap";
  for (const char* f : {"cod_empr", "cod_empl", "nro_cont", "DtfNomEmpl"})
    few.Fields.push_back({f, TFieldType::ftUnknown, true, true, false});
  TDeltaRow r;
  r.Kind = TUpdateKind::ukInsert;
  r.NewValues = {1, 1004.0, "C-1004", "no es columna"};
  few.Rows.push_back(r);
  res = s->AS_ApplyUpdates("DtsPTemporal", few);
  ASSERT_TRUE(res.Errors.empty()) << res.Errors[0].Message;
  // 8 and 9 were used above, and the insert for company 2 did not advance company 1's numbers, so
  // the next one is 10.
  EXPECT_EQ(res.Assigned[0][0].second, Variant(10));
}

// The second row differs from the first only in company and still gets 2, so the company does not
// start a new series. Another employee or another program does, hence the two 1s at the end.
TEST_P(ApplyTest, AttachmentsAreNumberedPerEmployeeAndProgram) {
  auto s = Connect();
  TDelta d;
  d.TableName = "GN_ARCHI";
  for (const char* f : {"COD_EMPR", "COD_EMPL", "COD_PROG", "RMT_ARCH", "NOM_ARCH"})
    d.Fields.push_back({f, TFieldType::ftUnknown, true, true, false});
  auto row = [](int company, double employee, const char* program) {
    TDeltaRow r;
    r.Kind = TUpdateKind::ukInsert;
    r.NewValues = {company, employee, program, 0, "archivo"};
    return r;
  };
  d.Rows = {row(1, 1001, "ZNMINCAP"), row(2, 1001, "ZNMINCAP"), row(1, 1002, "ZNMINCAP"),
            row(1, 1001, "OTRO")};
  TApplyResult res = s->AS_ApplyUpdates("DtsPGnArchi", d);
  ASSERT_TRUE(res.Errors.empty()) << res.Errors[0].Message;
  std::vector<int> numbers;
  // `at` throws if a row came back without a number, so a missing assignment fails the test
  // instead of reading past the end.
  for (auto& a : res.Assigned) numbers.push_back(a.at(0).second.AsInteger());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1, 1}));
}

TEST_P(ApplyTest, ConcurrentWritersGetDistinctSequences) {
  constexpr int kWriters = 4, kEach = 5;
  std::vector<std::unique_ptr<IAppServer>> servers;
  for (int i = 0; i < kWriters; ++i) servers.push_back(Connect());
  TDataPacket p = ReadIncap(*servers[0], 4, 1);
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes only its own element and no lock is
  // needed. The strings are checked after the joins.
  std::vector<std::string> failures(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    // `w` is captured by value because the loop goes on changing it; the packet is shared by
    // reference and only read.
    threads.emplace_back([&, w] {
      try {
        for (int k = 0; k < kEach; ++k) {
          TDelta d = DeltaFor(p);
          d.Rows.push_back(Insert(p, NewFrom(p, 0, 0, "W")));
          TApplyResult res = servers[w]->AS_ApplyUpdates("DtsPNmIncap", d);
          if (!res.Errors.empty()) failures[w] = res.Errors[0].Message;
        }
      } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the whole test program, so it is kept
        // as text.
        failures[w] = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  TDataPacket all = servers[0]->AS_GetRecords(
      "DtsPTemporal",
      "SELECT COUNT(*), COUNT(DISTINCT RMT_INCA), MAX(RMT_INCA) FROM NM_INCAP "
      "WHERE COD_EMPR = 4",
      {});
  // Company 4 starts with 2 rows and gains 4 * 5 = 20. Count, distinct count and maximum must all
  // be 22: a repeated number would lower the distinct count, and a skipped one would raise the
  // maximum.
  EXPECT_EQ(all.Rows[0][0].AsInteger(), 2 + kWriters * kEach);
  EXPECT_EQ(all.Rows[0][1].AsInteger(), 2 + kWriters * kEach);
  EXPECT_EQ(all.Rows[0][2].AsInteger(), 2 + kWriters * kEach);
}

// A delta that cannot be interpreted at all raises EDatabaseError, unlike a row that fails, which
// is reported in Errors. The third case has further text after a real table name, and the name
// must be refused as a whole.
TEST_P(ApplyTest, MalformedDeltasRaise) {
  auto s = Connect();
  TDataPacket p = ReadIncap(*s, 1, 1);
  struct Case {
    const char* provider;
    const char* table;
    bool shortRow;
    const char* expected;
  } cases[] = {
      {"Nada", "NM_INCAP", false, "Proveedor desconocido"},
      {"DtsPNmIncap", "NM_NADA", false, "Tabla desconocida"},
      {"DtsPNmIncap", "NM_INCAP; DROP TABLE NM_INCAP", false, "Tabla desconocida"},
      {"DtsPNmIncap", "NM_INCAP", true, "mal formados"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TDelta d = DeltaFor(p);
    d.TableName = c.table;
    TDeltaRow r = Modify(p, 0, {{"OBS_ERVA", "x"}});
    // Leaves the row one old value short of the delta's field list.
    if (c.shortRow) r.OldValues.pop_back();
    d.Rows.push_back(r);
    try {
      s->AS_ApplyUpdates(c.provider, d);
      // Non-fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(ReadIncap(*s, 1, 1).Rows[0][Index(p, "OBS_ERVA")], Variant("REG. INCAP INC-0001"));

  // Where-fields that match several rows: refused rather than changing them all (the field
  // written holds the same old value in every row of the company, so it matches them all too).
  TDelta wide;
  wide.TableName = "NM_INCAP";
  wide.Fields = {{"COD_EMPR", TFieldType::ftSmallint, true, false, false},
                 {"EST_INCA", TFieldType::ftString, false, true, false}};
  TDeltaRow r;
  r.OldValues = {1, "A"};
  // The empty Variant leaves the company as it is; only EST_INCA would be written.
  r.NewValues = {Variant(), "C"};
  wide.Rows.push_back(r);
  TApplyResult res = s->AS_ApplyUpdates("DtsPNmIncap", wide);
  ASSERT_EQ(res.Errors.size(), 1u);
  EXPECT_NE(res.Errors[0].Message.find("7"), std::string::npos) << res.Errors[0].Message;
  EXPECT_EQ(ReadIncap(*s, 1, 1).Rows[0][Index(p, "OBS_ERVA")], Variant("REG. INCAP INC-0001"));
}

}  // namespace
}  // namespace zn::appserver::testing

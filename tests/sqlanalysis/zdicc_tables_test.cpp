// The table dictionary: its lists and lookups, and tables loaded from a real database (SQLite and
// PostgreSQL) both directly, through a metadata connection over the database's catalogue, and
// through the application server's "CamposTabla" behind the generic member, with missing
// tables.
#include "sqlanalysis/zdicc_tables.h"

#include <gtest/gtest.h>

#include "appserver/table_catalog.h"
#include "platform/data/connection.h"
#include "sqlanalysis/zsql_parser.h"
#include "tests/appserver/server_fixture.h"

namespace zn::sqlp {
namespace {

using appserver::TDatabase;

// Names are compared without case or outer blanks, while the value keeps the text as it was given.
// Add returns the index of the new entry or -1 for a duplicate, and a refused name uses up no
// index: " cod_empr " gets 0, "COD_EMPR" gets -1, "rmt_inca" gets 1.
TEST(ZDiccTablesTest, PairListsAndConstraints) {
  TZDiccTablePairStrList list;
  EXPECT_EQ(list.Add(" cod_empr "), 0);
  EXPECT_EQ(list.Add("COD_EMPR"), -1);
  EXPECT_EQ(list.Add("rmt_inca"), 1);
  EXPECT_EQ(list.IndexOf("RMT_INCA "), 1);
  EXPECT_TRUE(list.Contains("Cod_Empr"));
  EXPECT_EQ(list.Value("COD_EMPR"), " cod_empr ");
  // An absent name reads as an empty string, not as an error.
  EXPECT_EQ(list.Value("NONE"), "");
  EXPECT_EQ(TZDiccTablePairStr("  ").Key, "");

  TZDiccTableConstraintList keys;
  // Adding under an existing constraint name extends that entry instead of replacing it. The three
  // calls leave one constraint with the fields A and B, because "a" repeats " A ", and the first
  // spelling "fk_a" stays as its name.
  keys.Add("fk_a", " A ");
  keys.Add("FK_A", "B");
  keys.Add("FK_A", "a");
  EXPECT_EQ(keys.Count(), 1);
  EXPECT_EQ(keys.Find("fk_a")->ConstraintName, "fk_a");
  EXPECT_EQ(keys.Find("FK_A")->AsString(), "A;B");
  EXPECT_TRUE(keys.ContainsKeyWithField(" b"));
  EXPECT_FALSE(keys.ContainsKeyWithField("C"));
}

// Without a connection Add can only record the name, so the entry exists but has no columns and is
// not valid. Repeated and blank names add nothing.
TEST(ZDiccTablesTest, EntriesWithoutAnyConnection) {
  TZDiccTables dicc;
  dicc.Add(" nm_incap ");
  dicc.Add("NM_INCAP");
  dicc.Add("  ");
  ASSERT_EQ(dicc.Count(), 1);
  const TZDiccTableItem* item = dicc.Find("nm_incap");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->TableName, "NM_INCAP");
  EXPECT_FALSE(item->isValid());

  dicc.Add("t", " cod ");
  // AddOrSetValue keeps the columns already there: "COD" matches " cod " and "nom" is new, which
  // makes two.
  dicc.AddOrSetValue("T", "COD");
  dicc.AddOrSetValue("T", "nom");
  EXPECT_EQ(dicc.Find("T")->TableFieldNames.Count(), 2);
  EXPECT_TRUE(dicc.ContainsKeyValue(" t", "nom "));
  EXPECT_FALSE(dicc.ContainsKeyValue("T", "X"));
  // The result doubles as a lookup: an unknown table or column gives an empty string, even when
  // the prefix is asked for.
  EXPECT_EQ(dicc.getTableFieldName("T", "cod", true), "T.cod");
  EXPECT_EQ(dicc.getTableFieldName("T", "cod", false), "cod");
  EXPECT_EQ(dicc.getTableFieldName("T", "X", true), "");
  EXPECT_EQ(dicc.getTableFieldName("U", "cod", true), "");

  Variant out = Variant("old");
  std::string error;
  // A missing connection comes back as result 1 with a message, not as an exception. Only the
  // start of the message is compared, so the detail after it may vary.
  EXPECT_EQ(TZDiccTables::ExecRemoteFunctionTS(nullptr, "CamposTabla", Variant(), out, error), 1);
  EXPECT_EQ(error.rfind("Error al llamar la función remota 'CamposTabla'\r\nError: ", 0), 0u);
}

// The database's catalogue as a metadata connection.
class CatalogConnection : public TZDiccConnection {
 public:
  // Keeps a reference, so the database must outlive this object.
  explicit CatalogConnection(TDatabase& db) : db_(db) {}
  bool Connected() const override { return true; }
  std::string FirstValue(const std::string& sql) override {
    appserver::TDbResult r = db_.Query(sql, {});
    return r.Rows.empty() || r.Rows[0].empty() ? std::string() : r.Rows[0][0].AsString();
  }
  std::vector<TZDiccMetaRow> Metadata(const TZDiccMetaQuery& q) override {
    // Every request is recorded before it is answered, so that a test can check which kinds of
    // metadata were read.
    queries.push_back(q);
    std::vector<TZDiccMetaRow> rows;
    switch (q.Kind) {
      case TZDiccMetaKind::TableFields: {
        appserver::TCatalogTable t = appserver::ReadTableColumns(db_, q.Object);
        // A table without columns in the catalogue gives no rows, and the dictionary then holds an
        // invalid entry.
        for (const std::string& c : t.Columns)
          rows.push_back({{"TABLE_NAME", t.Name}, {"COLUMN_NAME", c}});
        break;
      }
      case TZDiccMetaKind::PrimaryKey: {
        appserver::TCatalogKey k = appserver::ReadPrimaryKey(db_, q.Object);
        // One row describes the key itself; its columns are asked for separately. A table without
        // a primary key gives no row.
        if (!k.Columns.empty()) rows.push_back({{"TABLE_NAME", q.Object}, {"INDEX_NAME", k.Name}});
        break;
      }
      case TZDiccMetaKind::PrimaryKeyFields:
        // For the field kinds the table comes in BaseObject, not in Object.
        for (const std::string& c : appserver::ReadPrimaryKey(db_, q.BaseObject).Columns) {
          rows.push_back({{"COLUMN_NAME", c}});
        }
        break;
      case TZDiccMetaKind::ForeignKeys:
        for (const appserver::TCatalogKey& k : appserver::ReadForeignKeys(db_, q.Object)) {
          rows.push_back({{"TABLE_NAME", q.Object},
                          {"FKEY_NAME", k.Name},
                          {"PKEY_TABLE_NAME", k.ReferenceTable}});
        }
        break;
      case TZDiccMetaKind::ForeignKeyFields:
        for (const appserver::TCatalogKey& k : appserver::ReadForeignKeys(db_, q.BaseObject)) {
          // The catalogue returns all foreign keys of the table, and Object names the wanted one.
          // The comparison is exact, so the name must be spelled as the ForeignKeys rows gave it.
          if (k.Name != q.Object) continue;
          for (const std::string& c : k.Columns) rows.push_back({{"COLUMN_NAME", c}});
        }
        break;
    }
    return rows;
  }
  std::vector<TZDiccMetaQuery> queries;

 private:
  TDatabase& db_;
};

class ZDiccDatabaseTest : public appserver::testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before a database is opened.
    if (IsSkipped() || HasFatalFailure()) return;
    db_ = OpenRaw();
    // ZD_HEAD comes first because ZD_LINE refers to it. ZD_LINE's key contains its whole foreign
    // key plus one column of its own, and XRMT_A holds RMT_ inside a word, so a plain substring
    // search would pick the wrong column.
    db_->ExecScript(
        "CREATE TABLE ZD_HEAD (COD_EMPR INTEGER NOT NULL, RMT_INCA INTEGER NOT NULL, "
        "NOM_HEAD VARCHAR(10), PRIMARY KEY (COD_EMPR, RMT_INCA));"
        "CREATE TABLE ZD_LINE (COD_EMPR INTEGER NOT NULL, RMT_INCA INTEGER NOT NULL, "
        "RMT_LINE INTEGER NOT NULL, PRIMARY KEY (COD_EMPR, RMT_INCA, RMT_LINE), "
        "CONSTRAINT FK_LINE_HEAD FOREIGN KEY (COD_EMPR, RMT_INCA) "
        "REFERENCES ZD_HEAD (COD_EMPR, RMT_INCA));"
        "CREATE TABLE ZD_NOKEY (A INTEGER, XRMT_A INTEGER, RMT_X INTEGER, RMT_Y INTEGER);");
  }
  std::unique_ptr<TDatabase> db_;
};

TEST_P(ZDiccDatabaseTest, TablesReadFromTheDatabasesMetadata) {
  CatalogConnection conn(*db_);
  TZDiccTables dicc;
  dicc.SetConnection(&conn);
  dicc.SetSchemaName("");
  // Only the columns by default: no key reads.
  dicc.Add(" zd_head ");
  const TZDiccTableItem* head = dicc.Find("ZD_HEAD");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->TableNameDB, "ZD_HEAD");
  ASSERT_EQ(head->TableFieldNames.Count(), 3);
  EXPECT_EQ(head->TableFieldNames[2].Key, "NOM_HEAD");
  EXPECT_EQ(head->TablePK.Fields.Count(), 0);
  EXPECT_EQ(head->TableFieldRMT, "");
  // Has to run before the second dictionary is filled: it shares this connection, and its key
  // reads would land in the same record.
  for (const TZDiccMetaQuery& q : conn.queries) EXPECT_EQ(q.Kind, TZDiccMetaKind::TableFields);

  TZDiccTables keys;
  keys.SetConnection(&conn);
  // Set before the first Add, since Add does the fetching.
  keys.SetFetchOnAddOptions({zdFaoFields, zdFaoKeyFields});
  keys.Add("ZD_HEAD");
  keys.Add("zd_line");
  keys.Add("ZD_NOKEY");
  keys.Add("ZD_MISSING");
  head = keys.Find("ZD_HEAD");
  EXPECT_EQ(head->TablePK.AsString(), "COD_EMPR;RMT_INCA");
  EXPECT_EQ(head->TableFieldRMT, "RMT_INCA");
  const TZDiccTableItem* line = keys.Find("ZD_LINE");
  ASSERT_EQ(line->TableFKList.Count(), 1);
  const TZDiccTableConstraintItem& fk = line->TableFKList.Items().begin()->second;
  EXPECT_EQ(fk.ReferenceTable, "ZD_HEAD");
  EXPECT_EQ(fk.AsString(), "COD_EMPR;RMT_INCA");
  // RMT_INCA is in the foreign key: the next key column named RMT_ is the table's.
  EXPECT_EQ(line->TableFieldRMT, "RMT_LINE");
  // Without a primary key: the first column whose name starts a word with RMT_.
  EXPECT_EQ(keys.Find("ZD_NOKEY")->TableFieldRMT, "RMT_X");
  // A table missing from the database still gets an entry, so callers must test isValid and not
  // just the pointer.
  const TZDiccTableItem* missing = keys.Find("ZD_MISSING");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->isValid());
  EXPECT_EQ(keys.getTableFieldName("zd_line", "rmt_line", true), "ZD_LINE.rmt_line");
}

TEST_P(ZDiccDatabaseTest, TablesReadThroughTheServer) {
  SDCOMConnection conn;
  // From here on the columns come from the server, not from a catalogue read in the test.
  conn.Attach(Connect());
  TZDiccTables dicc;
  dicc.SetDCOMConnection(&conn);
  dicc.SetFetchOnAddOptions({zdFaoFields, zdFaoKeyFields});  // no keys on this road
  dicc.Add(" nm_incap ");
  dicc.Add("ZD_NOKEY");
  dicc.Add("NM_NADA");
  dicc.Add("AS_CLAVE");
  const TZDiccTableItem* incap = dicc.Find("NM_INCAP");
  ASSERT_NE(incap, nullptr);
  // Stops the test on a wrong count, before the first column is indexed.
  ASSERT_EQ(incap->TableFieldNames.Count(), 64);
  EXPECT_EQ(incap->TableFieldNames[0].Value, "COD_EMPR");
  EXPECT_EQ(incap->TablePK.Fields.Count(), 0);
  EXPECT_EQ(dicc.Find("ZD_NOKEY")->TableFieldNames.Count(), 4);
  EXPECT_FALSE(dicc.Find("NM_NADA")->isValid());
  EXPECT_FALSE(dicc.Find("AS_CLAVE")->isValid());

  Variant out;
  std::string error;
  // A refusal by the server gives 1, its message within the error text, and an empty array as
  // output.
  EXPECT_EQ(
      TZDiccTables::ExecRemoteFunctionTS(&conn, "CamposTabla", VarArrayOf({"NM_NADA"}), out, error),
      1);
  EXPECT_NE(error.find("Tabla desconocida"), std::string::npos);
  EXPECT_EQ(out.ArrayLength(), 0u);
  // Reuses the output and error of the failed call, which shows that a success clears the old
  // message.
  EXPECT_EQ(TZDiccTables::ExecRemoteFunctionTS(&conn, "CamposTabla", VarArrayOf({"GN_PSEGU"}), out,
                                               error),
            0);
  EXPECT_EQ(error, "");
  // The outputs come as an array with one element per output; the single one here is itself the
  // array of column names.
  ASSERT_EQ(out.ArrayLength(), 1u);
  EXPECT_EQ(out[0], VarArrayOf({"COD_PSEG", "PER_MOUS", "NOM_SQUE"}));
  // Without inputs only the function's name goes: the server asks for the table.
  EXPECT_EQ(TZDiccTables::ExecRemoteFunctionTS(&conn, "CamposTabla", Variant(), out, error), 1);
  EXPECT_NE(error.find("espera el nombre de la tabla"), std::string::npos);

  // The analyser's own dictionary, given the connection, knows the statement's columns.
  TZSQLParser parser;
  // No statement is parsed here: Add alone loads the table through the connection.
  parser.DiccTablas()->SetDCOMConnection(&conn);
  parser.DiccTablas()->Add("NM_INCAP");
  // The table comes back in the dictionary's spelling, the column in the caller's.
  EXPECT_EQ(parser.DiccTablas()->getTableFieldName("nm_incap", "fec_desd", true),
            "NM_INCAP.fec_desd");
}

// Runs the TEST_P cases on the server backends; the plain TEST cases above need no database.
ZN_SERVER_BACKENDS(ZDiccDatabaseTest);

}  // namespace
}  // namespace zn::sqlp

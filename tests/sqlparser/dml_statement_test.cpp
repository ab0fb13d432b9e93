// INSERT, UPDATE and DELETE end to end: round trips with comments, parameters and quoted names,
// the parts of each clause, the status codes of text the grammar refuses, and edits of their
// parts re-parsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/sys_utils.h"
#include "sqlparser/delete_statement.h"
#include "sqlparser/insert_statement.h"
#include "sqlparser/select_statement.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/update_statement.h"

namespace zn::sqlp {
namespace {

// Parses the whole text while it is being constructed, so a parse error leaves through the
// constructor and no object exists afterwards.
struct Parse {
  TAdvancedSQLParser parser;
  int completions = 0;
  explicit Parse(std::string_view text) {
    // The callback has to be in place before the parse, or completions would go uncounted. It
    // holds this, so instances should stay where they were built and not be copied or moved.
    parser.OnStatementComplete = [this](TAdvancedSQLParser&) { ++completions; };
    parser.SetText(text);
    while (parser.TokenType() != stEnd) parser.NextToken();
  }
  template <class T>
  T* as() {
    // Gives null when the current statement is of another class. Tests that check for this assert
    // on the pointer before reading any part.
    return dynamic_cast<T*>(parser.CurrentStatement());
  }
};

std::vector<std::string> TableNames(TCustomSQLStatement* s) {
  std::vector<std::string> out;
  // Walks the list by its own cursor and leaves that cursor at the end, so a later reader must
  // call First again.
  auto* all = s->AllTables();
  for (all->First(); !all->Eof(); all->Next()) out.push_back(TSQLTableList::TableNameOf(all));
  return out;
}

std::vector<std::string> ItemTexts(TListOfSQLTokenLists* list) {
  std::vector<std::string> out;
  // A clause the statement does not have can be a null list, as InsertValues is for INSERT ...
  // SELECT; it reads as no items.
  if (!list) return out;
  for (list->First(); !list->Eof(); list->Next())
    out.push_back(Trim(list->CurrentList()->AsString()));
  return out;
}

TEST(DmlStatementTest, EveryFormRoundTripsAndParsesToItsClass) {
  struct Case {
    const char* text;
    TSQLStatementType type;
  } cases[] = {
      {"DELETE FROM NM_INCAP WHERE COD_EMPR = 1", sstDelete},
      {"delete from \"NM INCAP\" where cod_empr = :PCOD_EMPR -- the company\n", sstDelete},
      {"/* lead */ DELETE FROM S.T WHERE A IN (SELECT B FROM U WHERE C = 'x''y')", sstDelete},
      {"DELETE FROM T;", sstDelete},
      {"INSERT INTO T (A, B) VALUES (1, 2)", sstInsert},
      {"insert into \"T\" (\"a b\", c) values (:P1, 'it''s' /* c */) ; ", sstInsert},
      {"INSERT INTO T VALUES (F(1, 2), (3 + 4), NULL) -- end", sstInsert},
      {"INSERT INTO T (A) SELECT X FROM S WHERE Y = :P ORDER BY X", sstInsert},
      {"INSERT INTO T SELECT A FROM S UNION SELECT B FROM U", sstInsert},
      {"UPDATE T SET A = 1, B = 2", sstUpdate},
      {"update \"T\" set a = :P /* why */, b = b + 1 where \"K\" = 'x' -- end\n", sstUpdate},
      {"UPDATE S.T SET A = (SELECT MAX(B) FROM U WHERE U.K = T.K) WHERE X = 1", sstUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parse p(c.text);
    TCustomSQLStatement* s = p.parser.CurrentStatement();
    EXPECT_EQ(s->StatementType(), c.type);
    EXPECT_EQ(s->StatusCode(), 0);
    // The text must come back whole, with comments, parameters and quoted names, changed only by
    // the layout FixSQLtext gives it.
    EXPECT_EQ(s->AsString(), TBasicSQLParser::FixSQLtext(c.text));
    // Parsing the output once more shows that the layout is stable: a second pass yields the same
    // text as the first.
    Parse again(s->AsString());
    EXPECT_EQ(again.parser.CurrentStatement()->AsString(), s->AsString());
    EXPECT_GE(p.completions, 1);
  }
}

TEST(DmlStatementTest, DeleteParts) {
  Parse p("DELETE FROM NM_INCAP WHERE COD_EMPR = 1");
  auto* d = p.as<TDeleteSQLStatement>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->StatusCode(), 0);
  EXPECT_EQ(d->StatementState(), dssStatementComplete);
  EXPECT_EQ(d->StatementTable()->TableName(), "NM_INCAP");
  EXPECT_EQ(Trim(d->WhereClause()->AsString()), "COD_EMPR = 1");
  EXPECT_EQ(TableNames(d), (std::vector<std::string>{"NM_INCAP"}));

  // Without WHERE: an empty where clause on a placeholder, which a setter fills.
  Parse q("DELETE FROM T");
  auto* e = q.as<TDeleteSQLStatement>();
  // The clause object exists even without a WHERE, so callers can set a condition without first
  // checking for null. Only its text tells whether there is a condition.
  ASSERT_NE(e->WhereClause(), nullptr);
  EXPECT_EQ(e->WhereClause()->AsString(), "");
  e->WhereClause()->SetAsString("A = :P");
  Parse again(e->AsString());
  EXPECT_EQ(Trim(again.as<TDeleteSQLStatement>()->WhereClause()->AsString()), "A = :P");
  EXPECT_EQ(again.as<TDeleteSQLStatement>()->StatementTable()->TableName(), "T");
}

TEST(DmlStatementTest, InsertParts) {
  Parse p("INSERT INTO T (A, B) VALUES (1, 'x')");
  auto* i = p.as<TInsertSQLStatement>();
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->StatementState(), issStatementComplete);
  EXPECT_EQ(i->StatementTable()->TableName(), "T");
  EXPECT_EQ(ItemTexts(i->InsertFields()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ItemTexts(i->InsertValues()), (std::vector<std::string>{"1", "'x'"}));
  // VALUES and SELECT exclude each other: this form has no SelectStm, and the one below has no
  // InsertValues.
  EXPECT_EQ(i->SelectStm(), nullptr);

  Parse s("INSERT INTO T SELECT A FROM S WHERE B IN (SELECT C FROM W)");
  auto* j = s.as<TInsertSQLStatement>();
  ASSERT_NE(j->SelectStm(), nullptr);
  EXPECT_EQ(j->SelectStm()->StatementType(), sstSelect);
  // Null and not an empty list, so code that reads the values must check the pointer first.
  EXPECT_EQ(j->InsertValues(), nullptr);
  // The SELECT's tables follow the target table.
  EXPECT_EQ(TableNames(j), (std::vector<std::string>{"T", "S", "W"}));
  EXPECT_EQ(Trim(j->SelectStm()->AsString()),
            TBasicSQLParser::FixSQLtext("SELECT A FROM S WHERE B IN (SELECT C FROM W)"));

  // The values list edited through the list.
  i->InsertValues()->SetAsString("(:P1, :P2)");
  Parse again(i->AsString());
  // The text set on the list includes its parentheses, but the items read back are the bare values
  // between them.
  EXPECT_EQ(ItemTexts(again.as<TInsertSQLStatement>()->InsertValues()),
            (std::vector<std::string>{":P1", ":P2"}));
}

TEST(DmlStatementTest, UpdateParts) {
  Parse p("UPDATE T SET A = 1, B = B + :P");
  auto* u = p.as<TUpdateSQLStatement>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->StatementState(), ussStatementComplete);
  EXPECT_EQ(u->StatementTable()->TableName(), "T");
  // Each item is a whole assignment, both sides of the equals sign included.
  EXPECT_EQ(ItemTexts(u->UpdateExpressions()), (std::vector<std::string>{"A = 1", "B = B + :P"}));
  ASSERT_NE(u->WhereClause(), nullptr);
  EXPECT_EQ(u->WhereClause()->AsString(), "");
  // The three references are A, the B being assigned and the B read on the right. The parameter :P
  // and the table name are not counted.
  EXPECT_EQ(u->AllFieldReferences()->Count(), 3);

  // The statement had no WHERE, so this edit must bring the keyword in with the condition. The
  // next one then shortens the SET list ahead of it, from two items to one, and must leave the new
  // condition and its comment alone.
  u->WhereClause()->SetAsString("K = 2 -- only two");
  u->UpdateExpressions()->SetAsString("A = 3");
  Parse again(u->AsString());
  auto* v = again.as<TUpdateSQLStatement>();
  EXPECT_EQ(ItemTexts(v->UpdateExpressions()), (std::vector<std::string>{"A = 3"}));
  EXPECT_EQ(Trim(v->WhereClause()->AsString()), "K = 2 -- only two");
}

TEST(DmlStatementTest, RefusedTextSetsTheStatusCodeAndRaisesNothing) {
  struct Case {
    const char* text;
    // A refusal is reported through this code and not by an exception. A keyword out of place
    // gives the refused move, such as a missing FROM, INTO or SET, or a SELECT after VALUES; the
    // number after DELETE gives the unexpected token.
    int status;
  } cases[] = {
      {"DELETE NM_INCAP", kDmlStatusRefusedMove},
      {"DELETE NM_INCAP WHERE A = 1", kDmlStatusRefusedMove},
      {"DELETE 1 FROM T", kDmlStatusUnexpectedToken},
      {"INSERT T VALUES (1)", kDmlStatusRefusedMove},
      {"INSERT INTO T (A) VALUES (1) SELECT", kDmlStatusRefusedMove},
      {"UPDATE T WHERE A = 1", kDmlStatusRefusedMove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parse p(c.text);
    EXPECT_EQ(p.parser.CurrentStatement()->StatusCode(), c.status);
    // Even a refused statement keeps its full text, so nothing the user wrote is lost.
    EXPECT_EQ(p.parser.CurrentStatement()->AsString(), TBasicSQLParser::FixSQLtext(c.text));
  }
  Parse d("DELETE NM_INCAP");
  // The state stays where the refusal happened. NM_INCAP was not taken as the target, so the table
  // object is there but nameless, and AllTables is empty.
  EXPECT_EQ(d.as<TDeleteSQLStatement>()->StatementState(), dssDeleteTable);
  EXPECT_EQ(d.as<TDeleteSQLStatement>()->StatementTable()->TableName(), "");
  EXPECT_EQ(d.as<TDeleteSQLStatement>()->AllTables()->Count(), 0);
}

TEST(DmlStatementTest, ParseErrorsOfTheTargetTable) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"DELETE FROM NM_INCAP X", kAliasNotAllowed},
      {"UPDATE T X SET A = 1", kAliasNotAllowed},
      {"INSERT INTO T X VALUES (1)", kAliasNotAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Parse p(c.text);
      // Reached only when the constructor did not throw. Without this line a text that is wrongly
      // accepted would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // Unlike the refusals above, an alias on the target table raises an exception. The
      // std::string makes the comparison one of contents.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace zn::sqlp

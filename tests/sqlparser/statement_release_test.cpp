// Releasing a parsed statement: every object of it is freed, whatever point the parse had
// reached (parts still on the stack, sub-statements and expressions open), and the lists and
// bookmarks a caller keeps on it are left unbound, not dangling.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sqlparser/select_statement.h"
#include "sqlparser/sqlp_pool.h"

namespace zn::sqlp {
namespace {

// Statements with every kind of part: nested expressions, calls, CASE, sub-selects in the
// field list, FROM and WHERE, joins, a union and the closing clauses.
const std::vector<std::string> kStatements = {
    "SELECT a.x, COUNT(*) AS n, CASE WHEN a.y > 1 THEN 'p' ELSE 'q' END c\n"
    "FROM t1 a LEFT JOIN t2 b ON b.id = a.id AND (b.k IN (1, 2) OR b.k IS NULL)\n"
    "WHERE a.z = (SELECT MAX(z) FROM t3 WHERE t3.id = a.id) AND NOT a.w LIKE 'x%'\n"
    "GROUP BY a.x HAVING COUNT(*) > 2 ORDER BY 1 DESC",
    "SELECT d.v FROM (SELECT v FROM t4 WHERE v BETWEEN :lo AND :hi) d\n"
    "UNION SELECT f(g(h.v + 1) * 2) FROM t5 h",
    "  /* blanks and a comment first */ SELECT * FROM t6",
    "UPDATE t7 SET a = 1",
};

// Parses the first `tokens` tokens of the text (all of them for -1), then releases the parser.
void ParseAndRelease(const std::string& text, int tokens) {
  auto parser = std::make_unique<TAdvancedSQLParser>();
  parser->SetText(text);
  while (parser->TokenType() != stEnd && (tokens < 0 || parser->TokenCount() < tokens)) {
    parser->NextToken();
  }
  ASSERT_NE(parser->CurrentStatement(), nullptr);
  parser.reset();
}

int TokenCountOf(const std::string& text) {
  TAdvancedSQLParser parser;
  parser.SetText(text);
  while (parser.TokenType() != stEnd) parser.NextToken();
  return parser.TokenCount();
}

TEST(StatementRelease, EveryBlockIsFreedWhereverTheParseStopped) {
  RegisterDefaultStatementClasses();
  // On a thread of its own, whose pool starts empty: after each release nothing of the
  // statement may be left (under AddressSanitizer the leak check sees the same).
  std::thread([] {
    for (const std::string& text : kStatements) {
      const int total = TokenCountOf(text);
      for (int tokens = 1; tokens <= total; ++tokens) {
        ParseAndRelease(text, tokens);
#ifndef ZN_SQLP_POOL_PASSTHROUGH
        ASSERT_EQ(PoolOfThread().live, 0) << "after " << tokens << " tokens of: " << text;
#endif
      }
      ParseAndRelease(text, -1);
#ifndef ZN_SQLP_POOL_PASSTHROUGH
      ASSERT_EQ(PoolOfThread().live, 0) << text;
#endif
    }
  }).join();
}

// A statement too large for the caches, whose release asks for memory ahead of use: fields,
// calls and sub-selects over a few thousand tokens.
std::string LargeStatement() {
  std::string text = "SELECT ";
  for (int i = 0; i < 150; ++i) {
    if (i) text += ", ";
    const std::string n = std::to_string(i);
    text += "f" + n + "(a.x" + n + " + 1, CASE WHEN b.y > " + n + " THEN 'p' END) AS c" + n;
  }
  text += " FROM t a JOIN u b ON b.id = a.id WHERE a.z IN (SELECT z FROM v WHERE v.k = a.k)";
  for (int i = 0; i < 100; ++i)
    text += " AND a.w" + std::to_string(i) + " = :p" + std::to_string(i);
  return text + " ORDER BY 1";
}

TEST(StatementRelease, ALargeStatementIsFreedWhereverTheParseStopped) {
  RegisterDefaultStatementClasses();
  std::thread([] {
    const std::string text = LargeStatement();
    const int total = TokenCountOf(text);
    ASSERT_GT(total, 4000);
    for (int tokens : {2500, total / 2 + 7, total - 3, -1}) {
      ParseAndRelease(text, tokens);
#ifndef ZN_SQLP_POOL_PASSTHROUGH
      ASSERT_EQ(PoolOfThread().live, 0) << "after " << tokens << " tokens";
#endif
    }
  }).join();
}

TEST(StatementRelease, ListsAndBookmarksKeptByTheCallerOutliveTheStatement) {
  RegisterDefaultStatementClasses();
  auto parser = std::make_unique<TAdvancedSQLParser>();
  parser->SetText(kStatements[0]);
  while (parser->TokenType() != stEnd) parser->NextToken();
  auto* stm = dynamic_cast<TSelectSQLStatement*>(parser->CurrentStatement());
  ASSERT_NE(stm, nullptr);
  TSQLTokenHolderList* chain = stm->CurrentSQL();
  chain->First();
  Owned<TSQLTokenList> window = Make<TSQLTokenList>(stm, chain);
  Owned<TSQLTokenListBookmark> onChain = chain->GetTokenBookmark();
  TSQLTokenList* field = stm->StatementFields()->LastList();
  field->First();
  Owned<TSQLTokenListBookmark> onPart = field->GetTokenBookmark();
  ASSERT_TRUE(onPart->IsValid());

  parser.reset();
  EXPECT_EQ(window->Head(), nullptr);
  EXPECT_EQ(window->Tail(), nullptr);
  EXPECT_EQ(window->DataOwner(), nullptr);
  EXPECT_FALSE(window->CursorObj()->IsValid());
  EXPECT_FALSE(onChain->IsValid());
  EXPECT_FALSE(onPart->IsValid());
  EXPECT_THROW(onPart->Item(), EListBookmarkError);
  onPart.reset();
  onChain.reset();
  window.reset();
}

}  // namespace
}  // namespace zn::sqlp

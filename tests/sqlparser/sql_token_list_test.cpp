/*
 * Checks SQL tokens and the lists built over them: how a token renders itself, and how edits show
 * up through shared storage. Text is parsed into a holder list that owns the tokens, and token
 * lists made from it act as windows onto the same chain. A window starts at the token that is
 * current in the holder when it is made, so the tests move the holder's cursor first. Registries
 * then group several windows for joint rendering and lookup.
 */
#include "sqlparser/sql_token_list.h"

#include <gtest/gtest.h>

#include "sqlparser/sql_statement.h"

namespace zn::sqlp {
namespace {

// Builds a loose token owned by the caller; the quote characters matter only when quoted is true.
std::unique_ptr<TSQLTokenObj> Tok(TSQLToken kind, std::string text, bool quoted = false,
                                  char32_t q1 = 0, char32_t q2 = 0) {
  auto t = std::make_unique<TSQLTokenObj>();
  t->SetTokenInfo(std::move(text), kind, quoted, q1, q2);
  return t;
}

TEST(SqlTokenObj, RenderingAndSymbolTest) {
  EXPECT_EQ(Tok(stParameter, "p")->TokenAsString(), ":p");
  // The colon stays outside the quotes: text "a b" with double quotes gives :"a b".
  EXPECT_EQ(Tok(stParameter, "a b", true, U'"', U'"')->TokenAsString(), ":\"a b\"");
  EXPECT_EQ(Tok(stString, "it", true, U'\'', U'\'')->TokenAsString(), "'it'");
  EXPECT_EQ(Tok(stQuotedSymbol, "ñ", true, U'\u2039', U'\u203a')->TokenAsString(), "\u2039ñ\u203a");
  EXPECT_EQ(TSQLTokenObj::CreatePlaceHolder()->TokenAsString(), "");
  EXPECT_EQ(TSQLTokenObj::CreateSubStatementEnd()->TokenAsString(), "");
  auto blank = TSQLTokenObj::CreateDelimitier();
  EXPECT_EQ(blank->TokenType(), stDelimitier);
  EXPECT_EQ(blank->TokenAsString(), " ");
  // The match ignores case but needs an unquoted symbol; the next two lines show a quoted symbol
  // and a string with the same text being refused.
  EXPECT_TRUE(Tok(stSymbol, "select")->TokenSymbolIs("SELECT"));
  EXPECT_FALSE(Tok(stQuotedSymbol, "select", true, U'"', U'"')->TokenSymbolIs("SELECT"));
  EXPECT_FALSE(Tok(stString, "select")->TokenSymbolIs("SELECT"));
}

TEST(SqlTokenList, ParseTrimAndRender) {
  auto holder = Make<TSQLTokenHolderList>(nullptr);
  holder->SetOwnsAll(true);
  ParseTextToTokenList("  select :p, 'x' -- c\n", holder.get());
  EXPECT_EQ(holder->AsString(), "SELECT :p, 'x' -- c");  // normalised
  TrimTokenList(holder.get(), false, {stDelimitier, stEnd, stComment});
  EXPECT_EQ(holder->AsString(), "SELECT :p, 'x'");
  // Inner blanks survive the trim: SELECT, blank, :p, comma, blank and 'x' make six.
  EXPECT_EQ(holder->Count(), 6);
  // A window keeps the holder's text and frees through it.
  holder->First();
  // The cursor now stands on the blank after SELECT, which is why the window's text begins with a
  // space.
  holder->Next();
  auto window = Make<TSQLTokenList>(nullptr, holder.get());
  EXPECT_EQ(window->AsString(), " :p, 'x'");
  window->Locate(window->LastToken());
  window->SetCurrentToken(Tok(stNumber, "5").release());  // the replaced token is freed once
  EXPECT_EQ(holder->AsString(), "SELECT :p, 5");
  window->First();
  // The window's first token is that blank, so removing it joins SELECT and :p in the holder too.
  window->DeleteCurrent();
  EXPECT_EQ(holder->AsString(), "SELECT:p, 5");
  std::vector<std::unique_ptr<TSQLTokenObj>> loose = ParseTextToTokens("  a  ");
  TrimTokens(loose, {stDelimitier});
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0]->TokenString(), "a");
}

TEST(SqlTokenList, ExecuteTokenAddedOutsideTheWindow) {
  auto holder = Make<TSQLTokenHolderList>(nullptr);
  holder->SetOwnsAll(true);
  ParseTextToTokenList("a b c", holder.get());
  holder->First();
  holder->Next();
  auto window = Make<TSQLTokenList>(nullptr, holder.get());
  window->Last();
  // Fixes the window's end at its own last token. The window runs from the blank after "a" to "c",
  // so the holder's first token lies before it.
  window->SetEndPos(window.get(), true);
  try {
    window->ExecuteTokenAdded(nullptr, holder->FirstToken());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()),
              "Token beeing added is not part of the current statement part. Class: TSQLTokenList");
  }
}

// A registry of name parts with a field-name reading for getToken/IndexOf.
TEST(SqlTokenList, ListOfTokenListsLookups) {
  auto holder = Make<TSQLTokenHolderList>(nullptr);
  holder->SetOwnsAll(true);
  ParseTextToTokenList("a b", holder.get());
  auto registry = Make<TListOfSQLTokenLists>();
  holder->First();
  auto first = Make<TSQLTokenList>(nullptr, holder.get());
  // Ends this window at the holder's current token, still "a"; the blank between the names belongs
  // to neither window.
  first->SetEndPos(holder.get(), true);
  holder->Last();
  auto second = Make<TSQLTokenList>(nullptr, holder.get());
  // The local pointers own both windows, so the registry must not free them as well.
  registry->SetOwnsLists(false);
  registry->Add(first.get());
  registry->Add(second.get());
  EXPECT_EQ(registry->AsString(), "ab");
  auto nameOf = [](TSQLTokenList* l) { return l->AsString(); };
  TSQLTokenObj* b = holder->LastToken();
  EXPECT_EQ(registry->IndexOf(b, true, nameOf), 1);
  EXPECT_EQ(registry->getToken(b, false, nameOf), second.get());
  EXPECT_EQ(registry->IndexOf(holder->FirstToken(), false, nameOf), 0);
  auto other = Tok(stSymbol, "zz");
  EXPECT_EQ(registry->IndexOf(other.get(), false, nameOf), -1);
  EXPECT_EQ(registry->getToken(other.get(), false, nameOf), nullptr);
  registry->Remove(first.get());
  EXPECT_EQ(registry->AsString(), "b");
  // Line breaks and tabs are dropped, not turned into blanks, so "a" and "b" end up joined.
  EXPECT_EQ(TListOfSQLTokenLists::CleanAndTrim("  a\r\n\tb  "), "ab");
}

TEST(SqlTokenList, OwningListOfListsFreesItsLists) {
  auto holder = Make<TSQLTokenHolderList>(nullptr);
  holder->SetOwnsAll(true);
  ParseTextToTokenList("a", holder.get());
  auto lists = Make<TListOfSQLTokenLists>();
  // Ownership passes to the list, which frees its entries unless told otherwise.
  lists->Add(Make<TSQLTokenList>(nullptr, holder.get()).release());
  lists->Add(Make<TSQLTokenList>(nullptr, holder.get()).release());
  lists->First();
  lists->DeleteCurrent();  // frees that window (ASan checks there is no leak or double free)
  EXPECT_EQ(lists->Count(), 1);
  // Frees the remaining window, but the tokens belong to the holder and stay readable.
  lists.reset();
  EXPECT_EQ(holder->AsString(), "a");
}

}  // namespace
}  // namespace zn::sqlp

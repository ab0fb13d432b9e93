#include "sqlparser/sql_statement.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sqlparser/sql_statement_part.h"

namespace zn::sqlp {
namespace {

// A name: a symbol, then blanks, comments, periods and symbols. It registers as a field
// reference of its statement while it is parsed.
class TNamePart : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TNamePart)
  bool IsTokenValidAtStart(TSQLTokenObj* t) override { return t->TokenType() == stSymbol; }
  bool IsTokenValidAfterStart(TSQLTokenObj* t) override {
    TSQLToken k = t->TokenType();
    return k == stSymbol || k == stDelimitier || k == stComment || k == stPeriod ||
           k == stLParen || k == stRParen || (k == stComma && depth_ > 0);
  }
  // A name cannot end inside parentheses.
  bool CanParseEnd() override { return depth_ == 0; }
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override {
    TSQLStatementPart::ExecuteTokenAdded(sender, token);
    if (token->TokenType() == stLParen) ++depth_;
    if (token->TokenType() == stRParen) --depth_;
  }
  void InitializeParse() override {
    TSQLStatementPart::InitializeParse();
    depth_ = 0;
    ++initializations;
  }
  void DoParseStarted() override {
    TSQLStatementPart::DoParseStarted();
    FOwnerStatement->AddFieldReference(this);
  }
  void ReleaseParseResults() override {
    TSQLStatementPart::ReleaseParseResults();
    if (FOwnerStatement) FOwnerStatement->RemoveFieldReference(this);
  }
  int initializations = 0;

 private:
  int depth_ = 0;
};

class TNameList : public TSQLStatementPartList {
 public:
  TNameList(TMakeKey key, TCustomSQLStatement* stm, bool enclosed)
      : TSQLStatementPartList(key, stm, PartClassOf<TNamePart>()) {
    SetParenEnclosedList(enclosed);
  }
  ZN_SQLP_CLASS_NAME(TNameList)
};

// "LIST a, b ...": the keyword, then a name list up to the end. "PAREN (a, b)" the same with an
// enclosed list. "(" opens a sub-statement up to the matching ")".
class TListStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TListStatement)
  TSQLStatementType StatementType() const override { return sstSelect; }
  Owned<TNameList> list;
  Owned<TCustomSQLStatement> sub;
  bool complete = false;
  int errors = 0;

 protected:
  virtual bool Enclosed() const { return false; }
  void BeforeDestruction() override {
    sub.reset();
    list.reset();
    TCustomSQLStatement::BeforeDestruction();
  }
  void DoTokenAddedInErrorState(TSqlpObject*, TSQLTokenObj*) override { ++errors; }
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override {
    if (complete) return;
    if (IsStatementEndToken(token)) {
      if (list && CanParseEnd() && !list->ParseComplete()) list->CompleteParseAtPreviousToken();
      complete = true;
      NotifyStatementComplete();
      return;
    }
    if (!list) {
      if (token->TokenSymbolIs("LIST") || token->TokenSymbolIs("PAREN")) return;
      if (token->TokenType() == stDelimitier || token->TokenType() == stComment) return;
      list = Make<TNameList>(this, Enclosed());
    }
    list->ExecuteTokenAdded(sender, token);
  }
};

class TParenStatement : public TListStatement {
 public:
  using TListStatement::TListStatement;
  ZN_SQLP_CLASS_NAME(TParenStatement)

 protected:
  bool Enclosed() const override { return true; }
};

// "SUB x ( a b ) y": the parenthesised stretch is a sub-statement of unknown class.
class TSubStatement : public TListStatement {
 public:
  using TListStatement::TListStatement;
  ZN_SQLP_CLASS_NAME(TSubStatement)

 protected:
  void DoTokenAddedInNormalState(TSqlpObject*, TSQLTokenObj* token) override {
    if (!sub && token->TokenType() == stLParen) {
      sub = StatementClassOf<TUnkownSQLStatement>().CreateOwned(this);
      return;
    }
    if (sub && sub->OwnerStm() && !subDone) {
      if (token->TokenType() == stRParen) {
        sub->CurrentSQL()->Locate(token);
        sub->CurrentSQL()->Previous();
        sub->FinishSubStatement();
        subDone = true;
      } else {
        sub->DoTokenAdded(this, token);
      }
    }
  }
  bool subDone = false;
};

struct StatementFixture : ::testing::Test {
  void SetUp() override {
    TAdvancedSQLParser::SetDefaultStatementClasses({
        {"LIST", &StatementClassOf<TListStatement>()},
        {"PAREN", &StatementClassOf<TParenStatement>()},
        {"SUB", &StatementClassOf<TSubStatement>()},
    });
  }
  void TearDown() override { RegisterDefaultStatementClasses(); }

  TCustomSQLStatement* Parse(std::string_view text, bool raw = false) {
    parser = std::make_unique<TAdvancedSQLParser>();
    if (raw) {
      parser->SetTextRaw(text);
    } else {
      parser->SetText(text);
    }
    while (parser->TokenType() != stEnd) parser->NextToken();
    return parser->CurrentStatement();
  }
  TListStatement* ParseList(std::string_view text, bool raw = false) {
    auto* stm = dynamic_cast<TListStatement*>(Parse(text, raw));
    EXPECT_NE(stm, nullptr);
    return stm;
  }
  static TSQLStatementPart* Item(TNameList* list, int index) {
    list->First();
    for (int i = 0; i < index; ++i) list->Next();
    return static_cast<TSQLStatementPart*>(list->CurrentList());
  }
  std::unique_ptr<TAdvancedSQLParser> parser;
};

TEST_F(StatementFixture, ParseThenWriteBackGivesTheNormalisedText) {
  const char* texts[] = {
      "list a, b.c -- note\n, d /* x */",
      "  -- lead\nlist  a",
      "select 'it''s', :p, \"q\" from t where x <= 1",
      "12 + 3;",
      "",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    TCustomSQLStatement* stm = Parse(t);
    EXPECT_EQ(stm->AsString(), TBasicSQLParser::FixSQLtext(t));
    EXPECT_EQ(stm->OriginalSQL()->AsString(), TBasicSQLParser::FixSQLtext(t));
  }
}

// The original copy holds every parsed token (kind, text, quoting) as it arrived: a list of its
// own, owned by the statement and owning its tokens, that edits of the statement's text leave
// alone, whenever it is first looked at.
TEST_F(StatementFixture, OriginalCopyKeepsTheParsedTokens) {
  // Kind, text, quoted flag and quotes of each token (the end token of a sub-statement is no
  // parsed token).
  auto tokensOf = [](TSQLTokenList* list) {
    std::vector<std::string> out;
    for (PdllNode n = list->Head()->dllnNext; n != list->Tail(); n = n->dllnNext) {
      auto* t = static_cast<TSQLTokenObj*>(n->dllnData);
      if (t->TokenType() == stSubStatementEnd) continue;
      out.push_back(std::string(SQLTokenName(t->TokenType())) + " [" + t->TokenString() + "] " +
                    (t->TokenQuoted() ? "q " : "- ") + std::to_string(t->StartQuote()) + " " +
                    std::to_string(t->EndQuote()));
    }
    return out;
  };
  auto checkList = [&](TCustomSQLStatement* stm, const std::vector<std::string>& parsed) {
    TSQLTokenHolderList* original = stm->OriginalSQL();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(stm->OriginalSQL(), original);
    EXPECT_EQ(original->OwnerStatement(), stm);
    EXPECT_TRUE(original->OwnsAll());
    EXPECT_TRUE(original->IsDataOwner());
    EXPECT_NE(original, stm->CurrentSQL());
    EXPECT_EQ(tokensOf(original), parsed);
    EXPECT_EQ(original->Count(), int(parsed.size()));
    // The cursor is on the last token taken, as after appending each one.
    EXPECT_EQ(original->CurrentNode(), original->Tail()->dllnPrev);
  };
  // The last text is long enough for the pending copy to span several of its chunks.
  std::string many = "list a0";
  for (int i = 1; i < 700; ++i) many += ", a" + std::to_string(i);
  const std::string texts[] = {
      "list a, b.c -- note\n, d /* x */",
      "  -- lead\nlist  a;",
      "sub x ( a b ) y",
      "select 'it''s', :p, \"q r\".s, [t], `u`, 12.5e3 from t where x <= 1",
      many,
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    // Looked at after the parse, after edits, after a clear.
    TCustomSQLStatement* stm = Parse(t);
    const std::vector<std::string> parsed = tokensOf(stm->CurrentSQL());
    ASSERT_FALSE(parsed.empty());
    EXPECT_EQ(parsed.back(), "stEnd [] - 32 32");
    checkList(stm, parsed);
    EXPECT_NE(stm->OriginalSQL()->FirstToken(), stm->CurrentSQL()->FirstToken());
    if (auto* listStm = dynamic_cast<TListStatement*>(stm); listStm && listStm->list) {
      listStm->list->SetAsString("p, q");
      EXPECT_NE(stm->AsString(), TBasicSQLParser::FixSQLtext(t));
      checkList(stm, parsed);
    }
    stm->Clear();
    checkList(stm, {});
    EXPECT_TRUE(stm->OriginalSQL()->Bof());

    // First looked at after edits, then after a clear.
    stm = Parse(t);
    if (auto* listStm = dynamic_cast<TListStatement*>(stm); listStm && listStm->list) {
      listStm->list->SetAsString("");
    }
    checkList(stm, parsed);
    stm = Parse(t);
    stm->Clear();
    checkList(stm, {});
    EXPECT_TRUE(stm->OriginalSQL()->Bof());

    // First looked at in the middle of the parse: the later tokens join the same list.
    parser = std::make_unique<TAdvancedSQLParser>();
    parser->SetText(t);
    for (int i = 0; i < 3 && parser->TokenType() != stEnd; ++i) parser->NextToken();
    TSQLTokenHolderList* early = parser->CurrentStatement()->OriginalSQL();
    while (parser->TokenType() != stEnd) parser->NextToken();
    stm = parser->CurrentStatement();
    EXPECT_EQ(stm->OriginalSQL(), early);
    checkList(stm, parsed);
    EXPECT_EQ(early->AsString(), TBasicSQLParser::FixSQLtext(t));
  }
  // The copy is an ordinary list of the statement: editing it leaves the statement's text.
  TCustomSQLStatement* stm = Parse("list a, b");
  TSQLTokenHolderList* original = stm->OriginalSQL();
  original->First();
  original->DeleteCurrent();
  original->AddToken(TSQLTokenObj::CreateDelimitier().release());
  EXPECT_EQ(original->AsString(), " a, b ");
  EXPECT_EQ(stm->AsString(), "list a, b");
  // A token list of a sub-statement may be a window on its owner's original copy, not on a
  // list of no statement.
  stm = Parse("sub x ( a b ) y z", /*raw=*/true);
  auto* sub = static_cast<TListStatement*>(stm)->sub.get();
  ASSERT_NE(sub, nullptr);
  auto loose = Make<TSQLTokenHolderList>(nullptr);
  loose->SetOwnsAll(true);
  ParseTextToTokenList("a b", loose.get());
  EXPECT_THROW(Make<TSQLTokenList>(sub, loose.get()), Exception);
  stm->OriginalSQL()->First();
  stm->OriginalSQL()->Next();
  stm->OriginalSQL()->Next();
  EXPECT_EQ(Make<TSQLTokenList>(sub, stm->OriginalSQL())->AsString(), "x ( a b ) y z");
}

TEST_F(StatementFixture, StatementClassesByFirstKeyword) {
  EXPECT_EQ(std::string(Parse("  -- c\nlist a")->ClassName()), "TListStatement");
  EXPECT_EQ(parser->CurrentStatement()->AsString(), "-- c\nlist a");
  EXPECT_EQ(Parse("foo bar")->StatementType(), sstUnknown);
  EXPECT_EQ(parser->CurrentStatement()->AsString(), "foo bar");
  EXPECT_EQ(Parse("1 + (2)")->StatementType(), sstNoStatementFound);
  EXPECT_EQ(Parse("LiSt a")->StatementType(), sstSelect);
  // Before any token the statement comes from the initial state: no keyword matches.
  TAdvancedSQLParser fresh;
  EXPECT_EQ(fresh.CurrentStatement()->StatementType(), sstUnknown);
}

TEST_F(StatementFixture, RegistryLaterEntriesWinAndParsersEndRegistrations) {
  TAdvancedSQLParser alive;
  EXPECT_EQ(TAdvancedSQLParser::GetStatementClassForToken("list"), &StatementClassOf<TListStatement>());
  TAdvancedSQLParser::AddStatementClass("list", &StatementClassOf<TParenStatement>());
  EXPECT_EQ(TAdvancedSQLParser::GetStatementClassForToken("LIST"), &StatementClassOf<TParenStatement>());
  TAdvancedSQLParser::RemoveStatementClass("List", &StatementClassOf<TParenStatement>());
  EXPECT_EQ(TAdvancedSQLParser::GetStatementClassForToken("LIST"), &StatementClassOf<TListStatement>());
  EXPECT_EQ(TAdvancedSQLParser::GetStatementClassForToken("nope"), &StatementClassOf<TUnkownSQLStatement>());
  TAdvancedSQLParser::AddStatementClass("EXTRA", &StatementClassOf<TListStatement>());
  { TAdvancedSQLParser other; }  // any parser's end frees the registry, whatever it holds
  EXPECT_EQ(TAdvancedSQLParser::RegisteredStatementClassCount(), -1);
  alive.SetText("extra a");
  EXPECT_EQ(alive.CurrentStatement()->StatementType(), sstUnknown);
  EXPECT_EQ(TAdvancedSQLParser::RegisteredStatementClassCount(), 3);  // the defaults again
}

TEST_F(StatementFixture, ListOfNamesGivesOnePartPerItem) {
  TListStatement* stm = ParseList("list a, b.c");
  ASSERT_TRUE(stm->list);
  EXPECT_EQ(stm->list->Count(), 2);
  EXPECT_EQ(Item(stm->list.get(), 0)->AsString(), "a");
  EXPECT_EQ(Item(stm->list.get(), 1)->AsString(), "b.c");
  EXPECT_EQ(stm->list->AsString(), "a, b.c");
  EXPECT_TRUE(stm->list->ParseComplete());
  EXPECT_TRUE(stm->StatementPartStack().empty());
  EXPECT_EQ(stm->AllFieldReferences()->Count(), 2);
  // The first part was anchored on the blank before "a": it fell out when "a" started it.
  EXPECT_EQ(Item(stm->list.get(), 0)->FirstToken()->TokenString(), "a");
  EXPECT_TRUE(stm->complete);
}

TEST_F(StatementFixture, CommasInsideAnUnfinishedPartDoNotSeparate) {
  TListStatement* stm = ParseList("list f(a, b), c");
  ASSERT_TRUE(stm->list);
  EXPECT_EQ(stm->list->Count(), 2);
  EXPECT_EQ(Item(stm->list.get(), 0)->AsString(), "f(a, b) ");  // the normaliser writes "f(a, b) , c"
  EXPECT_EQ(Item(stm->list.get(), 1)->AsString(), "c");
}

TEST_F(StatementFixture, EnclosedLists) {
  TListStatement* stm = ParseList("paren ()");
  ASSERT_TRUE(stm->list);
  EXPECT_TRUE(stm->list->ParseComplete());
  EXPECT_EQ(stm->list->Count(), 0);
  EXPECT_EQ(stm->list->AsString(), "()");
  stm = ParseList("paren  ( a )", /*raw=*/true);  // blanks before "(" go to no part
  EXPECT_EQ(stm->list->Count(), 1);
  EXPECT_EQ(Item(stm->list.get(), 0)->AsString(), "a ");
  EXPECT_EQ(stm->list->AsString(), "( a )");
  try {
    ParseList("paren x (a)");
    FAIL();
  } catch (const ESQLInvalidParseState& e) {
    EXPECT_EQ(e.Message(), "Parenthes enclosed statement part list must start with \"(\"");
  }
  // A token for a completed list.
  try {
    ParseList("paren (a) , b");
  } catch (const ESQLInvalidParseState& e) {
    EXPECT_EQ(e.Message(),
              "Cant \"ExecuteTokeAdded\": stament part parse finished, part parser class: "
              "\"TNameList\"");
  }
}

TEST_F(StatementFixture, RefusedTokenLeavesThePartAsItWas) {
  try {
    ParseList("list a, 5");
    FAIL();
  } catch (const ESQLInvalidTokenEncountered& e) {
    EXPECT_EQ(e.Message(),
              "Statement part parser \"TNamePart\" does not accept token \"5\" in it's current state");
    EXPECT_EQ(e.Token()->TokenString(), "5");
    EXPECT_FALSE(e.StatementPart()->ParseStarted());
  }
  // The token stays in the chain.
  auto* stm = static_cast<TListStatement*>(parser->CurrentStatement());
  EXPECT_EQ(stm->AsString(), "list a, 5");
}

TEST_F(StatementFixture, EditingAPartReparsesItInPlace) {
  TListStatement* stm = ParseList("list a, b, c");
  TSQLStatementPart* b = Item(stm->list.get(), 1);
  int before = static_cast<TNamePart*>(b)->initializations;
  b->SetAsString("x.y");
  EXPECT_EQ(stm->AsString(), "list a, x.y, c");
  EXPECT_EQ(b->AsString(), "x.y");
  EXPECT_TRUE(b->ParseStarted());
  EXPECT_EQ(static_cast<TNamePart*>(b)->initializations, before + 1);
  // An empty text leaves a placeholder; the part does not claim the token before it.
  b->SetAsString("");
  EXPECT_EQ(b->AsString(), "");
  EXPECT_EQ(stm->AsString(), "list a, , c");
  b->SetAsString("x.y");
  EXPECT_EQ(stm->AsString(), "list a, x.y, c");
  // Edit, write back, parse again: the same statement.
  {
    const std::string edited = stm->AsString();
    TAdvancedSQLParser again;
    again.SetText(edited);
    while (again.TokenType() != stEnd) again.NextToken();
    auto* reparsed = dynamic_cast<TListStatement*>(again.CurrentStatement());
    ASSERT_NE(reparsed, nullptr);
    EXPECT_EQ(reparsed->AsString(), edited);
    EXPECT_EQ(reparsed->list->Count(), 3);
    EXPECT_EQ(Item(reparsed->list.get(), 1)->AsString(), "x.y");
  }
  // Editing the whole list: a blank goes after the new text.
  stm->list->SetAsString("p, q");
  EXPECT_EQ(stm->list->Count(), 2);
  EXPECT_EQ(stm->AsString(), "list p, q ");
  EXPECT_EQ(stm->AllFieldReferences()->Count(), 2);  // the old parts deregistered
  // An empty text stands as one placeholder.
  stm->list->SetAsString("");
  EXPECT_EQ(stm->AsString(), "list ");
  EXPECT_EQ(stm->list->Count(), 0);
}

TEST_F(StatementFixture, PartProtocolStartCompleteRestart) {
  TListStatement* stm = ParseList("list a");
  auto part = Make<TNamePart>(static_cast<TCustomSQLStatement*>(stm));
  part->RestartParse();  // never started: nothing happens
  EXPECT_FALSE(part->ParseStarted());
  TSQLTokenObj* a = Item(stm->list.get(), 0)->FirstToken();
  // A part anchored elsewhere does not hold "a": positioning on it raises.
  EXPECT_THROW(part->ExecuteTokenAdded(nullptr, a), ESQLParserException);
  EXPECT_FALSE(part->ParseStarted());
  EXPECT_TRUE(stm->StatementPartStack().empty());
  // Completing twice is a protocol fault.
  auto p2 = Make<TNamePart>(static_cast<TCustomSQLStatement*>(stm));
  p2->SetParseComplete(true);
  EXPECT_TRUE(p2->ParseComplete());
  EXPECT_THROW(p2->DoParseComplete(), EAssertionFailed);
  EXPECT_THROW(p2->ExecuteTokenAdded(nullptr, a), ESQLInvalidParseState);
  p2->SetIsInvalid(true);
  try {
    p2->ExecuteTokenAdded(nullptr, a);
  } catch (const ESQLInvalidParseState& e) {
    EXPECT_EQ(e.Message(),
              "Cant \"ExecuteTokeAdded\": stament part inavlid, part parser class: \"TNamePart\"");
  }
  EXPECT_THROW(Make<TNamePart>(static_cast<TCustomSQLStatement*>(nullptr)), Exception);
}

TEST_F(StatementFixture, PartStackOrderIsChecked) {
  TListStatement* stm = ParseList("list a");
  std::ostringstream dump;
  TCustomSQLStatement::DiagnosticStream = &dump;
  auto p = Make<TNamePart>(static_cast<TCustomSQLStatement*>(stm));
  EXPECT_THROW(stm->DoStatementPartComplete(p.get()), EAssertionFailed);
  TCustomSQLStatement::DiagnosticStream = &std::cout;
  EXPECT_NE(dump.str().find("RemovedPart\nTNamePart: "), std::string::npos);
  EXPECT_NE(dump.str().find("StmStackList\n"), std::string::npos);
}

TEST_F(StatementFixture, DestroyingASubStatementLeavesTheOwnersTokens) {
  auto* stm = dynamic_cast<TListStatement*>(Parse("sub x ( a b ) y z", /*raw=*/true));
  ASSERT_NE(stm, nullptr);
  ASSERT_TRUE(stm->sub);
  EXPECT_EQ(stm->sub->AsString(), "( a b ");  // its own tokens only, up to its end token
  EXPECT_EQ(stm->AsString(), "sub x ( a b ) y z");
  stm->sub.reset();
  EXPECT_EQ(stm->AsString(), "sub x ( a b ) y z");
  EXPECT_EQ(stm->OriginalSQL()->AsString(), "sub x ( a b ) y z");
}

TEST_F(StatementFixture, StatementCompleteEventAndOperators) {
  TAdvancedSQLParser p;
  int completions = 0;
  p.OnStatementComplete = [&](TAdvancedSQLParser&) { ++completions; };
  p.SetText("list a");
  while (p.TokenType() != stEnd) p.NextToken();
  EXPECT_EQ(completions, 1);
  // A handler that starts another text drops the statement whose call it runs in; it is freed
  // only once that call has returned.
  p.OnStatementComplete = [&](TAdvancedSQLParser& q) {
    if (++completions == 2) q.SetText("list b, c");
  };
  p.SetTextRaw("list a");
  while (p.TokenType() != stEnd) p.NextToken();
  EXPECT_EQ(completions, 3);
  EXPECT_EQ(p.CurrentStatement()->AsString(), "list b, c");
  TSQLTokenObj op;
  op.SetTokenInfo("and", stSymbol, false, 0, 0);
  EXPECT_TRUE(p.IsTokenOperator(&op));
  op.SetTokenInfo("<=", stOther, false, 0, 0);
  EXPECT_TRUE(p.IsTokenOperator(&op));
  op.SetTokenInfo("and", stQuotedSymbol, true, '"', '"');
  EXPECT_FALSE(p.IsTokenOperator(&op));
  EXPECT_TRUE(p.CurrentStatement()->IsTokenOperator(p.CurrentStatement()->CurrentSQL()->LastToken()) == false);
}

// The operator test matches whole texts without case, for the three kinds that can hold one.
TEST(OperatorTest, WholeWordsAndSignsOfTheThreeKinds) {
  TAdvancedSQLParser p;
  const struct {
    const char* text;
    TSQLToken kind;
    bool isOperator;
  } cases[] = {
      {"ALL", stSymbol, true},     {"and", stSymbol, true},      {"Any", stSymbol, true},
      {"between", stSymbol, true}, {"EXISTS", stSymbol, true},   {"in", stSymbol, true},
      {"LiKe", stSymbol, true},    {"not", stSymbol, true},      {"oR", stSymbol, true},
      {"some", stSymbol, true},    {"+", stOther, true},         {"-", stOther, true},
      {"*", stOther, true},        {"/", stOther, true},         {"=", stEQ, true},
      {">", stOther, true},        {"<", stOther, true},         {">=", stOther, true},
      {"<=", stOther, true},       {"<>", stOther, true},        {"IN", stEQ, true},
      {"AN", stSymbol, false},     {"ANDS", stSymbol, false},    {"BETWEE", stSymbol, false},
      {"EXIST", stSymbol, false},  {"I", stSymbol, false},       {"", stSymbol, false},
      {"!=", stOther, false},      {"||", stOther, false},       {"=<", stOther, false},
      {"%", stOther, false},       {";", stOther, false},        {"ÄND", stSymbol, false},
      {"IN", stNumber, false},     {"+", stString, false},       {"NOT", stComment, false},
      {"OR", stDelimitier, false}, {"SELECT", stSymbol, false},  {"ISNULL", stSymbol, false},
  };
  for (const auto& c : cases) {
    TSQLTokenObj op;
    op.SetTokenInfo(c.text, c.kind, false, 0, 0);
    EXPECT_EQ(p.IsTokenOperator(&op), c.isOperator) << '"' << c.text << "\" kind " << c.kind;
  }
  EXPECT_FALSE(p.IsTokenOperator(nullptr));
}

}  // namespace
}  // namespace zn::sqlp

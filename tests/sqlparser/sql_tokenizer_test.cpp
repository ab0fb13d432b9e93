#include "sqlparser/sql_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace zn::sqlp {
namespace {

struct Tok {
  TSQLToken kind;
  std::string text;
  bool operator==(const Tok& o) const { return kind == o.kind && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << SQLTokenName(t.kind) << " \"" << t.text << "\"";
}

// Tokens of a text scanned as it stands (no normalisation), stEnd left out.
std::vector<Tok> Scan(const std::string& text, TBasicSQLParser* parser = nullptr) {
  TBasicSQLParser own;
  TBasicSQLParser& p = parser ? *parser : own;
  std::vector<Tok> out;
  p.OnTokenParsed = [&](TBasicSQLParser& q) {
    if (q.TokenType() != stEnd) out.push_back({q.TokenType(), q.TokenString()});
  };
  p.SetTextRaw(text);
  while (p.TokenType() != stEnd) p.NextToken();
  p.OnTokenParsed = nullptr;
  return out;
}

// The bytes of every token joined, using the scanner's positions.
std::string Rejoin(const std::string& text) {
  TBasicSQLParser p;
  std::string out;
  p.OnTokenParsed = [&](TBasicSQLParser& q) { out += q.Text().substr(q.TokenStart(), q.TokenEnd() - q.TokenStart()); };
  p.SetTextRaw(text);
  while (p.TokenType() != stEnd) p.NextToken();
  return out;
}

TEST(SqlTokenizer, EmptyTextGivesEndAtOnce) {
  TBasicSQLParser p;
  p.SetTextRaw("");
  EXPECT_EQ(p.TokenType(), stEnd);
  EXPECT_EQ(p.TokenCount(), 1);
  EXPECT_THROW(p.NextToken(), EAbort);
}

TEST(SqlTokenizer, TableOfTexts) {
  static const struct {
    const char* text;
    std::vector<Tok> tokens;
  } cases[] = {
      {"a--b", {{stSymbol, "a"}, {stComment, "--b"}}},
      {"a - -b",
       {{stSymbol, "a"}, {stDelimitier, " "}, {stOther, "-"}, {stDelimitier, " "}, {stOther, "-"},
        {stSymbol, "b"}}},
      {"x::int", {{stSymbol, "x"}, {stSymbol, ":"}, {stParameter, "int"}}},
      {": a", {{stParameter, ""}, {stDelimitier, " "}, {stSymbol, "a"}}},
      {":,", {{stParameter, ""}, {stComma, ","}}},
      {":", {{stParameter, ""}}},
      {":\"my name\"", {{stParameter, "my name"}}},
      {"[a b]", {{stOther, "["}, {stSymbol, "a"}, {stDelimitier, " "}, {stSymbol, "b"}, {stOther, "]"}}},
      {"{IF !x} a {FI}", {{stFiredacConditionStart, "{IF !x}"}, {stDelimitier, " "}, {stSymbol, "a"},
                          {stDelimitier, " "}, {stFiredacConditionEnd, "{FI}"}}},
      {"{fn x}", {{stOther, "{"}, {stSymbol, "fn"}, {stDelimitier, " "}, {stSymbol, "x"}, {stOther, "}"}}},
      {"{IF x", {{stFiredacConditionStart, "{IF x"}}},
      {"a /* b", {{stSymbol, "a"}, {stDelimitier, " "}, {stComment, "/* b"}}},
      {"/*/ x */y", {{stComment, "/*/ x */"}, {stSymbol, "y"}}},
      {"5-3 1e+5 1.2.3", {{stNumber, "5-3"}, {stDelimitier, " "}, {stNumber, "1e+5"}, {stDelimitier, " "},
                          {stNumber, "1.2.3"}}},
      {"- (5", {{stNumber, "-"}, {stDelimitier, " "}, {stLParen, "("}, {stNumber, "5"}}},
      {"'it''s'", {{stString, "it"}, {stString, "s"}}},
      {"ab\"cd\"", {{stSymbol, "ab\"cd\""}}},
      {"#tmp a#b", {{stSymbol, "#tmp"}, {stDelimitier, " "}, {stSymbol, "a"}, {stSymbol, "#b"}}},
      {"a=b,(c).d", {{stSymbol, "a"}, {stEQ, "="}, {stSymbol, "b"}, {stComma, ","}, {stLParen, "("},
                     {stSymbol, "c"}, {stRParen, ")"}, {stPeriod, "."}, {stSymbol, "d"}}},
      {"// c\r\nx", {{stComment, "// c"}, {stDelimitier, "\r\n"}, {stSymbol, "x"}}},
      // Latin-1 letters belong to names; a character above U+00FF stands alone.
      {"año€x", {{stSymbol, "año"}, {stOther, "€"}, {stSymbol, "x"}}},
      // A Latin-1 letter or DEL begins a name; a byte that begins no valid UTF-8 sequence is read
      // as the character of its value, so 0x80..0xFF belong to names too.
      {"\u00f1x \x7f" "1 \xffy a\xc3(", {{stSymbol, "\u00f1x"}, {stDelimitier, " "}, {stSymbol, "\x7f" "1"},
                                   {stDelimitier, " "}, {stSymbol, "\xffy"}, {stDelimitier, " "},
                                   {stSymbol, "a\xc3"}, {stLParen, "("}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan(c.text), c.tokens);
  }
}

TEST(SqlTokenizer, QuoteInfoOfTokens) {
  TBasicSQLParser p;
  p.SetTextRaw(":\"a b\"");
  EXPECT_EQ(p.TokenType(), stParameter);
  EXPECT_TRUE(p.TokenQuoted());
  EXPECT_EQ(p.StartQuote(), U'"');
  EXPECT_EQ(p.EndQuote(), U'"');
  p.SetTextRaw("abc");
  EXPECT_FALSE(p.TokenQuoted());
  EXPECT_EQ(p.StartQuote(), U' ');
}

TEST(SqlTokenizer, ClosingQuoteIsMatchedAsAWholeCharacter) {
  // ‹ and › (U+2039, U+203A) as quotes: ':' (U+003A) has the closing quote's low byte and
  // does not close the quoted text.
  TBasicSQLParser p;
  TSQLQuoteInfoItem& item = p.SymbolQuotes().Add();
  item.StartDelimitier = U'\u2039';
  item.EndDelimitier = U'\u203a';
  item.QuotedIdentifierType = qtSymbol;
  EXPECT_EQ(Scan("\u2039a:b\u203a x", &p),
            (std::vector<Tok>{{stQuotedSymbol, "a:b"}, {stDelimitier, " "}, {stSymbol, "x"}}));
  EXPECT_EQ(p.StartQuote(), U' ');
}

// A quote-table character begins quoted text only where no other kind of token begins ('#' is
// looked up before it begins a name; a letter or a digit never begins quoted text).
TEST(SqlTokenizer, QuoteTableCharactersWhereNoOtherTokenBegins) {
  TBasicSQLParser p;
  p.SymbolQuotes().Clear();
  for (char32_t c : {U'#', U'[', U'q', U'7', U'\u20ac'}) {
    TSQLQuoteInfoItem& item = p.SymbolQuotes().Add();
    item.StartDelimitier = c;
    item.EndDelimitier = c == U'[' ? U']' : c;
    item.QuotedIdentifierType = qtString;
  }
  EXPECT_EQ(Scan("#a b# [c d] qxq 7 \u20ace f\u20ac \"g\"", &p),
            (std::vector<Tok>{{stString, "a b"}, {stDelimitier, " "}, {stString, "c d"},
                              {stDelimitier, " "}, {stSymbol, "qxq"}, {stDelimitier, " "},
                              {stNumber, "7"}, {stDelimitier, " "}, {stString, "e f"},
                              {stDelimitier, " "}, {stOther, "\""}, {stSymbol, "g\""}}));
}

TEST(SqlTokenizer, BadQuotesRaiseClearErrors) {
  TBasicSQLParser p;
  try {
    p.SetTextRaw("select 'abc");
    while (p.TokenType() != stEnd) p.NextToken();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No end quote (') found in SQL text for start quote (')");
  }
  // The refused token leaves no token text or quote behind.
  EXPECT_EQ(p.TokenString(), "");
  EXPECT_FALSE(p.TokenQuoted());
  EXPECT_EQ(p.StartQuote(), U' ');
  TBasicSQLParser q;
  TSQLQuoteInfoItem& item = q.SymbolQuotes().Add();
  item.StartDelimitier = U'`';
  item.EndDelimitier = U'`';
  item.QuotedIdentifierType = qtUnknown;
  try {
    q.SetTextRaw("`x`");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The type of quote `<text>` is unknown");
  }
}

// A far-east locale double: lead byte 0x81 takes the next character; Japanese katakana.
class FarEastLocale : public TTokenizerLocale {
 public:
  bool IsFarEastLocale() const override { return true; }
  bool IsJapanesePrimaryLanguage() const override { return true; }
  bool IsLeadByte(char32_t c) const override { return c == 0x81; }
};

TEST(SqlTokenizer, FarEastLocaleRules) {
  FarEastLocale locale;
  TBasicSQLParser p;
  p.SetLocale(&locale);
  // '#' continues a name; U+0081 takes the blank after it; U+00B1's low byte is katakana.
  EXPECT_EQ(Scan("a#b\u0081 c\u00b1 d", &p),
            (std::vector<Tok>{{stSymbol, "a#b\u0081 c\u00b1"}, {stDelimitier, " "}, {stSymbol, "d"}}));
  // Outside its sets the first character is still consumed: é is no name character here.
  EXPECT_EQ(Scan("éé", &p), (std::vector<Tok>{{stSymbol, "é"}, {stSymbol, "é"}}));
}

TEST(SqlTokenizer, TokensJoinBackToTheText) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "SELECT a.b, 'x y' AS \"Q\" FROM t -- c\r\nWHERE x >= :p AND y <> 5-3 /* z */",
      "\x01\x02 \x00 mid-NUL"s, "\xff\xfe broken \xc3 utf8 \xe2\x82", "{IF a}{FI}{x}", "::a:b:'q'",
      "a\tb\r\n\r\n  c", "-", "/", "{", "x/*", "--",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Rejoin(text), text);
  }
}

TEST(SqlTokenizer, TextWriteNormalisesAndResets) {
  TBasicSQLParser p;
  p.SetText("select a,b from t where x=1");
  EXPECT_EQ(p.Text(), "SELECT a, b\r\nFROM t\r\nWHERE x = 1");
  EXPECT_EQ(p.TokenCount(), 1);
  EXPECT_EQ(p.TokenType(), stSymbol);
  EXPECT_EQ(p.TokenString(), "SELECT");
  EXPECT_EQ(p.SQLText().Count(), 3);
  // Writing the line list directly renormalises without reset.
  p.SQLText().SetText("select 1");
  EXPECT_EQ(p.Text(), "SELECT 1");
}

TEST(SqlTokenizer, SqlTextWriteRewritesTheCallersList) {
  TBasicSQLParser p;
  TStringList list;
  list.SetText("select a,b");
  p.SetSQLText(list);
  EXPECT_EQ(list[0], "SELECT a, b");
  EXPECT_EQ(p.Text(), "SELECT a, b\r\n");
  EXPECT_EQ(p.TokenString(), "SELECT");
}

}  // namespace
}  // namespace zn::sqlp

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sqlparser/sql_tokenizer.h"
#include "tests/sqlparser/normalizer_oracle.h"

namespace zn::sqlp {
namespace {

using P = TBasicSQLParser;

TEST(SqlNormalizer, TableOfCases) {
  static const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"select a,b from t where x=1", "SELECT a, b\r\nFROM t\r\nWHERE x = 1"},
      {"", ""},
      {"   \r\n  ", ""},
      // Literals, quoted names and comments come through untouched.
      {"select 'select a,b  =  c' from t", "SELECT 'select a,b  =  c'\r\nFROM t"},
      {"select \"a ,b\" , c from t", "SELECT \"a ,b\", c\r\nFROM t"},
      {"select a /* from x=1 */ from t", "SELECT a /* from x=1 */\r\nFROM t"},
      // A clause word after a comment start gets no break; the code before the comment does.
      {"select a from t -- from here", "SELECT a\r\nFROM t -- from here"},
      // The break goes where the word was found, not into an earlier copy of the same text.
      {"-- select x from\nselect x from t", "-- select x from\nSELECT x\r\nFROM t"},
      // A line comment keeps the line break that ends it.
      {"select a -- c\n, b from t", "SELECT a -- c\r\n, b\r\nFROM t"},
      // A blank goes after ')' even before a comma (that step runs after the comma steps).
      {"select f( a ) , t . b from t", "SELECT f(a) , t.b\r\nFROM t"},
      {"select a\r\n \t \r\n\r\nfrom t", "SELECT a\r\nFROM t"},
      {"select a from t where x<=1 and y>=2 and z!=3 or w<>4",
       "SELECT a\r\nFROM t\r\nWHERE x <= 1 AND y >= 2 AND z != 3 OR w <> 4"},
      {"select a from t group by a order by a desc", "SELECT a\r\nFROM t\r\nGROUP BY a\r\nORDER BY a DESC"},
      {"select a from t inner join u on t.x=u.x left outer join v on 1=1",
       "SELECT a\r\nFROM t\r\nINNER JOIN u ON t.x = u.x\r\nLEFT OUTER JOIN v ON 1 = 1"},
      {"select a,  b from t", "SELECT a, b\r\nFROM t"},
      // Three or more blanks: a line break before the run, which stays.
      {"select a,   b from t", "SELECT a,\r\n   b\r\nFROM t"},
      {"x{IF a}y", "x {IF a} y"},
      {":p=:q", ":p = :q"},
      // Keywords are upper-cased as whole words only; a clause word also breaks before a name
      // that begins with it.
      {"select fromage, desc_x from t", "SELECT\r\nfromage, desc_x\r\nFROM t"},
      // A match takes the character after the mark, which then begins no match of its own.
      {"a,,b=(c)) x . d . e", "a, ,b = (c) ) x.d . e"},
      // Unicode blanks are \h (a line break before a clause word) but not \s; the blanks after a
      // comma are taken whole (PCRE2 makes \h{2,} possessive before \S), so a \s after them
      // leaves them as they are.
      {"a\u00a0from t,\u3000x", "a\r\nFROM t, \u3000x"},
      {"a,\t\u3000\nb", "a,\t\u3000\nb"},
      // U+017F matches "s" and is no word character.
      {"x\u017felect a\u017fb", "x\u017fELECT A\u017fb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(P::FixSQLtext(c.in), c.out);
  }
}

TEST(SqlNormalizer, InvalidUtf8AndNulAreKept) {
  std::string in("select \xff\xfe x from t");
  EXPECT_EQ(P::FixSQLtext(in), std::string("SELECT \xff\xfe x\r\nFROM t"));
  std::string nul("select a\0b", 10);
  EXPECT_EQ(P::FixSQLtext(nul), nul.replace(0, 6, "SELECT"));
}

TEST(SqlNormalizer, Companions) {
  EXPECT_EQ(P::AgregarSaltoLineaEnToken("   FROM t", "FROM"), " \r\nFROM t");
  EXPECT_EQ(P::AgregarSaltoLineaEnToken("a  fromx b", "FROM"), "a\r\nfromx b");
  EXPECT_EQ(P::AgregarSaltoLineaEnToken(" FROM t", "FROM"), " FROM t");
  EXPECT_EQ(P::LimpiarSaltosDeLineaContinuos(" a\r\n  \r\n\r\nb\n\t\nc "), "a\r\nb\nc");
  EXPECT_EQ(P::LimpiarSaltoDeLineaInicioFinal("a\r\nb\r\n"), "a\r\nb");
  EXPECT_EQ(P::IdentificadoresEnMayusculas("select x as y order  by z order by w"),
            "SELECT x AS y order  by z ORDER BY w");
  EXPECT_EQ(P::IdentificadoresEnMayusculas("select 'select'"), "SELECT 'select'");
  EXPECT_TRUE(P::regexMatch("a\nFROM b", "^from"));
  EXPECT_EQ(P::regexReplace("a.b", "a.b", "x"), "x");
  EXPECT_EQ(P::regexUpperCase("Select selection", " select "), "SELECT selection");
}

TEST(SqlNormalizer, IsIdempotentOnItsOwnOutput) {
  const char* texts[] = {
      "select a,b from t where x=1 order by a",
      "select a -- c\n, b from t",
      "select x.y , ( select max( z ) from u ) as m from t left join w on t.a=w.a",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    std::string once = P::FixSQLtext(t);
    EXPECT_EQ(P::FixSQLtext(once), once);
  }
}

// Deterministic generator (the test's own, so that the texts do not change with the library).
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : state_(seed) {}
  size_t Below(size_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((state_ >> 33) % n);
  }
  bool OneIn(size_t n) { return Below(n) == 0; }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
  std::string MixedCase(std::string_view word) {
    std::string out(word);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z' && OneIn(2)) c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }

 private:
  uint64_t state_;
};

const char* const kKeywords[] = {"select", "distinct", "as",    "coalesce", "sum",   "max",
                                 "count",  "case",     "from",  "inner",    "left",  "right",
                                 "outer",  "join",     "on",    "where",    "and",   "or",
                                 "between", "order by", "asc",  "desc",     "group by", "having",
                                 "order",  "group",    "by",    "when",     "then",  "end"};

// Blanks of every kind: \s, the Unicode \h and \v ones, and line breaks in both orders.
const char* const kBlanks[] = {" ",  " ",  "  ",   "   ", "\t", "\r\n", "\n", "\r", "\n\r",
                               "\v", "\f", "\u00a0", "\u1680", "\u180e", "\u2000", "\u200a",
                               "\u202f", "\u205f", "\u3000", "\u0085", "\u2028"};

// A SELECT of the kind the module writes, laid out carelessly.
std::string Statement(TRandom& r) {
  static const char* const names[] = {"cod_empr", "T.NOM", "a", "x1", "fec_desd", "e . cod",
                                      ":p", ":PCodEmpr", "'A'", "'it''s'", "\"Qu oted\"", "0",
                                      "12.5", "fromage", "desc_x", "sum(a)", "coalesce( a , 0 )",
                                      "count(*)", "{IF x}", "u.left_x"};
  static const char* const ops[] = {"=", " = ", "<=", ">=", "!=", "<>", " <> ", "=  ", "<", ">"};
  static const char* const extras[] = {"-- note\n", "/* c, d */", "( select max( z ) from u )",
                                       ",", " , ", "\u017f", "\u212a", "\xee\x80\x80"};
  auto blank = [&] { return r.OneIn(3) ? std::string(r.Pick(kBlanks)) : std::string(" "); };
  auto kw = [&](std::string_view w) { return blank() + r.MixedCase(w) + blank(); };
  std::string s = r.OneIn(4) ? blank() : "";
  s += r.MixedCase("select") + blank();
  if (r.OneIn(5)) s += kw("distinct");
  for (size_t n = 1 + r.Below(6); n > 0; --n) {
    s += r.Pick(names);
    if (r.OneIn(4)) s += kw("as") + "c" + std::to_string(n);
    if (r.OneIn(8)) s += r.Pick(extras);
    if (n > 1) s += r.OneIn(3) ? blank() + "," + blank() : ",";
  }
  s += kw("from") + "nm_incap i";
  for (size_t n = r.Below(3); n > 0; --n) {
    s += kw(r.OneIn(2) ? "inner join" : "left outer join") + "nm_contr c" + kw("on") + "c.x" +
         r.Pick(ops) + "i . x";
  }
  if (!r.OneIn(3)) {
    s += kw("where");
    for (size_t n = 1 + r.Below(4); n > 0; --n) {
      s += r.Pick(names) + std::string(r.Pick(ops)) + r.Pick(names);
      if (r.OneIn(6)) s += r.Pick(extras);
      if (n > 1) s += kw(r.OneIn(2) ? "and" : "or");
    }
  }
  if (r.OneIn(3)) s += kw("group by") + r.Pick(names);
  if (r.OneIn(3)) s += kw("order by") + r.Pick(names) + (r.OneIn(2) ? kw("desc") : "");
  if (r.OneIn(4)) s += blank();
  return s;
}

// Any text, made of the characters the rewrites look at.
std::string Noise(TRandom& r) {
  static const char* const pieces[] = {
      ",", ",", "=", "<", ">", "!", "(", ")", "{", "}", ".", ":", ";", "*", "<=", ">=", "!=",
      "<>", "'", "\"", "'a b'", "\"x,y\"", "--", "-- c\n", "/*", "*/", "/* x */", "a", "b1",
      "_", "t", "9", "\u017f", "\u212a", "k", "s", "\xee\x80\x80", "\xff", "\xc3", "\x80",
      "\xe2\x80", "", "\u00e9", "\u20ac",
      // Where a match takes what the next one would begin with, or backtracks.
      ",  \u00a0\n", ",\t \u2000\u3000\r", "a . b . c", "t.u.v", "x\u017felect", "_\u017fum",
      "a\u017fc", "\u212aey"};
  std::string s;
  for (size_t n = r.Below(40); n > 0; --n) {
    switch (r.Below(4)) {
      case 0:
        s += r.Pick(kBlanks);
        break;
      case 1:
        s += r.MixedCase(r.Pick(kKeywords));
        break;
      default: {
        const char* p = r.Pick(pieces);
        s.append(p, *p ? std::char_traits<char>::length(p) : 1);  // the empty one stands for NUL
      }
    }
  }
  return s;
}

std::string Escaped(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// The walks give, byte for byte, what the regular-expression passes give.
TEST(SqlNormalizer, MatchesTheRegularExpressionPasses) {
  TRandom r(20240611);
  std::vector<std::string> texts;
  for (int i = 0; i < 600; ++i) texts.push_back(Statement(r));
  for (int i = 0; i < 4000; ++i) texts.push_back(Noise(r));
  int failures = 0;
  auto check = [&](const char* what, const std::string& in, const std::string& want,
                   const std::string& got) {
    if (want == got || ++failures > 5) return;
    ADD_FAILURE() << what << " of \"" << Escaped(in) << "\"\n  regex: \"" << Escaped(want)
                  << "\"\n  walks: \"" << Escaped(got) << "\"";
  };
  for (const std::string& t : texts) {
    check("FixSQLtext", t, oracle::FixSQLtext(t), P::FixSQLtext(t));
    check("LimpiarSaltosDeLineaContinuos", t, oracle::LimpiarSaltosDeLineaContinuos(t),
          P::LimpiarSaltosDeLineaContinuos(t));
    check("LimpiarSaltoDeLineaInicioFinal", t, oracle::LimpiarSaltoDeLineaInicioFinal(t),
          P::LimpiarSaltoDeLineaInicioFinal(t));
    check("IdentificadoresEnMayusculas", t, oracle::IdentificadoresEnMayusculas(t),
          P::IdentificadoresEnMayusculas(t));
    for (const char* token : {"FROM", "where", "sk_1", "2x"}) {
      check(token, t, oracle::AgregarSaltoLineaEnToken(t, token),
            P::AgregarSaltoLineaEnToken(t, token));
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace zn::sqlp

/*
 * Checks TRegEx through its instance and static calls: options, groups, repeated and empty
 * matches, replacement, splitting, escaping and errors. Subjects are UTF-8 and positions are
 * zero-based byte offsets. A bad pattern, subject or offset has to raise ERegExError, so that
 * false can be read as a true "no match".
 */
#include "rtl/regex.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace zn {
namespace {

// The pairs with the same pattern and subject show what one option changes: "^b$" finds the middle
// line just with roMultiLine, and "a.c" crosses a line break just with roSingleLine. Ignoring case
// has to cover accented letters too.
TEST(RegEx, Options) {
  static const struct {
    const char* pattern;
    TRegExOption options;
    const char* subject;
    bool match;
  } cases[] = {
      {"\\bFROM\\b\\s+\\bNM_INCAP\\b\\s*[,]", roIgnoreCase | roMultiLine, "select *\r\nfrom nm_incap , x", true},
      {"\\bFROM\\b\\s+\\bNM_INCAP\\b\\s*[,]", roIgnoreCase | roMultiLine, "select * from nm_incap i", false},
      {"^b$", roNone, "a\nb\nc", false},
      {"^b$", roMultiLine, "a\nb\nc", true},
      {"a.c", roNone, "a\nc", false},
      {"a.c", roSingleLine, "a\nc", true},
      {"ACCIÓN", roIgnoreCase, "la acción", true},
      {"ñ", roIgnoreCase, "Ñ", true},
      {"\\bRMT\\_", roIgnoreCase, "rmt_inca", true},
      {"a b # comment", roExtended, "ab", true},
      {"\\h+x", roNone, "\t x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(TRegEx::IsMatch(c.subject, c.pattern, c.options), c.match) << c.subject;
  }
}

TEST(RegEx, MatchGroups) {
  TRegEx re("(\\w+)@(x)?(\\w+)");
  TMatch m = re.Match("mail: ana@host now");
  ASSERT_TRUE(m.Success);
  EXPECT_EQ(m.Index, 6u);
  EXPECT_EQ(m.Value, "ana@host");
  // Group 0 is the whole match, so three parentheses give four entries, while GroupCount below
  // leaves it out and says 3.
  ASSERT_EQ(m.Groups.size(), 4u);
  EXPECT_EQ(m.Groups[1].Value, "ana");
  // An optional group that took no part keeps its place in Groups with Success false, so the
  // numbers of later groups do not shift.
  EXPECT_FALSE(m.Groups[2].Success);
  EXPECT_EQ(m.Groups[3].Index, 10u);
  EXPECT_FALSE(re.Match("nothing").Success);
  // Offset 5 starts the search at "ost", past the "@" the pattern needs.
  EXPECT_FALSE(re.IsMatch("ana@host", 5));
  TRegEx copy = re;
  EXPECT_EQ(copy.GroupCount(), 3u);
}

TEST(RegEx, MatchesAndEmptyMatches) {
  EXPECT_EQ(TRegEx("\\d+").Matches("a1b22c333").size(), 3u);
  const auto empties = TRegEx("x*").Matches("axxb");
  ASSERT_EQ(empties.size(), 4u);  // "" at 0, "xx" at 1, "" at 3, "" at 4
  EXPECT_EQ(empties[1].Value, "xx");
  // "añb" is three characters in four bytes, with empty matches at 0, 1, 3 and 4. Stepping byte by
  // byte would add one inside "ñ".
  EXPECT_EQ(TRegEx("").Matches("añb").size(), 4u);  // steps over whole UTF-8 characters
}

// Both $1 and \1 name a group, and $$ gives a plain dollar sign. "x*" matches emptily before "a",
// before "b" and at the end of "ab", hence the three dashes.
TEST(RegEx, Replace) {
  static const struct {
    const char* pattern;
    TRegExOption options;
    const char* subject;
    const char* replacement;
    const char* out;
  } cases[] = {
      {"(\\S)(\\s{3,})", roIgnoreCase | roMultiLine, "a    b", "$1\r\n$2", "a\r\n    b"},
      {"(\\,)(\\S)", roNone, "a,b,c", "$1 $2", "a, b, c"},
      {"(\\w+)\\s*(\\.)\\s*(\\w+)", roNone, "t . c", "\\1\\2\\3", "t.c"},
      {"\\r\\n\\s*\\r\\n", roIgnoreCase | roMultiLine | roSingleLine, "a\r\n \r\nb", "\r\n", "a\r\nb"},
      {"x", roNone, "axbx", "$$", "a$b$"},
      {"(a)", roNone, "a", "${1}${1}", "aa"},
      {"x*", roNone, "ab", "-", "-a-b-"},
      {"^(\\n|\\r|\\r\\n|\\n\\r)", roMultiLine, "a\n\nb", "", "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(TRegEx(c.pattern, c.options).Replace(c.subject, c.replacement), c.out);
  }
  // The third argument caps the replacements, so the "o"s of "boo" stay.
  EXPECT_EQ(TRegEx("o").Replace("foo boo", "0", 2), "f00 boo");
  EXPECT_EQ(TRegEx::Replace("A and B", "\\b\\s*and\\s*\\b", " y ", roIgnoreCase), "A y B");
}

TEST(RegEx, Split) {
  EXPECT_EQ(TRegEx("\\s*,\\s*").Split("a , b,c"), (std::vector<std::string>{"a", "b", "c"}));
  // Separators at either end yield empty pieces, not fewer pieces.
  EXPECT_EQ(TRegEx(",").Split(",a,"), (std::vector<std::string>{"", "a", ""}));
}

TEST(RegEx, ErrorsAreNeverNoMatch) {
  try {
    TRegEx bad("(abc");
    FAIL();
  } catch (const ERegExError& e) {
    // The missing parenthesis is noticed at the end of the four-character pattern, hence offset 4.
    EXPECT_NE(e.Message().find("at offset 4"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(TRegEx("[z-a]"), ERegExError);
  EXPECT_THROW(TRegEx("a").IsMatch("\xff\xfe"), ERegExError);      // invalid UTF-8
  EXPECT_THROW(TRegEx("a").Match("abc", 10), ERegExError);         // offset past the end
  // Each "a" can match by either alternative, so 40 of them give about 2^40 paths before the "!"
  // rules out a match.
  EXPECT_THROW(TRegEx("^(a|a)*$").IsMatch(std::string(40, 'a') + "!"), ERegExError);  // match limit
}

TEST(RegEx, Escape) {
  const std::string text = "a.b*(c)$";
  EXPECT_TRUE(TRegEx::IsMatch(text, TRegEx::Escape(text)));
  EXPECT_FALSE(TRegEx::IsMatch("aXb*(c)$", TRegEx::Escape(text)));
}

}  // namespace
}  // namespace zn

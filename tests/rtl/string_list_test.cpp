/*
 * Checks TStringList as a text holder, an indexed list, a delimited list, a name=value table and a
 * sorted set. The cases share one rule: text is compared without regard to case unless
 * SetCaseSensitive says otherwise. Several tests build one list step by step, so each expectation
 * depends on the calls before it.
 */
#include "rtl/string_list.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace zn {
namespace {

TEST(StringList, TextEndsEveryLineWithCrLf) {
  TStringList l;
  EXPECT_EQ(l.Text(), "");
  l.Add("SELECT a");
  l.Add("FROM t");
  EXPECT_EQ(l.Text(), "SELECT a\r\nFROM t\r\n");
  static const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},     {"a\r\nb\r\n", {"a", "b"}}, {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}}, {"", {}},               {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  // SetText replaces the content, so the one list serves all rows. CR LF counts as one break, but
  // "\n\r" counts as two, which puts an empty line between "a" and "b".
  for (const auto& c : cases) {
    l.SetText(c.text);
    EXPECT_EQ(l.ToVector(), c.lines) << c.text;
  }
}

TEST(StringList, IndexAndBounds) {
  TStringList l{"Uno", "dos"};
  EXPECT_EQ(l.IndexOf("DOS"), 1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("DOS"), -1);
  try {
    (void)l[2];
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  l.Insert(0, "cero");
  // The target is the index after removal: "cero" leaves 0 and ends up at 2, behind "dos".
  l.Move(0, 2);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"Uno", "dos", "cero"}));
  l.Exchange(0, 1);
  l.Delete(2);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"dos", "Uno"}));
  int x = 0;
  l.SetObject(1, &x);
  EXPECT_EQ(l.Objects(1), &x);
  std::string joined;
  for (const std::string& s : l) joined += s;
  EXPECT_EQ(joined, "dosUno");
}

// Without StrictDelimiter a space separates items as a comma does, so "a b" is written back as
// "a,b". A quoted item keeps its spaces and doubles its inner quotes, and a trailing comma adds an
// empty item.
TEST(StringList, CommaAndDelimitedText) {
  static const struct {
    const char* in;
    std::vector<std::string> lines;
    const char* out;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}, "a,b,c"},
      {"\"a b\",c", {"a b", "c"}, "\"a b\",c"},
      {"a b", {"a", "b"}, "a,b"},
      {"\"x\"\"y\",", {"x\"y", ""}, "\"x\"\"y\","},
      {"a,,b", {"a", "", "b"}, "a,,b"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetCommaText(c.in);
    EXPECT_EQ(l.ToVector(), c.lines) << c.in;
    EXPECT_EQ(l.CommaText(), c.out) << c.in;
  }
  TStringList l;
  l.Delimiter = ';';
  l.StrictDelimiter = true;
  l.SetDelimitedText("a b;c");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a b", "c"}));
  EXPECT_EQ(l.DelimitedText(), "a b;c");
}

TEST(StringList, NamesAndValues) {
  TStringList l{"COD=1", "Nom=Ana=B", "sin"};
  EXPECT_EQ(l.Values("cod"), "1");
  // The name ends at the first "=", so the value may contain more of them.
  EXPECT_EQ(l.Values("NOM"), "Ana=B");
  EXPECT_EQ(l.Values("x"), "");
  EXPECT_EQ(l.Names(1), "Nom");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(1), "Ana=B");
  l.SetValues("COD", "2");
  l.SetValues("nuevo", "3");
  // An empty value removes the line, whereas an unknown name, as in the call above, adds one.
  l.SetValues("Nom", "");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"COD=2", "sin", "nuevo=3"}));
}

TEST(StringList, SortedAndDuplicates) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"pera", "Banano", "manzana", "BANANO"}) l.Add(s);
  // "BANANO" equals "Banano" without case and is dropped silently, the behaviour before Duplicates
  // is set.
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"Banano", "manzana", "pera"}));
  int index;
  EXPECT_TRUE(l.Find("MANZANA", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.Find("naranja", index));
  // On a miss, index is where the text would go: after "manzana" at 1, before "pera" at 2.
  EXPECT_EQ(index, 2);
  // A position chosen by the caller could break the order, so Insert is refused on a sorted list.
  EXPECT_THROW(l.Insert(0, "x"), Exception);
  l.Duplicates = dupError;
  EXPECT_THROW(l.Add("pera"), Exception);
  l.Duplicates = dupAccept;
  l.Add("pera");
  EXPECT_EQ(l.Count(), 4);
  TStringList copy;
  copy.Assign(l);
  EXPECT_TRUE(copy.Sorted());
  EXPECT_EQ(copy, l);
  int changes = 0;
  copy.OnChange = [&] { ++changes; };
  copy.BeginUpdate();
  copy.AddStrings(TStringList{"a", "b"});
  copy.EndUpdate();
  // Both additions fall between BeginUpdate and EndUpdate and are reported once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(copy.Strings(0), "a");
}

}  // namespace
}  // namespace zn

// Edits through the SELECT's setters, as a property over a table of statements and edits: after
// every edit the statement reads the parts the edit meant (the edited part, every other part as
// it was), and its text re-parses to the same parts. The statements have every clause present
// and absent, comments and line breaks at their ends; the edits touch the first and the last
// item and end in comments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl/sys_utils.h"
#include "sqlparser/select_statement.h"

namespace zn::sqlp {
namespace {

// Blank runs (line breaks included) read as one blank; trimmed.
std::string Flat(std::string_view text) {
  std::string out;
  // A blank is only remembered here and written once another character follows, so "  a \r\n b "
  // gives "a b". A run at the end is never written. Blanks inside quotes and comments are folded
  // the same way.
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// An item that is not a T comes back as a null pointer, and the callers use the pointers
// unchecked, so T must be the class the list really holds. A null list gives no items.
template <class T>
std::vector<T*> Items(TListOfSQLTokenLists* list) {
  std::vector<T*> out;
  if (!list) return out;
  for (list->First(); !list->Eof(); list->Next())
    out.push_back(dynamic_cast<T*>(list->CurrentList()));
  return out;
}

// What the statement reads as, part by part.
struct Snapshot {
  std::vector<std::string> fields;  // name "=" alias (the value's text for an expression)
  std::vector<std::string> tables;  // name "=" alias
  // An absent clause and an empty one both read as "", so a snapshot does not tell them apart.
  std::string where, group, having;
  std::vector<std::string> order;
  // Kept beside the items because the list's text could go wrong, for instance at a separator,
  // while each item still reads correctly.
  std::string orderList;           // the ORDER BY list's own text
  std::vector<std::string> joins;  // each join clause's text, and the join list's
  std::vector<std::string> on;     // each ON condition
  // The default compares every member, so a part added to Snapshot is checked without further work
  // here; only Read and the printing need to learn about it.
  bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this operator when two snapshots differ and prints both sides with it. Brackets
// mark where each text begins and ends.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  os << "fields:";
  for (auto& f : s.fields) os << " [" << f << "]";
  os << " tables:";
  for (auto& t : s.tables) os << " [" << t << "]";
  os << " where [" << s.where << "] group [" << s.group << "] having [" << s.having << "] order:";
  for (auto& o : s.order) os << " [" << o << "]";
  os << " order list [" << s.orderList << "]";
  os << " joins:";
  for (auto& j : s.joins) os << " [" << j << "]";
  os << " on:";
  for (auto& o : s.on) os << " [" << o << "]";
  return os;
}

Snapshot Read(TSelectSQLStatement* s) {
  Snapshot r;
  for (TSQLSelectField* f : Items<TSQLSelectField>(s->StatementFields())) {
    // An expression has no field reference, so its flattened text takes the place of the name.
    std::string name = f->FieldRef() ? f->FieldPrefix() + f->FieldName() : Flat(f->AsString());
    r.fields.push_back(name + "=" + f->FieldAlias());
  }
  for (TSQLTable* t : Items<TSQLTable>(s->StatementTables())) {
    r.tables.push_back(t->TableName() + "=" + t->TableAlias());
  }
  r.where = s->WhereClause() ? Flat(s->WhereClause()->AsString()) : "";
  r.group = s->GroupByClause() ? Flat(s->GroupByClause()->AsString()) : "";
  r.having = s->HavingClause() ? Flat(s->HavingClause()->AsString()) : "";
  for (TSQLOrderByReference* o : Items<TSQLOrderByReference>(s->OrderByClause())) {
    r.order.push_back(Flat(o->AsString()));
  }
  r.orderList = s->OrderByClause() ? Flat(s->OrderByClause()->AsString()) : "";
  // Without joins both vectors stay empty. With two joins, on holds two entries and joins three,
  // the last being the text of the whole list.
  if (s->JoinClauseList()) {
    for (TJoinClause* j : Items<TJoinClause>(s->JoinClauseList())) {
      r.joins.push_back(Flat(j->AsString()));
      r.on.push_back(j->JoinOnPredicate() ? Flat(j->JoinOnPredicate()->AsString()) : "");
    }
    r.joins.push_back(Flat(s->JoinClauseList()->AsString()));
  }
  return r;
}

struct Parsed {
  TAdvancedSQLParser parser;
  explicit Parsed(std::string_view text) {
    parser.SetText(text);
    while (parser.TokenType() != stEnd) parser.NextToken();
  }
  TSelectSQLStatement* stm() {
    // Null when the current statement is not a SELECT, which the test asserts before it reads any
    // part.
    return dynamic_cast<TSelectSQLStatement*>(parser.CurrentStatement());
  }
};

struct Edit {
  const char* name;
  // Whether the edit applies to the statement as read.
  std::function<bool(const Snapshot&)> applies;
  // Changes the real statement through its setters, while expect makes the matching change to a
  // snapshot by hand. The two must be kept in step when an edit is altered.
  std::function<void(TSelectSQLStatement*)> apply;
  // What the statement reads as after the edit.
  std::function<void(Snapshot&)> expect;
};

auto Always = [](const Snapshot&) { return true; };

const std::vector<Edit>& Edits() {
  // Built once, on the first call. The conditions keep edits to statements they suit: GROUP BY is
  // replaced only where there is no HAVING, HAVING is set only where there is a GROUP BY, and a
  // field alias only where none is present.
  static const std::vector<Edit> edits = {
      {"where", Always, [](auto* s) { s->WhereClause()->SetAsString("x2 = 1"); },
       [](Snapshot& e) { e.where = "x2 = 1"; }},
      {"where ending in a line comment", Always,
       [](auto* s) { s->WhereClause()->SetAsString("y = 2 -- c"); },
       [](Snapshot& e) { e.where = "y = 2 -- c"; }},
      {"where ending in a block comment", Always,
       [](auto* s) { s->WhereClause()->SetAsString("y = :P /* c */"); },
       [](Snapshot& e) { e.where = "y = :P /* c */"; }},
      {"group by", [](const Snapshot& s) { return s.having.empty(); },
       [](auto* s) { s->GroupByClause()->SetAsString("g1, g2"); },
       [](Snapshot& e) { e.group = "g1, g2"; }},
      {"having", [](const Snapshot& s) { return !s.group.empty(); },
       [](auto* s) { s->HavingClause()->SetAsString("COUNT(*) > 2 -- more"); },
       [](Snapshot& e) { e.having = "COUNT(*) > 2 -- more"; }},
      {"order by", Always, [](auto* s) { s->OrderByClause()->SetAsString("o1 DESC, o2 -- last"); },
       [](Snapshot& e) {
         // The comment at the end belongs to the last item and not to the list as a whole.
         e.order = {"o1 DESC", "o2 -- last"};
       }},
      {"select list", Always, [](auto* s) { s->StatementFields()->SetAsString("c, d"); },
       [](Snapshot& e) {
         e.fields = {"c=", "d="};
       }},
      {"alias of the first field", [](const Snapshot& s) { return s.fields[0].back() == '='; },
       [](auto* s) { Items<TSQLSelectField>(s->StatementFields()).front()->SetFieldAlias("F1"); },
       [](Snapshot& e) { e.fields.front() += "F1"; }},
      {"alias of the last field", [](const Snapshot& s) { return s.fields.back().back() == '='; },
       [](auto* s) { Items<TSQLSelectField>(s->StatementFields()).back()->SetFieldAlias("FL"); },
       [](Snapshot& e) { e.fields.back() += "FL"; }},
      {"descending first item",
       [](const Snapshot& s) {
         // An item without a blank is a bare name with no direction yet, so adding DESC gives the
         // expected text. "a" qualifies, while "a DESC" or an item followed by a comment does not.
         return !s.order.empty() && s.order.front().find(' ') == std::string::npos;
       },
       [](auto* s) {
         Items<TSQLOrderByReference>(s->OrderByClause()).front()->SetOrderedAscending(false);
       },
       [](Snapshot& e) { e.order.front() += " DESC"; }},
      {"descending last item",
       [](const Snapshot& s) {
         // With a single item this is the same one the previous edit changes; with "a, b" only b
         // is touched, and the separator before it must survive.
         return !s.order.empty() && s.order.back().find(' ') == std::string::npos;
       },
       [](auto* s) {
         Items<TSQLOrderByReference>(s->OrderByClause()).back()->SetOrderedAscending(false);
       },
       [](Snapshot& e) { e.order.back() += " DESC"; }},
      {"alias of the first table", Always,
       [](auto* s) { Items<TSQLTable>(s->StatementTables()).front()->SetTableAlias("TT"); },
       [](Snapshot& e) {
         std::string& t = e.tables.front();
         // Cuts behind the equals sign, so a table that already has an alias gets it replaced:
         // both "t=" and "t=x" become "t=TT".
         t = t.substr(0, t.find('=') + 1) + "TT";
       }},
      {"condition of the last join", [](const Snapshot& s) { return !s.on.empty(); },
       [](auto* s) {
         Items<TJoinClause>(s->JoinClauseList()).back()->JoinOnPredicate()->SetAsString(
             "v.k2 = t.k2 -- on");
       },
       [](Snapshot& e) {
         // Taken before the next line overwrites the condition, since the old text is what has to
         // be found in the join texts.
         const std::string old = "ON " + e.on.back();
         e.on.back() = "v.k2 = t.k2 -- on";
         for (std::string& j : e.joins) {
           // The last join's condition shows up in two entries, its own text and that of the whole
           // list. For "ON v.k = u.k" the first join's entry has no match and stays as it is;
           // searching from the end picks the last join within the list's text.
           const size_t at = j.rfind(old);
           if (at != std::string::npos) j.replace(at, old.size(), "ON " + e.on.back());
         }
       }},
      {"where, then group by", [](const Snapshot& s) { return s.having.empty(); },
       [](auto* s) {
         // Two edits on one statement: the second has to find its place after the first has
         // changed the text. For "SELECT a FROM t" both clauses are new, and GROUP BY must land
         // behind the WHERE just written.
         s->WhereClause()->SetAsString("w = 1");
         s->GroupByClause()->SetAsString("g");
       },
       [](Snapshot& e) {
         e.where = "w = 1";
         e.group = "g";
       }},
  };
  return edits;
}

// Several statements have a clause following the one being edited. When an edit ends in a line
// comment, that clause must start on a new line, or the comment would swallow it when the text is
// parsed again.
const char* const kStatements[] = {
    "SELECT a FROM t",
    "SELECT a, b FROM t WHERE x = 1",
    "SELECT a, b FROM t GROUP BY a",
    "SELECT a FROM t GROUP BY a HAVING COUNT(*) > 1",
    "SELECT a, b FROM t ORDER BY a",
    "SELECT a, b FROM t WHERE x = 1 GROUP BY a HAVING MAX(b) > 1 ORDER BY a, b",
    "SELECT a FROM t ORDER BY a UNION SELECT b FROM u",
    "SELECT t.a AS aa, (SELECT MAX(c) FROM u) m FROM s.t t JOIN u ON u.k = t.k "
    "WHERE x IN (1, 2) ORDER BY aa",
    "SELECT a /* c */ FROM t -- end\n",
    "select a, \"b c\" from t where x = :P -- why\norder by a",
    "SELECT DISTINCT a, b FROM t, u WHERE t.k = u.k ORDER BY b",
    "SELECT a FROM t JOIN u ON u.k = t.k LEFT JOIN v ON v.k = u.k",
    "SELECT a FROM t JOIN u ON u.k = t.k /* c */ WHERE x = 1 GROUP BY a",
};

TEST(EditReparseTest, EveryEditReadsAsMeantAndReparsesTheSame) {
  int tried = 0;
  for (const char* text : kStatements) {
    for (const Edit& edit : Edits()) {
      SCOPED_TRACE(std::string(text) + " / " + edit.name);
      // The expectation comes from a separate parse of the unedited text, so a fault in the edit
      // cannot leak into what it is compared with.
      Parsed original(text);
      ASSERT_NE(original.stm(), nullptr);
      Snapshot expected = Read(original.stm());
      if (!edit.applies(expected)) continue;
      edit.expect(expected);
      // The list's text is rebuilt from the expected items, joined by ", ", so that edits need to
      // describe only the items: "a" and "b DESC" give "a, b DESC".
      expected.orderList.clear();
      for (const std::string& o : expected.order) {
        expected.orderList += (expected.orderList.empty() ? "" : ", ") + o;
      }
      ++tried;

      Parsed p(text);
      edit.apply(p.stm());
      // Checks the edited statement in memory first; the check after the second parse then shows
      // that its text says the same. Either could hold without the other.
      EXPECT_EQ(Read(p.stm()), expected) << "edited text: " << p.stm()->AsString();
      Parsed again(p.stm()->AsString());
      ASSERT_NE(again.stm(), nullptr);
      EXPECT_EQ(again.stm()->StatusCode(), 0);
      EXPECT_EQ(Read(again.stm()), expected) << "edited text: " << p.stm()->AsString();
      EXPECT_EQ(again.stm()->AsString(), TBasicSQLParser::FixSQLtext(p.stm()->AsString()));
    }
  }
  // Guards against conditions that have become too narrow, which would skip nearly every pair and
  // still pass. Thirteen statements and fourteen edits make 182 pairs at most, and more than 100
  // have to be tried.
  EXPECT_GT(tried, 100);
}

}  // namespace
}  // namespace zn::sqlp

// Fuzz target of the full statement parse: for any input text, as it stands and with "SELECT "
// in front (so that most inputs reach the SELECT statement's clauses),
//  - the parse ends (no hang) and raises nothing but the parser's own errors: a text that does
//    not fit the grammar raises zn::Exception, never a failed internal check (EAssertionFailed)
//    or anything else;
//  - a parsed statement writes back its (normalised) text exactly, and so does its re-parse;
//  - the join analyser's readings (main table, tables, field names, clause texts) do not fail;
//  - rewriting the WHERE and ORDER BY clauses keeps the rest of the text as it was, and the
//    edited text parses again without a failed internal check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rtl/exceptions.h"
#include "sqlanalysis/zsql_parser.h"
#include "sqlparser/select_statement.h"

using namespace zn::sqlp;

namespace {

std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n--- expected (%zu bytes)\n%s\n--- got (%zu bytes)\n%s\n", what,
               a.size(), Escaped(a).c_str(), b.size(), Escaped(b).c_str());
  std::abort();
}

// Parses `text` (already normalised) to its end. False when the parser refused it.
bool ParseAll(TAdvancedSQLParser& parser, const std::string& text) {
  try {
    parser.SetTextRaw(text);
    while (parser.TokenType() != stEnd) parser.NextToken();
  } catch (const EAssertionFailed& e) {
    Fail("internal check failed", text, e.what());
  } catch (const zn::EAbort&) {
    Fail("read past the end", text, "");
  } catch (const zn::Exception&) {
    return false;
  }
  return true;
}

// Rewrites a clause through `edit` and checks the statement's text around it.
template <class Part, class Edit>
void CheckEdit(TCustomSQLStatement* stm, Part* part, TSQLTokenList* window, Edit edit,
               const std::string& what) {
  if (!part || window->IsEmpty()) return;
  TSQLTokenHolderList* chain = stm->CurrentSQL();
  std::string before;
  for (PdllNode n = chain->Head()->dllnNext; n != window->Head()->dllnNext; n = n->dllnNext) {
    before += static_cast<TSQLTokenObj*>(n->dllnData)->TokenAsString();
  }
  std::string after;
  for (PdllNode n = window->Tail(); n != chain->Tail(); n = n->dllnNext) {
    after += static_cast<TSQLTokenObj*>(n->dllnData)->TokenAsString();
  }
  try {
    edit();
  } catch (const EAssertionFailed& e) {
    Fail("internal check failed in an edit", what, e.what());
  } catch (const zn::Exception&) {
    return;  // an edit text the parts refuse
  }
  std::string text;
  for (PdllNode n = window->Head()->dllnNext; n != window->Tail(); n = n->dllnNext) {
    text += static_cast<TSQLTokenObj*>(n->dllnData)->TokenAsString();
  }
  const std::string expected = before + text + after;
  if (stm->AsString() != expected) Fail("an edit broke the chain", expected, stm->AsString());
  TAdvancedSQLParser again;
  ParseAll(again, TBasicSQLParser::FixSQLtext(stm->AsString()));
}

void CheckText(const std::string& fixed, const std::string& fragment) {
  {
    TAdvancedSQLParser parser;
    if (ParseAll(parser, fixed)) {
      const std::string back = parser.CurrentStatement()->AsString();
      if (back != fixed) Fail("statement does not write back its text", fixed, back);
      TAdvancedSQLParser again;
      if (!ParseAll(again, back)) Fail("written text does not parse again", back, "");
      if (again.CurrentStatement()->AsString() != back) {
        Fail("re-parse does not write back", back, again.CurrentStatement()->AsString());
      }
      if (auto* s = dynamic_cast<TSelectSQLStatement*>(parser.CurrentStatement())) {
        if (s->StatementState() == sssStatementComplete && s->StatusCode() == 0) {
          CheckEdit(
              s, s->WhereClause(), s->WhereClause(),
              [&] { s->WhereClause()->SetAsString(fragment); }, fragment);
          if (s->OrderByClause()) {
            CheckEdit(
                s, s->OrderByClause(), s->OrderByClause()->TokenList(),
                [&] { s->OrderByClause()->SetAsString(fragment); }, fragment);
          }
        }
      }
    }
  }
  TZSQLParser analyser;
  try {
    analyser.SQLText().SetText(fixed);
    analyser.DoTotalParse();
  } catch (const EAssertionFailed& e) {
    Fail("internal check failed", fixed, e.what());
  } catch (const zn::Exception&) {
    return;
  }
  try {
    (void)analyser.MainTable();
    (void)analyser.Tablas();
    (void)analyser.FieldNames();
    (void)analyser.FieldNamesWithAlias();
    (void)analyser.HaveJoin();
    TZSQLParserClauses& c = analyser.SQLClauses();
    (void)c.SelectFromString();
    (void)c.SelectFieldsString();
    (void)c.FromString();
    (void)c.JoinString();
    (void)c.WherePosition();
    (void)c.GroupByString();
    (void)c.OrderByString();
    // A regular expression over text that is not UTF-8 raises a clear error.
    (void)analyser.HaveCrossJoin();
  } catch (const EAssertionFailed& e) {
    Fail("internal check failed in a reading", fixed, e.what());
  } catch (const zn::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  RegisterDefaultStatementClasses();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string fragment = text.substr(0, std::min<size_t>(text.size(), 32));
  CheckText(TBasicSQLParser::FixSQLtext(text), fragment);
  CheckText(TBasicSQLParser::FixSQLtext("SELECT " + text), fragment);
  return 0;
}

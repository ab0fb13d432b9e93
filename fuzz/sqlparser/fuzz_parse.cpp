// Fuzz target of the full statement parse: for any input text, as it stands and with "SELECT ",
// "INSERT INTO T ", "UPDATE T SET " and "DELETE FROM T WHERE " in front (so that most inputs
// reach the clauses of every statement kind),
//  - the parse ends (no hang) and raises nothing but the parser's own errors: a text that does
//    not fit the grammar raises zn::Exception, never a failed internal check (EAssertionFailed)
//    or anything else;
//  - a parsed statement writes back its (normalised) text exactly, and so does its re-parse;
//  - the join analyser's readings (main table, tables, field names, clause texts) do not fail;
//  - rewriting the WHERE and ORDER BY clauses of a SELECT, the WHERE clause of an UPDATE or
//    DELETE, an UPDATE's assignments and an INSERT's values keeps the rest of the text as it
//    was (but for one separator on either side where the new text would run into it), and the
//    edited text parses again without a failed internal check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/sqlparser/edit_check.h"
#include "rtl/exceptions.h"
#include "sqlanalysis/zsql_parser.h"
#include "sqlparser/delete_statement.h"
#include "sqlparser/insert_statement.h"
#include "sqlparser/select_statement.h"
#include "sqlparser/update_statement.h"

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
  // One separator may have come between the new text and either neighbour.
  if (!KeptAroundEdit(stm->AsString(), before, text, after)) {
    Fail("an edit broke the chain", before + text + after, stm->AsString());
  }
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
      TCustomSQLStatement* stm = parser.CurrentStatement();
      if (stm->StatusCode() == 0) {
        if (auto* d = dynamic_cast<TDeleteSQLStatement*>(stm);
            d && d->StatementState() == dssStatementComplete && d->WhereClause()) {
          CheckEdit(
              d, d->WhereClause(), d->WhereClause(),
              [&] { d->WhereClause()->SetAsString(fragment); }, fragment);
        }
        if (auto* u = dynamic_cast<TUpdateSQLStatement*>(stm);
            u && u->StatementState() == ussStatementComplete && u->WhereClause()) {
          CheckEdit(
              u, u->WhereClause(), u->WhereClause(),
              [&] { u->WhereClause()->SetAsString(fragment); }, fragment);
          CheckEdit(
              u, u->UpdateExpressions(), u->UpdateExpressions()->TokenList(),
              [&] { u->UpdateExpressions()->SetAsString(fragment); }, fragment);
        }
        if (auto* i = dynamic_cast<TInsertSQLStatement*>(stm);
            i && i->StatementState() == issStatementComplete && i->InsertValues()) {
          CheckEdit(
              i, i->InsertValues(), i->InsertValues()->TokenList(),
              [&] { i->InsertValues()->SetAsString("(" + fragment + ")"); }, fragment);
        }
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
  for (const char* lead : {"SELECT ", "INSERT INTO T ", "UPDATE T SET ", "DELETE FROM T WHERE "}) {
    CheckText(TBasicSQLParser::FixSQLtext(lead + text), fragment);
  }
  return 0;
}

// The join analyser's parsed SQL: the statement written back with its columns qualified and
// further tables joined (SQLParsed), and the main table's alias replaced by its name
// (TableAliasReplace).
#include <unordered_map>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/regex.h"
#include "rtl/sys_utils.h"
#include "sqlanalysis/zsql_parser.h"

namespace zn::sqlp {

namespace {

std::string KeyOf(std::string_view text) {
  return UpperCase(TZSQLParser::CleanAndTrim(text));
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// A comment marker "/*<label>-<what>*/"; a label that would end or open a comment is refused.
std::string Marker(const std::string& label, const char* what) {
  if (label.find("*/") != std::string::npos || label.find("/*") != std::string::npos) {
    throw Exception("La etiqueta de las uniones no puede contener \"/*\" ni \"*/\"");
  }
  return "/*" + label + "-" + what + "*/";
}

// `text` as a replacement that TRegEx::Replace writes as it stands.
std::string LiteralReplacement(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // A name such as T$1 becomes T$$1; otherwise the replacement would read $1 as a group
    // reference.
    if (ch == '$' || ch == '\\') out += ch;
    out += ch;
  }
  return out;
}

bool IsName(const TSQLTokenObj* token) {
  return token->TokenType() == stSymbol || token->TokenType() == stQuotedSymbol;
}

// The select fields of the statement by the token that is their name (the first field whose
// tokens hold a token of its name), and by their name.
struct TFieldTokens {
  std::unordered_map<const TSQLTokenObj*, TSQLSelectField*> byToken;
  std::unordered_map<std::string, TSQLSelectField*> byName;

  explicit TFieldTokens(TCustomSQLStatement* stm) {
    TListOfSQLTokenLists* all = stm->AllFields();
    // The loop moves the list's own cursor, on which CurrentList depends. emplace keeps the first
    // entry when two fields share a name.
    for (all->First(); !all->Eof(); all->Next()) {
      auto* field = dynamic_cast<TSQLSelectField*>(all->CurrentList());
      if (!field) continue;
      const std::string name = KeyOf(field->FieldName());
      byName.emplace(name, field);
      for (PdllNode n = field->Head()->dllnNext; n != field->Tail(); n = n->dllnNext) {
        const auto* token = static_cast<const TSQLTokenObj*>(n->dllnData);
        // The key is the token's address, so a later lookup succeeds only for token objects shared
        // with CurrentSQL.
        if (KeyOf(token->TokenAsString()) == name) byToken.emplace(token, field);
      }
    }
  }
};

}  // namespace

// Copies the statement token by token into r, putting a table prefix before the columns it can
// place. The choice rests on what r already holds (FROM, WHERE, ORDER or a sub-select) and on a,
// the text of the current select item or word. When joins are waiting, r is parsed again and its
// clauses are put back together with the added tables and conditions.
std::string TZSQLParser::SQLParsed() {
  const std::string name = MainTableName();
  const std::string alias = MainTableAlias();
  const std::string fromPattern = Trim(alias).empty()
                                      ? "\\bFROM\\b\\s+\\b" + TRegEx::Escape(name) + "\\b"
                                      : "\\bFROM\\b\\s+\\b" + TRegEx::Escape(name) + "\\b\\s+\\b" +
                                            TRegEx::Escape(alias) + "\\b";
  const TZSQLParserTablasList tables = Tablas();
  // Comes before the early return, so the tables are loaded even when no column is qualified. The
  // loop over the tokens then only reads the dictionary.
  for (const TZSQLParserTablasItem& t : tables.Items) {
    if (FDiccTablas) FDiccTablas->Add(t.TableName);
  }
  TCustomSQLStatement* stm = CurrentStatement();
  // Without FCompleteFieldNames the text leaves as parsed: no prefixes are written and FJoinList
  // is not applied.
  if (!FCompleteFieldNames) return Trim(stm->AsString());

  const TRegEx from(fromPattern, roIgnoreCase);
  // (From the sub-select's keyword on: its first column is not qualified either.)
  const TRegEx subSelect("[(]\\s*\\bSELECT\\b", roIgnoreCase);
  const TRegEx caseOpen("\\(CASE\\s*.*[^\\)]", roIgnoreCase);
  const TRegEx caseClosed("\\(CASE\\s*.*[^\\)]END\\)", roIgnoreCase);
  // Tested on a, the open and closed forms tell whether an argument list is still running:
  // "SUM(IMPORTE" matches the open form only, "SUM(IMPORTE)" also the closed one.
  const TRegEx functionOpen("\\w+\\s*\\(.*[^\\)]");
  const TRegEx functionClosed("\\w+\\s*\\(.*[^\\)]\\)");
  const std::string mainTable = MainTable();
  const TFieldTokens fields(stm);
  // The table that owns a column, by the dictionary; empty when none does.
  std::unordered_map<std::string, std::string> ownerOf;
  auto tableOfField = [&](const std::string& column) -> std::string {
    if (!FDiccTablas) return "";
    auto it = ownerOf.find(column);
    if (it != ownerOf.end()) return it->second;
    std::string owner;
    // The first table in the order of Tablas wins when several list the column. A miss is cached
    // as an empty owner, so it is not searched again.
    for (const TZSQLParserTablasItem& t : tables.Items) {
      if (!FDiccTablas->getTableFieldName(t.TableName, column, false).empty()) {
        owner = t.TableName;
        break;
      }
    }
    ownerOf.emplace(column, owner);
    return owner;
  };

  std::string r;
  std::string a;
  bool subSelectSeen = false;
  bool fromSeen = false;
  const TSQLTokenObj* previous = nullptr;
  TSQLTokenHolderList* sql = stm->CurrentSQL();
  for (PdllNode n = sql->Head()->dllnNext; n != sql->Tail(); n = n->dllnNext) {
    const auto* token = static_cast<const TSQLTokenObj*>(n->dllnData);
    const std::string text = token->TokenAsString();
    // The tests see r without the current token, so a flag turns on one token after its pattern is
    // complete. Once on, it stays on for the rest of the statement.
    subSelectSeen = subSelectSeen || subSelect.IsMatch(r);
    fromSeen = fromSeen || from.IsMatch(r);
    const bool beforeFrom = !fromSeen;
    const bool afterWhereOrOrder =
        fromSeen && (PosToken(r, {"WHERE"}, 0, true) > 0 || PosToken(r, {"ORDER"}, 0, true) > 0);
    TSQLSelectField* field = nullptr;
    if (token->TokenType() == stSymbol) {
      // Before WHERE or ORDER a token must itself belong to a select field. Later tokens are
      // different objects, so there the name decides.
      if (!afterWhereOrOrder) {
        auto it = fields.byToken.find(token);
        if (it != fields.byToken.end()) field = it->second;
      } else {
        auto it = fields.byName.find(KeyOf(text));
        if (it != fields.byName.end()) field = it->second;
      }
    }
    const bool delimiter = token->TokenType() == stDelimitier;
    // Up to the main FROM, a collects a whole select item, restarting after a comma and at the
    // blank after SELECT or DISTINCT. After it, a restarts at each delimiter and holds just the
    // current word with any prefix.
    if (beforeFrom) {
      if ((delimiter && previous &&
           (previous->TokenSymbolIs("SELECT") || previous->TokenSymbolIs("DISTINCT"))) ||
          (previous && previous->TokenType() == stComma)) {
        a.clear();
      }
    } else if (delimiter) {
      a.clear();
    }
    a += text;
    const bool openCase = caseOpen.IsMatch(a) && !caseClosed.IsMatch(a);
    const bool openFunction = !openCase && functionOpen.IsMatch(a) && !functionClosed.IsMatch(a);
    const bool column = IsName(token) && !Trim(text).empty();
    const std::string owner = column && !subSelectSeen ? tableOfField(text) : std::string();
    const bool noPeriod = a.find('.') == std::string::npos;
    bool aliasPosition = false;
    // A name with other text before it in its select item is taken as an alias: in "IMPORTE
    // TOTAL", TOTAL stays bare even if a table has such a column.
    if (beforeFrom && !Trim(a).empty() && !SameText(Trim(a), Trim(text)) && !openCase &&
        !openFunction && column && !owner.empty()) {
      aliasPosition = TRegEx::IsMatch(a, "\\S*\\s*" + TRegEx::Escape(text));
    }
    if (!subSelectSeen && (openCase || openFunction) && noPeriod && !owner.empty()) {
      r += tables.getTableNameAlias(owner) + "." + text;
    } else if (!subSelectSeen && !aliasPosition && noPeriod && !owner.empty()) {
      r += tables.getTableNameAlias(owner) + "." + text;
    } else if (!subSelectSeen && !aliasPosition && !Trim(mainTable).empty() && field &&
               ((!afterWhereOrOrder && Trim(field->FieldPrefix()).empty()) ||
                (afterWhereOrOrder && noPeriod))) {
      // A select field the dictionary branches passed over takes the main table, provided it was
      // parsed without a prefix or, after WHERE or ORDER, a holds no period.
      r += mainTable + "." + text;
    } else {
      r += text;
    }
    previous = token;
  }

  if (FJoinList->Count() > 0) {
    TZSQLParser j;
    // A second parser cuts r into clauses, so they carry the prefixes just written.
    j.SQLText().SetText(r);
    j.DoTotalParse();
    TZSQLParserClauses& c = j.SQLClauses();
    const std::string label = Trim(FJoinList->SQLLabel);
    std::vector<std::string> s{c.SelectFromString()};
    const std::string where = c.WhereString();
    // The added tables follow the statement's own style: listed after FROM with their conditions
    // in WHERE, or as JOIN clauses placed after the existing ones, whose tables their ON
    // conditions can then name.
    if (j.HaveCrossJoin()) {
      const std::string joinFrom = FJoinList->SQLStringFrom();
      if (!Trim(joinFrom).empty()) {
        s[0] = label.empty() ? Trim(s[0]) + ", " + joinFrom
                             : Trim(s[0]) + ", " + Marker(label, "FRM-IN") + joinFrom +
                                   Marker(label, "FRM-FN");
      }
      if (!Trim(where).empty()) s.push_back("WHERE " + where);
      const std::string conditions = FJoinList->SQLStringWhere("");
      if (!Trim(conditions).empty()) {
        if (!label.empty()) s.push_back(Marker(label, "WHR-IN"));
        s.push_back((Trim(where).empty() ? "WHERE " : "  AND ") + conditions);
        if (!label.empty()) s.push_back(Marker(label, "WHR-FN"));
      }
    } else {
      const std::string joins = c.JoinString();
      if (!Trim(joins).empty()) s.push_back(joins);
      const std::string more = FJoinList->SQLStringJoin("");
      if (!Trim(more).empty()) {
        if (!label.empty()) s.push_back(Marker(label, "JON-IN"));
        s.push_back(more);
        if (!label.empty()) s.push_back(Marker(label, "JON-FN"));
      }
      if (!Trim(where).empty()) s.push_back("WHERE " + where);
    }
    const std::string group = c.GroupByString();
    if (!Trim(group).empty()) s.push_back("GROUP BY " + group);
    const std::string order = c.OrderByString();
    if (!Trim(order).empty()) s.push_back("ORDER BY " + order);
    r = JoinLines(s);
  }
  return Trim(FixSQLtext(r));
}

// Works on a parser of its own. Column completion must be on, or SQLParsed would return early. The
// alias and name are read before the setters overwrite them, because the old alias is still needed
// for the last replacement.
std::string TZSQLParser::TableAliasReplace(std::string_view aSQL) {
  TZSQLParser p;
  p.SQLText().SetText(aSQL);
  p.SetCompleteFieldNames(true);
  p.DoTotalParse();
  const std::string alias = Trim(p.MainTableAlias());
  const std::string name = Trim(p.MainTableName());
  std::string r;
  if (name.empty()) {
    r = p.SQLParsed();
  } else {
    p.SetMainTable(name);
    p.SetMainTableAlias("");
    r = p.SQLParsed();
    // Both replacements take whole names only (not the end of SELECT, nor of a longer alias).
    const std::string before = "(?<![\\w$#@\"])";
    const std::string main = p.MainTable();
    if (!Trim(main).empty()) {
      // Collapses a doubled name, so "FROM CLIENTES CLIENTES" becomes "FROM CLIENTES".
      r = TRegEx::Replace(
          r, before + TRegEx::Escape(main) + " " + TRegEx::Escape(main) + "(?![\\w$#@\"])",
          LiteralReplacement(main), roIgnoreCase);
    }
    if (!alias.empty()) {
      // With alias C of CLIENTES, "C.ID" becomes "CLIENTES.ID", while "AC.ID" stays because a word
      // character precedes the C.
      r = TRegEx::Replace(r, before + TRegEx::Escape(alias) + "\\.", LiteralReplacement(name + "."),
                          roIgnoreCase);
    }
  }
  return LimpiarSaltosDeLineaContinuos(r);
}

}  // namespace zn::sqlp

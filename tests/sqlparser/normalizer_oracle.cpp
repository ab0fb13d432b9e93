/*
 * Rebuilds the SQL normaliser from plain regular-expression replacements, so that its output can
 * be compared with that of the code under test. The patterns are compiled once into a shared
 * table, and every public function hands its text to RewriteCode together with a string-to-string
 * step that does the replacing. FixSQLtext runs the whole chain of steps, while each companion
 * runs a single stage of it. The order of the chain matters, because later patterns match text
 * that earlier ones have produced.
 */
#include "tests/sqlparser/normalizer_oracle.h"

#include <vector>

#include "rtl/regex.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_regex.h"

namespace zn::sqlp::oracle {

namespace {

// FixSQLtext's own replacements: ignore case, multi-line; the regexReplace steps add single-line.
const unsigned kReplaceOptions = TNormRegex::kCaseless | TNormRegex::kMultiLine;
const unsigned kRegexReplaceOptions = kReplaceOptions | TNormRegex::kDotAll;

// The word is escaped and so matched literally, and at least one blank must precede it: "A FROM T"
// becomes "A", CR LF, "FROM T". No word boundary is asked for after it, so a longer name that
// begins with the word matches too.
TNormRegex ClauseBreak(std::string_view word) {
  return TNormRegex("([^\\n])\\h+(" + TRegEx::Escape(word) + ")", kReplaceOptions);
}

struct TFixPatterns {
  TNormRegex longBlankRun{R"((\S)(\s{3,}))", kReplaceOptions};
  TNormRegex blankBeforeComma{R"((\s+)(\,))", kReplaceOptions};
  TNormRegex blanksAfterComma{R"((\,)\h{2,}(\S))", kReplaceOptions};
  TNormRegex noBlankAfterComma{R"((\,)(\S))", kReplaceOptions};
  TNormRegex noBlankAfterEq{R"((\=)(\S))", kReplaceOptions};
  // Blanks and <, >, ! are excluded before the sign so that <=, >= and != are not torn apart; the
  // next pattern puts the blank before such a pair as a whole.
  TNormRegex noBlankBeforeEq{R"(([^\s<>!])(\=))", kReplaceOptions};
  TNormRegex noBlankBeforeCmpEq{R"((\S)([<>!]\=))", kReplaceOptions};
  TNormRegex noBlankAfterNe{R"((\<\>)(\S))", kReplaceOptions};
  TNormRegex noBlankBeforeNe{R"((\S)(\<\>))", kReplaceOptions};
  TNormRegex noBlankBeforeBrace{R"((\S)(\{))", kReplaceOptions};
  TNormRegex noBlankAfterBrace{R"((\})(\S))", kReplaceOptions};
  TNormRegex blankAfterLParen{R"((\()\s)", kReplaceOptions};
  TNormRegex blankBeforeRParen{R"(\s(\)))", kReplaceOptions};
  TNormRegex noBlankAfterRParen{R"((\))(\S))", kReplaceOptions};
  TNormRegex dottedName{R"((\w+)\s*(\.)\s*(\w+))", kReplaceOptions};
  // Only the loop condition of CollapseBreaks. Whatever it matches, one of the three run patterns
  // below matches as well and shortens, so the loop comes to an end.
  TNormRegex twoBreaks{"(\\n\\s*\\n)|(\\r\\s*\\r)|(\\r\\n\\s*\\r\\n)|(\\n\\r\\s*\\n\\r)",
                       kReplaceOptions};
  TNormRegex crlfRun{R"(\r\n\s*\r\n)", kRegexReplaceOptions};
  TNormRegex crRun{R"(\r\s*\r)", kRegexReplaceOptions};
  TNormRegex lfRun{R"(\n\s*\n)", kRegexReplaceOptions};
  TNormRegex breakAtLineStart{R"(^(\n|\r|\r\n|\n\r))", kRegexReplaceOptions};
  // \z ignores the multi-line option, so only the very end counts. A closing CR LF goes as a pair,
  // since \r alone is not followed by the end.
  TNormRegex finalBreak{R"((\n|\r|\r\n|\n\r)\z)", kRegexReplaceOptions};
  // One pass over the alternation gives what 23 passes over the single words give.
  TNormRegex keywords{"\\b(?:select|distinct|as|coalesce|sum|max|count|case|from|inner|left|right|"
                      "outer|join|on|where|and|or|between|order by|asc|desc|group by)\\b",
                      kRegexReplaceOptions};
  std::vector<TNormRegex> clauseBreaks;

  TFixPatterns() {
    // JOIN, FULL and UNION are not in the list and get no line break of their own.
    for (const char* w : {"FROM", "INNER", "LEFT", "RIGHT", "WHERE", "ORDER", "GROUP", "HAVING"}) {
      clauseBreaks.emplace_back(ClauseBreak(w));
    }
  }
};

const TFixPatterns& Patterns() {
  static const TFixPatterns patterns;
  return patterns;
}

const char* const kCrLfGroups = "$1\r\n$2";

std::string CollapseBreaks(std::string_view value) {
  const TFixPatterns& p = Patterns();
  std::string s = Trim(value);
  while (p.twoBreaks.IsMatch(s)) {
    s = p.crlfRun.Replace(s, "\r\n");
    s = p.crRun.Replace(s, "\r");
    s = p.lfRun.Replace(s, "\n");
  }
  return s;
}

std::string TrimBreaks(std::string_view value) {
  const TFixPatterns& p = Patterns();
  std::string s = Trim(value);
  s = p.breakAtLineStart.Replace(s, "");
  return p.finalBreak.Replace(s, "");
}

std::string UpperKeywords(std::string s) { return Patterns().keywords.ReplaceByUpperCase(s); }

std::string FixMasked(std::string s) {
  const TFixPatterns& p = Patterns();
  // Here $2 is the blanks themselves, so they are kept after the new break; in the clause patterns
  // $2 is the word and the blanks are dropped.
  s = p.longBlankRun.Replace(s, kCrLfGroups);
  for (const TNormRegex& rx : p.clauseBreaks) s = rx.Replace(s, kCrLfGroups);
  s = CollapseBreaks(s);
  s = p.blankBeforeComma.Replace(s, "$2");
  s = p.blanksAfterComma.Replace(s, "$1 $2");
  s = p.noBlankAfterComma.Replace(s, "$1 $2");
  // "A>=1" first becomes "A>= 1" here, is passed over by the next step, and becomes "A >= 1" in
  // the one after.
  s = p.noBlankAfterEq.Replace(s, "$1 $2");
  s = p.noBlankBeforeEq.Replace(s, "$1 $2");
  s = p.noBlankBeforeCmpEq.Replace(s, "$1 $2");
  s = p.noBlankAfterNe.Replace(s, "$1 $2");
  s = p.noBlankBeforeNe.Replace(s, "$1 $2");
  s = p.noBlankBeforeBrace.Replace(s, "$1 $2");
  s = p.noBlankAfterBrace.Replace(s, "$1 $2");
  s = p.blankAfterLParen.Replace(s, "$1");
  s = p.blankBeforeRParen.Replace(s, "$1");
  s = p.noBlankAfterRParen.Replace(s, "$1 $2");
  s = p.dottedName.Replace(s, "$1$2$3");
  s = CollapseBreaks(s);
  s = TrimBreaks(s);
  return UpperKeywords(std::move(s));
}

std::string OnCode(std::string_view value, const std::function<std::string(std::string)>& f) {
  return RewriteCode(value, TSQLQuoteInfoCollection(), f);
}

}  // namespace

std::string FixSQLtext(std::string_view value, const TSQLQuoteInfoCollection& quotes) {
  return RewriteCode(value, quotes, FixMasked);
}

std::string AgregarSaltoLineaEnToken(std::string_view value, std::string_view token) {
  TNormRegex rx = ClauseBreak(token);
  return OnCode(value, [&](std::string s) { return rx.Replace(s, kCrLfGroups); });
}

std::string LimpiarSaltosDeLineaContinuos(std::string_view value) {
  return OnCode(value, [](std::string s) { return CollapseBreaks(s); });
}

std::string LimpiarSaltoDeLineaInicioFinal(std::string_view value) {
  return OnCode(value, [](std::string s) { return TrimBreaks(s); });
}

std::string IdentificadoresEnMayusculas(std::string_view value) {
  return OnCode(value, [](std::string s) { return UpperKeywords(std::move(s)); });
}

}  // namespace zn::sqlp::oracle

// The SQL text normaliser (static members of TBasicSQLParser).
//
// The rewrites are regular-expression replacements over the whole text. String literals,
// quoted names and comments must come through untouched, so before the rewrites each of them
// (as the tokenizer reads it) is replaced by one private-use character, U+E000, which the
// patterns see as a non-blank, non-word character, as they would see a quote; afterwards the
// pieces are put back in order. A line comment whose line break a rewrite removed (a blank
// before a comma or a closing parenthesis) gets a line break back, so that what followed it
// stays code. Tokens that are not valid UTF-8, and a U+E000 already in the text, are protected
// the same way, so the patterns always see valid UTF-8.
#include <string>
#include <vector>

#include "rtl/regex.h"
#include "sqlparser/sql_regex.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_tokenizer.h"
#include "sqlparser/sqlp_object.h"

namespace zn::sqlp {

namespace {

constexpr std::string_view kMarker = "\xEE\x80\x80";  // U+E000

struct TSegment {
  std::string text;
  bool lineComment = false;
};

struct TMasked {
  std::string text;
  std::vector<TSegment> segments;
};

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    char32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += n;
  }
  return true;
}

TMasked Mask(std::string_view value, const TSQLQuoteInfoCollection& quotes) {
  TMasked m;
  m.text.reserve(value.size());
  TSQLScanner scanner(value, quotes, TTokenizerLocale::Default(), /*lenient=*/true);
  for (;;) {
    TScannedToken t = scanner.Next();
    if (t.Kind == stEnd) break;
    std::string_view slice = value.substr(t.Start, t.End - t.Start);
    bool protect = t.Kind == stString || t.Kind == stQuotedSymbol || t.Kind == stComment ||
                   (t.Kind == stParameter && t.Quoted) ||
                   slice.find(kMarker) != std::string_view::npos || !ValidUtf8(slice);
    if (!protect) {
      m.text.append(slice);
      continue;
    }
    TSegment seg;
    seg.text.assign(slice);
    seg.lineComment = t.Kind == stComment && slice.size() >= 2 && slice[1] != '*';
    m.segments.push_back(std::move(seg));
    m.text.append(kMarker);
  }
  return m;
}

std::string Unmask(std::string_view text, const std::vector<TSegment>& segments) {
  std::string out;
  out.reserve(text.size() + 64);
  size_t k = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t p = text.find(kMarker, i);
    if (p == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, p - i));
    ZN_SQLP_ASSERT(k < segments.size(), "Normaliser lost track of a protected piece");
    const TSegment& seg = segments[k++];
    out.append(seg.text);
    i = p + kMarker.size();
    if (seg.lineComment && i < text.size() && text[i] != '\r' && text[i] != '\n') out.append("\r\n");
  }
  ZN_SQLP_ASSERT(k == segments.size(), "Normaliser lost a protected piece");
  return out;
}

// FixSQLtext's own replacements: ignore case, multi-line; the regexReplace steps add single-line.
const unsigned kReplaceOptions = TNormRegex::kCaseless | TNormRegex::kMultiLine;
const unsigned kRegexReplaceOptions = kReplaceOptions | TNormRegex::kDotAll;

// Compiled once (sql_regex.h).
struct TFixPatterns {
  TNormRegex longBlankRun{R"((\S)(\s{3,}))", kReplaceOptions};
  TNormRegex blankBeforeComma{R"((\s+)(\,))", kReplaceOptions};
  TNormRegex blanksAfterComma{R"((\,)\h{2,}(\S))", kReplaceOptions};
  TNormRegex noBlankAfterComma{R"((\,)(\S))", kReplaceOptions};
  TNormRegex noBlankAfterEq{R"((\=)(\S))", kReplaceOptions};
  // "<=", ">=" and "!=" stay whole: the blank goes before the operator, not into it.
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
  // LimpiarSaltosDeLineaContinuos
  TNormRegex twoBreaks{"(\\n\\s*\\n)|(\\r\\s*\\r)|(\\r\\n\\s*\\r\\n)|(\\n\\r\\s*\\n\\r)",
                   kReplaceOptions};
  TNormRegex crlfRun{R"(\r\n\s*\r\n)", kRegexReplaceOptions};
  TNormRegex crRun{R"(\r\s*\r)", kRegexReplaceOptions};
  TNormRegex lfRun{R"(\n\s*\n)", kRegexReplaceOptions};
  // LimpiarSaltoDeLineaInicioFinal
  TNormRegex breakAtLineStart{R"(^(\n|\r|\r\n|\n\r))", kRegexReplaceOptions};
  TNormRegex finalBreak{R"((\n|\r|\r\n|\n\r)\z)", kRegexReplaceOptions};
  // The 23 keywords, each a whole word ("ORDER BY" and "GROUP BY" with exactly one blank).
  // Upper-casing never changes where a case-insensitive whole word matches, and no keyword
  // match can overlap another's, so one pass over their alternation gives what 23 passes over
  // the single words give.
  TNormRegex keywords{"\\b(?:select|distinct|as|coalesce|sum|max|count|case|from|inner|left|right|"
                      "outer|join|on|where|and|or|between|order by|asc|desc|group by)\\b",
                      kRegexReplaceOptions};
  std::vector<TNormRegex> clauseBreaks;

  TFixPatterns() {
    for (const char* w : {"FROM", "INNER", "LEFT", "RIGHT", "WHERE", "ORDER", "GROUP", "HAVING"}) {
      clauseBreaks.emplace_back(ClauseBreak(w));
    }
  }

  // Every run of blanks before the word that follows another character of its line becomes a
  // line break. (Each line's stretch up to the last blanks-plus-word is rewritten where it was
  // found.)
  static TNormRegex ClauseBreak(std::string_view word) {
    return TNormRegex("([^\\n])\\h+(" + TRegEx::Escape(word) + ")", kReplaceOptions);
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
  s = p.longBlankRun.Replace(s, kCrLfGroups);
  for (const TNormRegex& rx : p.clauseBreaks) s = rx.Replace(s, kCrLfGroups);
  s = CollapseBreaks(s);
  s = p.blankBeforeComma.Replace(s, "$2");
  s = p.blanksAfterComma.Replace(s, "$1 $2");
  s = p.noBlankAfterComma.Replace(s, "$1 $2");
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

template <class F>
std::string OnCode(std::string_view value, F&& rewrite) {
  TMasked m = Mask(value, TSQLQuoteInfoCollection());
  return Unmask(rewrite(std::move(m.text)), m.segments);
}

}  // namespace

std::string TBasicSQLParser::FixSQLtext(std::string_view value) {
  return FixSQLtext(value, TSQLQuoteInfoCollection());
}

std::string TBasicSQLParser::FixSQLtext(std::string_view value,
                                        const TSQLQuoteInfoCollection& quotes) {
  TMasked m = Mask(value, quotes);
  return Unmask(FixMasked(std::move(m.text)), m.segments);
}

std::string TBasicSQLParser::AgregarSaltoLineaEnToken(std::string_view value,
                                                      std::string_view tokenString) {
  TNormRegex rx = TFixPatterns::ClauseBreak(tokenString);
  return OnCode(value, [&](std::string s) { return rx.Replace(s, kCrLfGroups); });
}

std::string TBasicSQLParser::LimpiarSaltosDeLineaContinuos(std::string_view value) {
  return OnCode(value, [](std::string s) { return CollapseBreaks(s); });
}

std::string TBasicSQLParser::LimpiarSaltoDeLineaInicioFinal(std::string_view value) {
  return OnCode(value, [](std::string s) { return TrimBreaks(s); });
}

std::string TBasicSQLParser::IdentificadoresEnMayusculas(std::string_view value) {
  return OnCode(value, [](std::string s) { return UpperKeywords(std::move(s)); });
}

bool TBasicSQLParser::regexMatch(std::string_view value, std::string_view pattern) {
  return TRegEx(pattern, roIgnoreCase | roMultiLine).IsMatch(value);
}

std::string TBasicSQLParser::regexReplace(std::string_view value, std::string_view pattern,
                                          std::string_view replacement) {
  return TRegEx(pattern, roIgnoreCase | roMultiLine | roSingleLine).Replace(value, replacement);
}

std::string TBasicSQLParser::regexUpperCase(std::string_view value, std::string_view ident) {
  std::string word = Trim(ident);
  return regexReplace(value, "\\b" + LowerCase(word) + "\\b", UpperCase(word));
}

}  // namespace zn::sqlp

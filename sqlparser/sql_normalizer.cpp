// The SQL text normaliser (static members of TBasicSQLParser).
//
// The rewrites are walks over the whole text, each giving what a regular-expression replace-all
// gives (the pattern is in its comment). String literals, quoted names and comments must come
// through untouched, so before the rewrites each of them (as the tokenizer reads it) is replaced
// by one private-use character, U+E000, which the rewrites see as a non-blank, non-word
// character, as they would see a quote; afterwards the pieces are put back in order. A line
// comment whose line break a rewrite removed (a blank before a comma or a closing parenthesis)
// gets a line break back, so that what followed it stays code. Tokens that are not valid UTF-8, and a U+E000 already in the text, are protected
// the same way, so the rewrites always see valid UTF-8.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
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

// Whether every byte of `s` is ASCII.
bool AllAscii(std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

TMasked Mask(std::string_view value, const TSQLQuoteInfoCollection& quotes) {
  TMasked m;
  m.text.reserve(value.size());
  // In valid UTF-8 every token is made of whole characters, so when the text holds no U+E000
  // and no broken UTF-8, neither does any token: only the token kinds decide.
  const bool plain = AllAscii(value) || (value.find(kMarker) == std::string_view::npos && ValidUtf8(value));
  TSQLScanner scanner(value, quotes, TTokenizerLocale::Default(), /*lenient=*/true);
  size_t copied = 0;  // the code before this position is in m.text
  for (;;) {
    TScannedToken t = plain ? scanner.NextQuotedOrComment() : scanner.Next();
    if (t.Kind == stEnd) break;
    std::string_view slice = value.substr(t.Start, t.End - t.Start);
    // Quoted: a string literal, a quoted name or a quoted parameter.
    bool protect = t.Quoted || t.Kind == stComment ||
                   (!plain && (slice.find(kMarker) != std::string_view::npos || !ValidUtf8(slice)));
    if (!protect) continue;
    m.text.append(value, copied, t.Start - copied);
    copied = t.End;
    TSegment seg;
    seg.text.assign(slice);
    seg.lineComment = t.Kind == stComment && slice.size() >= 2 && slice[1] != '*';
    m.segments.push_back(std::move(seg));
    m.text.append(kMarker);
  }
  m.text.append(value, copied);
  return m;
}

std::string Unmask(std::string&& text, const std::vector<TSegment>& segments) {
  if (segments.empty()) {
    ZN_SQLP_ASSERT(text.find(kMarker) == std::string::npos, "Normaliser lost track of a protected piece");
    return std::move(text);
  }
  std::string out;
  out.reserve(text.size() + 64);
  size_t k = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t p = text.find(kMarker, i);
    if (p == std::string_view::npos) {
      out.append(text, i);
      break;
    }
    out.append(text, i, p - i);
    ZN_SQLP_ASSERT(k < segments.size(), "Normaliser lost track of a protected piece");
    const TSegment& seg = segments[k++];
    out.append(seg.text);
    i = p + kMarker.size();
    if (seg.lineComment && i < text.size() && text[i] != '\r' && text[i] != '\n') out.append("\r\n");
  }
  ZN_SQLP_ASSERT(k == segments.size(), "Normaliser lost a protected piece");
  return out;
}

// ---- The code rewrites: each one walks the text once, giving what a replace-all of its pattern
// (in the comment above it; PCRE2, UTF-8, ignore case, multi-line, \w \b \s ASCII) gives. So,
// as with the patterns: \s is tab, LF, VT, FF, CR and space; \h is tab, space and the Unicode
// horizontal blanks (U+00A0, U+1680, U+180E, U+2000-U+200A, U+202F, U+205F, U+3000), which are
// not \s; U+017F (long s) and U+212A (Kelvin sign) match "s" and "k" in any case and are not
// word characters. Matches do not overlap: the walk goes on after each match, so a character a
// match took cannot begin the next one (",,a" gets one blank: ", ,a").

enum : unsigned char { kBlank = 1, kWordChar = 2, kLongSLead = 4 };

constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = kBlank;
  t[0xC5] = kLongSLead;  // U+017F is C5 BF
  for (int c = 0; c < 128; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      t[c] = kWordChar;
    }
  }
  return t;
}();

bool IsBlank(unsigned char c) { return kClass[c] & kBlank; }    // \s
bool IsWord(unsigned char c) { return kClass[c] & kWordChar; }  // \w

bool IsLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

size_t CharLen(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

unsigned char At(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Bytes of the \h character at `i` (0 when there is none).
size_t HorizontalAt(std::string_view s, size_t i) {
  const unsigned char c = At(s, i);
  if (c == ' ' || c == '\t') return 1;
  if (c == 0xC2) return i + 1 < s.size() && At(s, i + 1) == 0xA0 ? 2 : 0;
  if (c < 0xE1 || c > 0xE3 || i + 2 >= s.size()) return 0;
  const unsigned char b1 = At(s, i + 1), b2 = At(s, i + 2);
  bool h = c == 0xE1   ? (b1 == 0x9A && b2 == 0x80) || (b1 == 0xA0 && b2 == 0x8E)
           : c == 0xE2 ? (b1 == 0x80 && (b2 <= 0x8A || b2 == 0xAF)) || (b1 == 0x81 && b2 == 0x9F)
                       : b1 == 0x80 && b2 == 0x80;
  return h ? 3 : 0;
}

// Bytes of the \h character that ends at `i` (0 when there is none).
size_t HorizontalBefore(std::string_view s, size_t i) {
  if (i == 0) return 0;
  const unsigned char c = At(s, i - 1);
  if (c == ' ' || c == '\t') return 1;
  if (c < 0x80) return 0;
  if (i >= 2 && At(s, i - 2) == 0xC2 && c == 0xA0) return 2;
  return i >= 3 && HorizontalAt(s, i - 3) == 3 ? 3 : 0;
}

// Where the character that ends at `i` begins.
size_t CharStartBefore(std::string_view s, size_t i) {
  size_t j = i - 1;
  while (j > 0 && (At(s, j) & 0xC0) == 0x80) --j;
  return j;
}

// The end of `word` (lower case; letters in any case, "s" and "k" also as U+017F and U+212A)
// matched at `i`, or npos.
size_t MatchWordAt(std::string_view s, size_t i, std::string_view word) {
  for (char w : word) {
    if (i >= s.size()) return std::string_view::npos;
    const unsigned char c = At(s, i);
    if (c == static_cast<unsigned char>(w) || (IsLetter(w) && (c | 0x20) == w)) {
      ++i;
    } else if (w == 's' && c == 0xC5 && i + 1 < s.size() && At(s, i + 1) == 0xBF) {
      i += 2;
    } else if (w == 'k' && s.substr(i, 3) == "\xE2\x84\xAA") {
      i += 3;
    } else {
      return std::string_view::npos;
    }
  }
  return i;
}

// Builds the rewritten text piece by piece; the source is copied only once a match is found.
class TRewrite {
 public:
  explicit TRewrite(std::string_view src) : src_(src) {}
  // src[from, to) becomes `with`; calls come in text order.
  void Replace(size_t from, size_t to, std::string_view with) {
    if (!changed_) {
      out_.reserve(src_.size() + src_.size() / 8 + 16);
      changed_ = true;
    }
    out_.append(src_.substr(copied_, from - copied_));
    out_.append(with);
    copied_ = to;
  }
  void Insert(size_t at, std::string_view what) { Replace(at, at, what); }
  std::string Finish(std::string&& src) {
    if (!changed_) return std::move(src);
    out_.append(src_.substr(copied_));
    return std::move(out_);
  }

 private:
  std::string_view src_;
  std::string out_;
  size_t copied_ = 0;
  bool changed_ = false;
};

// (\S)(\s{3,}) -> $1\r\n$2: a line break before each run of three or more blanks that follows
// a character.
std::string BreakLongBlankRuns(std::string s) {
  TRewrite r(s);
  const size_t n = s.size();
  // A run of three or more blanks holds one of every third byte: probe those.
  for (size_t k = 2; k < n;) {
    if (!IsBlank(At(s, k))) {
      k += 3;
      continue;
    }
    size_t a = k, b = k + 1;
    while (a > 0 && IsBlank(At(s, a - 1))) --a;
    while (b < n && IsBlank(At(s, b))) ++b;
    if (a > 0 && b - a >= 3) r.Insert(a, "\r\n");
    k = b + 3;
  }
  return r.Finish(std::move(s));
}

// ([^\n])\h+(WORD) -> $1\r\n$2, once for each of `words` (ASCII word characters, lower case; no
// one a prefix of another, and no two beginning with the same letter) in one walk. A match is
// the character before the word's blanks, the blanks and the word. When that character cannot
// begin it (a line feed, the start of the text, or the end of the previous match of the same
// word), the first blank begins it, if another blank follows. The words' passes do not meet:
// each one rewrites only the blanks before its own word, and keeps the characters around them.
std::string BreakBeforeWords(std::string s, std::initializer_list<std::string_view> words) {
  constexpr size_t kMaxWords = 8;
  ZN_SQLP_ASSERT(words.size() <= kMaxWords, "Too many line-break words");
  const std::string_view* list = words.begin();
  unsigned char byFirst[256] = {};  // first byte -> 1 + index of the word
  size_t lastEnd[kMaxWords] = {};   // where the word's last match ended
  for (size_t n = 0; n < words.size(); ++n) {
    const char f = list[n][0];
    auto map = [&](unsigned char b) {
      ZN_SQLP_ASSERT(!byFirst[b], "Two line-break words begin alike");
      byFirst[b] = static_cast<unsigned char>(n + 1);
    };
    map(static_cast<unsigned char>(f));
    if (IsLetter(f)) map(static_cast<unsigned char>(f & ~0x20));
    if (f == 's') map(0xC5);  // U+017F
    if (f == 'k') map(0xE2);  // U+212A
  }
  bool mayEndBlank[256] = {};  // the last bytes of the \h characters
  for (unsigned char b : {0x09, 0x20, 0xA0, 0x80, 0x8E, 0xAF, 0x9F}) mayEndBlank[b] = true;
  for (unsigned char b = 0x81; b <= 0x8A; ++b) mayEndBlank[b] = true;
  TRewrite r(s);
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t k = 1; k < n; ++k) {
    const unsigned char w = byFirst[bytes[k]];
    if (!w || !mayEndBlank[bytes[k - 1]] || !HorizontalBefore(s, k)) continue;
    const size_t e = MatchWordAt(s, k, list[w - 1]);
    if (e == std::string_view::npos) continue;
    size_t j = k;
    while (size_t h = HorizontalBefore(s, j)) j -= h;
    if (j > 0 && j != lastEnd[w - 1] && s[j - 1] != '\n') {
      r.Replace(j, k, "\r\n");
    } else if (j + HorizontalAt(s, j) < k) {
      r.Replace(j + HorizontalAt(s, j), k, "\r\n");
    } else {
      continue;
    }
    lastEnd[w - 1] = e;
    k = e - 1;
  }
  return r.Finish(std::move(s));
}

// One run of blanks, from its first break `i` to `end`, under the three collapses, in order:
// \r\n\s*\r\n -> \r\n, \r\s*\r -> \r, \n\s*\n -> \n. Each keeps the text before its first break
// and after its last, so it cuts out one stretch of what the ones before it left; the cuts are
// made on the source, without copying the run. (The run's blanks before `i` hold no break.)
void CollapseRun(std::string_view s, size_t i, size_t end, TRewrite& r) {
  struct TCut {
    size_t from, to;
  };
  TCut cuts[3];
  size_t count = 0;
  auto kept = [&](size_t k) {
    for (size_t c = 0; c < count; ++c) {
      if (k >= cuts[c].from && k < cuts[c].to) return false;
    }
    return true;
  };
  auto crlf = [&](size_t k) { return s[k] == '\r' && s[k + 1] == '\n'; };
  size_t first = i;
  while (first + 1 < end && !crlf(first)) ++first;
  if (first + 1 < end) {
    size_t last = end - 2;
    while (!crlf(last)) --last;
    if (last != first) cuts[count++] = {first + 2, last + 2};
  }
  for (char brk : {'\r', '\n'}) {
    size_t f = i;
    while (f < end && !(s[f] == brk && kept(f))) ++f;
    if (f == end) continue;
    size_t l = end - 1;
    while (!(s[l] == brk && kept(l))) --l;
    if (l != f) cuts[count++] = {f + 1, l + 1};
  }
  std::sort(cuts, cuts + count, [](const TCut& x, const TCut& y) { return x.from < y.from; });
  for (size_t c = 0; c < count;) {
    TCut cut = cuts[c++];
    while (c < count && cuts[c].from <= cut.to) cut.to = std::max(cut.to, cuts[c++].to);
    r.Replace(cut.from, cut.to, "");
  }
}

// Trim (sys_utils.h) in place.
void TrimInPlace(std::string& s) {
  size_t e = s.size();
  while (e > 0 && At(s, e - 1) <= ' ') --e;
  size_t b = 0;
  while (b < e && At(s, b) <= ' ') ++b;
  s.resize(e);
  s.erase(0, b);
}

// The CRs and LFs of a text, in order.
class TBreaks {
 public:
  explicit TBreaks(std::string_view s) : s_(s), lf_(Find('\n', 0)), cr_(Find('\r', 0)) {}
  // The first at or after `i`, or the size.
  size_t From(size_t i) {
    if (lf_ < i) lf_ = Find('\n', i);
    if (cr_ < i) cr_ = Find('\r', i);
    return std::min(lf_, cr_);
  }

 private:
  size_t Find(char c, size_t i) const { return std::min(s_.find(c, i), s_.size()); }
  std::string_view s_;
  size_t lf_, cr_;
};

// Trimmed; then, while (\n\s*\n)|(\r\s*\r)|(\r\n\s*\r\n)|(\n\r\s*\n\r) matches, the three
// collapses above. They act inside runs of blanks, and one round leaves no run holding two CRs
// or two LFs, so each run that holds them is collapsed once.
std::string CollapseBreaks(std::string s) {
  TrimInPlace(s);
  TRewrite r(s);
  TBreaks breaks(s);
  // `i` is the first break of its run: only the run's blanks before it need no count.
  for (size_t i = breaks.From(0); i < s.size(); i = breaks.From(i)) {
    size_t b = i, cr = 0, lf = 0;
    for (; b < s.size() && IsBlank(At(s, b)); ++b) {
      cr += s[b] == '\r';
      lf += s[b] == '\n';
    }
    if (cr > 1 || lf > 1) CollapseRun(s, i, b, r);
    i = b;
  }
  return r.Finish(std::move(s));
}

// Trimmed; ^(\n|\r|\r\n|\n\r) -> "" (a CR or LF that begins a line goes; lines begin after an
// LF of the text as it was), then (\n|\r|\r\n|\n\r)\z -> "".
std::string TrimBreaks(std::string s) {
  TrimInPlace(s);
  TRewrite r(s);
  if (!s.empty() && (s[0] == '\r' || s[0] == '\n')) r.Replace(0, 1, "");
  for (size_t i = s.find('\n'); i != std::string::npos; i = s.find('\n', i + 1)) {
    if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n')) r.Replace(i + 1, i + 2, "");
  }
  s = r.Finish(std::move(s));
  std::string_view tail = std::string_view(s).substr(s.size() < 2 ? 0 : s.size() - 2);
  if (tail == "\r\n" || tail == "\n\r") {
    s.resize(s.size() - 2);
  } else if (!s.empty() && (s.back() == '\r' || s.back() == '\n')) {
    s.pop_back();
  }
  return s;
}

// \b(?:select|distinct|as|coalesce|sum|max|count|case|from|inner|left|right|outer|join|on|
// where|and|or|between|order by|asc|desc|group by)\b, each match in ASCII upper case. The
// alternatives are tried in that order ("as" before "asc" matters where "s" is U+017F, which
// ends a word: "a\u017fc" gives "A\u017fc"). "order by" and "group by" take exactly one space.
void UpperKeywordsInPlace(std::string& s) {
  static const std::vector<std::string_view> byLetter[26] = {
      /*a*/ {"as", "and", "asc"}, /*b*/ {"between"}, /*c*/ {"coalesce", "count", "case"},
      /*d*/ {"distinct", "desc"}, {}, /*f*/ {"from"}, /*g*/ {"group by"}, {}, /*i*/ {"inner"},
      /*j*/ {"join"}, {}, /*l*/ {"left"}, /*m*/ {"max"}, {}, /*o*/ {"outer", "on", "or", "order by"},
      {}, {}, /*r*/ {"right"}, /*s*/ {"select", "sum"}, {}, {}, {}, /*w*/ {"where"}, {}, {}, {}};
  // A word of up to 8 bytes, each | 0x20, packed little end first.
  auto pack = [](std::string_view w) {
    uint64_t key = 0;
    for (size_t k = 0; k < w.size(); ++k) key |= uint64_t(At(w, k) | 0x20) << (8 * k);
    return key;
  };
  struct TKey {
    uint64_t key;  // of the first word
    size_t size;   // of the first word
    std::string_view keyword;
  };
  static const std::vector<TKey>* const keys = [&] {  // by first letter
    static std::vector<TKey> out[26];
    for (size_t l = 0; l < 26; ++l) {
      for (std::string_view w : byLetter[l]) {
        std::string_view first = w.substr(0, w.find(' '));
        out[l].push_back({pack(first), first.size(), w});
      }
    }
    return out;
  }();
  // By first letter: bit k is set when a keyword's first word has k letters.
  static const std::array<unsigned, 26> firstSizes = [&] {
    std::array<unsigned, 26> out{};
    for (size_t l = 0; l < 26; ++l) {
      for (const TKey& k : keys[l]) out[l] |= 1u << k.size;
    }
    return out;
  }();
  constexpr size_t kNone = std::string_view::npos;
  const size_t n = s.size();
  auto longS = [&](size_t i) { return i + 1 < n && At(s, i) == 0xC5 && At(s, i + 1) == 0xBF; };
  // The end of `w` matched at `i` with a word boundary after it.
  auto matchOne = [&](size_t i, std::string_view w) {
    const size_t e = MatchWordAt(s, i, w);
    return e != kNone && IsWord(At(s, e - 1)) != (e < n && IsWord(At(s, e))) ? e : kNone;
  };
  // The end of the first of `alternatives` that matches at `i`.
  auto matchAt = [&](size_t i, const std::vector<std::string_view>& alternatives) {
    for (std::string_view w : alternatives) {
      if (size_t e = matchOne(i, w); e != kNone) return e;
    }
    return kNone;
  };
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < n) {
    while (i < n && !(kClass[bytes[i]] & (kWordChar | kLongSLead))) ++i;  // no match begins here
    if (i == n) break;
    const unsigned char c = bytes[i];
    size_t end = kNone;
    if (IsWord(c)) {
      // A word start (the character before is no word character).
      size_t e = i + 1;
      while (e < n && IsWord(bytes[e])) ++e;
      if (!IsLetter(static_cast<char>(c))) {
      } else if (longS(e)) {
        end = matchAt(i, byLetter[(c | 0x20) - 'a']);  // U+017F may stand for an "s"
      } else if (e - i <= 8 && (firstSizes[(c | 0x20) - 'a'] >> (e - i) & 1)) {
        // Only a whole word matches, or "order"/"group" with " by".
        uint64_t key;
        if (std::endian::native == std::endian::little && i + 8 <= n) {
          std::memcpy(&key, bytes + i, 8);  // the packing order of `pack` on this machine
          key = (key | 0x2020202020202020ULL) & (~0ULL >> (8 * (8 - (e - i))));
        } else {
          key = pack(std::string_view(s).substr(i, e - i));
        }
        for (const TKey& k : keys[(c | 0x20) - 'a']) {
          if (k.key != key || k.size != e - i) continue;
          end = k.size == k.keyword.size() ? e : matchOne(i, k.keyword);
          break;
        }
      }
      if (end == kNone) {
        i = e;  // no word boundary inside a word
        continue;
      }
    } else if (c == 0xC5 && i > 0 && IsWord(At(s, i - 1)) && longS(i)) {
      end = matchAt(i, byLetter['s' - 'a']);  // U+017F after a word character
    }
    if (end == kNone) {
      ++i;
      continue;
    }
    for (; i < end; ++i) {
      if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
    }
  }
}

std::string UpperKeywords(std::string s) {
  UpperKeywordsInPlace(s);
  return s;
}

// (\s+)(\,) -> $2
std::string DropBlanksBeforeCommas(std::string s) {
  TRewrite r(s);
  for (size_t q = s.find(','); q != std::string::npos; q = s.find(',', q + 1)) {
    size_t j = q;
    while (j > 0 && IsBlank(At(s, j - 1))) --j;
    if (j < q) r.Replace(j, q, "");
  }
  return r.Finish(std::move(s));
}

// (\,)\h{2,}(\S) -> "$1 $2". PCRE2 makes the \h{2,} possessive (it takes \h and \S for
// disjoint, which the Unicode blanks are not), so the character after all the blanks is the
// \S, or there is no match: ",\t\u3000\r" stays.
std::string OneBlankAfterCommas(std::string s) {
  TRewrite r(s);
  size_t q = s.find(',');
  while (q != std::string::npos) {
    size_t j = q + 1;
    size_t count = 0;
    while (j < s.size()) {
      const size_t h = HorizontalAt(s, j);
      if (!h) break;
      ++count;
      j += h;
    }
    if (count >= 2 && j < s.size() && !IsBlank(At(s, j))) {
      r.Replace(q + 1, j, " ");
      q = s.find(',', j + CharLen(At(s, j)));
    } else {
      q = s.find(',', q + 1);
    }
  }
  return r.Finish(std::move(s));
}

// (MARK)(\S) -> "$1 $2", MARK a fixed string.
std::string BlankAfter(std::string s, std::string_view mark) {
  TRewrite r(s);
  size_t q = s.find(mark);
  while (q != std::string::npos) {
    const size_t at = q + mark.size();
    if (at < s.size() && !IsBlank(At(s, at))) {
      r.Insert(at, " ");
      q = s.find(mark, at + CharLen(At(s, at)));
    } else {
      q = s.find(mark, q + 1);
    }
  }
  return r.Finish(std::move(s));
}

// (C)(MARK) -> "$1 $2", C any character that `before` accepts, MARK a fixed string; `ops`, when
// given, are the characters one of which must come just before MARK as part of it.
template <class Accept>
std::string BlankBefore(std::string s, std::string_view mark, Accept before,
                        std::string_view ops = {}) {
  TRewrite r(s);
  size_t from = 0;  // where the next match may begin
  const size_t lead = ops.empty() ? 0 : 1;
  for (size_t q = s.find(mark); q != std::string::npos; q = s.find(mark, q + 1)) {
    if (q < lead + 1) continue;
    if (lead && ops.find(s[q - 1]) == std::string_view::npos) continue;
    const size_t op = q - lead;
    const size_t c = CharStartBefore(s, op);
    if (c < from || !before(s, c)) continue;
    r.Insert(op, " ");
    from = q + mark.size();
    q = from - 1;
  }
  return r.Finish(std::move(s));
}

bool NotBlank(std::string_view s, size_t c) { return !IsBlank(At(s, c)); }

// (\()\s -> $1
std::string DropBlankAfterLParen(std::string s) {
  TRewrite r(s);
  for (size_t q = s.find('('); q != std::string::npos; q = s.find('(', q + 1)) {
    if (q + 1 < s.size() && IsBlank(At(s, q + 1))) {
      r.Replace(q + 1, q + 2, "");
      ++q;
    }
  }
  return r.Finish(std::move(s));
}

// \s(\)) -> $1
std::string DropBlankBeforeRParen(std::string s) {
  TRewrite r(s);
  for (size_t q = s.find(')'); q != std::string::npos; q = s.find(')', q + 1)) {
    if (q > 0 && IsBlank(At(s, q - 1))) r.Replace(q - 1, q, "");
  }
  return r.Finish(std::move(s));
}

// (\w+)\s*(\.)\s*(\w+) -> $1$2$3. A match holds one dot and ends a word, so the word after a
// joined dot cannot begin the next match ("a . b . c" becomes "a.b . c").
std::string JoinDottedNames(std::string s) {
  TRewrite r(s);
  size_t from = 0;
  for (size_t q = s.find('.'); q != std::string::npos; q = s.find('.', q + 1)) {
    size_t a = q;
    while (a > 0 && IsBlank(At(s, a - 1))) --a;
    const size_t wordEnd = a;
    while (a > 0 && IsWord(At(s, a - 1))) --a;
    if (a == wordEnd || a < from) continue;
    size_t b = q + 1;
    while (b < s.size() && IsBlank(At(s, b))) ++b;
    if (b == s.size() || !IsWord(At(s, b))) continue;
    size_t e = b;
    while (e < s.size() && IsWord(At(s, e))) ++e;
    if (wordEnd < q) r.Replace(wordEnd, q, "");
    if (q + 1 < b) r.Replace(q + 1, b, "");
    from = e;
    q = e - 1;
  }
  return r.Finish(std::move(s));
}

std::string FixMasked(std::string s) {
  auto notBlankOrCmp = [](std::string_view t, size_t c) {
    return NotBlank(t, c) && t[c] != '<' && t[c] != '>' && t[c] != '!';
  };
  s = BreakLongBlankRuns(std::move(s));
  s = BreakBeforeWords(std::move(s),
                       {"from", "inner", "left", "right", "where", "order", "group", "having"});
  s = CollapseBreaks(std::move(s));
  s = DropBlanksBeforeCommas(std::move(s));
  s = OneBlankAfterCommas(std::move(s));
  s = BlankAfter(std::move(s), ",");                 // (\,)(\S)
  s = BlankAfter(std::move(s), "=");                 // (\=)(\S)
  // "<=", ">=" and "!=" stay whole: the blank goes before the operator, not into it.
  s = BlankBefore(std::move(s), "=", notBlankOrCmp);  // ([^\s<>!])(\=)
  s = BlankBefore(std::move(s), "=", NotBlank, "<>!");  // (\S)([<>!]\=)
  s = BlankAfter(std::move(s), "<>");                // (\<\>)(\S)
  s = BlankBefore(std::move(s), "<>", NotBlank);     // (\S)(\<\>)
  s = BlankBefore(std::move(s), "{", NotBlank);      // (\S)(\{)
  s = BlankAfter(std::move(s), "}");                 // (\})(\S)
  s = DropBlankAfterLParen(std::move(s));
  s = DropBlankBeforeRParen(std::move(s));
  s = BlankAfter(std::move(s), ")");                 // (\))(\S)
  s = JoinDottedNames(std::move(s));
  // The patterns apply the collapse of blank lines a second time here. It would find nothing:
  // after the first one the text is trimmed and no run of blanks holds two CRs or two LFs, and
  // the rewrites since then only drop blanks and add spaces between other characters, so they
  // never join two runs, bring a line break in or leave a blank at either end.
  s = TrimBreaks(std::move(s));
  UpperKeywordsInPlace(s);
  return s;
}

// A word of ASCII word characters: AgregarSaltoLineaEnToken's pattern for it is a plain walk.
bool PlainWord(std::string_view w) {
  if (w.empty()) return false;
  for (char c : w) {
    if (!IsWord(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string OnCode(std::string_view value, const std::function<std::string(std::string)>& rewrite) {
  return RewriteCode(value, TSQLQuoteInfoCollection(), rewrite);
}

}  // namespace

std::string TBasicSQLParser::FixSQLtext(std::string_view value) {
  return FixSQLtext(value, TSQLQuoteInfoCollection());
}

std::string RewriteCode(std::string_view value, const TSQLQuoteInfoCollection& quotes,
                        const std::function<std::string(std::string)>& rewrite) {
  TMasked m = Mask(value, quotes);
  return Unmask(rewrite(std::move(m.text)), m.segments);
}

std::string TBasicSQLParser::FixSQLtext(std::string_view value,
                                        const TSQLQuoteInfoCollection& quotes) {
  return RewriteCode(value, quotes, FixMasked);
}

std::string TBasicSQLParser::AgregarSaltoLineaEnToken(std::string_view value,
                                                      std::string_view tokenString) {
  if (PlainWord(tokenString)) {
    const std::string word = LowerCase(tokenString);
    return OnCode(value, [&](std::string s) { return BreakBeforeWords(std::move(s), {word}); });
  }
  TNormRegex rx("([^\\n])\\h+(" + TRegEx::Escape(tokenString) + ")",
                TNormRegex::kCaseless | TNormRegex::kMultiLine);
  return OnCode(value, [&](std::string s) { return rx.Replace(s, "$1\r\n$2"); });
}

std::string TBasicSQLParser::LimpiarSaltosDeLineaContinuos(std::string_view value) {
  return OnCode(value, [](std::string s) { return CollapseBreaks(std::move(s)); });
}

std::string TBasicSQLParser::LimpiarSaltoDeLineaInicioFinal(std::string_view value) {
  return OnCode(value, [](std::string s) { return TrimBreaks(std::move(s)); });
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

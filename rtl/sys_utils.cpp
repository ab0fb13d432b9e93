/*
 * Converts between text and numbers, and compares, trims, cuts, quotes and encodes byte strings.
 * The public functions are thin layers over a few private workers, such as two integer parsers, an
 * ASCII comparison and a float writer. For numbers, the Try form does the reading; the raising and
 * defaulting forms call it and differ in how they report failure. The object returned by
 * FormatSettings is shared state: float conversions read its separators at each call, so a change
 * there affects the next conversion.
 */
#include "rtl/sys_utils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <limits>

#include "rtl/exceptions.h"

namespace zn {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Latin-1 letters in UTF-8 are 0xC3 followed by 0x80..0xBE; upper case 0x80..0x9E (but 0x97 is
// the multiplication sign), lower case 0xA0..0xBE (0xB7 is the division sign). 0xDF (sharp s)
// and 0xFF (y with diaeresis, whose capital lies outside Latin-1) have no partner here.
std::string AnsiCase(std::string_view s, bool upper) {
  // Each mapping here replaces one byte by one byte, so the result has the input's length;
  // AnsiSameText relies on this when it compares sizes first.
  std::string r(s);
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    if (c < 0x80) {
      r[i] = upper ? AsciiUpper(r[i]) : AsciiLower(r[i]);
    } else if (c == 0xC3 && i + 1 < r.size()) {
      unsigned char n = static_cast<unsigned char>(r[i + 1]);
      // The two halves of the range lie 0x20 apart: é is C3 A9, and A9 - 20 = 89 gives C3 89, É.
      if (upper && n >= 0xA0 && n <= 0xBE && n != 0xB7) r[i + 1] = char(n - 0x20);
      if (!upper && n >= 0x80 && n <= 0x9E && n != 0x97) r[i + 1] = char(n + 0x20);
      ++i;
    }
  }
  return r;
}

// Compares byte by byte after ASCII upper-casing; when one text is a prefix of the other, the
// shorter sorts first. Accented letters are not folded, so é and É differ here.
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Val-style integer reading: blanks, sign, decimal or $/0x hex digits, range [min, max].
bool ParseInteger(std::string_view s, int64_t min, int64_t max, int64_t& value) {
  // value is written only on success. Callers keep min below zero and max above the largest digit,
  // because the checks below compute -(min + 1) and limit - digit.
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == s.size()) return false;
  // Negative numbers may reach one further than positive ones. Adding 1 before negating avoids
  // overflow at INT64_MIN: for a 32-bit minimum, -(-2147483648 + 1) + 1 = 2147483648.
  const uint64_t limit = negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Tests before multiplying, so v never exceeds limit. With limit 2147483647 and digit 8,
    // (limit - 8) / 10 = 214748363, so a v of 214748364 is rejected, while digit 7 gives 214748364
    // and passes.
    if (v > (limit - uint64_t(digit)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(digit);
  }
  // Negating in unsigned arithmetic is defined even for 2^63, which becomes INT64_MIN.
  value = negative ? int64_t(0 - v) : int64_t(v);
  return true;
}

// Second attempt of the Try functions, after ParseInteger has refused the text. It takes no sign,
// so -$FFFFFFFF stays an error, and it requires a hex prefix, so an oversized decimal is not
// wrapped.
bool ParseHexWrapped(std::string_view s, int bits, int64_t& value) {
  // Hex literals may spell the two's complement of a negative value, as on the desktop
  // ($FFFFFFFF is -1 for a 32-bit integer).
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  if (i < s.size() && s[i] == '$') ++i;
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
  else return false;
  uint64_t v = 0;
  // At most 8 digits for 32 bits or 16 for 64, leading zeros included; this bound also keeps v
  // from overflowing.
  if (i == s.size() || s.size() - i > size_t(bits / 4)) return false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    v = v * 16 + uint64_t(digit);
  }
  // The 32-bit case goes through int32_t to extend the sign: $FFFFFFFE becomes 4294967294, then
  // -2.
  value = bits == 32 ? int64_t(int32_t(uint32_t(v))) : int64_t(v);
  return true;
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}
std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return std::string(s.substr(b));
}
std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}
std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}
std::string AnsiUpperCase(std::string_view s) { return AnsiCase(s, true); }
std::string AnsiLowerCase(std::string_view s) { return AnsiCase(s, false); }

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareFolded(a, b) == 0;
}
int CompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b); }
int CompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  // The order is that of the folded UTF-8 bytes, not of a dictionary: Ñ (C3 91) sorts after Z
  // (5A).
  return CompareStr(AnsiUpperCase(a), AnsiUpperCase(b));
}
bool StartsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && SameText(s.substr(0, sub.size()), sub);
}
bool EndsText(std::string_view sub, std::string_view s) {
  // The size test must come first: without it, the subtraction would wrap around for a text
  // shorter than sub.
  return s.size() >= sub.size() && SameText(s.substr(s.size() - sub.size()), sub);
}
bool ContainsText(std::string_view s, std::string_view sub) {
  return UpperCase(s).find(UpperCase(sub)) != std::string::npos;
}
bool StartsStr(std::string_view sub, std::string_view s) { return s.substr(0, sub.size()) == sub; }
bool EndsStr(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && s.substr(s.size() - sub.size()) == sub;
}

bool TryStrToInt(std::string_view s, int& value) {
  int64_t v;
  // The ordinary reading goes first; only a text it refuses is tried as wrapped hex. $7FFFFFFF
  // passes the first, while $80000000 exceeds the maximum and becomes -2147483648 in the second.
  if (!ParseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                    v) &&
      !ParseHexWrapped(s, 32, v))
    return false;
  value = int(v);
  return true;
}
int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(fmt::format("'{}' no es un número entero válido", s));
  return v;
}
int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}
bool TryStrToInt64(std::string_view s, int64_t& value) {
  int64_t v;
  if (!ParseInteger(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                    v) &&
      !ParseHexWrapped(s, 64, v))
    return false;
  value = v;
  return true;
}
int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v))
    throw EConvertError(fmt::format("'{}' no es un número entero válido", s));
  return v;
}
int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(uint64_t value, int digits) {
  return fmt::format("{:0{}X}", value, std::max(digits, 1));
}

namespace {
// Splits the output of to_chars into bare digits and a decimal exponent, then places the separator
// itself. 1234.5 gives 1.2345e+03, so digits 12345 and exponent 3; the first 3 + 1 digits go
// before the separator.
std::string FloatText(double value, char dec) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Also catches -0.0, which compares equal to 0 and so loses its sign.
  if (value == 0) return "0";
  // Shortest round-trip digits in scientific form "d.ddde[+-]xx".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, size_t(res.ptr - buf));
  const bool negative = sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  const size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits += c;
  const int exp = std::stoi(std::string(sci.substr(epos + 1)));
  std::string out = negative ? "-" : "";
  if (exp >= -4 && exp <= 14) {
    if (exp < 0) {
      out += '0';
      out += dec;
      out.append(size_t(-exp - 1), '0');
      out += digits;
    } else if (size_t(exp) + 1 >= digits.size()) {
      out += digits;
      out.append(size_t(exp) + 1 - digits.size(), '0');
    } else {
      out += digits.substr(0, size_t(exp) + 1);
      out += dec;
      out += digits.substr(size_t(exp) + 1);
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += dec;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exp);
  }
  return out;
}
}  // namespace

std::string FloatToStr(double value) {
  return FloatText(value, FormatSettings().DecimalSeparator);
}
std::string FloatToStrInvariant(double value) {
  return FloatText(value, '.');
}

bool TryStrToFloat(std::string_view s, double& value) {
  // Rebuilds the text in norm with a point as separator, then lets from_chars read it, which
  // ignores the locale. value is left alone on every failure path.
  const std::string t = Trim(s);
  const char dec = FormatSettings().DecimalSeparator;
  std::string norm;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    // from_chars accepts a minus but no leading plus, so a plus is dropped.
    if (t[i] == '-') norm += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      norm += c;
    } else if ((c == dec || c == '.') && !point) {
      // Only one separator is taken. In 1.000,5 the comma ends the loop, and the length test
      // further down rejects the text.
      point = true;
      norm += '.';
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++];
    if (i == start) return false;
  }
  if (i != t.size()) return false;
  double v;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  // A number outside the range of double, such as 1e400, reports an error code and fails here.
  if (res.ec != std::errc() || res.ptr != norm.data() + norm.size()) return false;
  value = v;
  return true;
}
double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(fmt::format("'{}' no es un número válido", s));
  return v;
}

bool TryDisplayTextToFloat(std::string_view s, double& value) {
  const TFormatSettings& fs = FormatSettings();
  std::string t = Trim(s);
  const std::string& cur = fs.CurrencyString;
  if (!cur.empty()) {
    // The symbol may follow a minus sign: "-$3,00" as Format's money shows negatives.
    const size_t at = t.find(cur);
    // A symbol at the front, or right after a sign, is cut out and the sign kept: -$3,00 becomes
    // -3,00. Elsewhere it is removed only at the end.
    if (at != std::string::npos && (at == 0 || (at == 1 && (t[0] == '-' || t[0] == '+'))))
      t = t.substr(0, at) + Trim(t.substr(at + cur.size()));
    else if (EndsStr(cur, t))
      t = Trim(t.substr(0, t.size() - cur.size()));
  }
  const char thou = fs.ThousandSeparator;
  if (thou != fs.DecimalSeparator && thou > ' ' && t.find(thou) != std::string::npos) {
    // Grouped: digits, then groups of exactly three digits after each separator, up to the
    // decimal separator or an exponent.
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    size_t end = i;
    while (end < t.size() && ((t[end] >= '0' && t[end] <= '9') || t[end] == thou)) ++end;
    const std::string_view part(t.data() + i, end - i);
    bool grouped = !part.empty() && part.front() != thou && part.back() != thou;
    size_t run = 0, groups = 0;
    for (size_t k = 0; grouped && k < part.size(); ++k) {
      if (part[k] == thou) {
        // The first group holds one to three digits, later ones exactly three. The last group has
        // no separator after it, so the test after the loop checks it: 1.5 ends with run 1 and is
        // read plainly as 1.5, while 1234.567 fails here at run 4.
        if (groups > 0 ? run != 3 : (run < 1 || run > 3)) grouped = false;
        ++groups;
        run = 0;
      } else {
        ++run;
      }
    }
    if (grouped && run == 3) {
      std::string plain = t.substr(0, i);
      for (char c : part)
        if (c != thou) plain += c;
      plain += t.substr(end);
      if (TryStrToFloat(plain, value)) return true;
    }
  }
  return TryStrToFloat(t, value);
}

double DisplayTextToFloat(std::string_view s) {
  double v;
  if (!TryDisplayTextToFloat(s, v))
    throw EConvertError(fmt::format("'{}' no es un número válido", s));
  return v;
}
double StrToFloatDef(std::string_view s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}
std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string r;
  size_t i = 1;
  for (; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        ++i;
      } else {
        // A quote that is not doubled closes the text; whatever follows it is dropped. A text
        // without a closing quote is read to its end.
        break;
      }
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags) {
  // With rfReplaceAll an empty pattern would match again and again without advancing from, so the
  // loop would not end.
  if (oldPattern.empty()) return std::string(s);
  const bool ignore_case = (flags & rfIgnoreCase) != 0;
  // Searching runs on upper-cased copies, but the output is cut from s. This works because
  // UpperCase keeps byte positions, and unreplaced text keeps its own case.
  const std::string hay = ignore_case ? UpperCase(s) : std::string();
  const std::string needle = ignore_case ? UpperCase(oldPattern) : std::string();
  const std::string_view h = ignore_case ? std::string_view(hay) : s;
  const std::string_view n = ignore_case ? std::string_view(needle) : oldPattern;
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t at = h.find(n, from);
    if (at == std::string_view::npos) break;
    out.append(s.substr(from, at - from));
    out.append(newPattern);
    from = at + n.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

size_t Pos(std::string_view sub, std::string_view s, size_t offset) {
  if (sub.empty() || offset < 1 || offset > s.size()) return 0;
  const size_t at = s.find(sub, offset - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
  // Clamping does not shorten count: Copy of abc from -3 with count 2 gives ab.
  if (index < 1) index = 1;
  if (count <= 0 || uint64_t(index) > s.size()) return "";
  return std::string(s.substr(size_t(index - 1), size_t(count)));
}

std::string StringOfChar(char c, int64_t count) {
  return count > 0 ? std::string(size_t(count), c) : std::string();
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC splits into 2, 02 and 2C, giving E2 82 AC.
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

}  // namespace zn

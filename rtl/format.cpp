/*
 * Renders values as text from two kinds of template: percent specifiers with a list of Variant
 * arguments, and digit-placeholder patterns for one number. Fixed-point output goes through
 * ToDecimal and ToFixed, which round on decimal digits, and sign, grouping and separators are
 * added afterwards. FormatFloat picks a pattern section, ReadPattern breaks it into parts and
 * ApplyPattern lays out the magnitude; FormatCurr builds such a pattern itself. Separators and
 * currency settings come from the shared FormatSettings() at the time of the call.
 */
#include "rtl/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// A double as the desktop's decimal record: value = 0.DIGITS x 10^exp, at most 15 significant
// digits, no trailing zeros (empty digits for zero). Rounding later works on these decimal
// digits, half away from zero, so 2.675 with two decimals gives 2.68 as on the desktop and not
// 2.67 as exact binary rounding would.
struct Decimal {
  bool negative = false;
  std::string digits;
  // Position of the decimal point relative to the start of digits: 2.675 is "2675" with exp 1, and
  // 0.05 is "5" with exp -1.
  int exp = 0;
};

Decimal ToDecimal(double v) {
  Decimal d;
  d.negative = std::signbit(v);
  // Zero, infinities and NaN all return without digits, so callers that must tell them apart have
  // to test the value first.
  if (v == 0 || !std::isfinite(v)) return d;
  // One digit before the point and 14 after make 15 significant digits, which hides the binary
  // error: 2.675 comes out as 2.67500000000000.
  const std::string s = fmt::format("{:.14e}", std::fabs(v));
  const size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.digits += c;
  // The text has the form d.ddd while the record uses 0.dddd, hence the exponent is one higher.
  d.exp = std::stoi(s.substr(e + 1)) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds to `decimals` digits after the point; returns the integer and fraction digit texts
// (integer part "0" when below one; fraction exactly `decimals` long).
struct Fixed {
  bool negative;  // false when the rounded value is zero
  std::string int_part;
  std::string frac_part;
};

Fixed ToFixed(double v, int decimals) {
  Decimal d = ToDecimal(v);
  // Number of leading digits that survive. For 2.675 with two decimals it is 1 + 2 = 3: "267" is
  // kept and the following 5 rounds it up to "268".
  const int keep = d.exp + decimals;
  // The first digit lies more than one place beyond the last kept decimal, so the value is zero:
  // 0.001 with one decimal gives keep = -1.
  if (keep < 0) {
    d.digits.clear();
  } else if (size_t(keep) < d.digits.size()) {
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
      // Carries through trailing nines. 9.996 with two decimals keeps "999", turns it into "000",
      // then gains a leading 1 and a higher exponent, giving 10.00. With keep = 0 the loop is
      // skipped and the 1 is inserted directly, so 0.005 becomes 0.01.
      int i = keep - 1;
      while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
      if (i >= 0) {
        ++d.digits[size_t(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exp;
      }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  }
  Fixed f;
  // The sign is decided after rounding, so -0.001 with two decimals gives "0.00" without a minus.
  f.negative = d.negative && !d.digits.empty();
  if (d.digits.empty()) {
    f.int_part = "0";
    f.frac_part.assign(size_t(std::max(decimals, 0)), '0');
    return f;
  }
  // All digits positioned: integer digits are the first exp ones.
  std::string all;
  int point;  // number of integer digits in `all`
  if (d.exp <= 0) {
    // Below one, the zeros between the point and the first digit are restored: exp -1 with "5"
    // becomes "05".
    all = std::string(size_t(-d.exp), '0') + d.digits;
    point = 0;
  } else {
    all = d.digits;
    // Restores integer zeros that were stripped: "12" with exp 4 becomes "1200".
    if (all.size() < size_t(d.exp)) all.append(size_t(d.exp) - all.size(), '0');
    point = d.exp;
  }
  f.int_part = point == 0 ? "0" : all.substr(0, size_t(point));
  f.frac_part = all.substr(size_t(point));
  // This only pads, since the rounding left no more than the requested decimals.
  f.frac_part.resize(size_t(std::max(decimals, 0)), '0');
  return f;
}

std::string Group(const std::string& int_part, char sep) {
  std::string r;
  const size_t n = int_part.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes in wherever the digits still to come form whole groups of three: 1234567
    // gets one before the 2 and one before the 5. The input must hold digits only, as a sign would
    // be counted too.
    if (i > 0 && (n - i) % 3 == 0) r += sep;
    r += int_part[i];
  }
  return r;
}

std::string FixedText(double v, int decimals, bool thousands) {
  const Fixed f = ToFixed(v, decimals);
  const TFormatSettings& fs = FormatSettings();
  std::string r = f.negative ? "-" : "";
  r += thousands ? Group(f.int_part, fs.ThousandSeparator) : f.int_part;
  if (decimals > 0) {
    r += fs.DecimalSeparator;
    r += f.frac_part;
  }
  return r;
}

// Mantissa with `sig` significant digits and exponent: "d.ddd" and e (value = d.ddd x 10^e).
std::pair<std::string, int> Scientific(double v, int sig) {
  // Keeps the precision passed to fmt at 0..17.
  sig = std::clamp(sig, 1, 18);
  if (v == 0) return {std::string(1, '0') + (sig > 1 ? "." + std::string(size_t(sig - 1), '0') : ""), 0};
  // The sign is dropped here and added by the callers that need it. Rounding carries are already
  // reflected in the exponent.
  const std::string s = fmt::format("{:.{}e}", std::fabs(v), sig - 1);
  const size_t e = s.find('e');
  std::string m = s.substr(0, e);
  const char dec = FormatSettings().DecimalSeparator;
  for (char& c : m)
    if (c == '.') c = dec;
  return {m, std::stoi(s.substr(e + 1))};
}

std::string GeneralText(double v, int precision) {
  if (precision <= 0 || precision > 15) precision = 15;
  // Round to `precision` significant digits first, then lay out as FloatToStr does.
  const double r = std::stod(fmt::format("{:.{}e}", v, precision - 1));
  const std::string s = FloatToStr(r);
  return s;
}

// The message quotes the whole format text. As it never returns, callers need no fallback value
// after it.
[[noreturn]] void Invalid(std::string_view fmt_text) {
  throw EConvertError(fmt::format("Format '{}' invalid or incompatible with argument", fmt_text));
}

bool IsIntegerKind(const Variant& v) {
  return v.VarType() == TVarType::varInteger || v.VarType() == TVarType::varInt64;
}
// Integers are accepted too, so a floating-point specifier can print an integer argument; strings
// are refused.
bool IsFloatKind(const Variant& v) {
  return IsIntegerKind(v) || v.VarType() == TVarType::varDouble ||
         v.VarType() == TVarType::varDate;
}

std::string FormatImpl(std::string_view f, const Variant* args, size_t nargs) {
  std::string out;
  size_t next = 0;
  size_t i = 0;
  // Hands out arguments in order and moves next on. Running out raises an error, while surplus
  // arguments are ignored.
  auto take = [&]() -> const Variant& {
    if (next >= nargs) Invalid(f);
    return args[next++];
  };
  auto read_number = [&](int& value) -> bool {  // digits or '*'; false when neither
    if (i < f.size() && f[i] == '*') {
      ++i;
      // The star consumes its argument at once, so "%*.*f" takes width, precision and value in
      // that order.
      const Variant& a = take();
      if (!IsIntegerKind(a)) Invalid(f);
      value = int(a.AsInt64());
      return true;
    }
    if (i >= f.size() || f[i] < '0' || f[i] > '9') return false;
    int64_t v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      // Capping after each digit keeps a long digit string from overflowing; the result never
      // exceeds 1048576.
      v = std::min<int64_t>(v * 10 + (f[i] - '0'), 1 << 20);
      ++i;
    }
    value = int(v);
    return true;
  };
  while (i < f.size()) {
    const size_t pct = f.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, pct - i));
    i = pct + 1;
    if (i >= f.size()) Invalid(f);
    if (f[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    int width = -1, precision = -1;
    bool left = false;
    {
      // A leading number may be an argument index or a width, and only the character after it
      // tells which, so the position is saved for a second reading.
      const size_t save = i;
      int n;
      if (read_number(n) && i < f.size() && f[i] == ':') {
        if (n < 0) Invalid(f);
        // The index also sets where later specifiers go on: "%1:s %s" prints arguments 1 and 2,
        // counted from 0. One that is too large fails in take.
        next = size_t(n);
        ++i;
      } else {
        // Not an index: reread (a '*' taken as a width consumed an argument; undo it).
        if (save < f.size() && f[save] == '*') --next;
        i = save;
      }
    }
    if (i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    // The return value can be ignored: without a number the width stays -1, meaning none.
    read_number(width);
    if (width < 0) {  // "*" with a negative number: left-justify, as printf
      left = left || width < -1;
      // A star argument of -8 means width 8, left-justified, whereas -1 equals the no-width mark
      // and has no effect.
      width = width < -1 ? -width : -1;
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      // A point without a number means precision 0, so "%.f" prints no decimals.
      if (!read_number(precision)) precision = 0;
    }
    if (i >= f.size()) Invalid(f);
    const char type = char(f[i] | 0x20);
    ++i;
    const Variant& a = take();
    std::string text;
    switch (type) {
      case 'd':
      case 'u': {
        if (!IsIntegerKind(a)) Invalid(f);
        const int64_t v = a.AsInt64();
        bool negative = false;
        uint64_t magnitude;
        if (type == 'u') {  // negative values print as their unsigned two's complement
          // The width of the argument type matters: -1 prints as 4294967295 when it is a
          // varInteger and as 18446744073709551615 when it is a varInt64.
          magnitude = a.VarType() == TVarType::varInteger ? uint64_t(uint32_t(int32_t(v)))
                                                          : uint64_t(v);
        } else {
          negative = v < 0;
          // Negating in unsigned arithmetic also works for the lowest int64_t value, whose
          // positive counterpart does not fit the signed type.
          magnitude = negative ? 0 - uint64_t(v) : uint64_t(v);
        }
        std::string digits = std::to_string(magnitude);
        // For integers the precision is a minimum digit count. The sign is added afterwards, so
        // -42 with precision 5 gives "-00042".
        if (precision > 0 && digits.size() < size_t(precision))
          digits.insert(0, size_t(precision) - digits.size(), '0');
        text = negative ? "-" + digits : digits;
        break;
      }
      case 'x': {
        if (!IsIntegerKind(a)) Invalid(f);
        const int64_t v = a.AsInt64();
        // Same widening rule as for u: -1 gives eight F digits for a varInteger and sixteen for a
        // varInt64.
        const uint64_t u =
            a.VarType() == TVarType::varInteger ? uint64_t(uint32_t(int32_t(v))) : uint64_t(v);
        text = fmt::format("{:X}", u);
        if (precision > 0 && text.size() < size_t(precision))
          text.insert(0, size_t(precision) - text.size(), '0');
        break;
      }
      case 'f':
      case 'n':
      case 'm': {
        if (!IsFloatKind(a)) Invalid(f);
        const TFormatSettings& fs = FormatSettings();
        // A negative precision, given through a star, counts as not given and selects the default.
        int decimals = precision >= 0 ? precision : (type == 'm' ? fs.CurrencyDecimals : 2);
        decimals = std::min(decimals, 18);
        text = FixedText(a.AsFloat(), decimals, type != 'f');
        if (type == 'm') {
          // The minus goes in front of the currency string, not between it and the digits.
          if (!text.empty() && text[0] == '-') text = "-" + fs.CurrencyString + text.substr(1);
          else text = fs.CurrencyString + text;
        }
        break;
      }
      case 'e': {
        if (!IsFloatKind(a)) Invalid(f);
        const double v = a.AsFloat();
        // Here the precision counts significant digits, not decimals: 1234.5 with precision 3 has
        // the mantissa digits 123 and the exponent +003.
        auto [m, e] = Scientific(v, precision > 0 ? precision : 15);
        text = (std::signbit(v) && v != 0 ? "-" : "") + m + fmt::format("E{}{:03d}", e < 0 ? '-' : '+', std::abs(e));
        break;
      }
      case 'g': {
        if (!IsFloatKind(a)) Invalid(f);
        text = GeneralText(a.AsFloat(), precision);
        break;
      }
      case 's': {
        if (a.IsArray()) Invalid(f);
        text = VarToStr(a);
        // For strings the precision is a maximum length in bytes; shorter text is left alone.
        if (precision >= 0 && text.size() > size_t(precision)) text.resize(size_t(precision));
        break;
      }
      default:
        Invalid(f);
    }
    // The width only pads; longer text is never cut.
    if (width > 0 && text.size() < size_t(width)) {
      if (left) text.append(size_t(width) - text.size(), ' ');
      else text.insert(0, size_t(width) - text.size(), ' ');
    }
    out += text;
  }
  return out;
}

// One section of a FormatFloat pattern, read into its parts.
struct FloatPattern {
  std::string prefix, suffix;  // literal text before the first and after the last placeholder
  int int_zeros = 0;           // '0' placeholders before the point
  bool thousands = false;
  bool has_point = false;
  // Zeros are decimals that always print, hashes are decimals that print only when needed; their
  // sum is the number of decimals rounded to.
  int frac_zeros = 0, frac_hashes = 0;
  bool scientific = false;
  bool exp_plus = false;  // "E+" (sign always) versus "E-" (sign only when negative)
  char exp_char = 'E';
  // Minimum number of exponent digits.
  int exp_zeros = 0;
  bool has_placeholder = false;  // a section of literals only prints just them
};

FloatPattern ReadPattern(std::string_view p) {
  FloatPattern fp;
  // The scan moves from prefix to number to suffix and never back. "#,##0.00 kg" gives one integer
  // zero, grouping, two fraction zeros and the suffix " kg".
  bool in_number = false, after_number = false, after_point = false;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    // Quoted text inside the number goes to the suffix without ending the number, so placeholders
    // after it still count.
    if (c == '"' || c == '\'') {
      size_t j = p.find(c, i + 1);
      if (j == std::string_view::npos) j = p.size();
      (in_number || after_number ? fp.suffix : fp.prefix).append(p.substr(i + 1, j - i - 1));
      i = j;
      continue;
    }
    // A comma before the first placeholder is literal text, while a point can start the number by
    // itself. Once the number has ended, 0 and # are literal as well.
    if (!after_number && (c == '0' || c == '#' || (in_number && (c == ',' || c == '.')) ||
                          (!in_number && c == '.'))) {
      in_number = true;
      fp.has_placeholder = true;
      if (c == '.') {
        if (!after_point) fp.has_point = true;
        after_point = true;
      } else if (c == ',') {
        if (!after_point) fp.thousands = true;
      } else if (after_point) {
        (c == '0' ? fp.frac_zeros : fp.frac_hashes)++;
      } else if (c == '0') {
        // A # before the point is not counted, because integer digits are printed in full and only
        // zeros set a minimum width.
        ++fp.int_zeros;
      }
      continue;
    }
    // Without a sign after it, the E is ordinary text and ends the number.
    if (in_number && !after_number && (c == 'E' || c == 'e') && i + 1 < p.size() &&
        (p[i + 1] == '+' || p[i + 1] == '-')) {
      fp.scientific = true;
      fp.exp_char = c;
      fp.exp_plus = p[i + 1] == '+';
      i += 2;
      while (i < p.size() && p[i] == '0') {
        ++fp.exp_zeros;
        ++i;
      }
      // Steps back onto the last consumed character, since the loop increments i again.
      --i;
      after_number = true;
      continue;
    }
    if (in_number) after_number = true;
    (after_number ? fp.suffix : fp.prefix) += c;
  }
  return fp;
}

// Lays out the magnitude only; a minus sign is the caller's concern.
std::string ApplyPattern(const FloatPattern& fp, double v) {
  const TFormatSettings& fs = FormatSettings();
  if (!fp.has_placeholder) return fp.prefix;
  const int max_dec = fp.frac_zeros + fp.frac_hashes;
  std::string body;
  if (fp.scientific) {
    // The mantissa has one integer digit however many integer placeholders the pattern holds.
    auto [m, e] = Scientific(std::fabs(v), 1 + max_dec);
    // m is "d" or "d<sep>ddd"; drop optional trailing zeros beyond frac_zeros.
    std::string frac = m.size() > 2 ? m.substr(2) : "";
    while (int(frac.size()) > fp.frac_zeros && !frac.empty() && frac.back() == '0') frac.pop_back();
    body = m.substr(0, 1);
    if (!frac.empty()) body += fs.DecimalSeparator + frac;
    std::string ed = std::to_string(std::abs(e));
    if (int(ed.size()) < fp.exp_zeros) ed.insert(0, size_t(fp.exp_zeros) - ed.size(), '0');
    body += fp.exp_char;
    if (e < 0) body += '-';
    else if (fp.exp_plus) body += '+';
    body += ed;
    return fp.prefix + body + fp.suffix;
  }
  // Rounds to the maximum number of decimals first; the loop below then drops zeros that only a #
  // asked for. With "0.0##", 1.5 goes from "500" to "5".
  Fixed f = ToFixed(std::fabs(v), max_dec);
  std::string frac = f.frac_part;
  while (int(frac.size()) > fp.frac_zeros && frac.back() == '0') frac.pop_back();
  std::string ip = f.int_part;
  // Without an integer zero placeholder the lone 0 is left out, so "#.##" prints 0.5 without a
  // leading zero.
  if (ip == "0" && fp.int_zeros == 0) ip.clear();
  if (int(ip.size()) < fp.int_zeros) ip.insert(0, size_t(fp.int_zeros) - ip.size(), '0');
  // Grouping follows the zero padding, so padded zeros are grouped too: "0,000" turns 7 into 0007
  // and then separates the first digit.
  body = fp.thousands ? Group(ip, fs.ThousandSeparator) : ip;
  if (!frac.empty()) body += fs.DecimalSeparator + frac;
  // Keeps a pattern such as "#" from printing nothing for zero.
  if (body.empty()) body = "0";
  return fp.prefix + body + fp.suffix;
}

}  // namespace

std::string Format(std::string_view fmt_text, std::initializer_list<Variant> args) {
  return FormatImpl(fmt_text, args.begin(), args.size());
}

std::string Format(std::string_view fmt_text, const std::vector<Variant>& args) {
  return FormatImpl(fmt_text, args.data(), args.size());
}

std::string FormatFloat(std::string_view pattern, double value) {
  // Non-finite values must leave here, because ToDecimal gives them no digits and they would print
  // as zero.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Sections outside quotes.
  std::vector<std::string_view> sections;
  size_t start = 0;
  // Holds the open quote character, so a semicolon inside quotes does not split and the other kind
  // of quote does not close it.
  char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  // Adds the final section, so sections[0] exists even for an empty pattern.
  sections.push_back(pattern.substr(start));
  const FloatPattern positive = ReadPattern(sections[0]);
  // Zero section when the value rounds to zero with the positive section's decimals.
  const int decimals = positive.frac_zeros + positive.frac_hashes;
  // With "0.00", -0.004 rounds to zero here and therefore gets neither a minus nor the negative
  // section.
  const Fixed rounded = ToFixed(std::fabs(value), decimals);
  const bool zero = positive.scientific
                        ? value == 0
                        : rounded.int_part == "0" &&
                              rounded.frac_part.find_first_not_of('0') == std::string::npos;
  if ((zero || value == 0) && sections.size() >= 3 && !sections[2].empty())
    return ApplyPattern(ReadPattern(sections[2]), 0.0);
  if (value < 0 && !zero) {
    if (sections.size() >= 2 && !sections[1].empty())
      return ApplyPattern(ReadPattern(sections[1]), -value);
    // Without a negative section the minus stands before everything, including the literal prefix.
    return "-" + ApplyPattern(positive, -value);
  }
  return ApplyPattern(positive, std::fabs(value));
}

std::string FormatCurr(double value, int decimals) {
  const TFormatSettings& fs = FormatSettings();
  // A negative count selects the configured number of currency decimals.
  if (decimals < 0) decimals = fs.CurrencyDecimals;
  // Two decimals give "#,##0.00", which always shows an integer digit and both decimals.
  std::string pattern = decimals > 0 ? "#,##0." + std::string(size_t(decimals), '0') : "#,##0";
  std::string text = FormatFloat(pattern, value);
  if (!text.empty() && text[0] == '-') return "-" + fs.CurrencyString + text.substr(1);
  return fs.CurrencyString + text;
}

}  // namespace zn

// String and number helpers of the desktop runtime, on UTF-8 std::string.
//
// Positions and lengths are in bytes. Indexes of Pos and Copy are 1-based as on the desktop.
// Conversions that fail raise EConvertError with the desktop runtime's message texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zn {

// Process-wide format settings (one logic thread): what a person reads and types. Every display
// (field texts, Format, FormatFloat, dates), every typed value (TField::SetText, the lookup and
// query dialogs) and the web page's dialogs follow them. The defaults are those of the module's
// users: dd/MM/yyyy, decimal comma, thousands point. The module changes ShortDateFormat (the
// lookup dialog sets "dd/MM/yyyy" when it is empty) and CurrencyString (on every company change).
// Values that go to SQL, the server or a stored file never pass through these texts: they travel
// as Variants and bound parameters, or as ISO texts (DateTimeToIso, FloatToStrInvariant).
struct TFormatSettings {
  std::string ShortDateFormat = "dd/MM/yyyy";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  std::string CurrencyString = "$";
  std::string LongTimeFormat = "hh:nn:ss";
  int CurrencyDecimals = 2;
};
TFormatSettings& FormatSettings();

// Removes bytes <= ' ' (blanks and control characters) at both ends / the start / the end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII letters only; other bytes are copied.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Also maps the Latin-1 letters written in UTF-8 (á->Á, ñ->Ñ, ü->Ü, ç->Ç ...).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// ASCII case-insensitive comparison. CompareText: -1, 0, 1 comparing the upper-cased bytes
// (so '_' sorts after letters, as on the desktop). The Ansi forms also fold Latin-1 letters.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view sub, std::string_view s);  // case-insensitive prefix
bool EndsText(std::string_view sub, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);  // note: text first, as desktop
bool StartsStr(std::string_view sub, std::string_view s);  // case-sensitive
bool EndsStr(std::string_view sub, std::string_view s);

// Integer conversion as the desktop's Val: leading blanks (bytes <= ' ') are skipped; then an
// optional sign, then decimal digits, or '$' / "0x" / "0X" followed by hex digits. Nothing may
// follow (trailing blanks are an error), and the value must fit the type. Otherwise StrToInt
// raises EConvertError "'<text>' is not a valid integer value"; the Try forms return false and
// leave `value` unchanged; the Def forms return `def`.
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt(std::string_view s, int& value);
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt64(std::string_view s, int64_t& value);

std::string IntToStr(int64_t value);
// Upper-case hex, zero-padded to at least `digits`.
std::string IntToHex(uint64_t value, int digits = 1);

// The shortest decimal text that reads back to the same double, laid out as the desktop's
// general format: fixed notation when the decimal exponent lies in -4 .. 14 (52147 -> "52147",
// 0.5 -> "0.5", 0.0001 -> "0.0001", 1e14 -> "100000000000000"), otherwise scientific with an
// upper-case E and no '+' or leading zeros (1e15 -> "1E15", 1e20 -> "1E20", 1e-5 -> "1E-5",
// 1.5e-7 -> "1.5E-7"). -0.0 -> "0"; NaN -> "NAN"; infinities -> "INF" / "-INF".
// The decimal separator is FormatSettings().DecimalSeparator.
// Unlike the desktop (15 significant digits), up to 17 digits are printed when needed to read
// back exactly: 0.1 + 0.2 gives "0.30000000000000004". Use Format("%g") or FormatFloat for
// display rounding.
std::string FloatToStr(double value);
// FloatToStr with '.' as decimal separator whatever the settings: for texts read by programs.
std::string FloatToStrInvariant(double value);
// Reads a decimal number: optional blanks, sign, digits with one DecimalSeparator (a '.' is
// also accepted), optional exponent [eE][+-]digits, optional trailing blanks. No thousand
// separators, no hex, no "inf"/"nan". StrToFloat raises EConvertError
// "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloatDef(std::string_view s, double def);
// Reads a number as a person types it, in the displayed form or plainly: blanks and the
// CurrencyString (before or after the number) are ignored, then StrToFloat's form, where the
// integer part may also be grouped by ThousandSeparator in groups of three digits ("1.000.000,50",
// "$ 1.000", "-1.234" with the default settings). A text whose separators do not group that way
// is read by StrToFloat ("1.5" is 1.5). Raises EConvertError as StrToFloat.
double DisplayTextToFloat(std::string_view s);
bool TryDisplayTextToFloat(std::string_view s, double& value);

// 'text' with every inner ' doubled; AnsiQuotedStr uses the given quote character.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reverses AnsiQuotedStr; text not starting with `quote` is returned as it is.
std::string AnsiDequotedStr(std::string_view s, char quote);

// Flags of StringReplace, combinable with |.
enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
inline TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
  return TReplaceFlags(unsigned(a) | unsigned(b));
}
// Replaces the first occurrence of `oldPattern` (every one with rfReplaceAll), ASCII
// case-insensitively with rfIgnoreCase. An empty pattern replaces nothing. Scanning continues
// after each inserted text, so a replacement is never rescanned.
std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags = rfNone);

// 1-based byte position of the first `sub` in `s` at or after `offset`; 0 when absent or when
// `sub` is empty.
size_t Pos(std::string_view sub, std::string_view s, size_t offset = 1);
// Up to `count` bytes from 1-based `index`; index < 1 counts as 1; out of range gives "".
std::string Copy(std::string_view s, int64_t index, int64_t count);
// `count` copies of `c`.
std::string StringOfChar(char c, int64_t count);

// UTF-8 of one code point, appended to `out` or returned. Code points above U+10FFFF are the
// caller's to avoid; surrogates are encoded as they stand.
void AppendUtf8(std::string& out, char32_t c);
std::string EncodeUtf8(char32_t c);

}  // namespace zn

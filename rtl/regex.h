// TRegEx: PCRE2 regular expressions (8-bit code units, UTF-8 subjects).
//
// The pattern is compiled once, in the constructor, with PCRE2_UTF (and PCRE2_UCP off, so \w
// and \b are ASCII, as the desktop runtime's PCRE build), then JIT-compiled when the library
// supports it. A compile error raises ERegExError "<PCRE2 message> at offset <n>". Copies share
// the compiled code (cheap); each call uses its own match data, so calls do not interfere.
//
// Offsets and lengths are 0-based byte positions in the subject. A match-time error (match or
// depth limit, invalid UTF-8 in the subject, a start offset past the end) raises ERegExError; it
// is never reported as "no match".
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// Bit flags, combinable with |.
enum TRegExOption : unsigned {
  roNone = 0,
  roIgnoreCase = 1,  // PCRE2_CASELESS (with UTF: accented letters too)
  roMultiLine = 2,   // PCRE2_MULTILINE: ^ and $ match at line breaks
  roSingleLine = 4,  // PCRE2_DOTALL: the dot also matches line breaks
  roExtended = 8,    // PCRE2_EXTENDED: blanks and # comments in the pattern are ignored
};
inline TRegExOption operator|(TRegExOption a, TRegExOption b) {
  return TRegExOption(unsigned(a) | unsigned(b));
}

struct TGroup {
  bool Success = false;  // false for a group that did not take part in the match
  size_t Index = 0;
  size_t Length = 0;
  std::string Value;
};

struct TMatch {
  bool Success = false;
  size_t Index = 0;
  size_t Length = 0;
  std::string Value;
  std::vector<TGroup> Groups;  // Groups[0] is the whole match; empty when !Success
};

class TRegEx {
 public:
  // Compiles `pattern`; raises ERegExError on a bad pattern.
  explicit TRegEx(std::string_view pattern, TRegExOption options = roNone);

  const std::string& Pattern() const;
  TRegExOption Options() const;
  // Number of capturing groups (not counting group 0).
  size_t GroupCount() const;

  // Whether the pattern matches anywhere in subject at or after byte offset `start`.
  bool IsMatch(std::string_view subject, size_t start = 0) const;
  // The first match at or after `start`; Success false when there is none.
  TMatch Match(std::string_view subject, size_t start = 0) const;
  // All non-overlapping matches, left to right. After an empty match the search resumes at the
  // same place asking for a non-empty match, then one character further, so it always ends.
  std::vector<TMatch> Matches(std::string_view subject) const;

  // Replaces the first `count` matches (all when count < 0). In `replacement`, $0..$9 and
  // \0..\9 (also ${nn}) stand for the groups (empty for a group that did not match), "$$" and
  // "\\" for a single '$' or '\'; any other character is literal.
  std::string Replace(std::string_view subject, std::string_view replacement,
                      int count = -1) const;
  // The pieces between matches (an empty match at the start or end adds no empty piece there);
  // captured groups are not inserted.
  std::vector<std::string> Split(std::string_view subject) const;

  static bool IsMatch(std::string_view subject, std::string_view pattern,
                      TRegExOption options = roNone);
  static TMatch Match(std::string_view subject, std::string_view pattern,
                      TRegExOption options = roNone);
  static std::string Replace(std::string_view subject, std::string_view pattern,
                             std::string_view replacement, TRegExOption options = roNone);
  // Escapes every metacharacter so the text matches literally.
  static std::string Escape(std::string_view text);

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace zn

// The normaliser's regular expressions (PCRE2, UTF-8, ASCII \w \b \s as rtl/regex.h): the line
// break before a token that is not a plain word (AgregarSaltoLineaEnToken), and the patterns
// the normaliser's own rewrites give the results of (the tests hold the rewrites against them).
//
// JIT-compiled; a replace-all walks the subject once. The subject's UTF-8 is not checked on
// every match attempt (rtl's TRegEx lets PCRE2 check the rest of the subject at each attempt,
// which makes a replace-all over one long line quadratic): subjects must be valid UTF-8, which
// the normaliser guarantees by protecting every token that is not.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zn::sqlp {

class TSQLQuoteInfoCollection;

// The normaliser's frame: each string literal, quoted name and comment of `value` (as the
// tokenizer reads it with `quotes`), each token that is not valid UTF-8 and each U+E000 stands
// as one U+E000 while `rewrite` rewrites the code; then they are put back in order, a line
// comment with a line break after it when the rewrite took that away. FixSQLtext is this frame
// around the normaliser's own rewrites.
std::string RewriteCode(std::string_view value, const TSQLQuoteInfoCollection& quotes,
                        const std::function<std::string(std::string)>& rewrite);

class TNormRegex {
 public:
  enum : unsigned { kCaseless = 1, kMultiLine = 2, kDotAll = 4 };
  // Raises zn::ERegExError on a bad pattern.
  TNormRegex(std::string_view pattern, unsigned options);
  ~TNormRegex();
  TNormRegex(const TNormRegex&) = delete;
  TNormRegex& operator=(const TNormRegex&) = delete;
  TNormRegex(TNormRegex&& other) noexcept;

  bool IsMatch(std::string_view subject) const;
  // Every match replaced; in `replacement`, $0..$9 stand for the groups (empty when unset).
  std::string Replace(std::string_view subject, std::string_view replacement) const;
  // Every match replaced by its ASCII upper case.
  std::string ReplaceByUpperCase(std::string_view subject) const;

 private:
  // Walks the matches; `emit` appends the replacement of one (ovector, group count).
  std::string ReplaceWith(std::string_view subject,
                          const std::function<void(std::string&, const size_t*, int)>& emit) const;
  void* code_ = nullptr;  // pcre2_code_8
};

}  // namespace zn::sqlp

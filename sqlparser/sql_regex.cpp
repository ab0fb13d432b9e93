/*
 * Compiles PCRE2 patterns and runs them over UTF-8 text, either to test for a match or to rewrite
 * every match. Both replace methods go through one walk that copies the text between matches and
 * calls back for what goes in place of each. Match data is made per call, so the const methods
 * share only the compiled pattern. Compile and match errors become ERegExError, while "no match"
 * is an ordinary result.
 */
#include "sqlparser/sql_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "rtl/exceptions.h"

namespace zn::sqlp {

namespace {

pcre2_code* Code(void* p) { return static_cast<pcre2_code*>(p); }

class TMatchData {
 public:
  // Sized from the pattern, so there is room for the offsets of every group it defines.
  explicit TMatchData(const pcre2_code* code)
      : data_(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (!data_) throw ERegExError("Out of memory for regular expression match data");
  }
  ~TMatchData() { pcre2_match_data_free(data_); }
  pcre2_match_data* get() const { return data_; }

 private:
  pcre2_match_data* data_;
};

int Run(const pcre2_code* code, std::string_view subject, size_t start, TMatchData& md) {
  // The whole subject is passed with a start offset, not a cut-off tail, so \b, ^ and lookbehinds
  // still see the text before `start`.
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                       PCRE2_NO_UTF_CHECK, md.get(), nullptr);
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(rc, buffer, sizeof buffer);
    throw ERegExError(std::string("Regular expression match failed: ") +
                      reinterpret_cast<const char*>(buffer));
  }
  return rc;
}

}  // namespace

TNormRegex::TNormRegex(std::string_view pattern, unsigned options) {
  uint32_t flags = PCRE2_UTF;
  if (options & kCaseless) flags |= PCRE2_CASELESS;
  if (options & kMultiLine) flags |= PCRE2_MULTILINE;
  if (options & kDotAll) flags |= PCRE2_DOTALL;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   flags, &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error, buffer, sizeof buffer);
    throw ERegExError(std::string(reinterpret_cast<const char*>(buffer)) + " at offset " +
                      std::to_string(offset));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when unavailable
  code_ = code;
}

TNormRegex::~TNormRegex() {
  if (code_) pcre2_code_free(Code(code_));
}

// The source is left null, so its destructor frees nothing.
TNormRegex::TNormRegex(TNormRegex&& other) noexcept : code_(other.code_) { other.code_ = nullptr; }

bool TNormRegex::IsMatch(std::string_view subject) const {
  TMatchData md(Code(code_));
  return Run(Code(code_), subject, 0, md) > 0;
}

std::string TNormRegex::ReplaceWith(
    std::string_view subject,
    const std::function<void(std::string&, const size_t*, int)>& emit) const {
  TMatchData md(Code(code_));
  std::string out;
  size_t copied = 0;
  size_t start = 0;
  // `start` may equal the size: a pattern that can match nothing, such as $, still gets its try at
  // the very end.
  while (start <= subject.size()) {
    int rc = Run(Code(code_), subject, start, md);
    if (rc <= 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    size_t mStart = ov[0];
    size_t mEnd = ov[1];
    out.append(subject.substr(copied, mStart - copied));
    emit(out, ov, rc);
    copied = mEnd;
    if (mEnd == mStart) {
      // An empty match: step over one character so the walk ends.
      if (mEnd >= subject.size()) break;
      size_t len = 1;
      unsigned char b = static_cast<unsigned char>(subject[mEnd]);
      // The lead byte gives the character's length: 0xC3 gives 2, so the next match never starts
      // inside a character.
      if (b >= 0xF0) len = 4; else if (b >= 0xE0) len = 3; else if (b >= 0xC0) len = 2;
      out.append(subject.substr(mEnd, len));
      copied = mEnd + len;
      start = copied;
    } else {
      start = mEnd;
    }
  }
  if (copied < subject.size()) out.append(subject.substr(copied));
  return out;
}

std::string TNormRegex::Replace(std::string_view subject, std::string_view replacement) const {
  return ReplaceWith(subject, [&](std::string& out, const size_t* ov, int groups) {
    for (size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      // One digit is read, so "$12" is group 1 followed by a "2". A $ without a digit after it is
      // copied as it is.
      if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '0' &&
          replacement[i + 1] <= '9') {
        int g = replacement[++i] - '0';
        // `groups` is the highest group set plus one. With (a)|(b), a match on "a" gives 2, so $2
        // fails the first test; a match on "b" gives 3 and leaves group 1 unset, which the second
        // test catches.
        if (g < groups && ov[2 * g] != PCRE2_UNSET) {
          out.append(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        }
      } else {
        out += c;
      }
    }
  });
}

std::string TNormRegex::ReplaceByUpperCase(std::string_view subject) const {
  return ReplaceWith(subject, [&](std::string& out, const size_t* ov, int) {
    for (size_t i = ov[0]; i < ov[1]; ++i) {
      char c = subject[i];
      // Bytes of multi-byte characters fall outside a..z and pass unchanged.
      out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
  });
}

}  // namespace zn::sqlp

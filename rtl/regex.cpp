/*
 * Runs PCRE2 patterns over byte strings and turns the raw offset vector into match and group
 * records. The constructor compiles the pattern into a block that copies of the object share and
 * that stays unchanged afterwards. Every match attempt goes through Run, which sorts the matcher's
 * result into match, no match or exception. Matches, Replace and Split walk the subject through
 * ForEachMatch, so they agree on where matches lie, empty ones included. Replace and Split also
 * remember where the last match ended, to copy the gap before the next one.
 */
#include "rtl/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include "rtl/exceptions.h"

namespace zn {

struct TRegEx::Impl {
  std::string pattern;
  TRegExOption options = roNone;
  pcre2_code* code = nullptr;
  size_t group_count = 0;
  // Also runs when compilation failed and code is still null, which pcre2_code_free ignores. Keep
  // this block behind a shared_ptr: a copy by value would free the same code twice.
  ~Impl() { pcre2_code_free(code); }
};

namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  // A negative result means PCRE2 could not supply the full message, so the bare number is
  // reported instead.
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return fmt::format("error {}", code);
  return reinterpret_cast<const char*>(buffer);
}

struct MatchData {
  // Sizing from the pattern gives one offset pair for the whole match plus one per group, so
  // pcre2_match never has to return 0 for a vector that is too small.
  explicit MatchData(const pcre2_code* code)
      : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (!data) throw ERegExError("Out of memory for regular expression match data");
  }
  ~MatchData() { pcre2_match_data_free(data); }
  // The destructor frees the block, so a copy would free it a second time.
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* data;
};

// One match attempt: true on a match, false on no match, ERegExError on any other outcome.
bool Run(const pcre2_code* code, std::string_view subject, size_t start, uint32_t options,
         MatchData& md) {
  if (start > subject.size())
    throw ERegExError(fmt::format("Regular expression start offset {} is past the end of the "
                                  "subject ({} bytes)",
                                  start, subject.size()));
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             start, options, md.data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw ERegExError("Regular expression match failed: " + ErrorText(rc));
  return true;
}

TMatch MakeMatch(std::string_view subject, MatchData& md, size_t group_count) {
  TMatch m;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
  const uint32_t pairs = pcre2_get_ovector_count(md.data);
  m.Success = true;
  m.Groups.resize(group_count + 1);
  for (size_t g = 0; g <= group_count && g < pairs; ++g) {
    TGroup& grp = m.Groups[g];
    // An unset group keeps Success false and Index 0, so Index alone does not tell it from a group
    // found at byte 0. For (a)|(b) on "b", group 1 stays unset while group 2 holds "b".
    if (ov[2 * g] == PCRE2_UNSET) continue;
    grp.Success = true;
    grp.Index = ov[2 * g];
    // PCRE2 can report an end before the start when \K is used in a lookahead; the unsigned
    // subtraction would then wrap to a huge length, so it becomes 0.
    grp.Length = ov[2 * g + 1] > ov[2 * g] ? ov[2 * g + 1] - ov[2 * g] : 0;
    grp.Value = std::string(subject.substr(grp.Index, grp.Length));
  }
  m.Index = m.Groups[0].Index;
  m.Length = m.Groups[0].Length;
  m.Value = m.Groups[0].Value;
  return m;
}

// Length of the UTF-8 character starting at subject[pos] (1 for a stray byte).
size_t CharLength(std::string_view subject, size_t pos) {
  // Reads the length from the lead byte alone: C3 gives 2, E2 gives 3. The result is cut to the
  // bytes left, so pos must lie inside the subject and the caller checks that first.
  const unsigned char c = static_cast<unsigned char>(subject[pos]);
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(n, subject.size() - pos);
}

// Calls `on_match` for each non-overlapping match, at most `limit` (all when negative).
// After an empty match the next attempt is anchored at the same place and must be non-empty; if
// that fails the search moves one character on (pcre2demo's approach).
template <typename F>
void ForEachMatch(const pcre2_code* code, size_t group_count, std::string_view subject, int limit,
                  F on_match) {
  // Trace for a* on "baa": an empty match at 0, a failed anchored retry there, a step to 1, "aa"
  // at 1 to 3, then an empty match at 3. The retry at 3 fails at the end of the subject and the
  // loop stops after three matches.
  MatchData md(code);
  size_t start = 0;
  uint32_t options = 0;
  // PCRE2 validates the whole subject's UTF-8 on every call; once the first call has done it,
  // later calls skip it, or a replace-all over a long text would cost quadratic time.
  uint32_t utf_checked = 0;
  int found = 0;
  while (limit < 0 || found < limit) {
    const bool matched = Run(code, subject, start, options | utf_checked, md);
    // Skipping the check requires start to stay on a character boundary, which is why the step
    // below moves by whole characters and not by single bytes.
    utf_checked = PCRE2_NO_UTF_CHECK;
    if (!matched) {
      // With no special options the search has already covered the rest of the subject, so a
      // failure here is final.
      if (options == 0) break;
      // No non-empty match here: move one character on and search normally.
      if (start >= subject.size()) break;
      start += CharLength(subject, start);
      options = 0;
      continue;
    }
    TMatch m = MakeMatch(subject, md, group_count);
    ++found;
    const size_t end = m.Index + m.Length;
    const bool empty = m.Length == 0;
    on_match(std::move(m));
    start = end;
    // Without these flags the next attempt would find the same empty match again and the loop
    // would not advance.
    options = empty ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    if (start > subject.size()) break;
  }
}

std::string Expand(std::string_view replacement, const TMatch& m) {
  std::string out;
  auto group = [&](size_t g) {
    if (g < m.Groups.size() && m.Groups[g].Success) out += m.Groups[g].Value;
  };
  for (size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if ((c == '$' || c == '\\') && i + 1 < replacement.size()) {
      const char n = replacement[i + 1];
      if (n >= '0' && n <= '9') {
        // Only one digit is taken, so "$12" is group 1 followed by the text "2"; "${12}" reaches
        // group 12. A number beyond the last group adds nothing.
        group(size_t(n - '0'));
        ++i;
        continue;
      }
      if (n == c) {
        out += c;
        ++i;
        continue;
      }
      if (c == '$' && n == '&') {
        group(0);
        ++i;
        continue;
      }
      // Both "${1}" and "\{1}" come here. Empty braces, a missing '}' or a non-digit inside fall
      // through, and the text is copied as it stands.
      if (n == '{') {
        const size_t close = replacement.find('}', i + 2);
        if (close != std::string_view::npos && close > i + 2) {
          size_t g = 0;
          bool digits = true;
          for (size_t k = i + 2; k < close; ++k) {
            if (replacement[k] < '0' || replacement[k] > '9') digits = false;
            else g = g * 10 + size_t(replacement[k] - '0');
          }
          if (digits) {
            group(g);
            i = close;
            continue;
          }
        }
      }
    }
    // Also reached by a '$' or '\' that is the last character or starts no known form.
    out += c;
  }
  return out;
}

}  // namespace

TRegEx::TRegEx(std::string_view pattern, TRegExOption options) {
  // The block is owned from the start, so an exception below releases the compiled code as well.
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  impl->options = options;
  uint32_t flags = PCRE2_UTF;
  if (options & roIgnoreCase) flags |= PCRE2_CASELESS;
  if (options & roMultiLine) flags |= PCRE2_MULTILINE;
  if (options & roSingleLine) flags |= PCRE2_DOTALL;
  if (options & roExtended) flags |= PCRE2_EXTENDED;
  int error = 0;
  PCRE2_SIZE offset = 0;
  impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(impl->pattern.data()),
                             impl->pattern.size(), flags, &error, &offset, nullptr);
  if (!impl->code)
    throw ERegExError(fmt::format("{} at offset {}", ErrorText(error), offset));
  // JIT is an optimisation only: without it the interpreter gives the same results.
  (void)pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE);
  uint32_t captures = 0;
  pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &captures);
  impl->group_count = captures;
  // Published only once fully filled in; from here on it is reached through a pointer to const.
  impl_ = std::move(impl);
}

const std::string& TRegEx::Pattern() const { return impl_->pattern; }
TRegExOption TRegEx::Options() const { return impl_->options; }
size_t TRegEx::GroupCount() const { return impl_->group_count; }

bool TRegEx::IsMatch(std::string_view subject, size_t start) const {
  MatchData md(impl_->code);
  return Run(impl_->code, subject, start, 0, md);
}

TMatch TRegEx::Match(std::string_view subject, size_t start) const {
  MatchData md(impl_->code);
  if (!Run(impl_->code, subject, start, 0, md)) return TMatch{};
  return MakeMatch(subject, md, impl_->group_count);
}

std::vector<TMatch> TRegEx::Matches(std::string_view subject) const {
  std::vector<TMatch> r;
  ForEachMatch(impl_->code, impl_->group_count, subject, -1,
               [&](TMatch m) { r.push_back(std::move(m)); });
  return r;
}

std::string TRegEx::Replace(std::string_view subject, std::string_view replacement,
                            int count) const {
  std::string out;
  size_t copied = 0;
  // Each call copies the untouched text since the previous match, then the expansion. Replacing a*
  // by "-" in "baa" builds "-", "b-", "-", giving "-b--". A count of 0 makes no call and returns
  // the subject unchanged.
  ForEachMatch(impl_->code, impl_->group_count, subject, count, [&](TMatch m) {
    out.append(subject.substr(copied, m.Index - copied));
    out += Expand(replacement, m);
    copied = m.Index + m.Length;
  });
  out.append(subject.substr(copied));
  return out;
}

std::vector<std::string> TRegEx::Split(std::string_view subject) const {
  std::vector<std::string> r;
  size_t from = 0;
  ForEachMatch(impl_->code, impl_->group_count, subject, -1, [&](TMatch m) {
    // Returning before `from` moves leaves the text in the current piece. Non-empty matches at the
    // edges still count, so splitting ",a" at "," gives "" and "a".
    if (m.Length == 0 && (m.Index == 0 || m.Index == subject.size())) return;
    r.emplace_back(subject.substr(from, m.Index - from));
    from = m.Index + m.Length;
  });
  r.emplace_back(subject.substr(from));
  return r;
}

bool TRegEx::IsMatch(std::string_view subject, std::string_view pattern, TRegExOption options) {
  // The static forms compile the pattern on each call; keep a TRegEx object when the same pattern
  // is used repeatedly.
  return TRegEx(pattern, options).IsMatch(subject);
}

TMatch TRegEx::Match(std::string_view subject, std::string_view pattern, TRegExOption options) {
  return TRegEx(pattern, options).Match(subject);
}

std::string TRegEx::Replace(std::string_view subject, std::string_view pattern,
                            std::string_view replacement, TRegExOption options) {
  return TRegEx(pattern, options).Replace(subject, replacement);
}

std::string TRegEx::Escape(std::string_view text) {
  static constexpr std::string_view kMeta = "\\^$.|?*+()[]{}-/#";
  std::string r;
  for (char c : text) {
    // PCRE2 takes a backslash before any punctuation as that literal character, so escaping more
    // than needed does no harm: "a.b" becomes "a\.b".
    if (kMeta.find(c) != std::string_view::npos) r += '\\';
    r += c;
  }
  return r;
}

}  // namespace zn

/*
 * Converts text between UTF-16 and UTF-8, and reads, allocates and frees length-prefixed BSTRs.
 * Malformed input does not stop a conversion: the bad unit becomes U+FFFD and decoding resumes
 * right after it. The views own nothing, so the caller's buffer must outlive them.
 */
#include "module/utf16.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rtl/sys_utils.h"

namespace zn::module {

namespace {
constexpr char32_t kReplacement = 0xFFFD;


void PutUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += char16_t(c);
  } else {
    // U+1F600 leaves 0xF600 here; its top bits give 0xD83D and its low ten bits 0xDE00.
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  }
}
}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate without its partner is replaced alone; the unit after it is then decoded
      // in its own right.
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80           ? 0
                : (b >> 5) == 0x6  ? 1
                : (b >> 4) == 0xE  ? 2
                : (b >> 3) == 0x1E ? 3
                                   : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The whole sequence must fit in the text. A stray continuation byte has extra -1 and fails
    // here, which also keeps kMin from being indexed with it.
    bool ok = extra >= 0 && i + size_t(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (n & 0x3F);
    }
    // Smallest code point allowed per length, to refuse overlong forms: C0 80 decodes to 0, below
    // 0x80.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      PutUtf16(out, c);
      i += size_t(extra) + 1;
    } else {
      out += char16_t(kReplacement);
      // Skips one byte only, so a valid character after a broken sequence survives: E2 82 41 gives
      // two U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

std::u16string_view WText(const char16_t* text) {
  if (!text) return {};
  return std::u16string_view(text);
}

std::u16string_view BStrText(const char16_t* bstr) {
  if (!bstr) return {};
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - sizeof(uint32_t), sizeof bytes);
  // The length comes from the prefix, so embedded zero units are kept; an odd last byte is dropped
  // by the division.
  return std::u16string_view(bstr, bytes / sizeof(char16_t));
}

char16_t* BStrAlloc(std::u16string_view text) {
  const uint32_t bytes = uint32_t(text.size() * sizeof(char16_t));
  char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &bytes, sizeof bytes);
  char16_t* data = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  std::memcpy(data, text.data(), bytes);
  data[text.size()] = 0;
  return data;
}

void BStrFree(char16_t* bstr) {
  if (bstr) std::free(reinterpret_cast<char*>(bstr) - sizeof(uint32_t));
}

}  // namespace zn::module

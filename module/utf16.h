// UTF-16 texts at the entry points: zero-terminated W texts, BSTRs, and their UTF-8 forms.
#pragma once

#include <string>
#include <string_view>

namespace zn::module {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// A zero-terminated text; nullptr reads as empty.
std::u16string_view WText(const char16_t* text);
// A BSTR: its length comes from the 32-bit byte count before it; nullptr reads as empty.
std::u16string_view BStrText(const char16_t* bstr);
// A new BSTR holding `text` (length prefix, code units, a zero code unit).
char16_t* BStrAlloc(std::u16string_view text);
// Frees a BSTR made by BStrAlloc; nullptr is ignored.
void BStrFree(char16_t* bstr);

}  // namespace zn::module

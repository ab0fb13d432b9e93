/*
 * Makes a session token from 16 random bytes, two hexadecimal digits for each, and compares tokens
 * without stopping at the first difference.
 */
#include "webhost/access_token.h"

#include <sys/random.h>

#include <cstdint>

#include "rtl/exceptions.h"

namespace zn::webhost {

std::string NewAccessToken() {
  uint8_t bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so each turn continues after those already
  // received.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) throw Exception("No se pudo obtener un valor aleatorio");
    got += size_t(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool TokenEquals(std::string_view expected, std::string_view given) {
  // An empty expected token matches nothing, not even an empty given one.
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= unsigned(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace zn::webhost

#include "platform/host/gn_funci.h"

#include "platform/host/encripta.h"
#include "rtl/exceptions.h"

namespace zn {

namespace {

constexpr size_t kShortString = 255;

std::string_view Short(std::string_view s) { return s.substr(0, kShortString); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string FstGn_Empaquetar(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Short(text)) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string FstGn_Desempaquetar(std::string_view packed) {
  packed = Short(packed);
  std::string out;
  for (size_t i = 0; i + 1 < packed.size(); i += 2) {
    const int hi = HexDigit(packed[i]), lo = HexDigit(packed[i + 1]);
    if (hi < 0 || lo < 0) throw EConvertError("El texto empaquetado no es válido");
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string FStGn_EncriptaClave(std::string_view plain) { return encripta(Short(plain)); }

std::string FStGn_DesencriptaClave(std::string_view ciphered) {
  return desencripta(Short(ciphered));
}

}  // namespace zn

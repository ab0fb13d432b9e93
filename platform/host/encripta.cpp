/*
 * Encrypts and decrypts text with AES-256-GCM, under a key that LoadKey reads from the environment
 * on each call. encripta produces "v1:" plus the base64 of nonce, ciphertext and tag, in that
 * order; desencripta checks that form and reverses it. Failures raise Exception through Fail, and
 * Wiped clears the key on those paths too.
 */
#include "platform/host/encripta.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

// These sizes fix the stored layout, so changing one makes existing values unreadable. A
// 3-character text takes 12 + 3 + 16 = 31 bytes, which is 44 base64 characters.
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr std::string_view kPrefix = "v1:";

using Bytes = std::vector<unsigned char>;

[[noreturn]] void Fail(const char* message) {
  throw Exception(message);
}

// Wipes a buffer that held key material before it is released.
struct Wiped {
  Bytes bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key from the settings (see the header).
void LoadKey(Wiped& key) {
  std::string hex;
  // A variable set to an empty value counts as unset, so the key file is tried next. Trimming lets
  // the key end in a newline.
  if (const char* v = std::getenv("ZN_FILESERVER_KEY"); v && *v) {
    hex = Trim(v);
  } else if (const char* path = std::getenv("ZN_FILESERVER_KEY_FILE"); path && *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("La clave de cifrado del servidor de archivos no es válida");
    std::ostringstream text;
    text << in.rdbuf();
    hex = Trim(text.str());
  } else {
    Fail("No está configurada la clave de cifrado del servidor de archivos (ZN_FILESERVER_KEY)");
  }
  // Two hex digits make a byte: "3f" is 3 * 16 + 15 = 63.
  bool ok = hex.size() == 2 * kKeyBytes;
  key.bytes.assign(kKeyBytes, 0);
  for (size_t i = 0; ok && i < kKeyBytes; ++i) {
    int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0)
      ok = false;
    else
      key.bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  // Comes before the check so that a rejected key text is cleared as well.
  OPENSSL_cleanse(hex.data(), hex.size());
  if (!ok) Fail("La clave de cifrado del servidor de archivos no es válida");
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string Base64Encode(const Bytes& in) {
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock ends with a zero
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), int(in.size()));
  out.resize(size_t(n));
  return out;
}

// Strict base64 (no blanks or line breaks); false on anything else.
bool Base64Decode(std::string_view in, Bytes& out) {
  if (in.empty() || in.size() % 4 != 0) return false;
  // EVP_DecodeBlock by itself would skip blanks at either end, so they are refused beforehand.
  for (char c : in)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
      return false;
  out.assign(in.size() / 4 * 3, 0);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.data()),
                          int(in.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: 44 characters ending in "==" report 33 bytes, of
  // which 31 are real.
  size_t pad = 0;
  if (in.back() == '=') ++pad;
  if (in.size() >= 2 && in[in.size() - 2] == '=') ++pad;
  out.resize(size_t(n) - pad);
  return true;
}

}  // namespace

std::string encripta(std::string_view plain) {
  Wiped key;
  LoadKey(key);
  Bytes out(kNonceBytes + plain.size() + kTagBytes);
  // GCM must not see the same nonce twice under one key, so each call draws a new one; equal texts
  // therefore encrypt differently.
  if (RAND_bytes(out.data(), int(kNonceBytes)) != 1) Fail("No se pudo generar un número aleatorio");
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0, fin = 0;
  // The tag exists only after EVP_EncryptFinal_ex, so it is fetched last, into the space behind
  // the ciphertext.
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), out.data()) !=
          1 ||
      EVP_EncryptUpdate(ctx.get(), out.data() + kNonceBytes, &len,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        int(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceBytes + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes),
                          out.data() + kNonceBytes + plain.size()) != 1)
    Fail("No se pudo cifrar la contraseña");
  return std::string(kPrefix) + Base64Encode(out);
}

std::string desencripta(std::string_view stored) {
  Bytes raw;
  std::string_view text = stored;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  // The form is checked before the key is loaded, so malformed text is reported as such even with
  // no key configured. The minimum of 28 bytes is an encrypted empty text.
  if (text.substr(0, kPrefix.size()) != kPrefix ||
      !Base64Decode(text.substr(kPrefix.size()), raw) || raw.size() < kNonceBytes + kTagBytes)
    Fail("La contraseña almacenada no tiene un formato válido");
  Wiped key;
  LoadKey(key);
  const size_t n = raw.size() - kNonceBytes - kTagBytes;
  std::string plain(n, '\0');
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0, fin = 0;
  // The tag has to be set before EVP_DecryptFinal_ex, which compares it. Until that succeeds,
  // plain holds unverified output, which is why it is wiped on failure.
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(),
                               raw.data()) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              raw.data() + kNonceBytes, int(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes),
                                raw.data() + kNonceBytes + n) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                                &fin) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    Fail("La contraseña almacenada no corresponde a la clave de cifrado");
  }
  return plain;
}

}  // namespace zn

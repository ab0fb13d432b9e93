/*
 * Stores and checks login passwords and makes random ones. SetUserPassword draws a fresh salt,
 * derives a hash and replaces the user's row; CheckUserPassword reads that row's salt and
 * iteration count and repeats the derivation. As the count is kept in each row, a change of
 * kIterations applies to passwords set afterwards and older rows still verify.
 */
#include "appserver/credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "appserver/schema.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

constexpr int kIterations = 120000;

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

std::vector<unsigned char> RandomBytes(size_t n) {
  std::vector<unsigned char> b(n);
  if (RAND_bytes(b.data(), static_cast<int>(n)) != 1)
    throw EDatabaseError("No hay fuente de números aleatorios");
  return b;
}

// The salt goes in as its hex text, not as the raw bytes, both when storing and when checking;
// changing that on one side would make stored hashes stop matching.
std::string Derive(const std::string& password, const std::string& salt, int iterations) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof out,
                        out) != 1) {
    throw EDatabaseError("No se pudo calcular la clave");
  }
  return Hex(out, sizeof out);
}

}  // namespace

void SetUserPassword(TDatabase& db, const std::string& user, const std::string& password) {
  if (Trim(user).empty() || password.empty())
    throw EDatabaseError("El usuario y la contraseña son obligatorios");
  std::vector<unsigned char> saltBytes = RandomBytes(16);
  std::string salt = Hex(saltBytes.data(), saltBytes.size());
  std::string hash = Derive(password, salt, kIterations);
  std::string table = kCredentialsTable;
  // Joins a transaction the caller has open and leaves its commit or rollback to the caller;
  // otherwise opens its own, so the delete and the insert take effect together.
  bool own = !db.InTransaction();
  if (own) db.Begin();
  try {
    db.Execute("DELETE FROM " + table + " WHERE COD_USUA = :U",
               {{"U", TFieldType::ftString, user}});
    db.Execute(
        "INSERT INTO " + table +
            " (COD_USUA, SAL_CLAV, HAS_CLAV, ITE_CLAV, ACT_HORA) VALUES (:U, :S, :H, :I, :T)",
        {{"U", TFieldType::ftString, user},
         {"S", TFieldType::ftString, salt},
         {"H", TFieldType::ftString, hash},
         {"I", TFieldType::ftInteger, kIterations},
         {"T", TFieldType::ftDateTime, Variant::Date(Now())}});
    if (own) db.Commit();
  } catch (...) {
    if (own) db.Rollback();
    throw;
  }
}

bool ValidUserName(const std::string& user) {
  if (user.empty()) return false;
  for (size_t i = 0; i < user.size();) {
    const unsigned char c = static_cast<unsigned char>(user[i]);
    if (c == 0) return false;
    // The lead byte gives the sequence length: 0xC3 (as in "é") gives 2, while a stray
    // continuation byte such as 0xA9 gives 0 and is refused.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > user.size()) return false;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(user[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point for each length, indexed by len. The bytes C0 80 decode to 0, below
    // 0x80, so this longer spelling of NUL is refused too.
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool CheckUserPassword(TDatabase& db, const std::string& user, const std::string& password) {
  if (password.empty()) return false;
  if (!ValidUserName(user)) {
    // A NUL would end the name on its way to the database ("ADMIN\0x" would be ADMIN).
    Derive(password, "0000000000000000", kIterations);
    return false;
  }
  TDbResult r = db.Query(std::string("SELECT SAL_CLAV, HAS_CLAV, ITE_CLAV FROM ") +
                             kCredentialsTable + " WHERE COD_USUA = :U",
                         {{"U", TFieldType::ftString, user}});
  if (r.Rows.empty()) {
    Derive(password, "0000000000000000", kIterations);  // same work as a known user
    return false;
  }
  const auto& row = r.Rows[0];
  std::string stored = row[1].AsString();
  std::string computed = Derive(password, row[0].AsString(), row[2].AsInteger());
  // Sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both texts.
  return stored.size() == computed.size() &&
         CRYPTO_memcmp(stored.data(), computed.data(), stored.size()) == 0;
}

std::string GenerateSecret(size_t length) {
  static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  const size_t n = 57;
  std::string s;
  while (s.size() < length) {
    for (unsigned char b : RandomBytes(length)) {
      // Bytes from 228 up are dropped: 228 is 4 * 57, so each character keeps exactly four byte
      // values and none is favoured. The outer loop draws again until the text is full.
      if (b < 256 - 256 % n && s.size() < length) s += alphabet[b % n];
    }
  }
  return s;
}

}  // namespace zn::appserver

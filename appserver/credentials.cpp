/*
 * Turns a password into a salted PBKDF2 hash, stores it with its salt and iteration count, and
 * repeats the calculation to check a login. Salt and hash are kept as lowercase hex text, and
 * storing and checking go through the same derivation. Because the iteration count is read back
 * from the row, rows written under an earlier constant still verify.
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

// The salt enters as the characters of its hex text, not as the bytes they encode, so a caller
// must pass the stored text unchanged. The 32-byte result becomes 64 hex characters.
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
  // Joins a transaction the caller already holds, since transactions do not nest; commit and
  // rollback are then left to that caller.
  bool own = !db.InTransaction();
  if (own) db.Begin();
  try {
    // Delete and insert share one transaction, so a failed insert does not leave the user without
    // the old password.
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

bool CheckUserPassword(TDatabase& db, const std::string& user, const std::string& password) {
  if (user.empty() || password.empty()) return false;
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
  return stored.size() == computed.size() &&
         CRYPTO_memcmp(stored.data(), computed.data(), stored.size()) == 0;
}

std::string GenerateSecret(size_t length) {
  static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  const size_t n = 57;
  std::string s;
  while (s.size() < length) {
    for (unsigned char b : RandomBytes(length)) {
      // Bytes from 228 up are dropped: 256 % 57 is 28, and keeping them would favour the first 28
      // characters. The outer loop draws again until the length is reached.
      if (b < 256 - 256 % n && s.size() < length) s += alphabet[b % n];
    }
  }
  return s;
}

}  // namespace zn::appserver

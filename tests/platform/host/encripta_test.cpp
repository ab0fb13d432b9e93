/*
 * Checks the encryption of a stored password under a key that comes from the process environment,
 * either straight from one variable or from a file that a second variable names. Encrypting yields
 * a text that starts with "v1:", and decrypting turns it back. Errors are compared by full
 * message, which separates a missing key, an unusable key, a malformed stored text and a text that
 * does not match the key. The environment is shared by the whole process, so the fixture clears
 * both variables before and after each test.
 */
#include "platform/host/encripta.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rtl/exceptions.h"

namespace zn {
namespace {

const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char* kOtherKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

class EncriptaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZN_FILESERVER_KEY");
    unsetenv("ZN_FILESERVER_KEY_FILE");
  }
  void TearDown() override { SetUp(); }
};

// The marker text makes a call that wrongly succeeds show up as a plain mismatch of messages.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST_F(EncriptaTest, RoundTripNeverStoresTheClearText) {
  setenv("ZN_FILESERVER_KEY", kKey, 1);
  // The last sample passes its length because a string built from the bare literal would end at
  // the NUL.
  for (std::string plain : {std::string(""), std::string("secreto"), std::string("contraseña ñ"),
                            std::string(300, 'x'), std::string("a\0b", 3)}) {
    SCOPED_TRACE(plain.size());
    std::string stored = encripta(plain);
    EXPECT_EQ(stored.rfind("v1:", 0), 0u);
    // An empty string is found at position 0 of every text, so the search would prove nothing for
    // it.
    if (!plain.empty()) {
      EXPECT_EQ(stored.find(plain), std::string::npos);
    }
    EXPECT_EQ(desencripta(stored), plain);
    EXPECT_NE(encripta(plain), stored);  // a fresh nonce every time
  }
}

TEST_F(EncriptaTest, KeyFromAFile) {
  std::filesystem::path dir = std::getenv("ZN_TEST_TMP") ? std::getenv("ZN_TEST_TMP") : "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "fileserver.key";
  // The blanks and the line end around the key must be trimmed when the file is read.
  std::ofstream(file) << "  " << kKey << "\n";
  setenv("ZN_FILESERVER_KEY_FILE", file.c_str(), 1);
  std::string stored = encripta("ftp-pass");
  EXPECT_EQ(desencripta(stored), "ftp-pass");
  // The variable holding the key itself wins over the file.
  setenv("ZN_FILESERVER_KEY", kOtherKey, 1);
  EXPECT_EQ(MessageOf([&] { desencripta(stored); }),
            "La contraseña almacenada no corresponde a la clave de cifrado");
  std::filesystem::remove(file);
}

TEST_F(EncriptaTest, Errors) {
  EXPECT_EQ(MessageOf([] { encripta("x"); }),
            "No está configurada la clave de cifrado del servidor de archivos (ZN_FILESERVER_KEY)");
  setenv("ZN_FILESERVER_KEY", kKey, 1);
  // Made while the key is set; the missing-key check and the tampering check below both reuse it.
  std::string stored = encripta("clave-ftp");
  unsetenv("ZN_FILESERVER_KEY");
  EXPECT_EQ(MessageOf([&] { desencripta(stored); }),
            "No está configurada la clave de cifrado del servidor de archivos (ZN_FILESERVER_KEY)");

  // The samples are a text that is not hexadecimal pairs, one that is too short, and one of the
  // full 64 characters whose first two are not hexadecimal digits.
  for (const char* bad :
       {"abc", "00112233", "zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}) {
    SCOPED_TRACE(bad);
    setenv("ZN_FILESERVER_KEY", bad, 1);
    EXPECT_EQ(MessageOf([] { encripta("x"); }),
              "La clave de cifrado del servidor de archivos no es válida");
  }
  // The direct variable still holds a bad key and wins over the file, so it is removed before the
  // path is tried.
  setenv("ZN_FILESERVER_KEY_FILE", "/nonexistent/key", 1);
  unsetenv("ZN_FILESERVER_KEY");
  EXPECT_EQ(MessageOf([] { encripta("x"); }),
            "La clave de cifrado del servidor de archivos no es válida");

  setenv("ZN_FILESERVER_KEY", kKey, 1);
  // Stored texts of another format: a clear password, a bad prefix, bad base64, too short.
  for (const char* bad : {"clave-ftp", "v2:AAAA", "v1:@@@@", "v1:AAAA", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(MessageOf([&] { desencripta(bad); }),
              "La contraseña almacenada no tiene un formato válido");
  }
  // A changed byte anywhere is caught by the tag.
  std::string tampered = stored;
  // Swapping one base64 letter for another keeps the length and the encoding valid, so the failure
  // must come from the tag.
  char& c = tampered[tampered.size() / 2];
  c = c == 'A' ? 'B' : 'A';
  EXPECT_EQ(MessageOf([&] { desencripta(tampered); }),
            "La contraseña almacenada no corresponde a la clave de cifrado");
  // Messages never carry the secret.
  EXPECT_EQ(MessageOf([&] { desencripta(tampered); }).find("clave-ftp"), std::string::npos);
}

}  // namespace
}  // namespace zn

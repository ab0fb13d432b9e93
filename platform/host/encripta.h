// Enciphering of the secrets the host keeps in the database (the file server's password).
//
// A stored secret is "v1:" followed by the base64 of nonce (12 bytes) | ciphertext | tag
// (16 bytes), AES-256-GCM. The key never lives in the database or in the code: it comes from
// the process environment,
//   ZN_FILESERVER_KEY       64 hexadecimal digits (32 bytes), or
//   ZN_FILESERVER_KEY_FILE  the path of a file holding those 64 digits (blanks around ignored),
// ZN_FILESERVER_KEY first. The key is read on every call, so a changed setting takes effect at
// once.
//
// Errors raise Exception and never show the secret or the key:
//   "No está configurada la clave de cifrado del servidor de archivos (ZN_FILESERVER_KEY)"
//   "La clave de cifrado del servidor de archivos no es válida"
//   "La contraseña almacenada no tiene un formato válido"
//   "La contraseña almacenada no corresponde a la clave de cifrado"  (wrong key or tampering)
#pragma once

#include <string>
#include <string_view>

namespace zn {

// The stored form of `plain` with a fresh random nonce.
std::string encripta(std::string_view plain);
// The secret a stored text holds.
std::string desencripta(std::string_view stored);

}  // namespace zn

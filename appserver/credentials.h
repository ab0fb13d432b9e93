// Passwords of the server's users, kept as salted PBKDF2-HMAC-SHA256 hashes in the credentials
// table (schema.h). Passwords are never stored, logged or returned.
#pragma once

#include <string>

#include "appserver/database.h"

namespace zn::appserver {

// Stores (or replaces) the user's password. Raises EDatabaseError for an empty user or password.
void SetUserPassword(TDatabase& db, const std::string& user, const std::string& password);
// True for a user name the credentials can hold: not empty, valid UTF-8 without NUL.
bool ValidUserName(const std::string& user);
// True when the user has a password and `password` is it (never for a name that is not valid). The comparison takes the same time
// for every wrong password of the same length of hash.
bool CheckUserPassword(TDatabase& db, const std::string& user, const std::string& password);
// A random password of `length` letters and digits (from the system's random source).
std::string GenerateSecret(size_t length = 20);

}  // namespace zn::appserver

// The access token of a web host session: 128 random bits as 32 lower-case hexadecimal digits,
// printed once in the start URL. Every request must carry it.
#pragma once

#include <string>
#include <string_view>

namespace zn::webhost {

// A new token from the system's random source (getrandom). Raises Exception when the source
// fails.
std::string NewAccessToken();

// Compares in time that depends only on the lengths, so a wrong token reveals nothing of the
// right one.
bool TokenEquals(std::string_view expected, std::string_view given);

}  // namespace zn::webhost

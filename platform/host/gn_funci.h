// The host function library's packing and keyed cipher of short texts (at most 255 characters;
// longer texts are cut to 255 first).
//
// Packing writes every byte of a text as two upper-case hexadecimal digits; unpacking reads them
// back (EConvertError "El texto empaquetado no es válido" for a character that is not a
// hexadecimal digit; an odd last digit belongs to no byte and is left out, as it is when a
// longer text is cut to 255).
//
// The cipher is the host's secret cipher (encripta.h: AES-256-GCM with the key of the setting
// ZN_FILESERVER_KEY or ZN_FILESERVER_KEY_FILE, never a key in the code), with the same errors.
//
// A value the data module's Desencriptar reads is stored as
//   FstGn_Empaquetar(marker + FStGn_EncriptaClave(secret))
// with any one-character marker (the reader drops it), so the packed text stays within 255
// characters for secrets of up to 60 bytes.
#pragma once

#include <string>
#include <string_view>

namespace zn {

std::string FstGn_Empaquetar(std::string_view text);
std::string FstGn_Desempaquetar(std::string_view packed);
std::string FStGn_EncriptaClave(std::string_view plain);
std::string FStGn_DesencriptaClave(std::string_view ciphered);

}  // namespace zn

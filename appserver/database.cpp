/*
 * Converts dates to and from their fixed-width stored text and hashes texts into lock keys.
 */
#include "appserver/database.h"

#include <cstdio>

#include "rtl/date_time.h"

namespace zn::appserver {

std::string DateToDbText(TDateTime Value) {
  std::string s = DateTimeToIso(Value);
  // A bare date gets midnight: "2025-06-02" becomes "2025-06-02 00:00:00".
  if (s.size() == 10) s += " 00:00:00";
  return s;
}

bool TryDbTextToDate(const std::string& Text, TDateTime& Value) {
  // yyyy-mm-dd hh:nn:ss, digits where digits belong.
  static const char kShape[] = "dddd-dd-dd dd:dd:dd";
  // The shape check refuses "2025-6-2 00:00:00"; TryIsoToDateTime then judges the date itself.
  if (Text.size() != sizeof(kShape) - 1) return false;
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return TryIsoToDateTime(Text, Value);
}

int32_t LockHash(const std::string& Text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : Text) h = (h ^ c) * 16777619u;
  return static_cast<int32_t>(h);
}

}  // namespace zn::appserver

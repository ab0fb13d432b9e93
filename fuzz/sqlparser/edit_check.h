// What an edit of a part may do to the text around it: nothing, or one separator (a blank, or a
// line break after a line comment) between the new text and a neighbour it would run into.
#pragma once

#include <string>

inline bool KeptAroundEdit(const std::string& now, const std::string& before,
                           const std::string& text, const std::string& after) {
  for (const char* lead : {"", " ", "\r\n"}) {
    for (const char* trail : {"", " ", "\r\n"}) {
      if (now == before + lead + text + trail + after) return true;
    }
  }
  return false;
}

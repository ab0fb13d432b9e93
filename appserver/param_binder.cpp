/*
 * Turns placeholders into numbered driver markers and puts the values in matching order. Both
 * public functions start from Scan, which walks the text once, skips quoted runs, comments and
 * casts, and yields placeholders in text order. BindParameters then numbers the distinct names,
 * picks a value for each, and rebuilds the text by copying the stretches between placeholders.
 * ParameterNames applies the same upper-case rule, so its count agrees with the values
 * BindParameters needs.
 */
#include "appserver/param_binder.h"

#include <map>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name with accents is taken whole.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// One placeholder found in the text: where it stands and its name.
struct TPlaceholder {
  size_t Begin = 0;
  size_t End = 0;
  std::string Name;
};

// Skips a quoted run starting at i (the opening quote); doubled quotes stay inside.
size_t SkipQuoted(std::string_view s, size_t i) {
  char q = s[i];
  ++i;
  while (i < s.size()) {
    if (s[i] == q) {
      if (i + 1 < s.size() && s[i + 1] == q) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return s.size();  // unterminated: the server will report it
}

std::vector<TPlaceholder> Scan(std::string_view s) {
  std::vector<TPlaceholder> out;
  int positional = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      i = SkipQuoted(s, i);
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 2;
    } else if (c == ':') {
      if (i + 1 < s.size() && s[i + 1] == ':') {
        i += 2;  // a cast: "::type"
        while (i < s.size() && IsNameChar(s[i])) ++i;
      } else if (i + 1 < s.size() && IsNameStart(s[i + 1])) {
        size_t b = i;
        i += 1;
        while (i < s.size() && IsNameChar(s[i])) ++i;
        // For ":ID" at offset 10, b is 10 and i ends at 13, so the name is the two characters from
        // offset 11.
        out.push_back({b, i, std::string(s.substr(b + 1, i - b - 1))});
      } else {
        ++i;
      }
    } else if (c == '?') {
      // The name keeps its "?", which no colon name can contain, so the two kinds cannot collide.
      out.push_back({i, i + 1, "?" + std::to_string(++positional)});
      ++i;
    } else if (IsNameChar(c)) {
      while (i < s.size() && IsNameChar(s[i])) ++i;  // a word: a colon after it is no name
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ParameterNames(std::string_view Sql) {
  std::vector<std::string> names;
  std::map<std::string, size_t> seen;
  for (const TPlaceholder& p : Scan(Sql)) {
    if (seen.emplace(UpperCase(p.Name), names.size()).second) names.push_back(p.Name);
  }
  return names;
}

TBoundStatement BindParameters(std::string_view Sql, const std::vector<TParamValue>& Params,
                               TPlaceholderStyle Style) {
  std::vector<TPlaceholder> found = Scan(Sql);
  TBoundStatement out;
  std::map<std::string, size_t> index;  // upper-case name -> parameter number - 1
  std::vector<size_t> numbers;
  for (const TPlaceholder& p : found) {
    // The size before insertion is the new number. ":X, :Y, :x" gives numbers 0, 1, 0 and so $1,
    // $2, $1.
    auto [it, added] = index.emplace(UpperCase(p.Name), out.Names.size());
    if (added) out.Names.push_back(p.Name);
    numbers.push_back(it->second);
  }

  // Values by name first, then the unnamed ones in order for what is left.
  std::vector<const TParamValue*> chosen(out.Names.size(), nullptr);
  for (const TParamValue& v : Params) {
    if (v.Name.empty()) continue;
    std::string key = UpperCase(v.Name);
    if (!key.empty() && key[0] == ':') key.erase(0, 1);
    auto it = index.find(key);
    // The first value given for a name wins; later duplicates are ignored.
    if (it != index.end() && chosen[it->second] == nullptr) chosen[it->second] = &v;
  }
  size_t next = 0;
  for (const TParamValue& v : Params) {
    if (!v.Name.empty()) continue;
    while (next < chosen.size() && chosen[next] != nullptr) ++next;
    if (next == chosen.size()) break;
    chosen[next++] = &v;
  }
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i] == nullptr) {
      throw EDatabaseError("Falta el valor del parámetro '" + out.Names[i] + "'");
    }
    TParamValue v = *chosen[i];
    // The value takes the statement's spelling, which also gives unnamed values a name for later
    // error messages.
    v.Name = out.Names[i];
    out.Values.push_back(std::move(v));
  }

  out.Sql.reserve(Sql.size() + 8);
  size_t pos = 0;
  for (size_t k = 0; k < found.size(); ++k) {
    out.Sql.append(Sql.substr(pos, found[k].Begin - pos));
    out.Sql += Style == TPlaceholderStyle::psSqlite ? "?" : "$";
    out.Sql += std::to_string(numbers[k] + 1);
    pos = found[k].End;
  }
  // The tail after the last placeholder, or the whole text when there is none.
  out.Sql.append(Sql.substr(pos));
  return out;
}

}  // namespace zn::appserver

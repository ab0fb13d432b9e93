// The extra parameter line of the load: blank-separated tokens.
#pragma once

#include <string>

namespace zn {

// Splits `linea` into tokens, read from its left end: a token that starts with a double quote
// runs to the next double quote (its blanks kept; without a closing quote, to the end of the
// line), any other token to the next blank. Each token, trimmed, is appended to a new list that
// replaces gSlParams. A line that starts with a blank first yields one empty token. Then every
// token whose upper-case form starts with "AND" (ANDREA too) leaves the list, and `linea`
// becomes the first of them in line order, or empty when there is none. No length limit.
void ExtraerParametros(std::string& linea);

}  // namespace zn

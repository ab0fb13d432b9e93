// Test text shared by the parser's and the join analyser's tests.
#pragma once

#include <string>

#include "screens/list_query.h"

namespace zn::sqlp::testing {

// The list query of the main form, as the form builds it (lines joined by CR LF). The test
// binaries compile screens/list_query.cpp (it needs nothing else of the screens), so the parser is
// tested on the very text the module sends.
inline std::string ListQuery() { return ArmarSqlIncapacidades(); }

}  // namespace zn::sqlp::testing

// Rewrites a statement with ":NAME" placeholders into the driver's own placeholders and lines up
// the values.
//
// - Names are case-insensitive; a name used twice is one parameter with one value.
// - A colon inside '...' or "..." (doubled quotes escape), inside -- and /* */ comments, in a
//   PostgreSQL "::" cast, or not followed by a letter or '_' is left alone.
// - A bare "?" outside literals is a positional placeholder; each one is a parameter of its own.
// - Values are matched by name; values with an empty name are taken in order for the
//   parameters no named value covers, in the order the parameters first appear.
// - A parameter without a value raises EDatabaseError naming it. Values that the statement does
//   not use are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/app_server.h"

namespace zn::appserver {

enum class TPlaceholderStyle {
  psSqlite,    // ?1, ?2 ... (the number of the parameter)
  psPostgres,  // $1, $2 ...
};

struct TBoundStatement {
  std::string Sql;
  // One entry per distinct parameter, in the order of their numbers.
  std::vector<std::string> Names;  // as first written (positional ones are "?1", "?2" ...)
  std::vector<TParamValue> Values;
};

// The distinct parameter names of a statement in order of first appearance, as first written.
std::vector<std::string> ParameterNames(std::string_view Sql);

TBoundStatement BindParameters(std::string_view Sql, const std::vector<TParamValue>& Params,
                               TPlaceholderStyle Style);

}  // namespace zn::appserver

// The providers of the server. A provider either holds its own statement (the client's command
// text is ignored) or runs the statement text the client sets; every value comes as a bound
// parameter either way.
#pragma once

#include <string>
#include <vector>

namespace zn::appserver {

struct TProviderDef {
  const char* Name;
  const char* Sql;
  // The parameters in the order the client's dataset declares them; values sent without a name
  // are bound in this order.
  std::vector<const char*> Params;
};

// The provider holding its own statement, or nullptr.
const TProviderDef* FindServerProvider(const std::string& name);
// True for the providers that run the client's statement text: every "DtsP..." name that holds
// no statement of its own, and "DtsGnPsegu".
bool IsClientTextProvider(const std::string& name);
// The names of the providers holding their own statement.
std::vector<std::string> ServerProviderNames();

}  // namespace zn::appserver

// The page's files, embedded in the program at build time (webhost/page/).
#pragma once

#include <string_view>

namespace zn::webhost {

// The content of page file `name` ("index.html", "app.js", "app.css"); empty when unknown.
std::string_view PageAsset(std::string_view name);

}  // namespace zn::webhost

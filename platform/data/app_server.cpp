/*
 * Keeps one static map from protocol name to server factory and builds an application server by
 * looking up the connection's protocol. Registration and lookup share a mutex and both lower-case
 * the name.
 */
#include "platform/data/app_server.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "rtl/exceptions.h"

namespace zn {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Registry {
  std::mutex Lock;
  std::map<std::string, TAppServerFactory> Factories;
};

// Built on first use, so a server can register from a static initializer in another source file.
Registry& GetRegistry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterAppServerFactory(const std::string& Protocol, TAppServerFactory Factory) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Factories[Lower(Protocol)] = std::move(Factory);
}

std::unique_ptr<IAppServer> CreateAppServer(const TConnectionParams& Params) {
  TAppServerFactory f;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> g(r.Lock);
    auto it = r.Factories.find(Lower(Params.Protocol));
    if (it == r.Factories.end())
      throw EDatabaseError("No application server for protocol '" + Params.Protocol + "'");
    // The factory is copied under the lock and called after its release, so a slow login blocks no
    // other caller and a factory may use the registry itself without deadlock.
    f = it->second;
  }
  return f(Params);
}

}  // namespace zn

// Helpers of the web host's tests: a logic thread running the application's queue, and a page
// model that follows a snapshot store as the browser does.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "platform/ui/application.h"
#include "webhost/snapshot_store.h"

namespace zn::webhost::testing {

// Runs Application().Run() on a thread of its own for the life of the object.
class TLogicThread {
 public:
  TLogicThread() : thread_([] { Application().Run(); }) {}
  ~TLogicThread() {
    Application().Terminate();
    thread_.join();
  }
  // Runs `f` on the logic thread and returns its result.
  template <class F>
  auto Call(F f) -> decltype(f()) {
    using R = decltype(f());
    auto p = std::make_shared<std::promise<R>>();
    auto fut = p->get_future();
    Application().Post([p, f]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          f();
          p->set_value();
        } else {
          p->set_value(f());
        }
      } catch (...) {
        p->set_exception(std::current_exception());
      }
    });
    return fut.get();
  }

 private:
  std::thread thread_;
};

// What the page knows: the nodes and the meta, kept up to date from the store.
class TPageModel {
 public:
  explicit TPageModel(TSnapshotStore& store) : store_(store) {}

  void Apply(const nlohmann::json& c) {
    if (c["full"].get<bool>()) nodes.clear();
    for (const auto& n : c["nodes"]) nodes[n["id"].get<int>()] = n;
    for (const auto& id : c["removed"]) nodes.erase(id.get<int>());
    meta = c["meta"];
    version = c["v"].get<uint64_t>();
  }
  // Follows the store until `done()` holds; false after `timeout`.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      Apply(nlohmann::json::parse(store_.Changes(version, std::chrono::milliseconds(100))));
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
    }
  }
  // The node of the control named `name` (null json when none).
  nlohmann::json Named(const std::string& name) const {
    for (const auto& [id, n] : nodes)
      if (n.value("n", "") == name) return n;
    return nullptr;
  }
  int IdOf(const std::string& name) const {
    nlohmann::json n = Named(name);
    return n.is_null() ? 0 : n["id"].get<int>();
  }
  size_t Dialogs() const { return meta.contains("dialogs") ? meta["dialogs"].size() : 0; }

  std::map<int, nlohmann::json> nodes;
  nlohmann::json meta = nlohmann::json::object();
  uint64_t version = 0;

 private:
  TSnapshotStore& store_;
};

}  // namespace zn::webhost::testing

// TSnapshotStore: what the page sees, published by the logic thread and read by the HTTP
// threads.
//
// The logic thread publishes the nodes (one JSON object text per control) that changed, the
// ids of the nodes that are gone, and the meta object (roots, dialogs, focus, acknowledged
// event ...), which is replaced whole. Each publication that changes anything gets the next
// version number. A reader asks for the changes after the version it has; it gets the nodes
// changed since then, the ids removed since then and the meta, or, when it is too far behind
// (or asks from 0), every node with "full": true.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zn::webhost {

class TSnapshotStore {
 public:
  // Publishes a change set. `changed`: id -> node JSON text; `removed`: ids gone; `meta`: the
  // meta JSON object text. Nothing happens (no new version) when the set changes nothing.
  // Returns the version after the call.
  uint64_t Publish(const std::map<int, std::string>& changed, const std::vector<int>& removed,
                   const std::string& meta);

  // The JSON text {"v":V,"full":bool,"nodes":[...],"removed":[...],"meta":{...}} of the changes
  // after `since`. When there are none, waits up to `wait` for a publication (or Shutdown);
  // after a wait without news the answer has the same version and no nodes.
  std::string Changes(uint64_t since, std::chrono::milliseconds wait);

  uint64_t Version() const;
  // Wakes every waiting reader; later reads do not wait.
  void Shutdown();
  // How many removals the journal keeps before older readers get a full answer.
  static constexpr size_t kRemovedJournal = 20000;

 private:
  std::string ChangesLocked(uint64_t since) const;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t version_ = 0;
  struct TNode {
    std::string Json;
    uint64_t Version = 0;
  };
  std::map<int, TNode> nodes_;
  std::deque<std::pair<uint64_t, int>> removed_;  // (version, id), oldest first
  uint64_t removed_horizon_ = 0;  // removals at or before this version were forgotten
  std::string meta_ = "{}";
  bool shutdown_ = false;
};

}  // namespace zn::webhost

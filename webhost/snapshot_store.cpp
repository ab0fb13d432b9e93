/*
 * Keeps the latest JSON of each node with the version that last changed it, and answers readers
 * with what is newer than the version they hold. Publish raises the version and wakes the readers
 * waiting in Changes. One mutex guards all of this state.
 */
#include "webhost/snapshot_store.h"

namespace zn::webhost {

uint64_t TSnapshotStore::Publish(const std::map<int, std::string>& changed,
                                 const std::vector<int>& removed, const std::string& meta) {
  std::lock_guard lock(mutex_);
  // A first pass only looks for a difference, so an identical publication neither raises the
  // version nor wakes a reader.
  bool any = meta != meta_;
  for (const auto& [id, json] : changed) {
    auto it = nodes_.find(id);
    if (it == nodes_.end() || it->second.Json != json) any = true;
  }
  for (int id : removed)
    if (nodes_.count(id)) any = true;
  if (!any) return version_;
  ++version_;
  for (const auto& [id, json] : changed) {
    TNode& n = nodes_[id];
    if (n.Json != json || n.Version == 0) {
      n.Json = json;
      n.Version = version_;
    }
  }
  for (int id : removed) {
    if (nodes_.erase(id)) removed_.emplace_back(version_, id);
  }
  // The horizon is the version of the newest removal dropped. If it is 4, a reader at 4 already
  // knows that removal, but one at 3 needs a full snapshot.
  while (removed_.size() > kRemovedJournal) {
    removed_horizon_ = removed_.front().first;
    removed_.pop_front();
  }
  meta_ = meta;
  cv_.notify_all();
  return version_;
}

std::string TSnapshotStore::Changes(uint64_t since, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (since > version_) since = 0;  // a reader of an earlier run of the host: start again
  // Returns early on a new version or on shutdown; after a timeout the answer simply has no
  // changes.
  if (version_ == since && wait.count() > 0 && !shutdown_)
    cv_.wait_for(lock, wait, [&] { return version_ != since || shutdown_; });
  return ChangesLocked(since);
}

// The caller must hold the mutex.
std::string TSnapshotStore::ChangesLocked(uint64_t since) const {
  bool full = since == 0 || since < removed_horizon_;
  std::string out = "{\"v\":" + std::to_string(version_) +
                    ",\"full\":" + (full ? "true" : "false") + ",\"nodes\":[";
  bool first = true;
  for (const auto& [id, n] : nodes_) {
    if (!full && n.Version <= since) continue;
    if (!first) out += ',';
    first = false;
    out += n.Json;
  }
  out += "],\"removed\":[";
  first = true;
  if (!full) {
    for (const auto& [v, id] : removed_) {
      if (v <= since) continue;
      if (!first) out += ',';
      first = false;
      out += std::to_string(id);
    }
  }
  out += "],\"meta\":";
  out += meta_;
  out += '}';
  return out;
}

uint64_t TSnapshotStore::Version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void TSnapshotStore::Shutdown() {
  // Setting the flag under the lock keeps a reader about to wait from missing the wake-up.
  std::lock_guard lock(mutex_);
  shutdown_ = true;
  cv_.notify_all();
}

}  // namespace zn::webhost

/*
 * Checks the versioned store that sits between the publisher of page nodes and its readers. A
 * publication gives changed nodes, removed ids and a meta text, and yields a version; a reader
 * passes the last version it saw and gets what came later. A reader whose version cannot be served
 * by a difference gets everything, marked "full". Readers may also wait for news, which a
 * publication or Shutdown ends.
 */
#include "webhost/snapshot_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace zn::webhost {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A zero wait makes the call answer at once, with or without news.
json Read(TSnapshotStore& s, uint64_t since) {
  return json::parse(s.Changes(since, 0ms));
}

std::vector<int> Ids(const json& changes) {
  std::vector<int> ids;
  for (const json& n : changes["nodes"]) ids.push_back(n["id"].get<int>());
  return ids;
}

TEST(SnapshotStore, GivesOnlyWhatChangedAfterAVersion) {
  TSnapshotStore s;
  uint64_t v1 = s.Publish({{1, R"({"id":1,"t":"a"})"}, {2, R"({"id":2,"t":"b"})"}}, {}, "{}");
  EXPECT_EQ(v1, 1u);
  json full = Read(s, 0);
  EXPECT_TRUE(full["full"].get<bool>());
  EXPECT_EQ(Ids(full), (std::vector<int>{1, 2}));

  // The same content again is no new version.
  EXPECT_EQ(s.Publish({{1, R"({"id":1,"t":"a"})"}}, {}, "{}"), v1);
  EXPECT_TRUE(Read(s, v1)["nodes"].empty());

  // Node 1 is left out of this call but stays in the store: a publication lists changes, not the
  // whole page.
  uint64_t v2 = s.Publish({{2, R"({"id":2,"t":"c"})"}}, {}, R"({"ack":3})");
  json delta = Read(s, v1);
  EXPECT_FALSE(delta["full"].get<bool>());
  EXPECT_EQ(Ids(delta), (std::vector<int>{2}));
  EXPECT_EQ(delta["meta"]["ack"], 3);

  uint64_t v3 = s.Publish({}, {1}, R"({"ack":3})");
  json gone = Read(s, v2);
  EXPECT_TRUE(gone["nodes"].empty());
  EXPECT_EQ(gone["removed"], json::array({1}));
  EXPECT_EQ(Read(s, v3)["v"], v3);
  EXPECT_EQ(Ids(Read(s, 0)), (std::vector<int>{2}));
  // A reader from the future (an earlier run of the host) starts again.
  EXPECT_TRUE(Read(s, 999)["full"].get<bool>());
}

TEST(SnapshotStore, LongPollWakesOnPublication) {
  TSnapshotStore s;
  s.Publish({{1, R"({"id":1})"}}, {}, "{}");
  std::thread publisher([&] {
    std::this_thread::sleep_for(50ms);
    s.Publish({{1, R"({"id":1,"x":2})"}}, {}, "{}");
  });
  auto start = std::chrono::steady_clock::now();
  // Version 1 is current, so the call has to wait for the publisher thread. The 5 second limit
  // below lies far from both the 50 ms delay and the 10 second wait, so a slow machine does not
  // upset it.
  json c = json::parse(s.Changes(1, 10s));
  auto waited = std::chrono::steady_clock::now() - start;
  publisher.join();
  EXPECT_EQ(c["v"], 2);
  EXPECT_EQ(Ids(c), (std::vector<int>{1}));
  EXPECT_LT(waited, 5s);

  // Without news the wait ends at its time with the same version; Shutdown ends it at once.
  EXPECT_EQ(json::parse(s.Changes(2, 20ms))["v"], 2);
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    s.Shutdown();
  });
  start = std::chrono::steady_clock::now();
  s.Changes(2, 10s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  stopper.join();
}

TEST(SnapshotStore, ReaderBehindTheRemovalJournalGetsEverything) {
  TSnapshotStore s;
  std::map<int, std::string> many;
  std::vector<int> ids;
  // One removal more than the journal holds, so the list of removed ids since version 1 can no
  // longer be complete.
  for (int i = 1; i <= int(TSnapshotStore::kRemovedJournal) + 1; ++i) {
    many[i] = "{\"id\":" + std::to_string(i) + "}";
    ids.push_back(i);
  }
  // The one node that is not removed, so the full answer has something to show.
  many[0] = R"({"id":0})";
  s.Publish(many, {}, "{}");
  s.Publish({}, ids, "{}");
  json c = Read(s, 1);
  EXPECT_TRUE(c["full"].get<bool>());
  EXPECT_EQ(Ids(c), (std::vector<int>{0}));
}

}  // namespace
}  // namespace zn::webhost

/*
 * Runs the web server on a local port and talks to it with a real HTTP client. The fixture
 * supplies simple hooks in place of the screen: events are collected, rows are echoed, uploads and
 * downloads are refused. The tests check that the token guards each path tried, that the page and
 * its API answer as agreed, and that a waiting state request is released by a publication.
 */
#include "webhost/web_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

#include "webhost/access_token.h"
#include "webhost/snapshot_store.h"

namespace zn::webhost {
namespace {

using nlohmann::json;

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called while the server handles a request, not on the test's thread, hence the mutex around
    // posted.
    hooks.PostEvents = [this](json e) {
      std::lock_guard lock(mutex);
      for (auto& x : e) posted.push_back(x);
    };
    // Echoes the window it was asked for, so a test can see which values the server passed on. Any
    // id but 7 gives null, which the server must turn into 404.
    hooks.Rows = [](int id, int offset, int count) -> json {
      if (id != 7) return nullptr;
      return {{"offset", offset}, {"count", count}};
    };
    hooks.Upload = [](int, const std::string&, const std::string&) { return false; };
    hooks.DownloadPath = [](const std::string&) { return std::string(); };
    server = std::make_unique<TWebServer>(token, store, hooks);
    // Port 0 lets the system choose a free one. The client needs the real number, so Bind comes
    // before it is created.
    port = server->Bind(0);
    server->Start();
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(10, 0);
  }
  // Stops the server before the members go: mutex and posted are declared after it and would be
  // destroyed first, while a hook could still use them.
  void TearDown() override { server->Stop(); }

  std::string token = NewAccessToken();
  TSnapshotStore store;
  TServerHooks hooks;
  std::unique_ptr<TWebServer> server;
  std::unique_ptr<httplib::Client> client;
  int port = 0;
  std::mutex mutex;
  std::vector<json> posted;
};

TEST_F(WebServerTest, RequestsWithoutTheTokenGetNothing) {
  store.Publish({{1, R"({"id":1})"}}, {}, "{}");
  std::string wrong = token;
  // Changes one character to another hexadecimal digit. The length stays right, so only the
  // content can cause the refusal.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  const std::vector<std::string> paths = {
      "/",
      "/?t=" + wrong,
      "/?t=",
      "/api/state?since=0&wait=0",
      "/api/state?t=" + wrong,
      "/api/rows?id=7",
      "/api/download?name=x",
      "/nothing",
  };
  // Even an unknown path answers 403 with an empty body, so without the token nobody can tell
  // which paths exist.
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    auto res = client->Get(p.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(res->body, "");
  }
  auto res = client->Post("/api/events", R"([{"type":"click"}])", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_TRUE(posted.empty());
}

TEST_F(WebServerTest, PageAndApiWithTheToken) {
  auto page = client->Get(("/?t=" + token).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  std::string csp = page->get_header_value("Content-Security-Policy");
  auto at = csp.find("'nonce-");
  ASSERT_NE(at, std::string::npos);
  // The prefix 'nonce- is 7 characters long with its quote, and the 32 characters after it are the
  // nonce. The script tag must carry the same value, or the browser would refuse to run the
  // script.
  std::string nonce = csp.substr(at + 7, 32);
  EXPECT_NE(page->body.find("<script nonce=\"" + nonce + "\">"), std::string::npos);
  EXPECT_EQ(page->body.find("ZN_NONCE"), std::string::npos);
  EXPECT_EQ(page->body.find("/*ZN_SCRIPT*/"), std::string::npos);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(page->body.find(token), std::string::npos);  // the page reads it from its URL

  httplib::Headers auth = {{"X-ZN-Token", token}};
  store.Publish({{1, R"({"id":1})"}}, {}, R"({"ack":0})");
  auto state = client->Get("/api/state?since=0&wait=0", auth);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  json s = json::parse(state->body);
  EXPECT_EQ(s["v"], 1);
  EXPECT_EQ(s["nodes"][0]["id"], 1);

  // One request carries a list of events, and they have to reach the hook in the order sent.
  auto ev = client->Post("/api/events", auth, R"([{"seq":1,"type":"click","id":3},{"seq":2}])",
                         "application/json");
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->status, 200);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0]["id"], 3);
    EXPECT_EQ(posted[1]["seq"], 2);
  }
  auto bad = client->Post("/api/events", auth, "{not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);

  // The hook echoes the count it receives, so 1000 here shows that the server cut down the 5000
  // before calling it.
  auto rows = client->Get("/api/rows?id=7&offset=100&count=5000", auth);
  ASSERT_TRUE(rows);
  EXPECT_EQ(json::parse(rows->body)["count"], 1000);  // a window is at most 1000 rows
  auto none = client->Get("/api/rows?id=8", auth);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
  // The name decodes to ../etc/passwd. The hook answers with an empty path, which means there is
  // no such download.
  auto dl = client->Get("/api/download?name=..%2Fetc%2Fpasswd", auth);
  ASSERT_TRUE(dl);
  EXPECT_EQ(dl->status, 404);
}

TEST_F(WebServerTest, LongPollAnswersWhenSomethingIsPublished) {
  store.Publish({{1, R"({"id":1})"}}, {}, "{}");
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    store.Publish({{1, R"({"id":1,"t":"x"})"}}, {}, "{}");
  });
  httplib::Headers auth = {{"X-ZN-Token", token}};
  // Version 1 is already the current one, so the request stays open until the other thread
  // publishes. Had it merely run out of time, "v" would still be 1.
  auto res = client->Get("/api/state?since=1&wait=10000", auth);
  later.join();
  ASSERT_TRUE(res);
  json s = json::parse(res->body);
  EXPECT_EQ(s["v"], 2);
  EXPECT_EQ(s["nodes"][0]["t"], "x");
}

}  // namespace
}  // namespace zn::webhost

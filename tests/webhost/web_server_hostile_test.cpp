// The web server against hostile clients, over raw sockets: bodies nested too deep, foreign
// Host and Origin headers, oversized and unwanted bodies, and a crowd of clients that never
// finish their request heads.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "webhost/access_token.h"
#include "webhost/snapshot_store.h"
#include "webhost/web_server.h"

namespace zn::webhost {
namespace {

using nlohmann::json;

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SendText(int fd, const std::string& s) {
  size_t sent = 0;
  while (sent < s.size()) {
    ssize_t n = send(fd, s.data() + sent, s.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

// What arrives within `timeout` until the server closes (or a whole answer with its body).
std::string Receive(int fd, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  std::string in;
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return in;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) return in;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return in;
    in.append(buf, size_t(n));
    size_t head = in.find("\r\n\r\n");
    size_t cl = in.find("Content-Length: ");
    if (head != std::string::npos && cl != std::string::npos && cl < head &&
        in.size() >= head + 4 + std::stoul(in.substr(cl + 16)))
      return in;
  }
}

int StatusOf(const std::string& answer) {
  return answer.size() > 12 && answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3))
                                                                 : 0;
}

class HostileClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks.PostEvents = [this](json e) {
      std::lock_guard lock(mutex);
      for (auto& x : e) posted.push_back(x);
    };
    hooks.Upload = [this](int, const std::string&, const std::string& body) {
      uploaded += int(body.size());
      return true;
    };
    hooks.UploadExpected = [this](int dialog) { return dialog != 0 && dialog == open_dialog; };
    server = std::make_unique<TWebServer>(token, store, hooks);
    port = server->Bind(0);
    server->Start();
    store.Publish({{1, R"({"id":1})"}}, {}, "{}");
  }
  void TearDown() override { server->Stop(); }

  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
  // One request on a fresh connection; its answer.
  std::string Ask(const std::string& request,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    int fd = Connect(port);
    SendText(fd, request);
    std::string answer = Receive(fd, timeout);
    close(fd);
    return answer;
  }
  std::string Post(const std::string& path, const std::string& body,
                   const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: " + Host() + "\r\nX-ZN-Token: " + token +
           "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  std::string token = NewAccessToken();
  TSnapshotStore store;
  TServerHooks hooks;
  std::unique_ptr<TWebServer> server;
  int port = 0;
  std::mutex mutex;
  std::vector<json> posted;
  std::atomic<int> uploaded{0};
  std::atomic<int> open_dialog{0};
};

TEST_F(HostileClientTest, EventsNestedTooDeepAreRefusedAndTheServerGoesOn) {
  // About 400 KB nested 66,000 levels: once enough to overflow the stack of a worker.
  std::string deep;
  for (int i = 0; i < 66000; ++i) deep += R"({"a":)";
  deep += "1";
  deep += std::string(66000, '}');
  EXPECT_EQ(StatusOf(Ask(Post("/api/events", deep))), 400);
  std::string arrays = std::string(40, '[') + std::string(40, ']');
  EXPECT_EQ(StatusOf(Ask(Post("/api/events", arrays))), 400);

  EXPECT_EQ(StatusOf(Ask(Post("/api/events", R"([{"seq":1,"type":"click","id":3,"x":{"y":[1]}}])"))),
            200);
  std::lock_guard lock(mutex);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["id"], 3);
}

TEST_F(HostileClientTest, OnlyThisHostsNamesAndOriginsAreServed) {
  const std::string p = std::to_string(port), other = std::to_string(port == 1 ? 2 : port - 1);
  struct Case {
    std::string headers;
    int status;
  } cases[] = {
      {"Host: 127.0.0.1:" + p + "\r\n", 200},
      {"Host: localhost:" + p + "\r\n", 200},
      {"Host: LOCALHOST:" + p + "\r\nOrigin: http://localhost:" + p + "\r\n", 200},
      {"Host: [::1]:" + p + "\r\n", 200},
      {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p + "\r\n", 200},
      {"", 403},                                   // no Host at all
      {"Host: evil.example:" + p + "\r\n", 403},   // DNS rebinding: a name of another site
      {"Host: 127.0.0.1\r\n", 403},                // no port
      {"Host: 127.0.0.1:" + other + "\r\n", 403},  // another port
      {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example\r\n", 400},
      {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://evil.example\r\n", 403},
      {"Host: 127.0.0.1:" + p + "\r\nOrigin: null\r\n", 403},
      {"Host: 127.0.0.1:" + p + "\r\nOrigin: https://127.0.0.1:" + p + "\r\n", 403},
      {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + other + "\r\n", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    std::string get = "GET /api/state?since=0&wait=0&t=" + token + " HTTP/1.1\r\n" + c.headers +
                      "\r\n";
    EXPECT_EQ(StatusOf(Ask(get)), c.status);
    std::string post = "POST /api/events HTTP/1.1\r\n" + c.headers + "X-ZN-Token: " + token +
                       "\r\nContent-Length: 2\r\n\r\n[]";
    EXPECT_EQ(StatusOf(Ask(post)), c.status);
  }
  std::lock_guard lock(mutex);
  EXPECT_TRUE(posted.empty());
}

TEST_F(HostileClientTest, BodiesAreRefusedFromTheHeadBeforeAnyByteOfThem) {
  // Each announces far more than it sends: the answer comes at once, from the head alone.
  struct Case {
    std::string head;
    int status;
  } cases[] = {
      // no token
      {"POST /api/events HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Length: 1000000\r\n\r\n",
       403},
      // with the token, larger than any event body may be
      {"POST /api/events HTTP/1.1\r\nHost: " + Host() + "\r\nX-ZN-Token: " + token +
           "\r\nContent-Length: 5000000000\r\n\r\n",
       413},
      // an upload larger than the limit
      {"POST /api/upload?dialog=0&name=a.pdf HTTP/1.1\r\nHost: " + Host() + "\r\nX-ZN-Token: " +
           token + "\r\nContent-Length: 70000000\r\n\r\n",
       413},
      // an upload when no open-file dialog waits for one
      {"POST /api/upload?dialog=5&name=a.pdf HTTP/1.1\r\nHost: " + Host() + "\r\nX-ZN-Token: " +
           token + "\r\nContent-Length: 60000000\r\n\r\n",
       400},
      {"POST /api/events HTTP/1.1\r\nHost: " + Host() + "\r\nX-ZN-Token: " + token +
           "\r\nTransfer-Encoding: chunked\r\n\r\n",
       411},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    std::string answer = Ask(c.head, std::chrono::seconds(3));
    EXPECT_EQ(StatusOf(answer), c.status);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  }
  EXPECT_EQ(uploaded, 0);

  // With the dialog open the upload goes through.
  open_dialog = 5;
  EXPECT_EQ(StatusOf(Ask(Post("/api/upload?dialog=5&name=a.pdf", std::string(1000, 'x')))), 200);
  EXPECT_EQ(uploaded, 1000);
  EXPECT_EQ(StatusOf(Ask(Post("/api/upload?dialog=6&name=a.pdf", "x"))), 400);
}

TEST_F(HostileClientTest, ClientsThatNeverFinishTheirHeadsDoNotHoldThePageUp) {
  // A thousand connections, each with part of a request head, dripping a byte now and then.
  std::vector<int> slow;
  for (int i = 0; i < 1000; ++i) {
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    SendText(fd, "GET /api/state?since=0 HTTP/1.1\r\nHost: " + Host() + "\r\nX-A");
    slow.push_back(fd);
  }
  for (int round = 0; round < 3; ++round) {
    for (int fd : slow) SendText(fd, "a");
    // The page's own requests are answered meanwhile.
    std::string answer = Ask("GET /api/state?since=0&wait=0&t=" + token + " HTTP/1.1\r\nHost: " +
                                 Host() + "\r\n\r\n",
                             std::chrono::seconds(5));
    ASSERT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("\"v\":1"), std::string::npos);
    // A head that names no valid token is refused as soon as it is complete.
    EXPECT_EQ(StatusOf(Ask("GET /api/state HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n")), 403);
  }
  // Kept-alive connections carry several requests.
  int fd = Connect(port);
  for (int i = 0; i < 3; ++i) {
    SendText(fd, "GET /api/state?since=0&wait=0 HTTP/1.1\r\nHost: " + Host() +
                     "\r\nX-ZN-Token: " + token + "\r\n\r\n");
    EXPECT_EQ(StatusOf(Receive(fd)), 200);
  }
  close(fd);
  for (int s : slow) close(s);
}

}  // namespace
}  // namespace zn::webhost

/*
 * Serves the page and its JSON calls from a pool of worker threads, with the token check ahead of
 * every route. The constructor sets limits and registers the routes; after that Bind must come
 * before Start, which listens on a thread of its own until Stop joins it. Reads of the page's
 * state go to the snapshot store, where a worker may wait for news, and the other calls go through
 * the hooks.
 */
#include "webhost/web_server.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "rtl/exceptions.h"
#include "webhost/access_token.h"
#include "webhost/page_assets.h"
#include "webhost/report_preview.h"
#include "webhost/snapshot_store.h"

namespace zn::webhost {

using nlohmann::json;

namespace {

constexpr int kWorkers = 48;  // each waiting long poll holds one
// 64 MiB; it bounds the body of any request, not just of uploads.
constexpr size_t kMaxUpload = 64u << 20;

// Like U64Param, accepts plain digits only. Eighteen digits fit a long long, so the range check at
// the end sees the true value: "3000000000" gives `def`, not a wrapped number.
int IntParam(const httplib::Request& req, const char* name, int def) {
  if (!req.has_param(name)) return def;
  const std::string v = req.get_param_value(name);
  if (v.empty() || v.size() > 18) return def;
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return def;
    n = n * 10 + (c - '0');
  }
  return n > 0x7fffffff ? def : int(n);
}

uint64_t U64Param(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return 0;
  const std::string v = req.get_param_value(name);
  // Nineteen digits stay below 2^64. Bad input gives 0, which the store answers with every node,
  // so a confused page recovers by starting over.
  if (v.empty() || v.size() > 19) return 0;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + uint64_t(c - '0');
  }
  return n;
}

void Secure(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("X-Frame-Options", "DENY");
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a `to` that contains `from` is not expanded
  // again. `from` must not be empty, or the loop would not end.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

}  // namespace

TWebServer::TWebServer(std::string token, TSnapshotStore& store, TServerHooks hooks)
    : token_(std::move(token)),
      store_(store),
      hooks_(std::move(hooks)),
      server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_->set_payload_max_length(kMaxUpload);
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(100000);
  server_->set_read_timeout(60, 0);
  server_->set_write_timeout(60, 0);
  Routes();
}

TWebServer::~TWebServer() {
  Stop();
}

std::string TWebServer::PageHtml(const std::string& nonce) {
  std::string html(PageAsset("index.html"));
  html = Replace(html, "/*ZN_STYLE*/", std::string(PageAsset("app.css")));
  html = Replace(html, "/*ZN_SCRIPT*/", std::string(PageAsset("app.js")));
  // The nonce goes in last, so a ZN_NONCE inside the inserted style or script is filled in too.
  return Replace(html, "ZN_NONCE", nonce);
}

void TWebServer::Routes() {
  httplib::Server& s = *server_;
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // When the parameter t is present it decides alone, even if the header holds the right token.
    std::string given =
        req.has_param("t") ? req.get_param_value("t") : req.get_header_value("X-ZN-Token");
    if (!TokenEquals(token_, given)) {
      res.status = 403;
      res.set_content("", "text/plain");
      Secure(res);
      // Handled ends the request here; Unhandled below lets it go on to its route.
      return httplib::Server::HandlerResponse::Handled;
    }
    Secure(res);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get("/", [](const httplib::Request&, httplib::Response& res) {
    // The policy blocks inline script and style unless they carry this nonce, so the header and
    // the page must get the same value. Each load gets a new one.
    std::string nonce = NewAccessToken();
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" +
                       nonce +
                       "'; connect-src 'self'; img-src 'self' data:; base-uri 'none'; "
                       "form-action 'none'; frame-ancestors 'none'");
    res.set_content(PageHtml(nonce), "text/html; charset=utf-8");
  });

  s.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
    uint64_t since = U64Param(req, "since");
    int wait = IntParam(req, "wait", 20000);
    // Bounds how long one poll can hold a worker.
    if (wait > 30000) wait = 30000;
    res.set_content(store_.Changes(since, std::chrono::milliseconds(wait)),
                    "application/json; charset=utf-8");
  });

  s.Post("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, a malformed body parses to a discarded value, neither object nor array,
    // and so ends in the 400 below.
    json events = json::parse(req.body, nullptr, false);
    // A single event may come without its array: {"a":1} is queued as [{"a":1}].
    if (events.is_object()) events = json::array({events});
    if (!events.is_array()) {
      res.status = 400;
      res.set_content("", "text/plain");
      return;
    }
    hooks_.PostEvents(std::move(events));
    res.set_content("{}", "application/json");
  });

  s.Get("/api/rows", [this](const httplib::Request& req, httplib::Response& res) {
    int id = IntParam(req, "id", 0);
    int offset = IntParam(req, "offset", 0);
    int count = IntParam(req, "count", 100);
    if (count > 1000) count = 1000;
    // A missing hook and an unknown grid both give null, and so 404.
    json rows = hooks_.Rows ? hooks_.Rows(id, offset, count) : json();
    if (rows.is_null()) {
      res.status = 404;
      res.set_content("", "text/plain");
      return;
    }
    res.set_content(rows.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
  });

  s.Post("/api/upload", [this](const httplib::Request& req, httplib::Response& res) {
    int dialog = IntParam(req, "dialog", 0);
    std::string name = req.has_param("name") ? req.get_param_value("name") : "";
    if (!hooks_.Upload || !hooks_.Upload(dialog, name, req.body)) {
      res.status = 400;
      res.set_content("", "text/plain");
      return;
    }
    res.set_content("{}", "application/json");
  });

  s.Get("/api/download", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.has_param("name") ? req.get_param_value("name") : "";
    // The path comes from the hook; the name in the request is not used as a path here.
    std::string path = hooks_.DownloadPath ? hooks_.DownloadPath(name) : "";
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
      res.status = 404;
      res.set_content("", "text/plain");
      return;
    }
    std::ostringstream body;
    body << in.rdbuf();
    std::string quoted;
    // A quote or backslash would break the quoted header value: a"b.txt is offered as a_b.txt.
    for (char c : name) quoted += (c == '"' || c == '\\') ? '_' : c;
    res.set_header("Content-Disposition", "attachment; filename=\"" + quoted + "\"");
    res.set_content(body.str(), "application/octet-stream");
  });

  AddReportRoutes(s, hooks_);
}

int TWebServer::Bind(int port) {
  // Both ways of binding are brought to one result, the port or a value not above 0 on failure.
  int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                        : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0)
    throw Exception("No se pudo abrir el puerto " + std::to_string(port) + " en 127.0.0.1");
  return bound;
}

void TWebServer::Start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void TWebServer::Stop() {
  // Waiting polls must be woken first: the join below waits for the workers, and a poll could hold
  // one for up to 30 seconds.
  store_.Shutdown();
  if (server_) server_->stop();
  // A std::thread destroyed while joinable ends the process, hence the call from the destructor.
  // After an explicit Stop, or without Start, there is nothing to join.
  if (thread_.joinable()) thread_.join();
}

}  // namespace zn::webhost

#include "webhost/web_server.h"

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

constexpr size_t kMaxUpload = 64u << 20;
constexpr size_t kMaxBody = 4u << 20;  // every other request: events are a few hundred bytes
// Events are flat objects; a body nested deeper is no event of the page.
constexpr int kMaxEventDepth = 32;

int IntParam(const THttpRequest& req, const char* name, int def) {
  if (!req.HasParam(name)) return def;
  const std::string v = req.Param(name);
  if (v.empty() || v.size() > 18) return def;
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return def;
    n = n * 10 + (c - '0');
  }
  return n > 0x7fffffff ? def : int(n);
}

uint64_t U64Param(const THttpRequest& req, const char* name) {
  if (!req.HasParam(name)) return 0;
  const std::string v = req.Param(name);
  if (v.empty() || v.size() > 19) return 0;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + uint64_t(c - '0');
  }
  return n;
}

void Secure(THttpResponse& res) {
  res.SetHeader("Cache-Control", "no-store");
  res.SetHeader("Referrer-Policy", "no-referrer");
  res.SetHeader("X-Content-Type-Options", "nosniff");
  res.SetHeader("X-Frame-Options", "DENY");
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Counts the nesting while the body is read and stops at the first level too deep, so no
// deep tree is ever built (or copied, or freed).
class TDepthCheck : public json::json_sax_t {
 public:
  bool too_deep = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(json::number_integer_t) override { return true; }
  bool number_unsigned(json::number_unsigned_t) override { return true; }
  bool number_float(json::number_float_t, const json::string_t&) override { return true; }
  bool string(json::string_t&) override { return true; }
  bool binary(json::binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Open(); }
  bool key(json::string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Open() {
    if (++depth_ > kMaxEventDepth) too_deep = true;
    return !too_deep;
  }
  int depth_ = 0;
};

}  // namespace

bool ParseEvents(const std::string& body, json& events) {
  TDepthCheck check;
  if (!json::sax_parse(body, &check) || check.too_deep) return false;
  events = json::parse(body, nullptr, false);
  if (events.is_object()) events = json::array({std::move(events)});
  return events.is_array();
}

bool AllowedHost(const std::string& host, int port) {
  const std::string p = ":" + std::to_string(port);
  const std::string h = Lower(host);
  return h == "127.0.0.1" + p || h == "localhost" + p || h == "[::1]" + p;
}

TWebServer::TWebServer(std::string token, TSnapshotStore& store, TServerHooks hooks)
    : token_(std::move(token)), store_(store), hooks_(std::move(hooks)) {
  THttpHandlers h;
  h.CheckHead = [this](const THttpRequest& req, THttpResponse& res) { return CheckHead(req, res); };
  h.MaxBody = [](const THttpRequest& req) {
    return req.Path == "/api/upload" ? kMaxUpload : kMaxBody;
  };
  h.Handle = [this](const THttpRequest& req, THttpResponse& res) { Handle(req, res); };
  h.Finished = [this](const THttpRequest& req) {
    if (req.Path == "/api/upload") uploads_--;
  };
  server_ = std::make_unique<THttpListener>(std::move(h));
}

TWebServer::~TWebServer() {
  Stop();
}

std::string TWebServer::PageHtml(const std::string& nonce) {
  std::string html(PageAsset("index.html"));
  html = Replace(html, "/*ZN_STYLE*/", std::string(PageAsset("app.css")));
  html = Replace(html, "/*ZN_SCRIPT*/", std::string(PageAsset("app.js")));
  return Replace(html, "ZN_NONCE", nonce);
}

int TWebServer::CheckHead(const THttpRequest& req, THttpResponse& res) {
  Secure(res);
  // Only this host's own names and port: a page of another site reaching 127.0.0.1 through a
  // name it controls (DNS rebinding) or posting across sites is refused before anything runs.
  if (!AllowedHost(req.Header("host"), port_)) return 403;
  if (req.Headers.count("origin")) {
    const std::string origin = req.Header("origin");
    if (Lower(origin).rfind("http://", 0) != 0 || !AllowedHost(origin.substr(7), port_))
      return 403;
  }
  std::string given = req.HasParam("t") ? req.Param("t") : req.Header("x-zn-token");
  if (!TokenEquals(token_, given)) return 403;
  if (req.Path == "/api/upload") {
    if (req.Method != "POST") return 404;
    // Nothing of an upload is read unless its dialog is open and waits for a file.
    if (!hooks_.UploadExpected || !hooks_.UploadExpected(IntParam(req, "dialog", 0))) return 400;
    // One at a time: the body is held in memory until it is written.
    if (uploads_.fetch_add(1) >= 1) {
      uploads_--;
      return 409;
    }
  }
  return 0;
}

void TWebServer::Handle(const THttpRequest& req, THttpResponse& res) {
  Secure(res);
  auto empty = [&](int status) {
    res.Status = status;
    res.Body.clear();
    res.ContentType = "text/plain";
  };
  const bool get = req.Method == "GET", post = req.Method == "POST";
  if (get && req.Path == "/") {
    std::string nonce = NewAccessToken();
    res.SetHeader("Content-Security-Policy",
                  "default-src 'none'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" +
                      nonce +
                      "'; connect-src 'self'; img-src 'self' data:; base-uri 'none'; "
                      "form-action 'none'; frame-ancestors 'none'");
    res.Body = PageHtml(nonce);
    res.ContentType = "text/html; charset=utf-8";
  } else if (get && req.Path == "/api/state") {
    uint64_t since = U64Param(req, "since");
    int wait = IntParam(req, "wait", 20000);
    if (wait > 30000) wait = 30000;
    res.Body = store_.Changes(since, std::chrono::milliseconds(wait));
    res.ContentType = "application/json; charset=utf-8";
  } else if (post && req.Path == "/api/events") {
    json events;
    if (!ParseEvents(req.Body, events)) return empty(400);
    hooks_.PostEvents(std::move(events));
    res.Body = "{}";
    res.ContentType = "application/json";
  } else if (get && req.Path == "/api/rows") {
    int id = IntParam(req, "id", 0);
    int offset = IntParam(req, "offset", 0);
    int count = IntParam(req, "count", 100);
    if (count > 1000) count = 1000;
    json rows = hooks_.Rows ? hooks_.Rows(id, offset, count) : json();
    if (rows.is_null()) return empty(404);
    res.Body = rows.dump(-1, ' ', false, json::error_handler_t::replace);
    res.ContentType = "application/json; charset=utf-8";
  } else if (post && req.Path == "/api/upload") {
    int dialog = IntParam(req, "dialog", 0);
    std::string name = req.HasParam("name") ? req.Param("name") : "";
    bool ok = hooks_.Upload && hooks_.Upload(dialog, name, req.Body);
    if (!ok) return empty(400);
    res.Body = "{}";
    res.ContentType = "application/json";
  } else if (get && req.Path == "/api/download") {
    std::string name = req.HasParam("name") ? req.Param("name") : "";
    std::string path = hooks_.DownloadPath ? hooks_.DownloadPath(name) : "";
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) return empty(404);
    std::ostringstream body;
    body << in.rdbuf();
    std::string quoted;
    for (char c : name) quoted += (c == '"' || c == '\\') ? '_' : c;
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + quoted + "\"");
    res.Body = body.str();
    res.ContentType = "application/octet-stream";
  } else if (!HandleReportRoute(req, res, hooks_)) {
    empty(404);
  }
}

int TWebServer::Bind(int port) {
  int bound = server_->Bind(port);
  if (bound <= 0)
    throw Exception("No se pudo abrir el puerto " + std::to_string(port) + " en 127.0.0.1");
  port_ = bound;
  return bound;
}

void TWebServer::Start() {
  server_->Start();
}

void TWebServer::Stop() {
  store_.Shutdown();
  if (server_) server_->Stop();
}

}  // namespace zn::webhost

// TWebServer: the HTTP side of the web host, on 127.0.0.1 only.
//
// Every request must carry the session's access token, as the query parameter t or the header
// X-ZN-Token; a request without it, or with a wrong one, gets 403 with an empty body. Routes:
//   GET  /                 the page (HTML, its script and style inline)
//   GET  /api/state        ?since=V[&wait=ms]: the snapshot changes after version V (long poll)
//   POST /api/events       a JSON array of events, queued in order for the logic thread
//   GET  /api/rows         ?id=G&offset=O&count=N: a window of the grid's rows
//   POST /api/upload       ?dialog=D&name=F, body = the file: answers an open-file dialog
//   GET  /api/download     ?name=F: a file saved by the module
// Answers carry Cache-Control: no-store, a strict Content-Security-Policy and no referrer.
//
// Threads: the server's workers run the routes; they only queue events, read the snapshot store
// and wait for answers that the hooks obtain from the logic thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace zn::webhost {

class TSnapshotStore;

struct TServerHooks {
  // Queues the events of one request, in order.
  std::function<void(nlohmann::json events)> PostEvents;
  // The rows of a grid window (blocks until the logic thread answers); null json when the grid
  // is unknown.
  std::function<nlohmann::json(int id, int offset, int count)> Rows;
  // Stores an uploaded file for dialog `dialog`; false when no such dialog waits.
  std::function<bool(int dialog, const std::string& name, const std::string& body)> Upload;
  // The path of a download, "" when unknown.
  std::function<std::string(const std::string& name)> DownloadPath;
  // The report preview (report_preview.h): a page as PNG ("" unknown), an export's path and
  // download name ("" unknown), printing ("" done, else the reason), cancelling a report.
  std::function<std::string(int preview, int page, int dpi)> PreviewPage;
  std::function<std::string(int preview, const std::string& format, std::string& name)>
      PreviewExport;
  std::function<std::string(int preview)> PreviewPrint;
  std::function<void()> CancelReport;
};

class TWebServer {
 public:
  TWebServer(std::string token, TSnapshotStore& store, TServerHooks hooks);
  ~TWebServer();
  TWebServer(const TWebServer&) = delete;
  TWebServer& operator=(const TWebServer&) = delete;

  // Binds 127.0.0.1:port (0: any free port) and returns the port. Raises Exception when the
  // port cannot be bound.
  int Bind(int port);
  // Serves on a thread of its own until Stop.
  void Start();
  void Stop();

  // The page with `nonce` in its script and style tags (for tests).
  static std::string PageHtml(const std::string& nonce);

 private:
  void Routes();

  std::string token_;
  TSnapshotStore& store_;
  TServerHooks hooks_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace zn::webhost

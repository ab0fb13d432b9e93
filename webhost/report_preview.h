// TWebReportPreview: the report preview, the report's progress and its cancellation in the page.
//
// Installed as the report engine's preview and progress handlers (platform/report/report.h):
//   - a preview is a dialog of the page {"type":"preview", "preview": N, "caption", "pages"}
//     that stays open (the module waits in it, as in a modal preview) until the page closes it;
//     meanwhile the page fetches the prepared pages as PNG images (at the resolution of its
//     zoom), the report as PDF, RTF or XLSX, and asks for it to be printed, naming the preview
//     by N;
//   - while a report is prepared, the meta member "report" holds {"done", "total", "caption"}
//     (published at most every 150 ms and at the end); Cancel makes the next progress call
//     cancel the preparation (EAbort: nothing is shown, nothing is left half done).
//
// Threads: Install, Idle, PagePng, Export and Print on the logic thread; Cancel on any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace httplib {
class Server;
}

namespace zn {
class TReport;
}

namespace zn::webhost {

class TWebRenderer;
class TWebUiHost;
struct TServerHooks;

class TWebReportPreview {
 public:
  // `filesDir`: the host's private folder; exports go to sub-folders of it.
  TWebReportPreview(TWebRenderer& renderer, TWebUiHost& ui, std::string filesDir);
  ~TWebReportPreview();
  TWebReportPreview(const TWebReportPreview&) = delete;
  TWebReportPreview& operator=(const TWebReportPreview&) = delete;

  void Install();
  void Uninstall();

  // Page `page` (0-based) of preview `preview` as PNG bytes at `dpi` (24 .. 300); "" when that
  // preview is not open or has no such page.
  std::string PagePng(int preview, int page, int dpi);
  // Writes the open preview's report as "pdf", "rtf" or "xlsx" and returns the file's path with
  // the name to offer in `name`; "" when the preview is not open or the format is unknown.
  // Export errors propagate.
  std::string Export(int preview, const std::string& format, std::string& name);
  // Prints the open preview's report on the default printer: "" when done, else the reason.
  std::string Print(int preview);

  // Any thread: cancels the report being prepared, if one is.
  void Cancel();
  // The module is idle again (its cursor is back to normal): any progress shown goes.
  void Idle();

 private:
  void Show(TReport& report);
  bool Progress(TReport& report, int done, int total);
  void ClearProgress();

  TWebRenderer& renderer_;
  TWebUiHost& ui_;
  std::string files_dir_;
  TReport* report_ = nullptr;  // the open preview's report
  int preview_ = 0;            // its number
  int next_preview_ = 0;
  int exports_ = 0;
  bool progress_shown_ = false;
  std::chrono::steady_clock::time_point last_progress_{};
  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
};

// The preview's routes (the access token is checked before them):
//   GET  /api/preview/page    ?preview=N&page=P&dpi=D: the page as image/png
//   GET  /api/preview/export  ?preview=N&format=pdf|rtf|xlsx: the report as a download
//   POST /api/preview/print   ?preview=N: {"error": ""} when printed, else the reason
//   POST /api/report/cancel   cancels the report being prepared
void AddReportRoutes(httplib::Server& server, const TServerHooks& hooks);

}  // namespace zn::webhost

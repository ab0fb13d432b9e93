/*
 * Shows a prepared report in the page as a numbered preview and serves its pages, exports and
 * printing over HTTP. Install hands Show and Progress to the report engine; Show keeps the open
 * report and its number in report_ and preview_ while the dialog waits, and PagePng, Export and
 * Print answer for that number alone. AddReportRoutes turns requests into calls of TServerHooks
 * and does not touch the class itself. Cancel may come from another thread, so it reaches the next
 * Progress call through the atomics running_ and cancel_.
 */
#include "webhost/report_preview.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/report/report.h"
#include "rtl/exceptions.h"
#include "webhost/renderer.h"
#include "webhost/web_server.h"
#include "webhost/web_ui_host.h"

namespace zn::webhost {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(150);

// A plain file name from a report's title: letters and digits kept, the rest as "-".
std::string NameOf(const TReport& report, const std::string& ext) {
  std::string base;
  // "Ventas 2024 (Q1)" becomes "Ventas-2024-Q1": a run of other ASCII characters gives one hyphen,
  // and hyphens at either end are dropped. In the C locale, bytes from 0x80 up vanish without a
  // hyphen, so a UTF-8 "Año" gives "Ao".
  for (unsigned char c : report.Title.empty() ? report.Name : report.Title) {
    if (std::isalnum(c))
      base += char(c);
    else if (c < 0x80 && !base.empty() && base.back() != '-')
      base += '-';
  }
  while (!base.empty() && base.back() == '-') base.pop_back();
  if (base.empty()) base = "reporte";
  return base + "." + ext;
}

// Parses digits only, so "-1", "+5" and "1.5" all give `def`.
int Number(const httplib::Request& req, const char* name, int def) {
  if (!req.has_param(name)) return def;
  const std::string v = req.get_param_value(name);
  // Nine digits reach at most 999999999, so the sum below cannot overflow an int.
  if (v.empty() || v.size() > 9) return def;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return def;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

TWebReportPreview::TWebReportPreview(TWebRenderer& renderer, TWebUiHost& ui, std::string filesDir)
    : renderer_(renderer), ui_(ui), files_dir_(std::move(filesDir)) {}

// The handlers capture `this`, so they must be gone from the engine before the object is.
TWebReportPreview::~TWebReportPreview() {
  Uninstall();
}

void TWebReportPreview::Install() {
  SetReportPreviewHandler([this](TReport& r) { Show(r); });
  SetReportProgressHandler([this](TReport& r, int done, int total) {
    return Progress(r, done, total);
  });
}

void TWebReportPreview::Uninstall() {
  SetReportPreviewHandler(nullptr);
  SetReportProgressHandler(nullptr);
}

void TWebReportPreview::Show(TReport& report) {
  // The preparation is over once its preview opens, so its progress must not stay in the page
  // behind the dialog.
  ClearProgress();
  TReport* outerReport = report_;
  const int outerPreview = preview_;
  report_ = &report;
  // Numbers start at 1 and are not reused, so a late request for a closed preview, or one without
  // a number (0), matches no open one.
  preview_ = ++next_preview_;
  // Puts the outer preview back when ShowDialog returns or throws, since a preview can open while
  // another waits. With 1 open and 2 shown over it, requests for 1 get nothing until 2 closes;
  // then report_ and preview_ point at 1 again. For the outermost preview report_ returns to null.
  struct TRestore {
    TWebReportPreview& p;
    TReport* report;
    int preview;
    ~TRestore() {
      p.report_ = report;
      p.preview_ = preview;
    }
  } restore{*this, outerReport, outerPreview};
  ui_.ShowDialog({{"type", "preview"},
                  {"preview", preview_},
                  {"caption", report.Title.empty() ? report.Name : report.Title},
                  {"pages", report.PreparedPageCount()}});
}

std::string TWebReportPreview::PagePng(int preview, int page, int dpi) {
  if (!report_ || preview != preview_ || page < 0 || page >= report_->PreparedPageCount())
    return {};
  if (dpi < 24) dpi = 24;
  if (dpi > 300) dpi = 300;
  return report_->RenderPagePng(page, dpi);
}

std::string TWebReportPreview::Export(int preview, const std::string& format, std::string& name) {
  if (!report_ || preview != preview_) return {};
  if (format != "pdf" && format != "rtf" && format != "xlsx") return {};
  // A new folder per export keeps two exports with the same title apart, and lets the export route
  // delete the whole folder after reading the file.
  fs::path dir = fs::path(files_dir_) / ("report-" + std::to_string(++exports_));
  fs::create_directories(dir);
  name = NameOf(*report_, format);
  const std::string path = (dir / name).string();
  if (format == "pdf")
    report_->ExportToPdf(path);
  else if (format == "rtf")
    report_->ExportToRtf(path);
  else
    report_->ExportToXlsx(path);
  return path;
}

std::string TWebReportPreview::Print(int preview) {
  // An empty result means printed, so a closed preview needs a text of its own.
  if (!report_ || preview != preview_) return "La vista preliminar ya no está abierta";
  try {
    report_->Print();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

bool TWebReportPreview::Progress(TReport& report, int done, int total) {
  // Set before the cancel check so that Cancel is accepted from the first unfinished call on, and
  // refused after the last.
  running_ = done < total;
  // The exchange takes the request and clears it in one step, so one Cancel stops one report.
  if (cancel_.exchange(false)) {
    running_ = false;
    ClearProgress();
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (done >= total || now - last_progress_ >= kProgressEvery) {
    last_progress_ = now;
    renderer_.SetMetaValue(
        "report", {{"done", done},
                   {"total", total},
                   {"caption", report.Title.empty() ? report.Name : report.Title}});
    progress_shown_ = true;
    renderer_.Publish();
  }
  // The final state was published just above; the removal goes out with a later, scheduled
  // publication.
  if (done >= total) ClearProgress();
  return true;
}

void TWebReportPreview::ClearProgress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  renderer_.SetMetaValue("report", nullptr);
  renderer_.SchedulePublish();
}

void TWebReportPreview::Cancel() {
  // A request with no report under way is dropped; kept, it would cancel the next report at its
  // first progress call.
  if (running_) cancel_ = true;
}

// Also covers a preparation that ended without a last call of Progress, for instance by an
// exception, which would leave running_ set and the caption showing.
void TWebReportPreview::Idle() {
  running_ = false;
  cancel_ = false;
  ClearProgress();
}

// The routes keep a reference to `hooks`, so it must outlive the server. An unset hook answers
// like an unknown preview, or does nothing for a cancel.
void AddReportRoutes(httplib::Server& s, const TServerHooks& hooks) {
  s.Get("/api/preview/page", [&hooks](const httplib::Request& req, httplib::Response& res) {
    std::string png = hooks.PreviewPage ? hooks.PreviewPage(Number(req, "preview", 0),
                                                            Number(req, "page", -1),
                                                            Number(req, "dpi", 96))
                                        : std::string();
    if (png.empty()) {
      res.status = 404;
      res.set_content("", "text/plain");
      return;
    }
    res.set_content(png, "image/png");
  });

  s.Get("/api/preview/export", [&hooks](const httplib::Request& req, httplib::Response& res) {
    std::string format = req.has_param("format") ? req.get_param_value("format") : "";
    std::string name;
    std::string path =
        hooks.PreviewExport ? hooks.PreviewExport(Number(req, "preview", 0), format, name) : "";
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
      res.status = 404;
      res.set_content("", "text/plain");
      return;
    }
    std::ostringstream body;
    body << in.rdbuf();
    // Windows does not delete a file that is still open, so the stream is closed before the folder
    // goes.
    in.close();
    std::error_code ec;
    // Removes the parent folder with all its contents: the hook must return a file in a folder
    // used for that export alone. The error code keeps a failed removal from losing the download,
    // already read into `body`.
    fs::remove_all(fs::path(path).parent_path(), ec);
    const char* type = format == "pdf"   ? "application/pdf"
                       : format == "rtf" ? "application/rtf"
                                         : "application/vnd.openxmlformats-officedocument."
                                           "spreadsheetml.sheet";
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_content(body.str(), type);
  });

  s.Post("/api/preview/print", [&hooks](const httplib::Request& req, httplib::Response& res) {
    std::string error = hooks.PreviewPrint ? hooks.PreviewPrint(Number(req, "preview", 0))
                                           : std::string("No se puede imprimir");
    // An exception's text may not be valid UTF-8, on which dump would throw by default; bad bytes
    // are replaced instead.
    res.set_content(json{{"error", error}}.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
  });

  s.Post("/api/report/cancel", [&hooks](const httplib::Request&, httplib::Response& res) {
    if (hooks.CancelReport) hooks.CancelReport();
    res.set_content("{}", "application/json");
  });
}

}  // namespace zn::webhost

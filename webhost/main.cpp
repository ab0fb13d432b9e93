// znmincap: loads the incapacity module and serves its screens to a browser on 127.0.0.1.
//
// The main thread is the logic thread: it loads the module, runs the application's queue (the
// page's events, the grid's row requests, the publications of the renderer) and unloads the
// module when SIGINT or SIGTERM arrives. The HTTP workers only queue work for it.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "appserver/embedded_server.h"
#include "platform/host/form_handle.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "rtl/exceptions.h"
#include "webhost/access_token.h"
#include "webhost/grid_adapter.h"
#include "webhost/module_loader.h"
#include "webhost/options.h"
#include "webhost/page_events.h"
#include "webhost/renderer.h"
#include "webhost/report_preview.h"
#include "webhost/snapshot_store.h"
#include "webhost/web_server.h"
#include "webhost/web_ui_host.h"

namespace {

using namespace zn;
using namespace zn::webhost;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kDefaultDemoDb = "demo/znmincap-demo.db";
constexpr const char* kDemoUser = "ADMIN";

// Set once the logic thread has stopped running events: nothing posted after it would run.
std::atomic<bool> g_closing{false};

// Runs `f` on the logic thread and waits for its result; std::nullopt after `timeout` or when
// the host is closing.
template <class F>
auto OnLogicThread(F f, std::chrono::seconds timeout) -> std::optional<decltype(f())> {
  using R = decltype(f());
  if (g_closing) return std::nullopt;
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  Application().Post([promise, f]() mutable {
    try {
      promise->set_value(f());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (g_closing || std::chrono::steady_clock::now() > end) return std::nullopt;
  }
  try {
    return future.get();
  } catch (...) {
    return std::nullopt;
  }
}

// Fills the session from the options: the database, the user and the password. Creates and
// seeds the demo database when the SQLite file does not exist yet.
TSession ResolveSession(const THostOptions& o) {
  TSession s;
  s.Company = o.Company;
  s.Params = o.Params;
  s.Version = "1.0;";
  const char* envPassword = std::getenv("ZN_PASSWORD");
  std::optional<std::string> password = o.Password;
  if (!password && envPassword && *envPassword) password = envPassword;

  if (!o.Pg.empty()) {
    s.Protocol = "postgres";
    s.Server = o.Pg;
    s.User = o.User.empty() ? kDemoUser : o.User;
    if (!password) password = ReadPasswordFromTerminal("Contraseña de " + s.User + ": ");
    if (!password) throw Exception("Falta la contraseña (--password, ZN_PASSWORD o la terminal)");
    s.Password = *password;
    return s;
  }

  s.Protocol = "sqlite";
  s.Alias = o.Db.empty() ? kDefaultDemoDb : o.Db;
  s.User = o.User.empty() ? kDemoUser : o.User;
  std::error_code ec;
  const bool exists = fs::exists(s.Alias, ec);
  if (!exists)
    if (auto dir = fs::path(s.Alias).parent_path(); !dir.empty()) fs::create_directories(dir, ec);
  if (password) {
    // A new file with a given password: the demo database with that password.
    if (!exists && appserver::CreateDemoDatabase("sqlite", s.Alias, s.User, *password))
      std::cout << "znmincap: base de demostración creada en " << s.Alias << "\n";
    s.Password = *password;
    return s;
  }
  // The demo database: created on first run, its password from ZN_DEMO_PASSWORD or the file
  // kept beside it (generated once; never printed).
  try {
    appserver::TDemoLogin demo = appserver::PrepareDemoDatabase("sqlite", s.Alias, s.User);
    if (demo.Created) {
      std::cout << "znmincap: base de demostración creada en " << s.Alias;
      if (demo.Generated)
        std::cout << " (contraseña de " << s.User << " guardada en " << demo.PasswordFile << ")";
      std::cout << "\n";
    }
    s.Password = demo.Password;
    return s;
  } catch (const EDatabaseError&) {
    if (!exists) throw;
  }
  password = ReadPasswordFromTerminal("Contraseña de " + s.User + ": ");
  if (!password) throw Exception("Falta la contraseña (--password, ZN_PASSWORD o la terminal)");
  s.Password = *password;
  return s;
}

std::string MakeFilesDir() {
  std::string tmpl = (fs::temp_directory_path() / "znmincap-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw Exception("No se pudo crear la carpeta de archivos");
  return tmpl;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT and SIGTERM are taken by one thread with sigwait; every other thread blocks them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  THostOptions options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "znmincap: " << e.what() << "\n" << UsageText();
    return 2;
  }
  if (options.Help) {
    std::cout << UsageText();
    return 0;
  }

  TSession session;
  std::string filesDir;
  try {
    appserver::RegisterEmbeddedServers();
    session = ResolveSession(options);
    if (options.Password) options.Password->assign(options.Password->size(), '\0');
    filesDir = MakeFilesDir();
  } catch (const std::exception& e) {
    std::cerr << "znmincap: " << e.what() << "\n";
    return 1;
  }

  const std::string token = NewAccessToken();
  TSnapshotStore store;
  TWebRenderer renderer(store);
  TWebUiHost ui(renderer, filesDir);
  Application().SetHost(&ui);
  Application().Title = "Incapacidades";
  TModuleLibrary library;
  // The page's size: a new width resizes the form, a new height alone changes its height.
  int lastWidth = 0;
  TPageEvents events(renderer, ui, [&](int w, int h) {
    if (w == lastWidth) {
      library.ResizeHeight(h);
    } else {
      lastWidth = w;
      library.Resize(w, h);
    }
  });

  std::atomic<int> uploads{0};
  TServerHooks hooks;
  hooks.PostEvents = [&](json list) {
    for (json& e : list) events.Post(std::move(e));
  };
  hooks.Rows = [&](int id, int offset, int count) -> json {
    auto rows = OnLogicThread(
        [&renderer, id, offset, count]() -> json {
          IGridAdapter* g = GridAdapterFor(renderer.Resolve(id));
          return g ? g->Rows(offset, count) : json();
        },
        std::chrono::seconds(60));
    return rows ? *rows : json();
  };
  hooks.Upload = [&](int dialog, const std::string& name, const std::string& body) {
    std::string safe = TWebUiHost::SafeFileName(name);
    if (safe.empty()) return false;
    fs::path dir = fs::path(filesDir) / ("up-" + std::to_string(++uploads));
    std::error_code ec;
    if (!fs::create_directory(dir, ec)) return false;
    fs::path file = dir / safe;
    {
      std::ofstream out(file, std::ios::binary);
      out.write(body.data(), std::streamsize(body.size()));
      if (!out) return false;
    }
    auto ok = OnLogicThread(
        [&renderer, &ui, dialog, file]() {
          bool done = ui.Answer(dialog, {{"path", file.string()}});
          if (done) renderer.SchedulePublish();
          return done;
        },
        std::chrono::seconds(30));
    if (!ok || !*ok) fs::remove_all(dir, ec);
    return ok && *ok;
  };
  hooks.DownloadPath = [&](const std::string& name) {
    auto path =
        OnLogicThread([&ui, name] { return ui.DownloadPath(name); }, std::chrono::seconds(30));
    return path ? *path : std::string();
  };

  // The report preview, the report's progress and its cancellation.
  TWebReportPreview preview(renderer, ui, filesDir);
  preview.Install();
  hooks.PreviewPage = [&](int n, int page, int dpi) {
    auto png = OnLogicThread([&preview, n, page, dpi] { return preview.PagePng(n, page, dpi); },
                             std::chrono::seconds(60));
    return png ? *png : std::string();
  };
  hooks.PreviewExport = [&](int n, const std::string& format, std::string& name) {
    auto out = OnLogicThread(
        [&preview, n, format] {
          std::string offered;
          std::string path = preview.Export(n, format, offered);
          return std::make_pair(path, offered);
        },
        std::chrono::seconds(300));
    if (!out) return std::string();
    name = out->second;
    return out->first;
  };
  hooks.PreviewPrint = [&](int n) {
    auto error = OnLogicThread([&preview, n] { return preview.Print(n); }, std::chrono::seconds(120));
    return error ? *error : std::string("No se pudo imprimir");
  };
  hooks.CancelReport = [&] { preview.Cancel(); };

  TWebServer server(token, store, hooks);
  int port = 0;
  try {
    port = server.Bind(options.Port);
  } catch (const std::exception& e) {
    std::cerr << "znmincap: " << e.what() << "\n";
    Application().SetHost(nullptr);
    return 1;
  }
  renderer.SetMetaValue("status", "loading");
  renderer.Publish();
  server.Start();
  std::cout << "znmincap: abra http://127.0.0.1:" << port << "/?t=" << token << std::endl;

  std::atomic<bool> stopping{false};
  std::thread signalThread([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    stopping = true;
    Application().Terminate();
  });

  const std::string libraryPath =
      options.Library.empty() ? TModuleLibrary::DefaultPath(argv[0]) : options.Library;
  // A long action (the module shows the hourglass) shows the page's progress indicator at once.
  Screen().OnCursorChange = [&](TCursor cursor) {
    if (cursor == crDefault) preview.Idle();
    renderer.SetBusy(cursor != crDefault);
    renderer.Publish();
  };
  Application().Post([&] {
    try {
      library.Open(libraryPath);
      uint64_t handle = library.LoadModule(session);
      session.Password.assign(session.Password.size(), '\0');
      TForm* form = FindFormByHandle(handle);
      if (!form) throw Exception("El módulo no devolvió su pantalla principal");
      renderer.AddRoot(form);
      form->Show();
      renderer.SetMetaValue("status", "ready");
    } catch (const std::exception& e) {
      std::cerr << "znmincap: " << e.what() << "\n";
      renderer.SetMetaValue("status", "error");
      renderer.SetMetaValue("error", e.what());
    }
    renderer.Publish();
  });
  Application().Run();

  // Closing: nothing waits for the page any more; the module is unloaded on this thread.
  g_closing = true;
  ui.SetClosing();
  Screen().OnCursorChange = nullptr;
  preview.Uninstall();
  try {
    library.UnloadModule();
  } catch (const std::exception& e) {
    std::cerr << "znmincap: " << e.what() << "\n";
  }
  server.Stop();
  if (!stopping) {
    kill(getpid(), SIGTERM);  // wakes the signal thread (the signal stays blocked)
  }
  signalThread.join();
  library.Close();
  Application().SetHost(nullptr);
  std::error_code ec;
  fs::remove_all(filesDir, ec);
  std::cout << "znmincap: terminado" << std::endl;
  return 0;
}

// TApplication: the process's application object and its event queue.
//
// One instance, `Application()`. Its Tag holds the current company code (the host writes it);
// Title is the caption of error boxes.
//
// Threads: the module runs on one logic thread, and only that thread touches components,
// controls and datasets. Any thread may Post an event (and Terminate); the logic thread
// runs them in order from Run (until Terminate) or from a nested loop (RunUntil, which ShowModal
// and waiting hosts use), so a question asked deep inside a field rule simply waits for its
// answer while other events go on. Every event runs under the default exception handler: an
// EAbort is silent, any other error is shown through the UiHost as an error box, and the loop
// goes on.
//
// Message boxes and questions go through the installed UiHost (ui_host.h); without one the
// THeadlessUiHost is used.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/ui_host.h"

namespace zn {

// Flags and answers of MessageBox, with the desktop's values (the answers equal the modal
// results: IDOK = mrOk ... IDNO = mrNo).
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONSTOP = 0x10;
constexpr int MB_ICONHAND = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_ICONASTERISK = 0x40;
constexpr int MB_DEFBUTTON1 = 0x0;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using TExceptionEvent = std::function<void(TComponent* Sender, const Exception& E)>;

class TForm;

// Mouse cursors the module asks for while it works.
enum TCursor : int { crDefault = 0, crArrow = -2, crHourGlass = -11, crSQLWait = -17 };

// The screen: the cursor shape the renderer shows.
class TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // Runs when the cursor changes (the renderer follows it).
  std::function<void(TCursor)> OnCursorChange;

 private:
  TCursor cursor_ = crDefault;
};
TScreen& Screen();

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  const char* ClassName() const override { return "TApplication"; }

  std::string Title;
  // The host's main window of the module, if it set one (dialogs centre on it).
  TForm* MainForm = nullptr;

  // The installed host, or the headless one. SetHost(nullptr) goes back to the headless one.
  // The caller keeps ownership and must uninstall a host before destroying it.
  UiHost& Host();
  void SetHost(UiHost* host);

  // The desktop's message box: the flags give buttons, icon and default button (MB_*);
  // returns the ID of the answer (IDOK, IDYES ...).
  int MessageBox(std::string_view text, std::string_view caption, int flags = MB_OK);

  // The default handler, for use inside a catch block: EAbort is silent; an Exception goes to
  // OnException when it is set, else ShowException shows its message; other exceptions show
  // their what(). Never raises.
  void HandleException(std::exception_ptr error);
  // An error box (mtError, caption Title) with the text as it stands.
  void ShowException(std::string_view message);
  TExceptionEvent OnException;

  // Queues an event; safe from any thread.
  void Post(std::function<void()> event);
  // Runs events on the calling thread (which becomes the logic thread) until Terminate. Returns
  // at once when Terminate came before; the terminated state is cleared on return.
  void Run();
  // Ends Run and every nested loop (a modal form answers mrCancel). Safe from any thread.
  void Terminate();
  bool Terminated() const;
  // Runs queued events, waiting for new ones, until `done()` is true (checked before waiting and
  // after each event) or the application is terminated. True when `done` ended it.
  bool RunUntil(const std::function<bool()>& done);
  // Runs every event queued now, without waiting.
  void ProcessMessages();
  // Runs one event, waiting at most `timeout` for it; false when none came.
  bool HandleMessage(std::chrono::milliseconds timeout);
  size_t PendingEvents() const;
  // The thread that last entered Run or RunUntil.
  std::thread::id LogicThread() const;

  // Frees an owned component once the event that asked for it has finished (a form closed
  // with caFree). ForgetRelease drops a pending request (the component died first).
  void ReleaseLater(TComponent* component);
  void ForgetRelease(TComponent* component);

 private:
  // Runs one event under the default handler, then pending releases.
  void RunEvent(std::function<void()>& event);
  void RunReleases();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool terminated_ = false;
  std::thread::id logic_thread_;
  UiHost* host_ = nullptr;
  THeadlessUiHost headless_;
  std::vector<TComponent*> releases_;
};

TApplication& Application();

}  // namespace zn

/*
 * Keeps a queue of posted closures, runs them on one logic thread and turns what they throw into
 * message boxes shown by the current host. Post and Terminate change the shared state under mutex_
 * and wake the loops through cv_. RunUntil and HandleMessage take one event out under that lock
 * and run it unlocked through RunEvent, which then frees the components queued by ReleaseLater.
 * The release list has no lock, so only the logic thread may touch it.
 */
#include "platform/ui/application.h"

#include <algorithm>
#include <cstdio>

namespace zn {

TApplication& Application() {
  static TApplication app;
  return app;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

void TScreen::SetCursor(TCursor cursor) {
  // Setting the same shape again returns here, so OnCursorChange runs only for real changes.
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (OnCursorChange) OnCursorChange(cursor);
}

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

UiHost& TApplication::Host() {
  return host_ ? *host_ : headless_;
}

void TApplication::SetHost(UiHost* host) {
  host_ = host;
}

// The low hex digit of flags picks the buttons, the second the icon, the third the default button.
// MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: Yes and No, a confirmation, and index 1, so
// No is the default.
int TApplication::MessageBox(std::string_view text, std::string_view caption, int flags) {
  TMessageRequest r;
  r.Text = std::string(text);
  r.Caption = std::string(caption);
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      r.Buttons = {mbOK, mbCancel};
      break;
    case MB_ABORTRETRYIGNORE:
      r.Buttons = {mbAbort, mbRetry, mbIgnore};
      break;
    case MB_YESNOCANCEL:
      r.Buttons = {mbYes, mbNo, mbCancel};
      break;
    case MB_YESNO:
      r.Buttons = {mbYes, mbNo};
      break;
    case MB_RETRYCANCEL:
      r.Buttons = {mbRetry, mbCancel};
      break;
    default:
      r.Buttons = {mbOK};
      break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      r.Kind = TMsgDlgType::mtError;
      break;
    case MB_ICONQUESTION:
      r.Kind = TMsgDlgType::mtConfirmation;
      break;
    case MB_ICONWARNING:
      r.Kind = TMsgDlgType::mtWarning;
      break;
    case MB_ICONINFORMATION:
      r.Kind = TMsgDlgType::mtInformation;
      break;
    default:
      r.Kind = TMsgDlgType::mtCustom;
      break;
  }
  size_t def = size_t((flags >> 8) & 0xF);
  // An index beyond the buttons falls back to the first: MB_DEFBUTTON3 gives 2, which a two-button
  // box does not have.
  r.DefaultButton = r.Buttons[def < r.Buttons.size() ? def : 0];
  return Host().ShowMessageBox(r);
}

void TApplication::ShowException(std::string_view message) {
  TMessageRequest r;
  r.Text = std::string(message);
  r.Caption = Title;
  r.Kind = TMsgDlgType::mtError;
  r.Buttons = {mbOK};
  try {
    Host().ShowMessageBox(r);
  } catch (const std::exception& e) {
    // The host itself failed: nowhere left to show it but the log.
    std::fprintf(stderr, "error: %s (while showing: %s)\n", e.what(), r.Text.c_str());
  } catch (...) {
    std::fprintf(stderr, "error: %s\n", r.Text.c_str());
  }
}

// Rethrows the stored error only to sort it by type. Handlers are tried in order, so EAbort must
// stay ahead of the broader ones. A null pointer is refused first because rethrowing it is
// undefined.
void TApplication::HandleException(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // Silent by definition.
  } catch (const Exception& e) {
    if (OnException) {
      try {
        OnException(this, e);
      } catch (...) {
        // When OnException itself throws, its error is dropped and the message of the first one is
        // shown.
        ShowException(e.Message());
      }
    } else {
      ShowException(e.Message());
    }
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}

void TApplication::Post(std::function<void()> event) {
  // An empty function would throw when called, so it never enters the queue.
  if (!event) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(event));
  }
  cv_.notify_all();
}

void TApplication::Terminate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a loop which has just tested the flag and is about to sleep
    // cannot miss the wake-up.
    terminated_ = true;
  }
  cv_.notify_all();
}

bool TApplication::Terminated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return terminated_;
}

size_t TApplication::PendingEvents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::thread::id TApplication::LogicThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logic_thread_;
}

void TApplication::RunEvent(std::function<void()>& event) {
  try {
    event();
  } catch (...) {
    HandleException(std::current_exception());
  }
  // Also reached after an event that threw, so its release requests are still carried out.
  RunReleases();
}

void TApplication::RunReleases() {
  while (!releases_.empty()) {
    TComponent* c = releases_.back();
    // Taken off the list before Free, whose destruction hooks may add or forget requests. A
    // component that lost its owner meanwhile is skipped, as Free would throw.
    releases_.pop_back();
    if (c->Owner()) c->Free();
  }
}

void TApplication::ReleaseLater(TComponent* component) {
  // A second entry would be left dangling once the first had freed the component.
  if (std::find(releases_.begin(), releases_.end(), component) == releases_.end())
    releases_.push_back(component);
}

void TApplication::ForgetRelease(TComponent* component) {
  releases_.erase(std::remove(releases_.begin(), releases_.end(), component), releases_.end());
}

bool TApplication::RunUntil(const std::function<bool()>& done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    logic_thread_ = std::this_thread::get_id();
  }
  for (;;) {
    // A null `done` never ends the loop, so Run stops only on Terminate.
    if (done && done()) return true;
    std::function<void()> event;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return terminated_ || !queue_.empty(); });
      if (queue_.empty()) return false;  // terminated
      // The event leaves the queue and the lock is released before it runs, so it can Post or
      // enter a nested loop without deadlock.
      event = std::move(queue_.front());
      queue_.pop_front();
    }
    RunEvent(event);
    // A terminate that arrives while events remain still ends the loop after this event.
    if (Terminated()) return done && done();
  }
}

void TApplication::Run() {
  RunUntil(nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared only here: nested loops leave the flag set, so each outer loop also ends until Run is
  // reached.
  terminated_ = false;
}

void TApplication::ProcessMessages() {
  // The count is fixed up front, so events that keep posting others cannot hold the caller here.
  // With two queued, a third posted by the first normally waits for a later call.
  size_t n = PendingEvents();
  for (size_t i = 0; i < n; ++i)
    if (!HandleMessage(std::chrono::milliseconds(0))) break;
}

bool TApplication::HandleMessage(std::chrono::milliseconds timeout) {
  std::function<void()> event;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return false;
    event = std::move(queue_.front());
    queue_.pop_front();
  }
  RunEvent(event);
  return true;
}

}  // namespace zn

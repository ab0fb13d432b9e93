// TWebUiHost: the UiHost of the web host. Messages, questions, date and file choices become
// dialogs of the page; modal forms become roots of the page. A dialog is modal: while it is
// open, the page's events go to it alone (TopDialog). Each waits, on the logic thread,
// in the application's nested loop until the page's answer event has been handled, so the
// handler that asked simply gets its answer, and every other event goes on meanwhile.
//
// Once the application is terminated (or the host is closing) nobody answers: a plain message
// answers mrOk, a question mrCancel (mrNo when it has no Cancel button), a choice is cancelled.
//
// File choices: the person uploads the file to open (it is stored under the host's files folder
// and its path is the answer) or names the file to save (a plain name, kept in the files folder;
// once it exists it is offered as a download). Names never carry a folder.
//
// Query by example: while the host lives it is the filter dialog of every TZSDBQbe
// (TZSDBQbe::DialogoFiltro). The page shows one line per offered field (its label, an operator
// fitting its kind, a value, a second value for "entre") with the conditions last applied; the
// answer's fields and operators are checked against what was offered, and the values by the
// button itself: a value it refuses is shown and the dialog comes back with what was typed.
//
// Threads: everything on the logic thread.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host/zs_db_qbe.h"
#include "platform/ui/ui_host.h"

namespace zn::webhost {

class TWebRenderer;

class TWebUiHost : public UiHost {
 public:
  // `filesDir`: a private folder for uploads and saved files (must exist).
  TWebUiHost(TWebRenderer& renderer, std::string filesDir);
  ~TWebUiHost() override;

  TModalResult ShowMessageBox(const TMessageRequest& request) override;
  void ModalStarted(TForm& form) override;
  void ModalEnded(TForm& form) override;
  bool ChooseFile(const TFileRequest& request, std::string& fileName) override;
  bool ChooseDate(const TDateRequest& request, TDateTime& date) override;
  // The filter dialog of `qbe`: true with `conditions` replaced by the person's when accepted.
  bool ChooseConditions(TZSDBQbe& qbe, std::vector<TQbeCondicion>& conditions);

  // Opens a dialog of the page and waits for its answer, as the messages do: the answer object,
  // or null json when the application was terminated or the host is closing. The page closes
  // one it does not know with {"cancel": true}, which answers an empty object.
  nlohmann::json ShowDialog(nlohmann::json dialog) { return Wait(std::move(dialog)); }

  // The page's answer to dialog `id`. False (and nothing changes) when no such dialog is open
  // or the answer does not fit it (a button it did not offer, a bad date, a name with a folder).
  bool Answer(int id, const nlohmann::json& answer);

  // The dialog that takes the page's events now: the last one opened that is still open; 0 when
  // none is. While one is open, the forms below it take no events.
  int TopDialog() const { return dialogs_.empty() ? 0 : dialogs_.rbegin()->first; }
  // Any thread: true while open-file dialog `id` waits for its upload.
  bool UploadExpected(int id) const { return id != 0 && open_upload_.load() == id; }

  // Saved files that exist now and were not offered yet move to the renderer's downloads.
  void OfferSavedFiles();
  // The path of a download the page may fetch, "" when `name` is none of them.
  std::string DownloadPath(const std::string& name) const;
  const std::string& FilesDir() const { return files_dir_; }
  // The host is closing: from now on nothing waits for the page (see the file comment).
  void SetClosing() { closing_ = true; }

  // A plain file name for the files folder: the last path component of `name` with control
  // characters removed; "" when nothing usable is left ("", ".", "..").
  static std::string SafeFileName(const std::string& name);

 private:
  // Opens the dialog, waits for its answer; null json when the application was terminated.
  nlohmann::json Wait(nlohmann::json dialog);

  TWebRenderer& renderer_;
  std::string files_dir_;
  std::map<int, nlohmann::json> dialogs_;  // open dialogs by id (what they accept)
  std::map<int, nlohmann::json> answers_;
  std::vector<std::string> pending_saves_;
  std::vector<std::string> offered_;
  bool closing_ = false;
  std::atomic<int> open_upload_{0};  // the open-file dialog waiting for its file
};

}  // namespace zn::webhost

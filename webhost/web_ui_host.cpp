#include "webhost/web_ui_host.h"

#include <filesystem>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "rtl/date_time.h"
#include "webhost/renderer.h"

namespace zn::webhost {

using nlohmann::json;

namespace {

const char* ButtonName(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return "Sí";
    case mbNo:
      return "No";
    case mbOK:
      return "Aceptar";
    case mbCancel:
      return "Cancelar";
    case mbAbort:
      return "Anular";
    case mbRetry:
      return "Reintentar";
    case mbIgnore:
      return "Ignorar";
    case mbAll:
      return "Todos";
    case mbNoToAll:
      return "No a todos";
    case mbYesToAll:
      return "Sí a todos";
    case mbHelp:
      return "Ayuda";
    case mbClose:
      return "Cerrar";
  }
  return "?";
}

const char* KindName(TMsgDlgType k) {
  switch (k) {
    case TMsgDlgType::mtWarning:
      return "warning";
    case TMsgDlgType::mtError:
      return "error";
    case TMsgDlgType::mtInformation:
      return "information";
    case TMsgDlgType::mtConfirmation:
      return "confirmation";
    default:
      return "custom";
  }
}

}  // namespace

TWebUiHost::TWebUiHost(TWebRenderer& renderer, std::string filesDir)
    : renderer_(renderer), files_dir_(std::move(filesDir)) {}

json TWebUiHost::Wait(json dialog) {
  if (closing_ || Application().Terminated()) return nullptr;
  json accepts = dialog;
  const bool upload = dialog.value("type", "") == "open";
  int id = renderer_.OpenDialog(std::move(dialog));
  dialogs_[id] = std::move(accepts);
  const int outer_upload = open_upload_.load();
  if (upload) open_upload_ = id;
  renderer_.Publish();
  Application().RunUntil([&] { return answers_.count(id) > 0 || Application().Terminated(); });
  open_upload_ = outer_upload;
  dialogs_.erase(id);
  renderer_.CloseDialog(id);
  renderer_.Publish();
  auto it = answers_.find(id);
  if (it == answers_.end()) return nullptr;
  json a = std::move(it->second);
  answers_.erase(it);
  return a;
}

TModalResult TWebUiHost::ShowMessageBox(const TMessageRequest& request) {
  json buttons = json::array();
  for (TMsgDlgBtn b : request.Buttons)
    buttons.push_back(
        {{"r", ModalResultOf(b)}, {"t", ButtonName(b)}, {"def", b == request.DefaultButton}});
  json d = {{"type", "message"},
            {"text", request.Text},
            {"caption", request.Caption},
            {"kind", KindName(request.Kind)},
            {"buttons", buttons}};
  json a = Wait(std::move(d));
  if (a.is_object() && a.contains("r")) return a["r"].get<int>();
  bool hasCancel = false;
  for (TMsgDlgBtn b : request.Buttons) hasCancel |= b == mbCancel;
  if (!request.IsQuestion())
    return request.Buttons.empty() ? mrOk : ModalResultOf(request.Buttons[0]);
  return hasCancel ? mrCancel : mrNo;
}

void TWebUiHost::ModalStarted(TForm& form) {
  renderer_.AddRoot(&form);
  renderer_.Publish();
}

void TWebUiHost::ModalEnded(TForm& form) {
  renderer_.RemoveRoot(&form);
  renderer_.Publish();
}

bool TWebUiHost::ChooseDate(const TDateRequest& request, TDateTime& date) {
  TDateTime initial = request.Initial != 0 ? request.Initial : Date();
  json d = {{"type", "date"},
            {"caption", request.Caption},
            {"initial", FormatDateTime("yyyy-mm-dd", initial)}};
  json a = Wait(std::move(d));
  if (!a.is_object() || !a.contains("date")) return false;
  TDateTime chosen;
  if (!TryIsoToDateTime(a["date"].get<std::string>(), chosen)) return false;
  date = DateOf(chosen);
  return true;
}

bool TWebUiHost::ChooseFile(const TFileRequest& request, std::string& fileName) {
  json d = {{"type", request.Save ? "save" : "open"},
            {"caption", request.Title},
            {"filter", request.Filter},
            {"ext", request.DefaultExt},
            {"name", SafeFileName(request.FileName)}};
  json a = Wait(std::move(d));
  if (!a.is_object()) return false;
  if (request.Save) {
    if (!a.contains("name")) return false;
    std::string name = SafeFileName(a["name"].get<std::string>());
    if (!request.DefaultExt.empty() && std::filesystem::path(name).extension().empty())
      name += (request.DefaultExt[0] == '.' ? "" : ".") + request.DefaultExt;
    fileName = (std::filesystem::path(files_dir_) / name).string();
    std::error_code ec;
    std::filesystem::remove(fileName, ec);  // a stale file of an earlier save is no download
    pending_saves_.push_back(fileName);
    return true;
  }
  if (!a.contains("path")) return false;
  fileName = a["path"].get<std::string>();
  return true;
}

bool TWebUiHost::Answer(int id, const json& answer) {
  auto it = dialogs_.find(id);
  if (it == dialogs_.end() || answers_.count(id) || !answer.is_object()) return false;
  const json& d = it->second;
  std::string type = d.value("type", "");
  if (answer.value("cancel", false)) {
    if (type == "message") {
      // Closing a message box: the answer of a closed question.
      return false;
    }
    answers_[id] = json::object();
    return true;
  }
  if (type == "message") {
    if (!answer.contains("r") || !answer["r"].is_number_integer()) return false;
    int r = answer["r"].get<int>();
    for (const json& b : d["buttons"])
      if (b.value("r", -1) == r) {
        answers_[id] = {{"r", r}};
        return true;
      }
    return false;
  }
  if (type == "date") {
    if (!answer.contains("date") || !answer["date"].is_string()) return false;
    TDateTime t;
    if (!TryIsoToDateTime(answer["date"].get<std::string>(), t)) return false;
    answers_[id] = {{"date", answer["date"]}};
    return true;
  }
  if (type == "save") {
    if (!answer.contains("name") || !answer["name"].is_string()) return false;
    std::string name = answer["name"].get<std::string>();
    if (name.find('/') != std::string::npos || SafeFileName(name) != name) return false;
    answers_[id] = {{"name", name}};
    return true;
  }
  if (type == "open") {
    // The upload handler stored the file under the files folder and names it here.
    if (!answer.contains("path") || !answer["path"].is_string()) return false;
    std::string path = answer["path"].get<std::string>();
    std::filesystem::path p(path);
    if (p.parent_path().parent_path() != std::filesystem::path(files_dir_)) return false;
    answers_[id] = {{"path", path}};
    return true;
  }
  return false;
}

void TWebUiHost::OfferSavedFiles() {
  for (auto it = pending_saves_.begin(); it != pending_saves_.end();) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(*it, ec)) {
      std::string name = std::filesystem::path(*it).filename().string();
      offered_.push_back(name);
      renderer_.AddDownload(name);
      renderer_.SchedulePublish();
      it = pending_saves_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string TWebUiHost::DownloadPath(const std::string& name) const {
  for (const std::string& o : offered_)
    if (o == name) return (std::filesystem::path(files_dir_) / name).string();
  return "";
}

std::string TWebUiHost::SafeFileName(const std::string& name) {
  std::string base = name;
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos)
    base = base.substr(slash + 1);
  std::string out;
  for (char c : base)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  if (out == "." || out == "..") return "";
  return out;
}

}  // namespace zn::webhost

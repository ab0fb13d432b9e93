/*
 * Turns the program's modal questions (messages, dates, files, query conditions) into JSON dialogs
 * of the page and gives the answers back as ordinary return values. The Choose and Show methods
 * build a dialog and call Wait, which publishes it and runs the application's loop until answers_
 * holds an entry for its id. Answer fills that entry, after checking the page's reply against the
 * copy of the dialog in dialogs_; the callers read the fields relying on those checks. Files to
 * save take a path of their own: ChooseFile notes the name, OfferSavedFiles offers the file once
 * it exists, and DownloadPath finds it.
 */
#include "webhost/web_ui_host.h"

#include <filesystem>

#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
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

// The operators of the query-by-example dialog: their code on the page, and which kinds of field
// take them ("t" text, "n" number, "d" date).
struct TQbeOp {
  const char* Code;
  TQbeOperador Op;
  const char* Kinds;
  int Values;  // values it needs
};
// One table serves both directions: the page gets the codes, kinds and value counts, and Answer
// checks replies against the same rows. "como" takes only "t", so it is refused for a number
// field; "entre" announces two values, "nulo" none. An operator without a row here cannot be shown
// or chosen.
const TQbeOp kQbeOps[] = {
    {"contiene", TQbeOperador::Contiene, "t", 1}, {"=", TQbeOperador::Igual, "tnd", 1},
    {"<>", TQbeOperador::Diferente, "tnd", 1},    {"<", TQbeOperador::Menor, "tnd", 1},
    {"<=", TQbeOperador::MenorIgual, "tnd", 1},   {">", TQbeOperador::Mayor, "tnd", 1},
    {">=", TQbeOperador::MayorIgual, "tnd", 1},   {"entre", TQbeOperador::Entre, "tnd", 2},
    {"como", TQbeOperador::Como, "t", 1},         {"nulo", TQbeOperador::EsNulo, "tnd", 0},
    {"nonulo", TQbeOperador::NoEsNulo, "tnd", 0},
};

const TQbeOp* QbeOpByCode(const std::string& code) {
  for (const TQbeOp& o : kQbeOps)
    if (code == o.Code) return &o;
  return nullptr;
}

const TQbeOp* QbeOpOf(TQbeOperador op) {
  for (const TQbeOp& o : kQbeOps)
    if (o.Op == op) return &o;
  return nullptr;
}

const char* QbeKind(const TField& f) {
  if (TZSDBQbe::EsTexto(f)) return "t";
  // Whatever is neither text nor ftDateTime counts as a number.
  return f.DataType() == TFieldType::ftDateTime ? "d" : "n";
}

}  // namespace

TWebUiHost::TWebUiHost(TWebRenderer& renderer, std::string filesDir)
    : renderer_(renderer), files_dir_(std::move(filesDir)) {
  // DialogoFiltro belongs to the class TZSDBQbe, not to one query, so this host serves them all.
  // It captures `this`, and the destructor must clear it.
  TZSDBQbe::DialogoFiltro = [this](TZSDBQbe& qbe, std::vector<TQbeCondicion>& conditions) {
    return ChooseConditions(qbe, conditions);
  };
}

TWebUiHost::~TWebUiHost() {
  TZSDBQbe::DialogoFiltro = nullptr;
}

// Repeats the dialog until the conditions pass the query's own checks or the user gives up.
// `conditions` changes only on success; on false the caller keeps what it had.
bool TWebUiHost::ChooseConditions(TZSDBQbe& qbe, std::vector<TQbeCondicion>& conditions) {
  json fields = json::array();
  for (TField* f : qbe.CamposDisponibles())
    fields.push_back({{"n", f->FieldName()}, {"t", f->DisplayLabel()}, {"k", QbeKind(*f)}});
  json ops = json::array();
  for (const TQbeOp& o : kQbeOps) ops.push_back({{"c", o.Code}, {"k", o.Kinds}, {"nv", o.Values}});
  std::vector<TQbeCondicion> proposed = conditions;
  for (;;) {
    json conds = json::array();
    for (const TQbeCondicion& c : proposed)
      if (const TQbeOp* o = QbeOpOf(c.Operador))
        conds.push_back({{"f", c.Campo}, {"op", o->Code}, {"v", c.Valor}, {"v2", c.Valor2}});
    json d = {{"type", "qbe"},
              {"caption", "Consulta por ejemplo"},
              {"fields", fields},
              {"ops", ops},
              {"conds", conds}};
    json a = Wait(std::move(d));
    // A cancelled dialog answers with an empty object and a closing application with null; both
    // end here.
    if (!a.is_object() || !a.contains("conds")) return false;
    std::vector<TQbeCondicion> chosen;
    for (const json& c : a["conds"]) {
      TQbeCondicion q;
      q.Campo = c["f"].get<std::string>();
      // The pointer is used unchecked because Answer refuses any code missing from the table.
      q.Operador = QbeOpByCode(c["op"].get<std::string>())->Op;
      q.Valor = c.value("v", "");
      q.Valor2 = c.value("v2", "");
      chosen.push_back(std::move(q));
    }
    try {
      qbe.ArmarCondicion(chosen);  // the button's own checks of fields and values
    } catch (const Exception& e) {
      MessageDlg(e.Message(), TMsgDlgType::mtError, {mbOK});
      // The rejected conditions become the next proposal, so the user corrects them instead of
      // typing them again.
      proposed = std::move(chosen);
      continue;
    }
    conditions = std::move(chosen);
    return true;
  }
}

// Blocks its caller while the loop keeps running, so other dialogs may open and close inside this
// call. Returns null when there will be no answer.
json TWebUiHost::Wait(json dialog) {
  if (closing_ || Application().Terminated()) return nullptr;
  // The renderer takes the dialog itself; this copy is what Answer checks replies against.
  json accepts = dialog;
  const bool upload = dialog.value("type", "") == "open";
  int id = renderer_.OpenDialog(std::move(dialog));
  dialogs_[id] = std::move(accepts);
  // For nested dialogs: a message box opened over an open-file dialog leaves that dialog's id in
  // place, and a second file dialog puts it back when it ends.
  const int outer_upload = open_upload_.load();
  if (upload) open_upload_ = id;
  // The page must see the dialog before the wait starts, or nobody could answer it.
  renderer_.Publish();
  Application().RunUntil([&] { return answers_.count(id) > 0 || Application().Terminated(); });
  open_upload_ = outer_upload;
  // From here on Answer refuses the id, so a late reply leaves nothing behind in answers_.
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
  // Without an answer the box must still return something harmless: a plain notice gives its first
  // button, or mrOk if it has none, and a question gives Cancel when offered, else No.
  // Yes/No/Cancel gives mrCancel, Yes/No gives mrNo.
  bool hasCancel = false;
  for (TMsgDlgBtn b : request.Buttons) hasCancel |= b == mbCancel;
  if (!request.IsQuestion())
    return request.Buttons.empty() ? mrOk : ModalResultOf(request.Buttons[0]);
  return hasCancel ? mrCancel : mrNo;
}

// Must be paired with ModalEnded, which takes the form off the page again.
void TWebUiHost::ModalStarted(TForm& form) {
  renderer_.AddRoot(&form);
  renderer_.Publish();
}

void TWebUiHost::ModalEnded(TForm& form) {
  renderer_.RemoveRoot(&form);
  renderer_.Publish();
}

bool TWebUiHost::ChooseDate(const TDateRequest& request, TDateTime& date) {
  // An Initial of 0 stands for no date given, and the dialog then starts at today.
  TDateTime initial = request.Initial != 0 ? request.Initial : Date();
  json d = {{"type", "date"},
            {"caption", request.Caption},
            {"initial", FormatDateTime("yyyy-mm-dd", initial)}};
  json a = Wait(std::move(d));
  if (!a.is_object() || !a.contains("date")) return false;
  TDateTime chosen;
  if (!TryIsoToDateTime(a["date"].get<std::string>(), chosen)) return false;
  // Drops any time of day that came with the answer.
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
    // "informe" becomes "informe.pdf" whether DefaultExt is "pdf" or ".pdf"; "informe.txt" keeps
    // its own extension.
    if (!request.DefaultExt.empty() && std::filesystem::path(name).extension().empty())
      name += (request.DefaultExt[0] == '.' ? "" : ".") + request.DefaultExt;
    fileName = (std::filesystem::path(files_dir_) / name).string();
    std::error_code ec;
    std::filesystem::remove(fileName, ec);  // a stale file of an earlier save is no download
    // Nothing is written yet: the caller creates the file after this returns, so the download
    // waits for OfferSavedFiles.
    pending_saves_.push_back(fileName);
    return true;
  }
  if (!a.contains("path")) return false;
  fileName = a["path"].get<std::string>();
  return true;
}

// Returns true when the reply is accepted, which ends the Wait for that id. A refused reply
// changes nothing and the dialog stays open. The first accepted reply counts; a second for the
// same id is refused.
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
    // An empty object lacks the member each caller looks for, and so reads as cancelled.
    answers_[id] = json::object();
    return true;
  }
  if (type == "message") {
    if (!answer.contains("r") || !answer["r"].is_number_integer()) return false;
    int r = answer["r"].get<int>();
    // Only the result of a button in the box is accepted: with Yes and No offered, the value of
    // Cancel is refused.
    for (const json& b : d["buttons"])
      if (b.value("r", -1) == r) {
        answers_[id] = {{"r", r}};
        return true;
      }
    return false;
  }
  if (type == "qbe") {
    // Only the fields offered, each with an operator of its kind and text values.
    if (!answer.contains("conds") || !answer["conds"].is_array()) return false;
    const json& conds = answer["conds"];
    // A bound on the list's length: three fields allow 16 conditions.
    if (conds.size() > 4 * d["fields"].size() + 4) return false;
    for (const json& c : conds) {
      if (!c.is_object() || !c.contains("f") || !c["f"].is_string() || !c.contains("op") ||
          !c["op"].is_string())
        return false;
      const TQbeOp* op = QbeOpByCode(c["op"].get<std::string>());
      if (!op) return false;
      std::string kind;
      for (const json& f : d["fields"])
        if (f["n"] == c["f"]) kind = f["k"].get<std::string>();
      // An unknown field leaves `kind` empty, and this must be tested apart because an empty
      // string is found in any other.
      if (kind.empty() || std::string(op->Kinds).find(kind) == std::string::npos) return false;
      // Both values are optional, but ChooseConditions reads them as strings and would throw on
      // another type.
      for (const char* v : {"v", "v2"})
        if (c.contains(v) && !c[v].is_string()) return false;
    }
    answers_[id] = {{"conds", conds}};
    return true;
  }
  if (type == "date") {
    if (!answer.contains("date") || !answer["date"].is_string()) return false;
    TDateTime t;
    // Checked here as well as in ChooseDate, so that a bad date leaves the dialog open instead of
    // ending it as cancelled.
    if (!TryIsoToDateTime(answer["date"].get<std::string>(), t)) return false;
    answers_[id] = {{"date", answer["date"]}};
    return true;
  }
  if (type == "save") {
    if (!answer.contains("name") || !answer["name"].is_string()) return false;
    std::string name = answer["name"].get<std::string>();
    // The name must already be in its final form, so "a/b.txt" and ".." are refused rather than
    // silently changed.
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

// Needs to be called again after saves: a name whose file does not exist yet stays pending for a
// later call.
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
  // Only names already offered get a path, whatever else lies in the folder.
  for (const std::string& o : offered_)
    if (o == name) return (std::filesystem::path(files_dir_) / name).string();
  return "";
}

std::string TWebUiHost::SafeFileName(const std::string& name) {
  std::string base = name;
  // Cuts at both kinds of slash on any platform: "C:\datos\ventas.xlsx" gives "ventas.xlsx". The
  // result is empty for a name ending in a slash.
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos)
    base = base.substr(slash + 1);
  std::string out;
  for (char c : base)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  if (out == "." || out == "..") return "";
  return out;
}

}  // namespace zn::webhost

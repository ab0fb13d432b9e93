#include "platform/host/host_controls.h"

#include <algorithm>

#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "rtl/sys_utils.h"
#include "platform/ui/dialogs.h"

namespace zn {

bool TZNavegador::ButtonEnabled(TNavigateBtn button) const {
  if (std::find(VisibleButtons.begin(), VisibleButtons.end(), button) == VisibleButtons.end())
    return false;
  TDataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
  if (!ds || !ds->Active()) return false;
  // Insert counts as editing too, so during an edit only Post and Cancel, if visible, are enabled.
  const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
  switch (button) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior:
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast:
    case TNavigateBtn::nbRefresh:
      return !editing;
    case TNavigateBtn::nbInsert:
      return ds->CanModify() && !editing;
    case TNavigateBtn::nbDelete:
    case TNavigateBtn::nbEdit:
      return ds->CanModify() && !editing && !ds->IsEmpty();
    case TNavigateBtn::nbPost:
    case TNavigateBtn::nbCancel:
      return editing;
  }
  return false;
}

void TZNavegador::BtnClick(TNavigateBtn button) {
  if (!ButtonEnabled(button)) return;
  // Dereferencing needs no test: ButtonEnabled returned true, which takes a data source with an
  // active dataset.
  TDataSet& ds = *DataSource->DataSet();
  switch (button) {
    case TNavigateBtn::nbFirst:
      ds.First();
      break;
    case TNavigateBtn::nbPrior:
      ds.Prior();
      break;
    case TNavigateBtn::nbNext:
      ds.Next();
      break;
    case TNavigateBtn::nbLast:
      ds.Last();
      break;
    case TNavigateBtn::nbInsert:
      ds.Insert();
      break;
    case TNavigateBtn::nbDelete:
      // Answering anything but Yes returns at once, so OnNavigate does not run for a refused
      // deletion.
      if (ConfirmDelete &&
          MessageDlg("¿Borrar el registro?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
      ds.Delete();
      break;
    case TNavigateBtn::nbEdit:
      ds.Edit();
      break;
    case TNavigateBtn::nbPost:
      ds.Post();
      break;
    case TNavigateBtn::nbCancel:
      ds.Cancel();
      break;
    case TNavigateBtn::nbRefresh:
      ds.Refresh();
      break;
  }
  if (OnNavigate) {
    // The handler runs from a copy, so it may replace or clear OnNavigate while it is running.
    auto handler = OnNavigate;
    handler(*this, button);
  }
}

void TZInfoAyuda::AsignarEventosMouseDown(const std::vector<TLabel*>& etiquetas,
                                          const Variant& rutas) {
  for (size_t i = 0; i < etiquetas.size(); ++i) {
    const TLabel* label = etiquetas[i];
    // With three labels and two paths, the third label gets an empty text; a repeated call
    // overwrites a label's old path instead of adding a second entry.
    std::string ruta = i < rutas.ArrayLength() ? VarToStr(rutas[i]) : std::string();
    auto it =
        std::find_if(rutas_.begin(), rutas_.end(), [&](const auto& p) { return p.first == label; });
    if (it != rutas_.end())
      it->second = std::move(ruta);
    else
      rutas_.emplace_back(label, std::move(ruta));
  }
}

void TZInfoAyuda::CrearLlavesInformacion(std::string_view llaves, std::string_view campos,
                                         TLabel* etiqueta) {
  auto it = std::find_if(llaves_.begin(), llaves_.end(),
                         [&](const auto& p) { return p.first == etiqueta; });
  TLlaves value{std::string(llaves), std::string(campos)};
  if (it != llaves_.end())
    it->second = std::move(value);
  else
    llaves_.emplace_back(etiqueta, std::move(value));
}

std::string TZInfoAyuda::Ruta(const TLabel* etiqueta) const {
  for (const auto& p : rutas_)
    if (p.first == etiqueta) return p.second;
  return std::string();
}

TZInfoAyuda::TLlaves TZInfoAyuda::Llaves(const TLabel* etiqueta) const {
  for (const auto& p : llaves_)
    if (p.first == etiqueta) return p.second;
  return TLlaves{};
}

void TZDatasetLog::Mostrar(bool general) {
  if (OnMostrar) {
    auto handler = OnMostrar;
    handler(*this, DataSet, general);
    return;
  }
  // The built-in viewer: what the audit columns of the rows say.
  if (!DataSet || !DataSet->Active()) return;
  TField* user = DataSet->FindField("ACT_USUA");
  TField* time = DataSet->FindField("ACT_HORA");
  TField* op = DataSet->FindField("ACT_ESTA");
  if (!user || !time || !op) return;
  auto operation = [op] {
    const std::string o = Trim(op->AsString());
    return o == "A" ? std::string("Adición") : o == "M" ? std::string("Modificación") : o;
  };
  std::string text;
  if (!general) {
    if (DataSet->IsEmpty()) return;
    text = "Usuario: " + Trim(user->AsString()) + "\nFecha: " + time->DisplayText() +
           "\nOperación: " + operation();
  } else {
    // Read in place: the list's current record does not move.
    std::vector<std::pair<std::string, int>> byUser;
    double last = -1;
    std::string lastText;
    for (int i = 1; i <= DataSet->RecordCount(); ++i) {
      DataSet->ReadRecord(i, [&] {
        const std::string u = Trim(user->AsString());
        auto it = std::find_if(byUser.begin(), byUser.end(), [&](auto& p) { return p.first == u; });
        if (it == byUser.end())
          byUser.emplace_back(u, 1);
        else
          ++it->second;
        if (!time->IsNull() && time->AsFloat() > last) {
          last = time->AsFloat();
          lastText = time->DisplayText() + " por " + u + " (" + operation() + ")";
        }
      });
    }
    text = "Registros: " + IntToStr(DataSet->RecordCount());
    if (!lastText.empty()) text += "\nÚltimo cambio: " + lastText;
    for (const auto& [u, n] : byUser)
      text += "\n" + (u.empty() ? std::string("(sin usuario)") : u) + ": " + IntToStr(n);
  }
  MessageDlgCaption(general ? "Log General" : "Log Registro", text, TMsgDlgType::mtInformation,
                    {mbOK});
}

}  // namespace zn

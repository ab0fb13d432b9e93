/*
 * Runs the shared lookup dialog for one query and hands the values collected there back to the
 * caller. All four public functions end in Ejecutar; the two that take a picker first set the
 * dialog's FBoAbrir and publish the picker in gPickerActual. Input and results travel through the
 * dialog's own lists and flags, so they are reset before the dialog is shown and read after it
 * closes.
 */
#include "screens/picker_runner.h"

#include "platform/data/client_dataset.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/zs_db_qbe.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/captura.h"

namespace zn {

namespace {

TCaptura& Dialogo() {
  if (!Captura) throw Exception("La ventana de consulta no ha sido creada");
  return *Captura;
}

// A null dataset, or one that is not a client dataset, yields nullptr, because dynamic_cast passes
// null through.
SDCOMConnection* ServidorDe(TDataSet* dataSet) {
  auto* cds = dynamic_cast<TClientDataSet*>(dataSet);
  return cds ? cds->RemoteServer() : nullptr;
}

// A null `destino` leaves the dialog's FDestino empty, which is how the values-only runs are
// expressed. The result tells whether the choice was accepted, and errors propagate after TFinRun
// has cleaned up.
bool Ejecutar(SDCOMConnection* servidor, TDataSet* dataSet, const TStringList& sql,
              const TStringList& variables, const TStringList* destino, TStringList& valoresSalida,
              const TStringList& titulos, const std::string& titulo,
              const TParametrosCaptura& valores) {
  TCaptura& dlg = Dialogo();
  // One run at a time: a second one would reset the lists and close the query of the first.
  if (dlg.Modal() || dlg.Visible()) throw Exception("La ventana de consulta ya está abierta");
  SClientDataSet& cds = *dlg.CdsTmp;

  // A flag left true by an earlier run would make a cancelled dialog count as accepted below.
  gAceptadoDobleClic = false;
  dlg.FBoErrorConfig = false;
  dlg.FVariables->Clear();
  dlg.FValores->Clear();
  dlg.FDestino->Clear();
  dlg.FVariables->Assign(variables);
  if (destino) dlg.FDestino->Assign(*destino);
  dlg.FDataSet = dataSet;
  dlg.SetCaption(titulo);

  // Whatever happens below, the query does not stay open and the run's column layout goes.
  struct TFinRun {
    TCaptura& dlg;
    // Errors from Close are swallowed because an exception leaving a destructor, possibly during
    // unwinding, would end the program.
    ~TFinRun() {
      try {
        dlg.CdsTmp->Close();
      } catch (...) {
      }
      dlg.OlvidarColumnasOcultas();
    }
  } fin{dlg};
  dlg.RecordarColumnasOcultas();

  cds.Close();
  if (!servidor) servidor = ServidorDe(dataSet);
  // With no server found, the query keeps the one it already has.
  if (servidor) cds.SetRemoteServer(servidor);
  cds.SetCommandText("");
  cds.Params().Clear();  // no value of an earlier run carries over
  cds.SetCommandText(sql.Text());
  // Values are bound after the text is set, because the names are looked up among that text's
  // parameters.
  for (const auto& [nombre, valor] : valores) cds.ParamByName(nombre).SetValue(valor);
  dlg.ZSDBQbe1->SetDataset(&cds);
  dlg.FTitulos->Assign(titulos);

  // The query by example wraps the statement, whatever it holds, instead of extending it.
  dlg.ZSDBQbe1->Envolver = true;
  dlg.ZSDBQbe1->SetTag(0);

  if (Trim(FormatSettings().ShortDateFormat).empty())
    FormatSettings().ShortDateFormat = "dd/MM/yyyy";
  dlg.ZSDBQbe1->DateFormat = FormatSettings().ShortDateFormat;
  dlg.ZSDBQbe1->Refresh = true;
  dlg.ZSDBQbe1->Inicializar(false);

  // Opened empty to learn the columns.
  dlg.ZSDBQbe1->Zquery(" WHERE 1=0");

  dlg.DBGrid1->SetEnabled(true);
  // Blocks until the dialog closes; FValores, FBoErrorConfig and gAceptadoDobleClic are read
  // afterwards.
  TModalResult result = dlg.ShowModal();
  // A configuration error is no choice of the person's.
  bool aceptado = (result == mrOk || gAceptadoDobleClic) && !dlg.FBoErrorConfig;

  // The copy depends on collected values, not on `aceptado`; with none collected, the caller's
  // list keeps its contents.
  if (!dlg.FBoErrorConfig && !dlg.FValores->IsEmpty()) {
    valoresSalida.Clear();
    for (int i = 0; i < dlg.FValores->Count(); ++i) valoresSalida.Add((*dlg.FValores)[i]);
  }
  return aceptado;
}

// Serves `picker` for one run and forgets it afterwards.
struct TPickerEnCurso {
  // Tying gPickerActual to a scope clears it even when the run throws.
  explicit TPickerEnCurso(TZPField& picker) { gPickerActual = &picker; }
  ~TPickerEnCurso() { gPickerActual = nullptr; }
};

}  // namespace

bool AbrirCaptura(TZPField& picker, const TParametrosCaptura& valores) {
  TCaptura& dlg = Dialogo();
  dlg.FBoAbrir = picker.Tag() == 0;
  TPickerEnCurso enCurso(picker);
  return MostrarCaptura(picker.Servidor, picker.DataSet, picker.SQL, picker.Variables,
                        picker.Destino, picker.Valores, picker.Titulos, picker.Titulo, valores);
}

bool MostrarCaptura(SDCOMConnection* servidor, TDataSet* dataSet, const TStringList& sql,
                    const TStringList& variables, const TStringList& destino,
                    TStringList& valoresSalida, const TStringList& titulos,
                    const std::string& titulo, const TParametrosCaptura& valores) {
  return Ejecutar(servidor, dataSet, sql, variables, &destino, valoresSalida, titulos, titulo,
                  valores);
}

bool AbrirCapturaValores(TZPField& picker, const TParametrosCaptura& valores) {
  TCaptura& dlg = Dialogo();
  dlg.FBoAbrir = picker.Tag() == 0;
  TPickerEnCurso enCurso(picker);
  // The server is resolved here because MostrarCapturaValores takes no dataset, so Ejecutar could
  // not derive one from it.
  SDCOMConnection* servidor = picker.Servidor ? picker.Servidor : ServidorDe(picker.DataSet);
  return MostrarCapturaValores(servidor, picker.SQL, picker.Variables, picker.Valores,
                               picker.Titulos, picker.Titulo, valores);
}

bool MostrarCapturaValores(SDCOMConnection* servidor, const TStringList& sql,
                           const TStringList& variables, TStringList& valoresSalida,
                           const TStringList& titulos, const std::string& titulo,
                           const TParametrosCaptura& valores) {
  return Ejecutar(servidor, nullptr, sql, variables, nullptr, valoresSalida, titulos, titulo,
                  valores);
}

}  // namespace zn

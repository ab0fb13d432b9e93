// A stand-in module for the web host's dialog test: a small screen built from the control
// model, behind the same four entry points as libznmincap.so. Its buttons save a file, open
// one, choose a date, open a modal form with a grid and run a long action.
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "module/znmincap.h"
#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/form_handle.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "rtl/date_time.h"

namespace {

using namespace zn;

// One loaded instance of the screen with its data. The constructor registers the finished form
// under a handle, and the destructor takes these steps back.
struct TSample {
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TClientDataSet data;
  TDataSource source;
  TLabel* result = nullptr;
  uint64_t handle = 0;

  TButton* Button(const char* name, const char* caption, TNotifyEvent click) {
    auto* b = NewComponent<TButton>(form.get(), name);
    b->SetParent(form.get());
    b->SetCaption(caption);
    b->OnClick = std::move(click);
    return b;
  }

  TSample() {
    data.AddField(TFieldType::ftInteger, "CODE");
    data.AddField(TFieldType::ftString, "NAME", 30);
    data.CreateDataSet();
    // Appending leaves the cursor on the last record, so First puts it back on record 1 before a
    // grid shows the data.
    for (int i = 1; i <= 30; ++i) data.AppendRecord({i, "Elemento " + std::to_string(i)});
    data.First();
    source.SetDataSet(&data);

    form->SetName("FrmMuestra");
    form->SetCaption("Muestra");
    result = NewComponent<TLabel>(form.get(), "LblResultado");
    result->SetParent(form.get());
    Button("BtnGuardar", "Guardar", [this](TComponent*) {
      TSaveDialog dlg;
      dlg.FileName = "informe.txt";
      dlg.DefaultExt = "txt";
      if (!dlg.Execute()) return result->SetCaption("sin guardar");
      // Uses the name as it stands after Execute, not the suggested one. The temporary stream
      // closes at the end of the statement, so the file is complete before the caption says
      // "guardado".
      std::ofstream(dlg.FileName) << "contenido del informe";
      result->SetCaption("guardado");
    });
    Button("BtnAbrir", "Abrir", [this](TComponent*) {
      TOpenDialog dlg;
      if (!dlg.Execute()) return result->SetCaption("sin abrir");
      std::ifstream in(dlg.FileName);
      std::stringstream text;
      // Copies the whole file into memory, line breaks included, so the label shows exactly what
      // was opened.
      text << in.rdbuf();
      result->SetCaption("leído: " + text.str());
    });
    Button("BtnFecha", "Fecha", [this](TComponent*) {
      TDateRequest req;
      req.Caption = "Fecha de corte";
      req.Initial = EncodeDate(2024, 1, 15);
      TDateTime d = 0;
      result->SetCaption(Application().Host().ChooseDate(req, d) ? FormatDateTime("yyyy-mm-dd", d)
                                                                 : "sin fecha");
    });
    Button("BtnDialogo", "Buscar", [this](TComponent*) {
      auto* dlg = NewComponent<TForm>(form.get(), "FrmBuscar");
      dlg->SetCaption("Búsqueda");
      auto* grid = NewComponent<TDBGrid>(dlg, "DBGrid1");
      grid->SetParent(dlg);
      // The grid uses the screen's own data source. Moving through its rows moves the cursor of
      // data, which is how the handler learns the chosen record after the dialog has closed.
      grid->SetDataSource(&source);
      grid->SetReadOnly(true);
      for (const char* f : {"CODE", "NAME"}) grid->Columns().Add()->SetFieldName(f);
      // Ends ShowModal with the same result as BtnAceptar, so a double click on a row chooses it.
      grid->OnDblClick = [dlg](TComponent*) { dlg->SetModalResult(mrOk); };
      auto* ok = NewComponent<TButton>(dlg, "BtnAceptar");
      ok->SetParent(dlg);
      ok->SetCaption("Aceptar");
      ok->ModalResult = mrOk;
      auto* cancel = NewComponent<TButton>(dlg, "BtnCancelar");
      cancel->SetParent(dlg);
      cancel->SetCaption("Cancelar");
      cancel->ModalResult = mrCancel;
      cancel->Cancel = true;
      TModalResult r = dlg->ShowModal();
      // CODE is read at the cursor. If the person moved to the fifth row, the caption becomes
      // "elegido 5".
      result->SetCaption(r == mrOk ? "elegido " + data.FieldByName("CODE").AsString()
                                   : "cancelado");
      dlg->Free();
    });
    Button("BtnLargo", "Proceso largo", [this](TComponent*) {
      Screen().SetCursor(crHourGlass);
      // Blocks the thread that runs the handler for one and a half seconds, so nothing else is
      // handled there. The hourglass is set before and taken away after.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      Screen().SetCursor(crDefault);
      result->SetCaption("listo");
    });
    // Comes last, so the handle stands for a form that is already complete.
    handle = RegisterFormHandle(form.get());
  }
  ~TSample() {
    // The handle goes first, so it never refers to a freed form. This body runs before the members
    // are destroyed, so the form and its grids are gone before the data source and dataset they
    // use.
    UnregisterFormHandle(handle);
    FreeComponent(form);
  }
};

std::unique_ptr<TSample> g_sample;

}  // namespace

extern "C" {

// The arguments are unnamed and ignored. On a second call the new sample is built first, and the
// assignment then destroys the previous one.
uint64_t ZOpLoadDllW(int32_t, const ZnWChar*, const ZnWChar*, const ZnWChar*, const ZnWChar*,
                     const ZnWChar*, const ZnWChar*, const ZnWChar*, const ZnWChar*) {
  g_sample = std::make_unique<TSample>();
  return g_sample->handle;
}

// Frees the form and its handle. Calling it with nothing loaded does nothing.
void ZOpUnLoadDll(void) {
  g_sample.reset();
}

void CambiarAltura(int32_t n) {
  // Before loading and after unloading there is no sample, and the call is ignored.
  if (g_sample) g_sample->form->SetHeight(n);
}

void CambiarTamano(int32_t a, int32_t b) {
  // Also moves the form to the origin; a is the width and b the height.
  if (g_sample) g_sample->form->SetBounds(0, 0, a, b);
}

}  // extern "C"

#include "platform/host/gn_archi.h"

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/session.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

constexpr size_t kMaxExtension = 8;
constexpr size_t kMaxShownName = 128;

TClientDataSet& Archivos(const TFrmGnArchi& dlg) {
  auto* cds = dlg.DataSource ? dynamic_cast<TClientDataSet*>(dlg.DataSource->DataSet()) : nullptr;
  if (!cds) throw Exception("El diálogo de archivos no tiene conjunto de datos");
  return *cds;
}

std::string LastPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TFrmGnArchi::TFrmGnArchi() {
  SetCaption("Archivos Adjuntos");
  SetBounds(0, 0, 560, 340);
  Position = TPosition::poScreenCenter;
  BorderStyle = TFormBorderStyle::bsDialog;

  DBGArchivos = NewComponent<TDBGrid>(this, "DBGArchivos");
  DBGArchivos->SetParent(this);
  DBGArchivos->SetBounds(8, 8, 544, 250);
  DBGArchivos->SetReadOnly(true);
  struct {
    const char* Field;
    const char* Title;
  } const columns[] = {{"NOM_PRAR", "Archivo"},
                       {"COD_ARCH", "Código"},
                       {"ACT_USUA", "Usuario"},
                       {"ACT_HORA", "Fecha"}};
  for (const auto& c : columns) {
    TColumn* col = DBGArchivos->Columns().Add();
    col->SetFieldName(c.Field);
    col->Title().SetCaption(c.Title);
  }

  auto button = [this](TBitBtn*& b, const char* name, const char* caption, int left) {
    b = NewComponent<TBitBtn>(this, name);
    b->SetParent(this);
    b->SetCaption(caption);
    b->SetBounds(left, 270, 120, 28);
  };
  button(BtnAgregar, "BtnAgregar", "Agregar Archivo", 8);
  button(BtnArchivo, "BtnArchivo", "Ver Archivo", 136);
  button(BtnEliminar, "BtnEliminar", "Eliminar Archivo", 264);
  button(BtnCerrar, "BtnCerrar", "Cerrar", 432);
  BtnArchivo->SetEnabled(false);
  BtnCerrar->ModalResult = mrClose;
  BtnCerrar->Cancel = true;

  BtnAgregar->OnClick = [this](TComponent*) { Agregar(); };
  BtnArchivo->OnClick = [this](TComponent*) { VerArchivo(); };
  BtnEliminar->OnClick = [this](TComponent*) { Eliminar(); };
  OnShow = [this](TComponent*) { AbrirArchivos(); };
}

TFrmGnArchi::~TFrmGnArchi() = default;

bool TFrmGnArchi::NombreArchivoValido(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos)
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  size_t dot = name.rfind('.');
  return dot == std::string::npos || name.size() - dot <= kMaxExtension;
}

void TFrmGnArchi::AbrirArchivos() {
  if (!DataSource) return;
  TClientDataSet& cds = Archivos(*this);
  DBGArchivos->SetDataSource(DataSource);
  cds.Close();
  cds.ParamByName("cod_empr").SetAsSmallInt(int16_t(StrToIntDef(Trim(gStCodiEmpr), 0)));
  cds.ParamByName("cod_empl").SetAsFloat(CodEmpl);
  cds.ParamByName("rmt_regi").SetAsInteger(RmtRegi);
  cds.ParamByName("cod_prog").SetAsString(UpperCase(NomProg));
  cds.Open();
  BtnArchivo->SetEnabled(!cds.IsEmpty());
}

void TFrmGnArchi::Agregar() {
  TClientDataSet& cds = Archivos(*this);
  TOpenDialog open;
  open.Title = "Archivo a cargar";
  if (!open.Execute()) return;
  const std::string path = open.FileName;
  const std::string name = LastPart(path);
  if (!NombreArchivoValido(name))
    throw Exception("El nombre del archivo \"" + name +
                    "\" no es válido: no puede estar vacío ni contener \"..\", separadores de "
                    "carpeta o caracteres de control, y su extensión tiene a lo sumo 8 "
                    "caracteres");
  size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  cds.Append();
  try {
    cds.FieldByName("NOM_PRAR").SetAsString(name.substr(0, kMaxShownName));
    cds.FieldByName("NOM_ARCH").SetAsString(cds.FieldByName("COD_ARCH").AsString());
    cds.FieldByName("EXT_ARCH").SetAsString(ext);
    if (OnArchivoElegido) OnArchivoElegido(path);
    cds.Post();
  } catch (...) {
    if (cds.State() == dsInsert) cds.Cancel();
    throw;
  }
}

void TFrmGnArchi::VerArchivo() {
  TClientDataSet& cds = Archivos(*this);
  if (cds.IsEmpty()) return;
  TSaveDialog save;
  save.Title = "Guardar copia del archivo";
  save.FileName = cds.FieldByName("NOM_PRAR").AsString();
  if (!save.Execute()) return;
  if (!OnTraerArchivo) throw Exception("El programa no sabe traer sus archivos");
  OnTraerArchivo(save.FileName);
}

void TFrmGnArchi::Eliminar() {
  TClientDataSet& cds = Archivos(*this);
  if (cds.IsEmpty()) return;
  const std::string name = cds.FieldByName("NOM_PRAR").AsString();
  if (MessageDlg("¿Desea eliminar el archivo " + name + "?", TMsgDlgType::mtConfirmation,
                 {mbYes, mbNo}) != mrYes)
    return;
  cds.Delete();
}

}  // namespace zn

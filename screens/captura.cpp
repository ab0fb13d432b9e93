/*
 * Builds the lookup dialog and carries the chosen row's values out of it. Each opening of CdsTmp
 * applies the titles and rebuilds the grid columns, typing moves the cursor with a locate, and
 * accepting copies the row into FValores and, when it is being edited, into FDataSet. Titles,
 * columns and hidden indexes pair up by field position, as FVariables and FDestino do line by
 * line. The lists, the hidden columns and gPickerActual must therefore be set before the query
 * opens or a row is accepted.
 */
#include "screens/captura.h"

#include <algorithm>
#include <exception>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "rtl/variant.h"

namespace zn {

TCaptura* Captura = nullptr;
TZPField* gPickerActual = nullptr;
bool gAceptadoDobleClic = false;
std::string gTextoAnterior;

namespace {

// The caption test runs at run time, so every T needs a SetCaption even when no caption is passed.
// A null caption leaves the control's own text alone.
template <class T>
T* Place(TCaptura* form, const char* name, TWinControl* parent, int l, int t, int w, int h,
         const char* caption = nullptr) {
  T* c = NewComponent<T>(form, name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  if (caption) c->SetCaption(caption);
  return c;
}

// `text` read as the kind of the column's current value (the field's own kind when that value is
// null). Raises EConvertError when the text is not of that kind.
Variant ComoTipoDe(const std::string& text, const TField& field) {
  Variant current = field.Value();
  TVarType kind = current.VarType();
  // An empty string counts as no value here, so the field's declared type decides. With an empty
  // current value in an ftInteger column, "12" becomes the integer 12.
  if (current.IsNullOrEmpty()) {
    switch (field.DataType()) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
        kind = TVarType::varInteger;
        break;
      case TFieldType::ftLargeint:
        kind = TVarType::varInt64;
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
        kind = TVarType::varDouble;
        break;
      case TFieldType::ftDateTime:
        kind = TVarType::varDate;
        break;
      case TFieldType::ftBoolean:
        kind = TVarType::varBoolean;
        break;
      default:
        kind = TVarType::varString;
    }
  }
  Variant v(text);
  switch (kind) {
    case TVarType::varInteger:
      return Variant(v.AsInteger());
    case TVarType::varInt64:
      return Variant(v.AsInt64());
    case TVarType::varDouble:
      return Variant(v.AsFloat());
    case TVarType::varDate:
      return Variant::Date(v.AsDateTime());
    case TVarType::varBoolean:
      return Variant(v.AsBoolean());
    default:
      return v;
  }
}

}  // namespace

TCaptura::TCaptura()
    : valores_(std::make_unique<TStringList>()),
      variables_(std::make_unique<TStringList>()),
      destino_(std::make_unique<TStringList>()),
      titulos_(std::make_unique<TStringList>()),
      cds_tmp_(std::make_unique<SClientDataSet>()),
      datos1_(std::make_unique<TDataSource>()) {
  // The public pointers are plain views of objects the unique_ptr members own; they must not be
  // deleted or pointed elsewhere.
  FValores = valores_.get();
  FVariables = variables_.get();
  FDestino = destino_.get();
  FTitulos = titulos_.get();
  CdsTmp = cds_tmp_.get();
  CdsTmp->SetName("CdsTmp");
  CdsTmp->SetProviderName("DtsPTemporal");
  Datos1 = datos1_.get();
  Datos1->SetDataSet(CdsTmp);

  BorderStyle = TFormBorderStyle::bsDialog;
  Position = TPosition::poScreenCenter;
  // The strips below stack without gaps: 48 + 256 + 26 + 40 + 39 = 409, the form's height.
  // Changing one height means moving those under it.
  SetBounds(0, 0, 721, 409);

  PnlBusqueda = Place<TPanel>(this, "PnlBusqueda", this, 0, 0, 721, 48);
  Place<TLabel>(this, "LblCampo", PnlBusqueda, 8, 4, 40, 13, "Campo");
  CmbCampos = Place<TZsCmbCodigo>(this, "CmbCampos", PnlBusqueda, 8, 20, 220, 21);
  CmbCampos->DropDownCount = 15;
  Place<TLabel>(this, "LblBusqueda", PnlBusqueda, 240, 4, 120, 13, "Busqueda Incremental");
  edtBusqueda = Place<TEdit>(this, "edtBusqueda", PnlBusqueda, 240, 20, 220, 21);
  Place<TLabel>(this, "LblValor", PnlBusqueda, 470, 4, 120, 13, "Busqueda por Valor");
  edtValor = Place<TEdit>(this, "edtValor", PnlBusqueda, 470, 20, 200, 21);
  SpeedButton1 = Place<TSpeedButton>(this, "SpeedButton1", PnlBusqueda, 674, 20, 23, 21);

  DBGrid1 = Place<TZolvexDBgrid>(this, "DBGrid1", this, 0, 48, 721, 256);
  DBGrid1->ColorFilaImpar = clWhite;
  DBGrid1->ColorFilaPar = clInfoBk;
  DBGrid1->SetDataSource(Datos1);
  // The rows are for choosing, not for editing: a double click chooses.
  DBGrid1->SetReadOnly(true);
  ZNavegador1 = Place<TZNavegador>(this, "ZNavegador1", this, 0, 304, 160, 26);
  ZNavegador1->DataSource = Datos1;
  // Only movement buttons are offered, in keeping with the read-only grid.
  ZNavegador1->VisibleButtons = {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                 TNavigateBtn::nbLast};

  PnlBotones = Place<TPanel>(this, "PnlBotones", this, 0, 330, 721, 40);
  BitBtnAceptar = Place<TBitBtn>(this, "BitBtnAceptar", PnlBotones, 8, 8, 85, 25, "Aceptar");
  // The button carries mrOk by itself, so its click handler must reset the modal result where the
  // dialog has to stay open.
  BitBtnAceptar->ModalResult = mrOk;
  BitBtnAceptar->Default = true;
  BitBtn2 = Place<TBitBtn>(this, "BitBtn2", PnlBotones, 100, 8, 85, 25, "Cancelar");
  BitBtn2->ModalResult = mrCancel;
  BitBtn2->Cancel = true;
  ZSDBQbe1 = Place<TZSDBQbe>(this, "ZSDBQbe1", PnlBotones, 192, 8, 85, 25, "Query     ");
  ZSDBQbe1->Filtering = false;
  ZSDBQbe1->Refresh = true;
  ZSDBQbe1->UpperSQL = true;
  ZSDBQbe1->SetDataset(CdsTmp);
  BitBtn3 = Place<TBitBtn>(this, "BitBtn3", PnlBotones, 284, 8, 85, 25, "Ayuda");

  PnlInfo = Place<TPanel>(this, "PnlInfo", this, 0, 370, 721, 39);
  LblVersion = Place<TLabel>(this, "LblVersion", PnlInfo, 8, 12, 150, 13);
  LblProducto = Place<TLabel>(this, "LblProducto", PnlInfo, 170, 12, 300, 13, "Zolvex by Quenmar");

  // Bound last, when every control exists: Datos1DataChange, for one, uses BitBtnAceptar without a
  // null test.
  OnShow = [this](TComponent* s) { FormShow(s); };
  CdsTmp->AfterOpen = [this](TDataSet& ds) { CdsTmpAfterOpen(ds); };
  Datos1->OnDataChange = [this](TDataSource&, TField* f) { Datos1DataChange(f); };
  // A state change concerns no single field, hence the null; the handler ignores its argument and
  // only tests for rows again.
  Datos1->OnStateChange = [this](TDataSource&) { Datos1DataChange(nullptr); };
  DBGrid1->OnDblClick = [this](TComponent* s) { DBGrid1DblClick(s); };
  CmbCampos->OnClick = [this](TComponent* s) { CmbCamposClick(s); };
  edtBusqueda->OnKeyPress = [this](TComponent* s, char& k) { edtBusquedaKeyPress(s, k); };
  edtBusqueda->OnChange = [this](TComponent* s) { edtBusquedaChange(s); };
  SpeedButton1->OnClick = [this](TComponent* s) { SpeedButton1Click(s); };
  BitBtnAceptar->OnClick = [this](TComponent* s) { BitBtnAceptarClick(s); };
}

TCaptura::~TCaptura() {
  // Cleared only when it points here, so destroying another instance leaves the global alone.
  if (Captura == this) Captura = nullptr;
  // The dataset outlives nothing that listens to it.
  CdsTmp->AfterOpen = nullptr;
  // These lambdas hold `this`, while the source and the dataset are members destroyed after this
  // body. Unhooked, they cannot call into a half-destroyed form.
  Datos1->OnDataChange = nullptr;
  Datos1->OnStateChange = nullptr;
}

// ---- Handlers ------------------------------------------------------------------------------

void TCaptura::FormShow(TComponent* /*Sender*/) {
  ZSDBQbe1->Flat = false;
  TDateTime today = Date();
  // In 2031 this reads "Versión 31.0 2031".
  LblVersion->SetCaption("Versión " + FormatDateTime("YY", today) + ".0 " +
                         FormatDateTime("yyyy", today));
  // The query comes before the combo is filled, because the combo lists the fields of CdsTmp.
  if (FBoAbrir)
    ZSDBQbe1->Zquery("");
  else
    ZSDBQbe1->Click();  // the person filters first
  CmbCampos->Items().Clear();
  CmbCampos->Codigos.Clear();
  // Position pairs fields with titles: one title "Code" over fields A and B lists "Code" and "B".
  int i = 0;
  for (TField* f : CdsTmp->Fields()) {
    // Columns beyond the titles are listed by their field names.
    std::string text = i < FTitulos->Count() ? (*FTitulos)[i] : f->FieldName();
    CmbCampos->AddItem(text, f->FieldName());
    ++i;
  }
  CmbCampos->SetItemIndex(CmbCampos->Items().IsEmpty() ? -1 : 0);
  // An empty text skips the locate in edtBusquedaChange, so clearing the box does not move the
  // cursor.
  edtBusqueda->SetText("");
  edtValor->SetText("");
}

void TCaptura::CdsTmpAfterOpen(TDataSet& DataSet) {
  if (!FTitulos->IsEmpty()) {
    // On a mismatch, say 3 titles for 4 columns, no label is changed at all, but the grid columns
    // are still built below.
    if (FTitulos->Count() != DataSet.FieldCount()) {
      ShowMessage("[Error en TITULOS][Falta definicion de titulos]");
    } else {
      for (int i = 0; i < DataSet.FieldCount(); ++i)
        DataSet.Fields()[i].SetDisplayLabel((*FTitulos)[i]);
    }
  }
  ConstruirColumnas();
  // Lays the columns out afresh.
  DBGrid1->SetWidth(DBGrid1->Width() + 1);
  DBGrid1->SetWidth(DBGrid1->Width() - 1);
}

void TCaptura::Datos1DataChange(TField* /*Field*/) {
  // Active is tested first so that a closed dataset is not asked for its count.
  BitBtnAceptar->SetEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
}

void TCaptura::DBGrid1DblClick(TComponent* Sender) {
  if (!CdsTmp->Active() || CdsTmp->RecordCount() == 0) return;
  BitBtnAceptarClick(Sender);
  Close();
  // Set even when the copy stopped on a configuration error; FBoErrorConfig reports that
  // separately.
  gAceptadoDobleClic = true;
}

void TCaptura::CmbCamposClick(TComponent* /*Sender*/) {
  // The old text was typed for the previous column and may not convert to the new one's kind.
  edtBusqueda->SetText("");
  edtValor->SetText("");
}

void TCaptura::edtBusquedaKeyPress(TComponent* /*Sender*/, char& /*Key*/) {
  // A key press arrives before the edit changes, so this is still the text without the new key.
  gTextoAnterior = edtBusqueda->Text();
}

void TCaptura::edtBusquedaChange(TComponent* /*Sender*/) {
  // Putting the former text back changes the edit and would re-enter this handler; the flag makes
  // that nested call do nothing.
  if (restaurando_busqueda_) return;
  const std::string text = edtBusqueda->Text();
  if (!text.empty() && CdsTmp->Active()) {
    // The column is one of the query's own fields: the combo's codes are their names.
    TField* field = CdsTmp->FindField(CmbCampos->Codigo());
    if (field) {
      Variant key;
      try {
        // In an integer column, "12" followed by "12x" fails here: the box goes back to "12" and
        // the cursor stays where it was.
        key = ComoTipoDe(text, *field);
      } catch (const EConvertError&) {
        restaurando_busqueda_ = true;
        try {
          edtBusqueda->SetText(gTextoAnterior);
          edtValor->SetText("");
        } catch (...) {
          // Left set, the flag would make every later change of the search text be ignored.
          restaurando_busqueda_ = false;
          throw;
        }
        restaurando_busqueda_ = false;
        return;
      }
      // The result is not tested: a text without a match simply stays in the box.
      CdsTmp->Locate(field->FieldName(), key, loCaseInsensitive | loPartialKey);
    }
  }
  // Typing may arrive as whole texts (no key presses): the text just handled is the one an
  // unconvertible next text returns to.
  gTextoAnterior = text;
}

void TCaptura::SpeedButton1Click(TComponent* /*Sender*/) {
  // Saved first, so a value that does not convert brings the present search text back. The SetText
  // below triggers edtBusquedaChange, which does the locate.
  gTextoAnterior = edtBusqueda->Text();
  edtBusqueda->SetText(edtValor->Text());
}

void TCaptura::BitBtnAceptarClick(TComponent* /*Sender*/) {
  if (!CdsTmp->Active() || CdsTmp->RecordCount() == 0) {
    // Nothing is chosen (the button is disabled then): the dialog stays open.
    if (Modal()) SetModalResult(mrNone);
    return;
  }
  TDataSet* destino = FDataSet;
  for (int i = 0; i < FVariables->Count(); ++i) {
    // Messages count lines from 1, the lists from 0.
    const std::string n = IntToStr(i + 1);
    std::string v = UpperCase(Trim((*FVariables)[i]));
    if (v.empty()) {
      ShowMessage("[Error en VARIABLES][Linea (" + n + ") vacia ]");
      FBoErrorConfig = true;
      return;
    }
    // The trimmed, upper-cased name is written back, so the list holds the form actually looked
    // up: " cod_x " becomes "COD_X".
    FVariables->SetStrings(i, v);
    // Checked also without a destination: a missing column is a configuration error, reported
    // as one rather than raised half-way through the copy.
    TField* origen = CdsTmp->FindField(v);
    if (!origen) {
      ShowMessage("[Error en VARIABLES][no existe variable <" + v + "> en Query ]");
      FBoErrorConfig = true;
      return;
    }
    const std::string valor = origen->AsString();
    // Collected before the destination is looked at, so a run without one still returns values.
    // Nothing here empties the list; an error at the third variable leaves the first two values in
    // it.
    FValores->Add(valor);
    if (!destino) continue;

    // A missing FDestino line counts as an empty one and gives the same error.
    std::string d = i < FDestino->Count() ? UpperCase(Trim((*FDestino)[i])) : std::string();
    if (d.empty()) {
      ShowMessage("[Error en DESTINO][Linea (" + n + ") vacia ]");
      FBoErrorConfig = true;
      return;
    }
    FDestino->SetStrings(i, d);
    // A destination that is not being edited still has its names checked and normalised, but
    // nothing is written to it.
    if (destino->State() != dsEdit && destino->State() != dsInsert) continue;

    // Null when the dialog runs without a picker; the lookup value is then skipped and the field
    // is still written.
    if (TZPField* picker = gPickerActual) {
      if (!Trim(picker->LookUpField).empty()) {
        if (TField* lookup = CdsTmp->FindField(Trim(picker->LookUpField))) {
          picker->LookUpValue = lookup->AsString();
        } else {
          // Unlike the errors above, this one does not return: the field is still written and the
          // loop goes on.
          FBoErrorConfig = true;
          MessageDlg(" Error de parametrización de componente [" + picker->Name() +
                         "] campo LookUpField [" + picker->LookUpField +
                         "] no encontrado en query de consulta ",
                     TMsgDlgType::mtError, {mbOK});
        }
      } else {
        picker->LookUpValue.clear();
      }
    }

    TField& campo = destino->FieldByName(d);
    const int tag = campo.Tag();
    // A tag of 7 reads 1007 during the assignment, which lets code that reacts to the field's
    // change recognise this write.
    campo.SetTag(tag + 1000);
    try {
      campo.SetAsString(valor);
    } catch (...) {
      // Restored on failure too; otherwise the next write would start from 1007 and raise it to
      // 2007.
      campo.SetTag(tag);
      throw;
    }
    campo.SetTag(tag);
  }
}

// ---- Grid columns --------------------------------------------------------------------------

void TCaptura::OcultarColumna(int index) {
  // A negative index is ignored, and a repeated one is stored once.
  if (index < 0) return;
  if (std::find(columnas_ocultas_.begin(), columnas_ocultas_.end(), index) ==
      columnas_ocultas_.end())
    columnas_ocultas_.push_back(index);
  // An index past the present columns is only remembered; ConstruirColumnas applies it when the
  // query opens.
  if (index < DBGrid1->Columns().Count()) DBGrid1->Columns()[index]->SetVisible(false);
}

void TCaptura::RecordarColumnasOcultas() {
  // Columns hidden directly in the grid would be lost when ConstruirColumnas clears it, so their
  // indexes are moved into the list.
  for (int i = 0; i < DBGrid1->Columns().Count(); ++i)
    if (!DBGrid1->Columns()[i]->Visible()) OcultarColumna(i);
}

void TCaptura::OlvidarColumnasOcultas() {
  columnas_ocultas_.clear();
  // Shows the columns already built as well, since clearing the list alone would only affect the
  // next build.
  for (const auto& c : DBGrid1->Columns()) c->SetVisible(true);
}

void TCaptura::ConstruirColumnas() {
  DBGrid1->Columns().Clear();
  int i = 0;
  for (TField* f : CdsTmp->Fields()) {
    TColumn* c = DBGrid1->Columns().Add();
    c->SetFieldName(f->FieldName());
    // The index is the field's position in the query, counted over invisible fields too, because
    // they also get a column.
    bool oculta =
        std::find(columnas_ocultas_.begin(), columnas_ocultas_.end(), i) != columnas_ocultas_.end();
    // Either reason hides a column: the field's own Visible setting or an index in the list.
    c->SetVisible(f->Visible() && !oculta);
    ++i;
  }
}

}  // namespace zn

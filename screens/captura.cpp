#include "screens/captura.h"

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/std_controls.h"

namespace zn {

TCaptura* Captura = nullptr;

namespace {

template <class T>
T* Place(TCaptura* form, const char* name, TWinControl* parent, int l, int t, int w, int h,
         const char* caption = nullptr) {
  T* c = NewComponent<T>(form, name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  if (caption) c->SetCaption(caption);
  return c;
}

}  // namespace

TCaptura::TCaptura()
    : valores_(std::make_unique<TStringList>()),
      variables_(std::make_unique<TStringList>()),
      destino_(std::make_unique<TStringList>()),
      cds_tmp_(std::make_unique<SClientDataSet>()),
      datos1_(std::make_unique<TDataSource>()) {
  FValores = valores_.get();
  FVariables = variables_.get();
  FDestino = destino_.get();
  CdsTmp = cds_tmp_.get();
  CdsTmp->SetName("CdsTmp");
  CdsTmp->SetProviderName("DtsPTemporal");
  Datos1 = datos1_.get();
  Datos1->SetDataSet(CdsTmp);

  BorderStyle = TFormBorderStyle::bsDialog;
  Position = TPosition::poScreenCenter;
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
  ZNavegador1 = Place<TZNavegador>(this, "ZNavegador1", this, 0, 304, 160, 26);
  ZNavegador1->DataSource = Datos1;
  ZNavegador1->VisibleButtons = {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                 TNavigateBtn::nbLast};

  PnlBotones = Place<TPanel>(this, "PnlBotones", this, 0, 330, 721, 40);
  BitBtnAceptar = Place<TBitBtn>(this, "BitBtnAceptar", PnlBotones, 8, 8, 85, 25, "Aceptar");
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
}

TCaptura::~TCaptura() = default;

}  // namespace zn

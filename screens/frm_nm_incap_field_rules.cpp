// The main form's control rules: the code combos, the record's check boxes, the parental-leave
// group, the concept edit, leaving a grid column or an edit, and the data-change event of dtsFrm.
#include <string>

#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/data/data_source.h"
#include "platform/host/code_combos.h"
#include "platform/host/gn_libre.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/session.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/frm_nm_incap.h"

namespace zn {

namespace {

bool Editing(TDataSetState state) { return state == dsEdit || state == dsInsert; }

}  // namespace

void TfrmNmIncap::AsegurarEdicion() {
  TDataSet* ds = dtsFrm->DataSet();
  if (ds && !Editing(ds->State())) ds->Edit();
}

TColumn* TfrmNmIncap::ColumnaHost(const std::string& fieldName) {
  const int i = Libre().NumeroColumna(*DBGFrm, fieldName);
  return i < 0 ? nullptr : DBGFrm->Columns().Items(i);
}

void TfrmNmIncap::ColumnasBaseValorEditables() {
  for (const char* f : {"bas_liqu", "val_inca"}) {
    if (TColumn* c = ColumnaHost(f)) {
      c->SetColor(clInfoBk);
      c->SetReadOnly(false);
    }
  }
  if (TColumn* c = ColumnaHost("bas_liqu")) c->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
}

void TfrmNmIncap::PonerLiqProrro100(bool value) {
  Dtm().gBoLiqProrro100 = value;
  DCOMCnction->AppServer().SetProperty("LiqProrro100", Variant(value));
}

// ---- 1. Code combos --------------------------------------------------------------------------

void TfrmNmIncap::CodigoDelCombo(TDBCmbCodigoBox& combo) {
  // The chosen item, before the record's edit state reloads the combo from the field.
  const int i = combo.ItemIndex();
  AsegurarEdicion();
  if (i < 0 || i >= combo.Codigos.Count() || !combo.Field()) return;
  combo.Field()->SetAsString(combo.Codigos[i]);
}

void TfrmNmIncap::DBCmbConTingClick(TComponent*) { CodigoDelCombo(*DBCmbConTing); }
void TfrmNmIncap::DBCmbTipAmedClick(TComponent*) { CodigoDelCombo(*DBCmbTipAmed); }
void TfrmNmIncap::DBCmbEstIncaClick(TComponent*) { CodigoDelCombo(*DBCmbEstInca); }
void TfrmNmIncap::DBCmbTipIncaClick(TComponent*) { CodigoDelCombo(*DBCmbTipInca); }

// ---- 2, 3. The extension box ----------------------------------------------------------------

void TfrmNmIncap::DBChckBxind_prgaClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  dtm.gBoLupaProrroga = false;
  if (!DBChckBxind_prga->Checked()) {
    SpBCalculaBase->SetEnabled(true);
    DBChckBxliq_100p->SetEnabled(false);
    DBChckBxliq_100p->SetChecked(false);
    DBEbas_liqu->SetEnabled(true);
    DBEbas_liqu->SetColor(clWindow);
    DBEnum_inpr->SetEnabled(false);
    ColumnasBaseValorEditables();
    ZPNumPror->SetEnabled(false);
  } else {
    SpBCalculaBase->SetEnabled(false);
    DBEbas_liqu->SetEnabled(false);
    DBEbas_liqu->SetColor(clBtnFace);
    DBEnum_inpr->SetEnabled(true);
    DBChckBxliq_100p->SetEnabled(true);
    DBChckBxliq_100p->SetChecked(false);
    ZPNumPror->SetEnabled(true);
  }
  if (Editing(dtm.FState)) {
    DCOMCnction->AppServer().Call("AsignarEmpresaInc");
    dtm.IncapField("ind_prga")
        .SetAsString(DBChckBxind_prga->Checked() ? DBChckBxind_prga->ValueChecked
                                                  : DBChckBxind_prga->ValueUnchecked);
  }
}

void TfrmNmIncap::DBECOD_DIARExit(TComponent* Sender) {
  if (DBChckBxind_prga->Checked()) DBChckBxind_prgaClick(Sender);
}

void TfrmNmIncap::DBEfec_desdExit(TComponent* Sender) {
  if (DBChckBxind_prga->Checked() && Dtm().IncapField("num_inpr").AsString().empty())
    DBChckBxind_prgaClick(Sender);
}

// ---- 4. The 100 % box -------------------------------------------------------------------------

void TfrmNmIncap::Verificar100() {
  if (Dtm().IncapField("liq_100p").AsString() == "S") DBChckBxliq_100p->SetEnabled(true);
  PonerLiqProrro100(DBChckBxliq_100p->Checked());
}

// ---- 5 to 9. The record's boxes --------------------------------------------------------------

void TfrmNmIncap::DBChckBxcam_grueClick(TComponent* /*Sender*/) {
  TDataSet* ds = dtsFrm->DataSet();
  if (ds && Editing(ds->State()))
    Dtm().IncapField("CAM_GRUE").SetAsString(DBChckBxcam_grue->Checked() ? "S" : "N");
  if (DBChckBxcam_grue->Checked()) {
    ChkCamTipInca->SetEnabled(true);
  } else {
    ChkCamTipInca->SetEnabled(false);
    ChkCamTipInca->SetChecked(false);
  }
}

void TfrmNmIncap::DBCheckBox1Click(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  const bool amounts = dtm.gZ0000224 ? DBCheckBox1->Checked() : true;
  if (DBCheckBox1->Checked()) {
    GrbNroIntr->SetEnabled(false);
    ZPFNumIntr->SetEnabled(false);
    if (Editing(dtm.FState)) dtm.IncapField("NRO_INTR").SetAsString("");
    EdtNumIntr->SetText("");
  } else {
    GrbNroIntr->SetEnabled(true);
    ZPFNumIntr->SetEnabled(true);
  }
  DBEbas_liqu->SetEnabled(amounts);
  DBEval_inca->SetEnabled(amounts);
}

void TfrmNmIncap::DBChkIndIrecClick(TComponent* /*Sender*/) {
  const bool checked = DBChkIndIrec->Checked();
  DBEdtNumIrec->SetEnabled(checked);
  ZPFNumIrec->SetEnabled(checked);
  if (Dtm().gZ0000008) PropagateEnable(*gbxNumDias, !checked, clLeaveAsIs, clLeaveAsIs);
}

void TfrmNmIncap::DbCkbIND_CORRClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  if (Editing(dtm.QryNmIncap->State()))
    dtm.IncapField("IND_CORR").SetAsString(DbCkbIND_CORR->Checked() ? "S" : "N");
  GrbCorrecion->SetEnabled(dtm.IncapField("IND_CORR").AsString() == "S");
}

void TfrmNmIncap::DBChckEntPartClick(TComponent* /*Sender*/) {
  Dtm().HabilitarCentroAsistencia(DBChckEntPart->Checked());
}

// ---- 10, 11. Parental leave and the concept edit ----------------------------------------------

void TfrmNmIncap::DbRgpTiplicpChange(TComponent* /*Sender*/) {
  if (DbRgpTiplicp->ItemIndex() == 0 && dtsFrm->State() == dsInsert) ZPNumPror->Click();
}

void TfrmNmIncap::DBEcod_concChange(TComponent* /*Sender*/) {
  const std::string text = Trim(DBEcod_conc->Text());
  if (text.empty()) return;
  // Both values are small integers: a number out of that range is refused, not wrapped.
  auto small = [](const std::string& s) {
    const int v = StrToInt(Trim(s));
    if (v < -32768 || v > 32767) throw EConvertError("'" + s + "' is not a valid integer value");
    return int16_t(v);
  };
  SClientDataSet& tmp = *Dtm().QryTemporal;
  tmp.Close();
  const int16_t company = small(gStCodiEmpr);
  const int16_t conc = small(text);
  tmp.SetCommandText(
      "SELECT TIP_INCA, RES_ATEP, LIC_PATE FROM NM_PAINC WHERE COD_EMPR = :P_COD_EMPR   AND "
      "COD_CONC = :P_COD_CONC ");
  tmp.ParamByName("P_COD_EMPR").SetAsInteger(company);
  tmp.ParamByName("P_COD_CONC").SetAsInteger(conc);
  tmp.Open();
  if (tmp.IsEmpty()) return;
  const std::string type = tmp.FieldByName("TIP_INCA").AsString();
  if (type == "ATR") {
    ZPFldAtep->SetEnabled(tmp.FieldByName("RES_ATEP").AsString() == "S");
    return;
  }
  ZPFldAtep->SetEnabled(false);
  const bool lactation = type == "LMA" && tmp.FieldByName("LIC_PATE").AsString() != "S";
  LblFecFlac->SetVisible(lactation);
  ZsFecFlac->SetVisible(lactation);
  DBEFec_Flac->SetVisible(lactation);
}

// ---- 12, 13, 15. Leaving a column or an edit ----------------------------------------------------

void TfrmNmIncap::DBGFrmColExit(TComponent* /*Sender*/) {
  const TField* field = DBGFrm->SelectedField();
  if (!field) return;
  const std::string& name = field->FieldName();
  if (name == "ind_prga") {
    TColumn& c = Col("num_inpr");
    const bool extension = field->AsString() == "S";
    c.SetReadOnly(!extension);
    c.SetColor(extension ? clInfoBk : clSilver);
  }
  if (name == "DtfNomEmpl") {
    TClientDataSet& contr = *Dtm().QryNmContr;
    if (Editing(contr.State())) {
      if (TField* nro = Col("nro_cont").Field())
        nro->SetAsString(contr.FieldByName("nro_cont").AsString());
    }
  }
  if (name == "cod_empl") {
    const TField* code = Col("cod_empl").Field();
    if (DBEdit14->Text().empty() && code && !code->IsNull())
      throw Exception("No existe Empleado asociado  a esta Identificación!!!!");
  }
}

void TfrmNmIncap::DBEnum_inprEnter(TComponent* /*Sender*/) {
  if (Dtm().IncapField("cod_empl").IsNull())
    throw Exception("Identificación del Empleado es Nula. Debe Especificarla !!!!");
}

void TfrmNmIncap::DBECodEmplExit(TComponent* /*Sender*/) {
  if (!DBECodEmpl->Text().empty() && DBEdit14->Text().empty())
    throw Exception("Empleado no existe en Base de Datos!!!!");
}

void TfrmNmIncap::DBECodEmplKeyPress(TComponent* /*Sender*/, char& /*Key*/) {}

// ---- 14. Data change ------------------------------------------------------------------------

void TfrmNmIncap::dtsFrmDataChange(TDataSource* Sender, TField* Field) {
  TfrmFormaMaestro::dtsFrmDataChange(Sender, Field);
  TDtmNmIncap& dtm = Dtm();
  TDataSet* ds = dtsFrm->DataSet();
  if (!ds || !ds->Active()) return;
  auto F = [&dtm](const char* name) -> TField& { return dtm.IncapField(name); };
  // 2.
  if (!Field) Verificar100();
  // 3.
  if (dtm.FState == dsEdit && F("bas_liqu").AsFloat() == 0 && dtm.gSmPaiEmpr != 2) {
    for (TDBEdit* e : {DBEbas_liqu, DBEval_inca}) {
      e->SetEnabled(true);
      e->SetColor(clWindow);
    }
    SpBCalculaBase->SetEnabled(true);
    SpB6->SetEnabled(true);
    ColumnasBaseValorEditables();
  }
  if (Field) {
    const std::string& name = Field->FieldName();
    // 4.
    if (name == "ind_prga") {
      if (Field->AsString() == "S") {
        PonerLiqProrro100(true);
      } else {
        if (DbRgpTiplicp->ItemIndex() < 0) F("num_inpr").Clear();
        F("num_diat").Clear();
        if (F("bas_liqu").AsFloat() > 0) F("bas_liqu").Clear();
        PonerLiqProrro100(false);
      }
    }
    // 5.
    if (name == "bas_liqu") {
      if (F("val_inca").AsFloat() > 0)
        F("val_inca").Clear();
      else
        F("val_inca").SetAsFloat(0);
    }
    // 6.
    if (name == "num_dias" && !F("bas_liqu").IsNull() && !F("num_dias").IsNull() &&
        F("bas_liqu").AsFloat() > 0)
      SpB6->Click();
  }
  // 7.
  if (dtm.FState == dsInsert) {
    DBChkIndIrec->SetEnabled(true);
    DBEdtNumIrec->SetEnabled(DBChkIndIrec->Checked());
    ZPFNumIrec->SetEnabled(DBChkIndIrec->Checked());
  } else {
    DBChkIndIrec->SetEnabled(false);
    DBEdtNumIrec->SetEnabled(false);
    ZPFNumIrec->SetEnabled(false);
  }
  // 8.
  ChkCamTipInca->SetEnabled(DBChckBxcam_grue->Checked());
}

void TfrmNmIncap::BindFieldRules() {
  auto click = [this](TControl* control, void (TfrmNmIncap::*handler)(TComponent*)) {
    control->OnClick = [this, handler](TComponent* sender) { (this->*handler)(sender); };
  };
  click(DBCmbConTing, &TfrmNmIncap::DBCmbConTingClick);
  click(DBCmbTipAmed, &TfrmNmIncap::DBCmbTipAmedClick);
  click(DBCmbEstInca, &TfrmNmIncap::DBCmbEstIncaClick);
  click(DBCmbTipInca, &TfrmNmIncap::DBCmbTipIncaClick);
  click(DBChckBxind_prga, &TfrmNmIncap::DBChckBxind_prgaClick);
  click(DBChckBxcam_grue, &TfrmNmIncap::DBChckBxcam_grueClick);
  click(DBCheckBox2, &TfrmNmIncap::DBChckBxcam_grueClick);
  click(DBCheckBox1, &TfrmNmIncap::DBCheckBox1Click);
  click(DBChkIndIrec, &TfrmNmIncap::DBChkIndIrecClick);
  click(DbCkbIND_CORR, &TfrmNmIncap::DbCkbIND_CORRClick);
  click(DBChckEntPart, &TfrmNmIncap::DBChckEntPartClick);
  DbRgpTiplicp->OnChange = [this](TComponent* sender) { DbRgpTiplicpChange(sender); };
  DBEcod_conc->OnChange = [this](TComponent* sender) { DBEcod_concChange(sender); };
  DBGFrm->OnColExit = [this](TComponent* sender) { DBGFrmColExit(sender); };
  DBEnum_inpr->OnEnter = [this](TComponent* sender) { DBEnum_inprEnter(sender); };
  DBEfec_desd->OnExit = [this](TComponent* sender) { DBEfec_desdExit(sender); };
  DBECOD_DIAR->OnExit = [this](TComponent* sender) { DBECOD_DIARExit(sender); };
  DBECodEmpl->OnKeyPress = [this](TComponent* sender, char& key) {
    DBECodEmplKeyPress(sender, key);
  };
}

}  // namespace zn

// Dates and day counts of the incapacity record: the field rules of the start date, the end
// date, the day count and the payment date, the flexible parental licence, and the test of an
// accumulated payroll period.
//
// The end-date rules and the day-count rules write each other's fields. What keeps them from
// running each other without end is the day count's handler pair: the end-date validation
// detaches both handlers when the count it would write is already there, the end-date change
// stores the count and re-attaches them on every exit path. So every keyed value stores the
// same dates and count a bounded number of times and stops.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

constexpr const char* kDiasNoValidos =
    "El Número de Días de la incapacidad debe ser un número entero mayor que cero.";

bool Blank(const TField& f) {
  return f.IsNull() || Trim(f.AsString()).empty();
}

// Opens `dataSet` for the company when it is closed or open for another one (the company
// change opens these datasets for the screen; a rule may run before it, or after a switch).
void OpenIfClosed(TClientDataSet& dataSet, const char* param, int16_t company) {
  if (!param) {
    if (!dataSet.Active()) dataSet.Open();
    return;
  }
  const TParam& p = dataSet.ParamByName(param);
  if (dataSet.Active() && !p.IsNull() && p.AsInteger() == company) return;
  rules::Reopen(dataSet, {{param, Variant(int32_t(company))}});
}

// Re-attaches the day count's handlers when it goes out of scope, whatever happened.
class TDayCountReattach {
 public:
  explicit TDayCountReattach(std::function<void()> attach) : attach_(std::move(attach)) {}
  TDayCountReattach(const TDayCountReattach&) = delete;
  TDayCountReattach& operator=(const TDayCountReattach&) = delete;
  ~TDayCountReattach() { attach_(); }

 private:
  std::function<void()> attach_;
};

}  // namespace

void TDtmNmIncap::BindDateRules() {
  IncapField("fec_desd").OnValidate = [this](TField& f) { QryNmIncapfec_desdValidate(f); };
  IncapField("fec_desd").OnChange = [this](TField& f) { QryNmIncapfec_desdChange(f); };
  IncapField("fec_hast").OnValidate = [this](TField& f) { QryNmIncapfec_hastValidate(f); };
  IncapField("fec_hast").OnChange = [this](TField& f) { QryNmIncapfec_hastChange(f); };
  AttachDayCountHandlers();
  IncapField("fec_inic").OnChange = [this](TField& f) { QryNmIncapfec_inicChange(f); };
  IncapField("num_inpr").OnValidate = [this](TField& f) { QryNmIncapNUM_INPRValidate(f); };
  IncapField("ind_prga").OnValidate = [this](TField& f) { QryNmIncapIND_PRGAValidate(f); };
  IncapField("ind_prga").OnChange = [this](TField& f) { QryNmIncapIND_PRGAChange(f); };
  IncapField("NUM_IREC").OnValidate = [this](TField& f) { QryNmIncapNUM_IRECValidate(f); };
  // The end of the predecessor belongs to the record it was found for: a new record or an edit
  // of another one starts without it.
  for (SClientDataSet* ds : {QryNmIncap, QryIncRecla}) {
    TDataSetNotifyEvent newRecord = ds->OnNewRecord;
    ds->OnNewRecord = [this, newRecord](TDataSet& d) {
      gDtFechaInicio = 0;
      if (newRecord) newRecord(d);
    };
    TDataSetNotifyEvent beforeEdit = ds->BeforeEdit;
    ds->BeforeEdit = [this, beforeEdit](TDataSet& d) {
      if (beforeEdit) beforeEdit(d);
      gDtFechaInicio = 0;
    };
  }
}

void TDtmNmIncap::AttachDayCountHandlers() {
  TField& dias = IncapField("num_dias");
  dias.OnChange = [this](TField& f) { QryNmIncapnum_diasChange(f); };
  dias.OnValidate = [this](TField& f) { QryNmIncapnum_diasValidate(f); };
}

void TDtmNmIncap::DetachDayCountHandlers() {
  TField& dias = IncapField("num_dias");
  dias.OnChange = nullptr;
  dias.OnValidate = nullptr;
}

const TDtmGnLibre& TDtmNmIncap::GnLibre() const {
  if (DtmGnLibre) return *DtmGnLibre;
  // The date functions keep no state; a host without the shared instance gets this one.
  static const TDtmGnLibre local;
  return local;
}

void TDtmNmIncap::MarcarCambiosDatos() {
  gBoCambiosDatos = true;
  rules::PutServerFlag(*this, "CambioDatos", true);
}

// ---- Start date --------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapfec_desdValidate(TField& Sender) {
  TField& hast = IncapField("fec_hast");
  TField& inic = IncapField("fec_inic");
  const bool manual = Blank(IncapField("NRO_INTR"));
  const bool hasStart = !Sender.IsNull();
  const TDateTime start = Sender.AsDateTime();
  // 1.
  if (hasStart) {
    if (!hast.IsNull() && start > hast.AsDateTime())
      throw Exception("Fecha de Inicio es inconsistente con la Fecha final de la Incapacidad!!!!");
    if (Trim(IncapField("ind_prga").AsString()) == "S" && start <= gDtFechaInicio)
      throw Exception("Fecha de Inicio de Prorroga Inconsistente Con Liquidaciones Anteriores!!!");
    if ((inic.IsNull() || start > inic.AsDateTime()) && (FState == dsEdit || FState == dsInsert) &&
        manual)
      inic.SetAsDateTime(start);
  }
  // 2.
  if (manual && hasStart && !inic.IsNull() && start > inic.AsDateTime())
    throw Exception(
        "La fecha de pago de la incapacidad no puede ser menor a la fecha inicial de la misma...");
  // 3.
  if (IncapField("cod_empl").IsNull())
    throw Exception("Debe seleccionar el empleado a quien se le va a registrar la incapacidad.");
  // 4.
  const TField& ingreso = IncapField("DtfFecIngr");
  if (hasStart && !ingreso.IsNull() && start < ingreso.AsDateTime())
    throw Exception(
        "Fecha de Inicio de incapacidad inconsistente a la Fecha de Ingreso de la persona.");
  // 5.
  if (IncapField("cod_conc").IsNull())
    throw Exception("Debe seleccionar un concepto por el cual se va a reportar la incapacidad.");
  // 6.
  if (manual && hasStart) EntidadPorHistorico();
  // 7.
  ValidarDiagnostico();
}

void TDtmNmIncap::QryNmIncapfec_desdChange(TField& Sender) {
  const TDtmGnLibre& libre = GnLibre();
  const bool manual = Blank(IncapField("NRO_INTR"));
  const bool hasStart = !Sender.IsNull();
  const TDateTime start = Sender.AsDateTime();
  TDateTime candidate = 0;
  // 1.
  if (hasStart) {
    if (manual) IncapField("fec_inic").SetAsDateTime(start);
    const TField& dias = IncapField("num_dias");
    if (!dias.IsNull() && dias.AsInteger() > 0)
      candidate = libre.SumaAFecha(dias.AsInteger(), "D", start, false) - 1.0;
    if (manual) IncapField("FEC_FLAC").SetAsDateTime(libre.SumaAFecha(6, "M", start, false) - 1.0);
  }
  // 2.
  MarcarCambiosDatos();
  // 3. A paternity licence ends where the concept's licence days end.
  if (hasStart) {
    bool paternity = false;
    const TDateTime end = FinLicenciaPaternidad(start, paternity);
    if (paternity) candidate = end;
  }
  // 4.
  if (candidate != 0) IncapField("fec_hast").SetAsDateTime(candidate);
  // 5.
  if (gSmPaiEmpr == 6 && hasStart && !IncapField("cod_empl").IsNull())
    IncapField("num_diat").SetAsFloat(ConsultarDiasTotalesPeru());
  // 6.
  if (manual && hasStart) EntidadPorHistorico();
  // 7. The payment date is keyed by hand where the company says so, except for an incapacity
  // that starts in a period whose payroll is already accumulated.
  OpenIfClosed(*QryNmEparc, "CODEMPR", rules::SessionCompany(*this));
  if (Trim(QryNmEparc->FieldByName("MAN_NATR").AsString()) == "S") {
    rules::SetControl(*this, "ZsFecha3", true);
    rules::SetControl(*this, "DBEfec_inic", true);
    if (hasStart && ContratoDelRegistro() && EsFechaAcumulada(start)) {
      rules::SetControl(*this, "ZsFecha3", false);
      rules::SetControl(*this, "DBEfec_inic", false);
    }
  }
}

bool TDtmNmIncap::ContratoDelRegistro() {
  const TField& empl = IncapField("cod_empl");
  const TField& cont = IncapField("nro_cont");
  if (empl.IsNull() || cont.IsNull()) return false;
  if (QryNmContr->Active() && !QryNmContr->IsEmpty() &&
      QryNmContr->FieldByName("cod_empl").AsFloat() == empl.AsFloat() &&
      Trim(QryNmContr->FieldByName("nro_cont").AsString()) == Trim(cont.AsString()))
    return true;
  rules::Reopen(*QryNmContr, {{"P_COD_EMPR", Variant(int32_t(rules::RecordCompany(*this)))},
                              {"P_COD_EMPL", empl.Value()},
                              {"P_NRO_CONT", cont.Value()}});
  return !QryNmContr->IsEmpty();
}

TDateTime TDtmNmIncap::FinLicenciaPaternidad(TDateTime start, bool& found) {
  found = false;
  const int16_t company = rules::SessionCompany(*this);
  OpenIfClosed(*QryNmPainc, "pcodempr", company);
  // Only the concept's own row says whether it is a paternity licence: when the type and
  // concept have no parameters there is no licence to take the end from.
  const Variant key = VarArrayOf({IncapField("tip_inca").Value(), IncapField("cod_conc").Value()});
  if (!QryNmPainc->Locate("tip_inca;cod_conc", key)) return 0;
  if (Trim(QryNmPainc->FieldByName("LIC_PATE").AsString()) != "S") return 0;
  found = true;
  const int patDias = QryNmPainc->FieldByName("PAT_DIAS").AsInteger();
  if (Trim(QryNmPainc->FieldByName("VAL_CALE").AsString()) == "S") {
    // The normal calendar of the employee's prototype group: as the list query joins it into a
    // stored record, or from the contract's group for a record that has not been read yet.
    Variant tipc = IncapField("DtfCalNorm").Value();
    Variant initial = IncapField("DtfIniCaln").Value();
    if (tipc.IsNullOrEmpty() && ContratoDelRegistro()) {
      OpenIfClosed(*QryNmGprot, "pcodempr", company);
      if (QryNmGprot->Locate("cod_gpro", QryNmContr->FieldByName("cod_gpro").Value())) {
        tipc = QryNmGprot->FieldByName("cal_norm").Value();
        initial = QryNmGprot->FieldByName("ini_caln").Value();
      }
    }
    rules::Reopen(*QryGnCalenLicPate1,
                  {{"P_COD_EMPR", Variant(int32_t(company))},
                   {"P_COD_TIPC", tipc},
                   {"P_INI_TIPC", initial},
                   {"P_FEC_INIC", Variant::Date(start)},
                   {"P_FEC_FINA", Variant::Date(GnLibre().SumaAFecha(30, "D", start, false))}});
    // The working days of the window in date order, whatever order the server sends them in.
    std::vector<TDateTime> days;
    TField& fecha = QryGnCalenLicPate1->FieldByName("fec_cale");
    for (QryGnCalenLicPate1->First(); !QryGnCalenLicPate1->Eof(); QryGnCalenLicPate1->Next())
      days.push_back(fecha.AsDateTime());
    if (days.empty()) return 0;
    std::sort(days.begin(), days.end());
    if (patDias <= 0 || size_t(patDias) > days.size()) return days.back();
    return days[size_t(patDias) - 1];
  }
  std::string mode = Trim(QryNmPainc->FieldByName("CAL_PATE").AsString()).substr(0, 1);
  if (mode.empty()) mode = "C";  // no calendar mode given: calendar days
  return GnLibre().SumaAFechaComerc(patDias - 1, "D", start, false, mode);
}

// ---- End date ----------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapfec_hastValidate(TField& Sender) {
  if (Sender.IsNull()) return;
  const TField& desd = IncapField("fec_desd");
  const TDateTime end = Sender.AsDateTime();
  // 1.
  if (!desd.IsNull() && end < desd.AsDateTime())
    throw Exception("Fecha Final es inconsistente con la Fecha Inicial de la Incapacidad!!!!");
  // 2.
  if (desd.IsNull()) return;
  const int n = int(std::trunc(end - desd.AsDateTime())) + 1;
  TField& dias = IncapField("num_dias");
  if (dias.IsNull() || int16_t(dias.AsInteger()) != int16_t(n))
    dias.SetAsInteger(n);
  else
    DetachDayCountHandlers();
}

void TDtmNmIncap::QryNmIncapfec_hastChange(TField& Sender) {
  TDayCountReattach reattach([this] { AttachDayCountHandlers(); });
  // 1.
  MarcarCambiosDatos();
  // 2.
  const TField& desd = IncapField("fec_desd");
  if (!Sender.IsNull() && !desd.IsNull())
    IncapField("num_dias").SetAsFloat((Sender.AsDateTime() - desd.AsDateTime()) + 1.0);
  // 3.
  QryNmIncapIND_PRGAChange(IncapField("ind_prga"));
}

// ---- Day count ---------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapnum_diasValidate(TField& Sender) {
  // 1. A count is a whole number of days; a fraction or a negative number is no count.
  if (!Sender.IsNull()) {
    const double count = Sender.AsFloat();
    if (!(count >= 1.0) || count != std::floor(count)) throw Exception(kDiasNoValidos);
    OpenIfClosed(*Qry_GnEmpre, "P_COD_EMPR", rules::SessionCompany(*this));
    if (Qry_GnEmpre->FieldByName("pai_empr").AsInteger() == 1 && count > 240)
      throw Exception("Numero de Días Incapacidad Es Superior a 240!!!");
  }
  // 2.
  const TField& desd = IncapField("fec_desd");
  if (!desd.IsNull() && !IncapField("fec_hast").IsNull()) {
    IncapField("bas_liqu").Clear();
    IncapField("val_inca").Clear();
    if (!Sender.IsNull())
      IncapField("fec_hast").SetAsDateTime(
          GnLibre().SumaAFecha(Sender.AsInteger(), "D", desd.AsDateTime(), false) - 1.0);
    if (gSmPaiEmpr == 6) {
      if (!IncapField("cod_empl").IsNull()) TotalDiasAnoPeru(Sender.AsFloat());
    } else {
      QryNmIncapIND_PRGAChange(IncapField("ind_prga"));
    }
  }
  // 3.
  ValidarDiagnostico();
}

void TDtmNmIncap::QryNmIncapnum_diasChange(TField& Sender) {
  const TField& desd = IncapField("fec_desd");
  // 1.
  if (!Sender.IsNull() && !desd.IsNull())
    IncapField("fec_hast").SetAsDateTime(
        GnLibre().SumaAFecha(Sender.AsInteger(), "D", desd.AsDateTime(), false) - 1.0);
  // 2.
  if (gSmPaiEmpr == 6) {
    if (!desd.IsNull() && !IncapField("cod_empl").IsNull())
      IncapField("num_diat").SetAsFloat(ConsultarDiasTotalesPeru());
  } else {
    QryNmIncapIND_PRGAChange(IncapField("ind_prga"));
  }
  // 3.
  ValidarDiagnostico();
}

void TDtmNmIncap::TotalDiasAnoPeru(double count) {
  const int16_t company = rules::SessionCompany(*this);
  const Variant employee = IncapField("cod_empl").Value();
  const int year = GnLibre().Year(IncapField("fec_desd").AsDateTime());
  const Variant first = Variant::Date(EncodeDate(year, 1, 1));
  // 2. The stored days of the employee's incapacities that start in the year (the record being
  // edited counts with its stored days).
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT SUM(NUM_DIAS) DIA_TOTA \n  FROM NM_INCAP \n WHERE COD_EMPR = :P_COD_EMPR\n"
      "   AND COD_EMPL = :P_COD_EMPL\n   AND FEC_DESD BETWEEN :P_FEC_INIC AND :P_FEC_FINA");
  rules::Reopen(*QryTemporal, {{"P_COD_EMPR", Variant(int32_t(company))},
                               {"P_COD_EMPL", employee},
                               {"P_FEC_INIC", first},
                               {"P_FEC_FINA", Variant::Date(EncodeDate(year, 12, 31))}});
  const double total = QryTemporal->FieldByName("DIA_TOTA").AsFloat();
  QryTemporal->Close();
  // 3.
  IncapField("num_diat").SetAsFloat(count + total);
  // 4. The year's latest incapacity lends its base; its end bounds an extension's start, unless
  // it is the record itself.
  QryVerificar->Close();
  QryVerificar->SetCommandText(
      "select cod_empl,nro_cont,num_reso,num_inpr,num_dias,bas_liqu,fec_desd,  fec_hast,num_diat, "
      "cod_conc,tip_inca,gru_enfe,rmt_inca from  nm_incap where cod_empr = :pCodEmpr   and "
      "cod_empl = :pCodEmpl   AND fec_desd >= :fec_inic order by fec_desd ");
  rules::Reopen(*QryVerificar, {{"pCodEmpr", Variant(int32_t(company))},
                                {"pCodEmpl", employee},
                                {"fec_inic", first}});
  if (QryVerificar->IsEmpty()) return;
  QryVerificar->Last();
  IncapField("bas_liqu").SetValue(QryVerificar->FieldByName("bas_liqu").Value());
  const int32_t own = IncapField("rmt_inca").AsInteger();
  for (int recNo = QryVerificar->RecordCount(); recNo >= 1; --recNo) {
    QryVerificar->SetRecNo(recNo);
    if (own != 0 && QryVerificar->FieldByName("rmt_inca").AsInteger() == own) continue;
    gDtFechaInicio = QryVerificar->FieldByName("fec_hast").AsDateTime();
    break;
  }
  QryVerificar->Last();
}

// ---- Payment date ------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapfec_inicChange(TField& Sender) {
  const int16_t company = rules::SessionCompany(*this);
  TParam& pEmpr = QryGnEmpre->ParamByName("PSM_COD_EMPR");
  if (!QryGnEmpre->Active() || pEmpr.IsNull() || pEmpr.AsInteger() != company)
    rules::Reopen(*QryGnEmpre, {{"PSM_COD_EMPR", Variant(int32_t(company))}});
  const std::string nit = Trim(QryGnEmpre->FieldByName("NIT_EMPR").AsString());
  if (!Trim(gStNitEspecial).empty() && nit == Trim(gStNitEspecial)) {
    // The special company: only a liquidated incapacity with days, absences and novelties of
    // its concept changes the record.
    const std::vector<std::pair<const char*, Variant>> key = {
        {"P_COD_EMPR", Variant(int32_t(company))},
        {"P_COD_EMPL", IncapField("cod_empl").Value()},
        {"P_NRO_CONT", IncapField("nro_cont").Value()},
        {"P_COD_CONC", IncapField("cod_conc").Value()}};
    bool all = true;
    for (SClientDataSet* ds : {QryNmDiasnV, QryNmAusenV, QryNmNovedV}) {
      rules::Reopen(*ds, key);
      all = all && !ds->IsEmpty();
    }
    if (IncapField("bas_liqu").AsFloat() > 0 && IncapField("val_inca").AsFloat() > 0 && all)
      MarcarCambiosDatos();
    return;
  }
  if (!Sender.IsNull()) MarcarCambiosDatos();
}

// ---- Affiliation history and diagnosis --------------------------------------------------------

void TDtmNmIncap::EntidadPorHistorico() {
  const std::string tipo = Trim(IncapField("tip_inca").AsString());
  SClientDataSet& history = (tipo == "EPR" || tipo == "ATR") ? *QryNmHcuenArp : *QryNmHcuen;
  rules::Reopen(history, {{"PCODEMPR", Variant(int32_t(rules::SessionCompany(*this)))},
                          {"PCODEMPL", IncapField("cod_empl").Value()},
                          {"PNROCONT", IncapField("nro_cont").Value()}});
  if (history.IsEmpty()) return;
  history.First();
  TField& entidad = IncapField("cod_enti");
  if (IncapField("fec_desd").AsDateTime() < history.FieldByName("FEC_INIC").AsDateTime()) {
    // The entity before the change; a history row without one leaves the entity alone.
    const TField& anterior = history.FieldByName("ANT_ENTI");
    if (!Blank(anterior)) entidad.SetAsInteger(StrToInt(Trim(anterior.AsString()).substr(0, 5)));
  } else {
    entidad.SetValue(history.FieldByName("COD_ENTI").Value());
  }
}

void TDtmNmIncap::ValidarDiagnostico() {
  OpenIfClosed(*QryGnModul, nullptr, 0);
  if (Trim(QryGnModul->FieldByName("ins_modu").AsString()) == "S" &&
      Blank(IncapField("COD_DIAR")))
    throw Exception(" Seleccione el Código de Diagnostico  !!!");
}

// ---- Flexible parental licence -----------------------------------------------------------------

void TDtmNmIncap::QryNmIncapNUM_INPRValidate(TField& Sender) {
  // The writes below run the date rules, and those run the extension chain, which writes
  // num_inpr again: a validation started from inside this one has nothing left to do.
  if (num_inpr_validando_) return;
  const TRadioGroup* licencia =
      HasMainForm() ? MainForm().Control<TRadioGroup>("DbRgpTiplicp") : nullptr;
  if (!licencia || licencia->ItemIndex() != 0) return;
  num_inpr_validando_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{num_inpr_validando_};
  // 1.
  QryVerificar->Close();
  QryVerificar->SetCommandText(
      " SELECT                          \n   COD_EMPL, NRO_CONT, NUM_RESO, \n"
      "   NUM_INPR, NUM_DIAS, BAS_LIQU, \n   FEC_DESD, FEC_HAST, NUM_DIAT, \n"
      "   COD_CONC, TIP_INCA, GRU_ENFE  \n FROM NM_INCAP                   \n"
      " WHERE COD_EMPR =  :COD_EMPR     \n   AND COD_EMPL =  :COD_EMPL     \n"
      "   AND NRO_CONT =  :NRO_CONT     \n   AND NUM_RESO =  :NUM_RESO     ");
  rules::Reopen(*QryVerificar, {{"COD_EMPR", IncapField("cod_empr").Value()},
                                {"COD_EMPL", IncapField("cod_empl").Value()},
                                {"NRO_CONT", IncapField("nro_cont").Value()},
                                {"NUM_RESO", Sender.Value()}});
  if (QryVerificar->IsEmpty()) return;
  // 2. The licence overlaps the last days / 2 days of the incapacity it follows.
  TField& dias = IncapField("num_dias");
  const int d = dias.AsInteger();
  const TDateTime fin = QryVerificar->FieldByName("FEC_HAST").AsDateTime();
  IncapField("fec_hast").Clear();
  IncapField("fec_desd").SetAsDateTime(fin - std::trunc(dias.AsFloat() / 2) + 1.0);
  dias.SetAsInteger(d);
}

// ---- Accumulated payroll -----------------------------------------------------------------------

bool TDtmNmIncap::EsFechaAcumulada(TDateTime pDate) {
  // The period up to the last accumulated payroll of the record's contract (QryNmContr's row):
  // the date kept in the contract's observations as AAAAMMDD, or the hiring date while the
  // contract is still in its first month.
  const TField& obs = QryNmContr->FieldByName("obs_erva");
  int year = 0, month = 0, day = 0, cYear = 0, cMonth = 0, cDay = 0;
  DecodeDate(pDate, year, month, day);
  DecodeDate(QryNmContr->FieldByName("fec_cont").AsDateTime(), cYear, cMonth, cDay);
  const bool inMonth = year == cYear && month == cMonth;
  const std::string stored = obs.AsString();
  TDateTime limit = 0;
  if (obs.IsNull() || Trim(stored).empty()) {
    if (!inMonth)
      throw Exception(
          "El campo Observación de Contratos es nulo, y se requiere fecha del último acumulado en "
          "formato AAAAMMDD.");
    limit = QryNmContr->FieldByName("fec_ingr").AsDateTime();
  } else {
    const std::string text = stored + std::string(8 > stored.size() ? 8 - stored.size() : 0, ' ');
    limit = EncodeDate(StrToInt(text.substr(0, 4)), StrToInt(text.substr(4, 2)),
                       StrToInt(text.substr(6, 2)));
  }
  return pDate <= limit;
}

}  // namespace zn

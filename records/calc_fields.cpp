// The calculated display fields of the incapacity record, the record's display on the main form
// when the cursor moves, and the care-centre controls.
//
// A grid page of the list costs no server round trip: the list query selects the display
// columns under the calculated fields' names, and a row still as fetched takes them from its own
// packet. Whatever has to be looked up (a record being keyed, a row changed since it was read, a
// display column the query left empty) is asked once per key and kept until the company
// changes.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/ui/db_grid.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

namespace {

// A looked-up row: whether it exists and the values taken from it, in a fixed order.
struct TFila {
  bool Found = false;
  std::vector<Variant> Values;
  const Variant& operator[](size_t i) const { return Values[i]; }
};

// A copy of one of the module's look-up datasets (provider, statement, parameters), so that the
// calculation of a row never moves the dataset a rule reads.
std::unique_ptr<TClientDataSet> CopiaDeConsulta(const TClientDataSet& source) {
  auto copy = std::make_unique<TClientDataSet>();
  copy->SetName(source.Name());
  copy->SetProviderName(source.ProviderName());
  for (int i = 0; i < source.Params().Count(); ++i) {
    const TParam& p = source.Params()[i];
    copy->Params().CreateParam(p.DataType(), p.Name());
  }
  copy->SetCommandText(source.CommandText());
  return copy;
}

// Opens a company-wide list of the module for `company` unless it is open for it already.
void AbrirLista(TClientDataSet& list, const char* param, int16_t company) {
  TParam& p = list.ParamByName(param);
  if (list.Active() && !p.IsNull() && p.AsInteger() == company) return;
  list.Close();
  p.SetAsSmallInt(company);
  list.Open();
}

bool IsS(const TField& f) {
  return Trim(f.AsString()) == "S";
}

// The caption of the compliance-date label for a record with T total days along its chain and
// D days of its own.
std::string CaptionCumplimiento(double T, double D, int32_t numDiaX180) {
  if (T == 0 && D >= 60) return "Cumplimiento 60 días";
  if (T >= 60 && T < 120 && T - D < 60) return "Cumplimiento 60 días";
  if (T >= 120 && T < numDiaX180 && T - D < 120) return "Cumplimiento 120 días";
  if (T >= 180 && T < 360) return "Cumplimiento " + IntToStr(numDiaX180) + " días";
  if (T >= 360 && T < 541 && T - D < 360) return "Cumplimiento 360 días";
  if (T >= 541) return "Cumplimiento 541 días";
  return "Fecha Cumplimiento";
}

}  // namespace

// The look-ups of one company. Keys are the record's values; a row that does not exist is kept
// as well (Found false), so a missing employee or IPS is asked once too.
struct TDtmNmIncap::TCalcCache {
  int16_t Company = 0;
  std::map<int16_t, TFila> Conceptos;                       // nom_conc
  std::map<std::pair<bool, int16_t>, TFila> Entidades;      // (health list, cod_enti): nom_enti
  std::map<double, TFila> Empleados;                        // nom_empl, ape_empl, cod_inte
  std::map<std::pair<double, std::string>, TFila> Contratos;  // see Contrato()
  std::map<int32_t, TFila> CentrosCosto;                    // nom_ccos
  std::map<std::string, TFila> Diagnosticos;                // NOM_DIAG
  std::map<std::pair<std::string, int16_t>, TFila> Painc;   // TIP_INCA, RES_ATEP
  std::map<std::string, TFila> Inarp;                       // RMT_ACCI
  std::map<int32_t, TFila> Epact;                           // NUM_FORM, FEC_ATEP
  std::map<std::string, TFila> Ips;                         // NOM_COIP
  std::map<int32_t, TFila> Pares;                           // cod_pare, nom_pare
  std::map<int32_t, TFila> Areas;                           // NOM_AREA
  bool HavePais = false;
  int Pais = 0;  // pai_empr of Qry_GnEmpre

  std::unique_ptr<TClientDataSet> BiEmple, CalenEmpl, GnCcost, NmPares, SoAreas, SoInarp, SoEpact,
      NmCoips;
};

void TDtmNmIncap::TCalcCacheDeleter::operator()(TCalcCache* cache) const {
  delete cache;
}

void TDtmNmIncap::InvalidarCacheEmpresa() {
  calc_cache_.reset();
}

TDtmNmIncap::TCalcCache& TDtmNmIncap::CalcCache() {
  const int16_t company = rules::SessionCompany(*this);
  if (!calc_cache_ || calc_cache_->Company != company) {
    calc_cache_.reset(new TCalcCache);
    TCalcCache& c = *calc_cache_;
    c.Company = company;
    c.BiEmple = CopiaDeConsulta(*QryBiEmple);
    c.CalenEmpl = CopiaDeConsulta(*QryCalenEmpl);
    c.GnCcost = CopiaDeConsulta(*QryGnCcost);
    c.NmPares = CopiaDeConsulta(*QryNmPares);
    c.SoAreas = CopiaDeConsulta(*QrySoAreas);
    c.SoInarp = CopiaDeConsulta(*QrySoInarp);
    c.SoEpact = CopiaDeConsulta(*QrySoEpact);
    c.NmCoips = CopiaDeConsulta(*QryNmCoips);
  }
  return *calc_cache_;
}

void TDtmNmIncap::BindDisplayRules() {
  QryNmIncap->OnCalcFields = [this](TDataSet& ds) { QryNmIncapCalcFields(ds); };
  QryIncRecla->OnCalcFields = [this](TDataSet& ds) { QryNmIncapCalcFields(ds); };
  QryNmIncap->AfterScroll = [this](TDataSet& ds) { QryNmIncapAfterScroll(ds); };
  BindFieldChecks();
}

// ---- Calculated fields ---------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapCalcFields(TDataSet& /*DataSet*/) {
  // Only the incapacity record has calculated fields; QryIncRecla shares the handler.
  if (QryNmIncap->State() != dsCalcFields) return;
  QryNmIncap->SetAutoCalcFields(false);
  try {
    CalcularCampos();
  } catch (const std::exception& e) {
    QryNmIncap->SetAutoCalcFields(true);
    throw Exception(e.what());
  }
  QryNmIncap->SetAutoCalcFields(true);
}

void TDtmNmIncap::CalcularCampos() {
  TCalcCache& c = CalcCache();
  const TDataSet::TCalcRecordInfo record = QryNmIncap->CalcRecord();
  // The record a person is keying as a new incapacity (not another row of the grid).
  const bool nuevo = record.State != dsBrowse && FState == dsInsert;
  const int16_t company = c.Company;
  const int16_t recordCompany =
      IncapField("cod_empr").IsNull() ? company : int16_t(IncapField("cod_empr").AsInteger());
  SDCOMConnection* connection = QryNmIncap->RemoteServer();

  // A display column the list query fetched for this row, when it holds a value.
  Variant fetched;
  auto Fetched = [&](const char* column) {
    fetched = Variant::Null();
    return QryNmIncap->FetchedValue(column, fetched) && !fetched.IsNullOrEmpty();
  };
  auto Set = [&](const char* field, const Variant& value) { IncapField(field).SetValue(value); };
  // One row of a private look-up dataset, asked once per key.
  auto Ask = [&](auto& memo, const auto& key, TClientDataSet& ds,
                 std::vector<std::pair<const char*, Variant>> params,
                 std::initializer_list<const char*> columns) -> const TFila& {
    auto it = memo.find(key);
    if (it != memo.end()) return it->second;
    ds.SetRemoteServer(connection);
    rules::Reopen(ds, params);
    TFila row;
    row.Found = !ds.IsEmpty();
    for (const char* col : columns)
      row.Values.push_back(row.Found ? ds.FieldByName(col).Value() : Variant::Null());
    ds.Close();
    return memo.emplace(key, std::move(row)).first->second;
  };
  // One row of a company-wide list of the module, searched without moving it. `results` starts
  // with a key field (never null on a row found), then the values kept.
  auto Search = [&](auto& memo, const auto& key, TClientDataSet& list, const char* param,
                    const char* keyFields, const Variant& keyValues,
                    const char* results) -> const TFila& {
    auto it = memo.find(key);
    if (it != memo.end()) return it->second;
    AbrirLista(list, param, company);
    const Variant found = list.Lookup(keyFields, keyValues, results);
    TFila row;
    row.Found = !found.IsNullOrEmpty() && !found[0].IsNullOrEmpty();
    for (size_t i = 1; i < found.ArrayLength(); ++i)
      row.Values.push_back(row.Found ? found[i] : Variant::Null());
    return memo.emplace(key, std::move(row)).first->second;
  };

  const TField& codEmpl = IncapField("cod_empl");
  const TField& nroCont = IncapField("nro_cont");
  const std::string tipInca = Trim(IncapField("tip_inca").AsString());

  // Concept name.
  if (Fetched("DTFNMBCONCE")) {
    Set("DtfNmbConce", fetched);
  } else if (!IncapField("cod_conc").IsNull()) {
    const int16_t conc = int16_t(IncapField("cod_conc").AsInteger());
    const TFila& row = Search(c.Conceptos, conc, *QryConceptos, "P_COD_EMPR", "cod_conc",
                              Variant(int32_t(conc)), "cod_conc;nom_conc");
    if (row.Found) Set("DtfNmbConce", row[0]);
  }

  // Paying entity, from the list of the type's kind.
  if (Fetched("DTFNMBENTIDAD")) {
    Set("DtfNmbEntidad", fetched);
  } else if (!IncapField("cod_enti").IsNull()) {
    if (!c.HavePais) {
      AbrirLista(*Qry_GnEmpre, "P_COD_EMPR", company);
      c.Pais = Qry_GnEmpre->FieldByName("pai_empr").AsInteger();
      c.HavePais = true;
    }
    const bool health = tipInca == "IGE" || tipInca == "IGH" || tipInca == "LMA" ||
                        (c.Pais == 2 && tipInca == "ATR");
    const int16_t enti = int16_t(IncapField("cod_enti").AsInteger());
    const TFila& row =
        Search(c.Entidades, std::make_pair(health, enti), health ? *QryNmEntid : *QryNmEntidARP,
               "pcodempr", "cod_enti", Variant(int32_t(enti)), "cod_enti;nom_enti");
    if (row.Found) Set("DtfNmbEntidad", row[0]);
  }

  // Employee and contract.
  if (!codEmpl.IsNull()) {
    const double empl = codEmpl.AsFloat();
    // The list joins the employee's row, so a fetched row has one.
    Variant nom;
    if (QryNmIncap->FetchedValue("DTFNOMEMPL", nom)) {
      Set("DtfNomEmpl", nom);
      if (QryNmIncap->FetchedValue("DTFAPEEMPL", fetched)) Set("DtfApeEmpl", fetched);
      if (QryNmIncap->FetchedValue("DTFCODINTE", fetched)) Set("DtfCodInte", fetched);
    } else {
      const TFila& row = Ask(c.Empleados, empl, *c.BiEmple,
                             {{"pCodEmpr", Variant(int32_t(company))}, {"pCodEmpl", Variant(empl)}},
                             {"nom_empl", "ape_empl", "cod_inte"});
      if (row.Found) {
        Set("DtfNomEmpl", row[0]);
        Set("DtfApeEmpl", row[1]);
        Set("DtfCodInte", row[2]);
      } else if (nuevo) {
        throw Exception("Identificación No Existe en La Base de Datos!!");
      } else {
        Set("DtfNomEmpl", Variant("NO EXISTE EN BASE"));
        Set("DtfApeEmpl", Variant("NO EXISTE EN BASE"));
        Set("DtfCodInte", Variant(""));
      }
    }
  }
  // The contract row (with its group's calendar), asked once per contract.
  auto Contrato = [&]() -> const TFila& {
    const std::string cont = nroCont.AsString();
    return Ask(c.Contratos, std::make_pair(codEmpl.AsFloat(), cont), *c.CalenEmpl,
               {{"P_COD_EMPR", Variant(int32_t(recordCompany))},
                {"P_COD_EMPL", codEmpl.Value()},
                {"P_NRO_CONT", nroCont.Value()}},
               {"cod_ccos", "fec_ingr", "cal_norm", "ini_caln", "cod_gpro", "cod_area"});
  };
  auto NombreCentroCosto = [&](int32_t ccos) {
    const TFila& row = Ask(c.CentrosCosto, ccos, *c.GnCcost,
                           {{"COD_EMPR", Variant(int32_t(company))}, {"COD_CCOS", Variant(ccos)}},
                           {"nom_ccos"});
    if (row.Found)
      Set("NmbCentroCosto", row[0]);
    else
      IncapField("NmbCentroCosto").Clear();
  };
  if (!codEmpl.IsNull()) {
    if (Fetched("DTFCODCCOS")) {
      const int32_t ccos = fetched.AsInteger();
      Set("DtfCodCcos", Variant(ccos));
      if (Fetched("NMBCENTROCOSTO"))
        Set("NmbCentroCosto", fetched);
      else
        NombreCentroCosto(ccos);
      if (Fetched("DTFFECINGR")) Set("DtfFecIngr", fetched);
      Set("DtfCalNorm", Variant(Fetched("DTFCALNORM") ? fetched.AsInteger() : 0));
      if (Fetched("DTFINICALN")) Set("DtfIniCaln", fetched);
    } else {
      const TFila& row = Contrato();
      if (row.Found) {
        const int32_t ccos = row[0].IsNullOrEmpty() ? 0 : row[0].AsInteger();
        Set("DtfCodCcos", Variant(ccos));
        NombreCentroCosto(ccos);
        if (!row[1].IsNullOrEmpty()) Set("DtfFecIngr", row[1]);
        Set("DtfCalNorm", Variant(row[2].IsNullOrEmpty() ? 0 : row[2].AsInteger()));
        Set("DtfIniCaln", row[3]);
      }
    }
  }

  // Diagnosis name.
  auto Diagnostico = [&](const Variant& code) -> const TFila& {
    const std::string key = TrimRight(code.AsString());
    return Search(c.Diagnosticos, key, *QrySoCodia, "P_COD_EMPR", "COD_DIAG", Variant(key),
                  "COD_DIAG;NOM_DIAG");
  };
  const TField& codDiar = IncapField("COD_DIAR");
  if (codDiar.IsNull()) {
    Set("DtfNmbDiagnostico", Variant(""));
  } else if (Fetched("DTFNMBDIAGNOSTICO")) {
    Set("DtfNmbDiagnostico", fetched);
  } else {
    const TFila& row = Diagnostico(codDiar.Value());
    Set("DtfNmbDiagnostico", row.Found ? row[0] : Variant(""));
  }

  // Work-accident (ATEP) data: only for an ATR concept that asks for the report, from the row's
  // own type and concept; not while a new record is keyed.
  if (!nuevo) {
    Variant rmtAcci, numForm(""), fecAtep;
    if (Fetched("DTFRMTACCI")) {
      rmtAcci = fetched;
      if (Fetched("DTFNUMFORM")) numForm = fetched;
      if (Fetched("DTFFECATEP")) fecAtep = fetched;
    } else if (!IncapField("num_reso").IsNull() && !IncapField("cod_conc").IsNull()) {
      const int16_t conc = int16_t(IncapField("cod_conc").AsInteger());
      const TFila& painc =
          Search(c.Painc, std::make_pair(tipInca, conc), *QryNmPainc, "pcodempr",
                 "tip_inca;cod_conc", VarArrayOf({Variant(tipInca), Variant(int32_t(conc))}),
                 "COD_CONC;TIP_INCA;RES_ATEP");
      if (painc.Found && Trim(painc[0].AsString()) == "ATR" && Trim(painc[1].AsString()) == "S") {
        const std::string reso = IncapField("num_reso").AsString();
        const TFila& inarp = Ask(
            c.Inarp, reso, *c.SoInarp,
            {{"P_COD_EMPR", Variant(int32_t(company))}, {"P_NUM_RESO", Variant(reso)}},
            {"RMT_ACCI"});
        if (inarp.Found) {
          rmtAcci = inarp[0];
          const int32_t acci = inarp[0].IsNullOrEmpty() ? 0 : inarp[0].AsInteger();
          const TFila& epact = Ask(
              c.Epact, acci, *c.SoEpact,
              {{"P_COD_EMPR", Variant(int32_t(company))}, {"P_RMT_ACCI", Variant(acci)}},
              {"NUM_FORM", "FEC_ATEP"});
          if (epact.Found) {
            if (!epact[0].IsNullOrEmpty()) numForm = epact[0];
            if (!epact[1].IsNullOrEmpty()) fecAtep = epact[1];
          }
        }
      }
    }
    Set("DtfRmtAcci", rmtAcci);
    Set("DtfNumForm", numForm);
    Set("DtfFecAtep", fecAtep);
  }

  // Country 6: the days that fall into the year after the start year.
  const TField& fecDesd = IncapField("fec_desd");
  if (gSmPaiEmpr == 6 && !fecDesd.IsNull() && !codEmpl.IsNull()) {
    int year = 0, month = 0, day = 0;
    DecodeDate(fecDesd.AsDateTime(), year, month, day);
    const TDateTime nextYear = EncodeDate(year + 1, 1, 1);
    const TDateTime hasta = IncapField("fec_hast").AsDateTime();
    Set("DtfDiasAno", Variant(hasta >= nextYear ? double(hasta - nextYear + 1) : 0.0));
  }

  // Health provider (IPS).
  const TField& codCoip = IncapField("COD_COIP");
  if (!codCoip.IsNull()) {
    if (Fetched("DTFNMBIPS")) {
      Set("DtfNmbIPS", fetched);
    } else {
      const std::string coip = codCoip.AsString();
      const TFila& row = Ask(
          c.Ips, coip, *c.NmCoips,
          {{"pcodempr", Variant(int32_t(company))}, {"pcodcoip", Variant(coip)}}, {"nom_coip"});
      Set("DtfNmbIPS", row.Found ? row[0] : Variant("NO EXISTE IPS"));
    }
  }

  // Disease group.
  const TField& gruEnfe = IncapField("GRU_ENFE");
  if (!gruEnfe.IsNull()) {
    if (Fetched("DTFNMBGRUENFE")) {
      Set("DtfNmbGruEnfe", fetched);
    } else {
      const TFila& row = Diagnostico(gruEnfe.Value());
      if (row.Found) Set("DtfNmbGruEnfe", row[0]);
    }
  }

  // Specific parameter and risk area of the contract.
  if (!nroCont.IsNull()) {
    if (Fetched("DTFCODPARE")) {
      Set("DtfCodPare", fetched);
      if (Fetched("DTFNOMPARE")) Set("DtfNomPare", fetched);
    } else {
      const TFila& contract = Contrato();
      if (contract.Found && !contract[4].IsNullOrEmpty()) {
        const int32_t gpro = contract[4].AsInteger();
        const TFila& pares = Ask(
            c.Pares, gpro, *c.NmPares,
            {{"pcodempr", Variant(int32_t(recordCompany))}, {"pcodgpro", Variant(gpro)}},
            {"cod_pare", "nom_pare"});
        Set("DtfCodPare", pares[0]);
        Set("DtfNomPare", pares[1]);
      }
    }
    Variant area;
    if (Fetched("DTFCODAREA")) {
      area = fetched;
    } else {
      const TFila& contract = Contrato();
      if (contract.Found) area = contract[5];
    }
    if (!area.IsNullOrEmpty()) {
      Set("DtfCodArea", area);
      if (Fetched("DTFNOMAREA")) {
        Set("DtfNomArea", Variant(Trim(fetched.AsString())));
      } else {
        const int32_t codArea = area.AsInteger();
        const TFila& row = Ask(c.Areas, codArea, *c.SoAreas,
                               {{"PSM_COD_EMPR", Variant(int32_t(recordCompany))},
                                {"PIN_COD_AREA", Variant(codArea)}},
                               {"NOM_AREA"});
        if (row.Found && !row[0].IsNullOrEmpty()) Set("DtfNomArea", Variant(Trim(row[0].AsString())));
      }
    }
  }
}

// ---- Record display ------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapAfterScroll(TDataSet& /*DataSet*/) {
  // The concept row of the record (its own type and concept), which the concept, licence and
  // milestone rules read as QryNmPainc's current row.
  bool maternidad = false;
  if (!QryNmIncap->IsEmpty() && !IncapField("cod_conc").IsNull() && QryNmIncap->RemoteServer()) {
    AbrirLista(*QryNmPainc, "pcodempr", rules::SessionCompany(*this));
    const Variant key = VarArrayOf({Variant(Trim(IncapField("tip_inca").AsString())),
                                    Variant(int32_t(IncapField("cod_conc").AsInteger()))});
    if (QryNmPainc->Locate("tip_inca;cod_conc", key))
      maternidad = Trim(QryNmPainc->FieldByName("TIP_INCA").AsString()) == "LMA";
  }
  if (!HasMainForm()) return;

  // 1. The compliance-date label.
  if (TControl* label = rules::FormControl(*this, "LblFecCum2")) {
    const bool sinFecha = IncapField("FEC_CUMP").IsNull() || gSmPaiEmpr == 6;
    label->SetCaption(sinFecha ? std::string("Fecha Cumplimiento")
                               : CaptionCumplimiento(IncapField("NUM_DIAT").AsFloat(),
                                                     IncapField("num_dias").AsFloat(),
                                                     gInNumDiaX180));
  }
  // 2. The state combo: an annulled or not approved incapacity keeps its state.
  const std::string estado = Trim(IncapField("EST_INCA").AsString());
  if (!estado.empty()) rules::SetControl(*this, "DBCmbEstInca", estado != "C" && estado != "N");
  // 3. The parental-leave controls, for maternity concepts only.
  rules::SetControl(*this, "DbEdtNumLicp", maternidad);
  rules::SetControl(*this, "DbRgpTiplicp", maternidad);
  // 4.
  HabilitarCentroAsistencia(IsS(IncapField("ENT_PART")));
}

void TDtmNmIncap::HabilitarCentroAsistencia(bool pBoHabilita) {
  for (const char* name : {"lblRucCasi", "DBERucCasi", "lblDesCasi", "DBEDesCasi"})
    rules::SetControl(*this, name, pBoHabilita);
  for (const char* field : {"RUC_CASI", "DES_CASI"})
    if (TColumn* column = rules::GridColumn(*this, field)) column->SetReadOnly(!pBoHabilita);
  const TDataSetState state = QryNmIncap->State();
  if (!pBoHabilita && (state == dsEdit || state == dsInsert)) {
    IncapField("RUC_CASI").Clear();
    IncapField("DES_CASI").Clear();
  }
}

}  // namespace zn

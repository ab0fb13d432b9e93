/*
 * Builds the incapacity data module from its definition tables and gives it a connection, a main
 * form and access to general parameters. Construction goes from datasets to fields to data sources
 * and ends with the binding of the rules, because each stage uses member pointers that an earlier
 * one filled. Linking a main form hands its connection to the datasets, and unlinking takes it
 * back. Parameter reads keep two datasets open as a cache, whereas the country query borrows the
 * shared QryTemporal.
 */
#include "records/dtm_nm_incap.h"

#include <cstdlib>
#include <exception>

#include "platform/data/connection.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap_datasets.h"
#include "records/qry_nm_incap_fields.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

TDtmNmIncap* DtmNmIncap = nullptr;

namespace {

// Binds a rule of the data module to a field event.
void Bind(TFieldNotifyEvent& event, TDtmNmIncap* dtm, TIncapFieldHandler handler) {
  // A table entry without a rule leaves the event as it was, so binding an empty handler does not
  // clear an earlier one.
  if (!handler) return;
  // The closure keeps a raw pointer to the module, so the event must not fire once the module is
  // destroyed.
  event = [dtm, handler](TField& sender) { (dtm->*handler)(sender); };
}

}  // namespace

TDtmNmIncap::TDtmNmIncap() {
  // Must run first: the field steps and the source table below dereference or copy the dataset
  // members, which are null until this call assigns them.
  CreateDataSets();
  CreateIncapFields();
  CreateIncRecla();
  using TSourceMember = TDataSource* TDtmNmIncap::*;
  const std::pair<TSourceMember, TClientDataSet*> sources[] = {
      {&TDtmNmIncap::DtsNmConce, QryNmConce},
      {&TDtmNmIncap::DtsNmParco, QryNmParco},
      {&TDtmNmIncap::DtsGnInfno, QryGnInfno},
      {&TDtmNmIncap::DtsGnArchi, QryGnArchi},
  };
  for (const auto& [member, dataset] : sources) {
    auto ds = std::make_unique<TDataSource>();
    ds->SetDataSet(dataset);
    // The member only observes; ownership passes to data_sources_ on the next line, so the raw
    // pointer has to be taken before the move.
    this->*member = ds.get();
    data_sources_.push_back(std::move(ds));
  }
  if (const char* nit = std::getenv("ZN_NIT_ESPECIAL")) gStNitEspecial = nit;
  DataModuleCreate(this);
  // A second module created while one is registered does not replace it.
  if (!DtmNmIncap) DtmNmIncap = this;
}

TDtmNmIncap::~TDtmNmIncap() {
  if (DtmNmIncap == this) DtmNmIncap = nullptr;
  // The data sources go before the datasets they watch.
  data_sources_.clear();
}

void TDtmNmIncap::CreateDataSets() {
  for (const TDtmDataSetDef& def : DtmNmIncapDataSetDefs()) {
    std::unique_ptr<TClientDataSet> ds;
    // Stays null for a plain TClientDataSet; the steps below use it to tell which kind was built,
    // since ds has only the base type.
    SClientDataSet* sds = nullptr;
    if (def.SMember) {
      auto p = std::make_unique<SClientDataSet>();
      sds = p.get();
      this->*def.SMember = sds;
      ds = std::move(p);
    } else {
      ds = std::make_unique<TClientDataSet>();
      this->*def.CMember = ds.get();
    }
    ds->SetName(def.Name);
    ds->SetProviderName(ProviderNameOf(def));
    // Declared first, so that the statement keeps their order and types.
    for (const TDtmParamDef& p : def.Params) ds->Params().CreateParam(p.DataType, p.Name);
    if (def.Sql) {
      if (sds)
        sds->SQL().SetText(def.Sql);
      else
        ds->SetCommandText(def.Sql);
    }
    if (sds) {
      sds->SetSMainTable(def.MainTable);
      sds->SetCompany(0);
    }
    // A definition without a filter leaves the dataset's filtering untouched.
    if (def.Filter) {
      ds->SetFilter(def.Filter);
      ds->SetFiltered(true);
    }
    // Both lists describe the same objects: datasets_ gives plain pointers for walking,
    // owned_datasets_ keeps them alive. The pointer is stored before the move empties ds.
    datasets_.push_back(ds.get());
    owned_datasets_.push_back(std::move(ds));
  }
}

void TDtmNmIncap::CreateIncapFields() {
  QryNmIncap->SetAutoCalcFields(false);
  for (const TIncapFieldDef& def : QryNmIncapFieldDefs()) {
    TField* f = QryNmIncap->AddField(CreateIncapField(def));
    Bind(f->OnValidate, this, def.OnValidate);
    Bind(f->OnChange, this, def.OnChange);
  }
}

void TDtmNmIncap::CreateIncRecla() {
  // The same columns as the incapacity record; the rules bound to the incapacity record's
  // fields are not bound here (the dataset's own handlers work on QryNmIncap).
  for (const char* name : QryIncReclaFieldNames())
    QryIncRecla->AddField(CreateIncapField(*FindIncapFieldDef(name)));
}

void TDtmNmIncap::DataModuleCreate(TComponent* /*Sender*/) {
  // The condition is appended as text, so kNmEntidSql must already end inside a WHERE clause.
  QryNmEntidARP->SetCommandText(std::string(kNmEntidSql) + " and tip_enti = UPPER('ARP') ");
  QryNmEntid->SetCommandText(std::string(kNmEntidSql) + " and tip_enti = UPPER('EPS') ");
  // The day count's change handler, as the field table binds it.
  Bind(IncapField("num_dias").OnChange, this, FindIncapFieldDef("num_dias")->OnChange);
  gStSqlOrig = Trim(QryNmIncap->CommandText());
  // The record's life cycle and the employee, contract and entity rules.
  BindLifeCycleHandlers();
  BindEmployeeRules();
  BindAttachmentHandlers();
  BindDisplayRules();
  BindSaveRules();
  BindDateRules();
}

// ---- Main form and connection ------------------------------------------------------------------

void TDtmNmIncap::BindMainForm(IMainFormLink& form) {
  // Linking the same form again keeps the undo journal; a different form drops it, because its
  // entries refer to the previous form's controls.
  if (main_form_ != &form) protected_undo_.clear();
  main_form_ = &form;
  // The view may carry no base form yet; the datasets and the look-up then get null instead of a
  // connection and a company list.
  TfrmFormaMaestro* base = form.Link().Form;
  SetRemoteServer(base ? base->DCOMCnction : nullptr);
  IncapField("DtfNmbEmpresa").SetLookupDataSet(base ? base->CdsGnEmpre : nullptr);
}

void TDtmNmIncap::UnbindMainForm(IMainFormLink& form) {
  if (main_form_ != &form) return;
  main_form_ = nullptr;
  protected_undo_.clear();  // it points at the form's controls
  // The connection and the look-up dataset come from the form, so no pointer to them may remain
  // after it unlinks.
  SetRemoteServer(nullptr);
  IncapField("DtfNmbEmpresa").SetLookupDataSet(nullptr);
}

TMainFormLinkView& TDtmNmIncap::MainForm() const {
  if (!main_form_) throw Exception("Pantalla principal no disponible");
  return main_form_->Link();
}

void TDtmNmIncap::SetRemoteServer(SDCOMConnection* connection) {
  for (TClientDataSet* ds : datasets_) ds->SetRemoteServer(connection);
}

TClientDataSet* TDtmNmIncap::FindDataSet(std::string_view name) const {
  for (TClientDataSet* ds : datasets_)
    if (SameText(ds->Name(), name)) return ds;
  return nullptr;
}

std::vector<TDataSource*> TDtmNmIncap::DataSources() const {
  std::vector<TDataSource*> out;
  for (const auto& ds : data_sources_) out.push_back(ds.get());
  return out;
}

// ---- General parameters -----------------------------------------------------------------------

Variant TDtmNmIncap::ObtValDigiFlag(const std::string& pStCodVari) {
  try {
    return ReadDigiFlag(pStCodVari);
  } catch (const Exception& e) {
    throw Exception("Error leyendo DIGIFLAG " + QuotedStr(pStCodVari) + ": " + e.Message());
  } catch (const std::exception& e) {
    throw Exception("Error leyendo DIGIFLAG " + QuotedStr(pStCodVari) + ": " + e.what());
  }
}

Variant TDtmNmIncap::ReadDigiFlag(const std::string& pStCodVari) {
  const int company = Application().Tag();

  // 1. The company row, re-read only for another company.
  TParam& pEmpr = QryGnEmpre->ParamByName("PSM_COD_EMPR");
  // The null test comes before the comparison, so a parameter never given counts as another
  // company and forces a read.
  if (!QryGnEmpre->Active() || pEmpr.IsNull() || pEmpr.AsInteger() != company) {
    QryGnEmpre->Close();
    pEmpr.SetAsSmallInt(company);
    QryGnEmpre->Open();
  }
  const int country = QryGnEmpre->FieldByName("PAI_EMPR").AsInteger();

  // 2. The cache of the country's and the company's rows.
  TParam& pPais = QryGnDigif->ParamByName("P_PAI_VARI");
  TParam& pEmp = QryGnDigif->ParamByName("P_EMP_VARI");
  // Both keys must match: moving from company 3 to company 5 in the same country still reloads the
  // rows.
  if (!QryGnDigif->Active() || pPais.IsNull() || pPais.AsInteger() != country || pEmp.IsNull() ||
      pEmp.AsInteger() != company) {
    QryGnDigif->Close();
    pPais.SetAsInteger(country);
    pEmp.SetAsInteger(company);
    QryGnDigif->Open();
  }

  // 3. The code, compared whole and case-sensitively; the most specific row wins (a company's
  // own row before a country's, either before the row for all), the first of equals.
  QryGnDigif->SetFiltered(false);
  // A filter left on the cache would hide rows from the scan below and could make a more general
  // row win.
  QryGnDigif->SetFilter("");
  TField& code = QryGnDigif->FieldByName("COD_VARI");
  TField& value = QryGnDigif->FieldByName("VAL_VARI");
  TField& pais = QryGnDigif->FieldByName("PAI_VARI");
  TField& emp = QryGnDigif->FieldByName("EMP_VARI");
  // Starts below the lowest rank, 0, so that a row for all companies and countries can still be
  // chosen.
  int bestRank = -1;
  int bestRecNo = 0;
  std::string best;
  for (QryGnDigif->First(); !QryGnDigif->Eof(); QryGnDigif->Next()) {
    if (code.AsString() != pStCodVari) continue;
    // The company weighs more than the country: a row with both scores 3, company only 2, country
    // only 1, neither 0. With rows scoring 1 and 2 for one code, the company's row is returned.
    const int rank = (emp.AsInteger() != 0 ? 2 : 0) + (pais.AsInteger() != 0 ? 1 : 0);
    if (rank > bestRank) {
      bestRank = rank;
      // The scan runs on to the end of the dataset, so the winner's position is kept to return the
      // cursor to it afterwards.
      bestRecNo = QryGnDigif->RecNo();
      best = Trim(value.AsString());
    }
  }
  // Only a missing code gives "0"; a row whose value is blank gives an empty text. The cursor is
  // not repositioned here.
  if (bestRank < 0) return Variant("0");
  QryGnDigif->SetRecNo(bestRecNo);
  return Variant(best);
}

int16_t TDtmNmIncap::ConsultaPaisEmpresa(int16_t pSmCodEmpr) {
  // QryTemporal is shared with other rules and may still be open on another statement, so it is
  // closed before its text changes. A caller reading its own result from it loses that result
  // here.
  QryTemporal->Close();
  QryTemporal->SetCommandText(" select pai_empr from gn_empre where cod_empr = :psmcod_empr");
  QryTemporal->ParamByName("psmcod_empr").SetAsSmallInt(pSmCodEmpr);
  QryTemporal->Open();
  if (QryTemporal->IsEmpty()) return 0;
  TField& pais = QryTemporal->FieldByName("pai_empr");
  return pais.IsNull() ? int16_t(0) : int16_t(pais.AsInteger());
}

}  // namespace zn

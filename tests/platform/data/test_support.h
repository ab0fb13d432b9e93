// Shared fixture of the data layer's tests: a fake server holding a small NM_INCAP table, and
// the persistent fields of a dataset over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "rtl/date_time.h"
#include "tests/platform/data/fake_app_server.h"

namespace zn::testing {

inline Variant D(int y, int m, int d) {
  return Variant::Date(EncodeDate(y, m, d));
}

// NM_INCAP with four rows (company 1: sequences 1..3; company 2: sequence 1) behind the
// providers "DtsPNmIncap" and "DtsPTemporal"; GN_EMPRE behind "DtsPGnEmpre".
inline std::shared_ptr<FakeDatabase> MakeDatabase() {
  auto db = std::make_shared<FakeDatabase>();
  FakeTable& t = db->Table("NM_INCAP");
  using T = TFieldType;
  t.Columns = {{"COD_EMPR", T::ftSmallint, 0, true},   {"RMT_INCA", T::ftInteger, 0, true},
               {"COD_EMPL", T::ftFloat, 0, true},      {"NRO_CONT", T::ftString, 12, true},
               {"NUM_DIAS", T::ftFloat, 0, false},     {"FEC_DESD", T::ftDateTime, 0, false},
               {"FEC_HAST", T::ftDateTime, 0, false},  {"OBS_ERVA", T::ftFixedChar, 255, false},
               {"EST_INCA", T::ftFixedChar, 1, false}, {"VAL_INCA", T::ftCurrency, 0, false}};
  t.Sequence = "RMT_INCA";
  auto N = Variant::Null();
  t.Rows = {
      {1, 1, 100.0, "C1", 10.0, D(2024, 1, 1), D(2024, 1, 10), "first", "A", 1000.5},
      {1, 2, 200.0, "C2", 5.0, D(2024, 2, 1), D(2024, 2, 5), N, "P", 0.0},
      {1, 3, 100.0, "C3", 3.0, D(2024, 3, 1), D(2024, 3, 3), "third", "A", N},
      {2, 1, 300.0, "C4", 30.0, D(2024, 4, 1), D(2024, 4, 30), "other", "N", 99.0},
  };
  FakeTable& e = db->Table("GN_EMPRE");
  e.Columns = {{"COD_EMPR", T::ftSmallint, 0, true}, {"INI_EMPR", T::ftString, 10, false}};
  e.Rows = {{1, "ZOL"}, {2, "ACM"}};
  db->Providers = {
      {"DtsPNmIncap", "NM_INCAP"}, {"DtsPTemporal", "NM_INCAP"}, {"DtsPGnEmpre", "GN_EMPRE"}};
  return db;
}

// A connection whose open server is a FakeAppServer on `db`.
struct FakeConnection {
  explicit FakeConnection(std::shared_ptr<FakeDatabase> db) {
    auto s = std::make_unique<FakeAppServer>(std::move(db));
    server = s.get();
    connection.Attach(std::move(s));
  }
  SDCOMConnection connection;
  FakeAppServer* server;
};

// The record model's kind of persistent fields: key fields found again by value, update-only
// fields, a required money field, a calculated and a look-up field.
inline void AddIncapFields(TDataSet& ds, TDataSet* companies = nullptr) {
  TProviderFlags key{pfInUpdate, pfInWhere, pfInKey};
  TProviderFlags updateOnly{pfInUpdate};
  auto* f1 = ds.AddField<TSmallintField>("cod_empr");
  f1->SetDisplayLabel("Código Empresa");
  f1->SetProviderFlags(key);
  ds.AddField<TIntegerField>("rmt_inca")->SetProviderFlags(key);
  auto* empl = ds.AddField<TFloatField>("cod_empl");
  empl->SetDisplayLabel("Identificación");
  empl->SetRequired(true);
  empl->SetProviderFlags(key);
  ds.AddField<TStringField>("nro_cont", 12)->SetProviderFlags(key);
  ds.AddField<TFloatField>("num_dias")->SetProviderFlags(updateOnly);
  ds.AddField<TDateTimeField>("fec_desd")->SetProviderFlags(updateOnly);
  ds.AddField<TDateTimeField>("fec_hast")->SetProviderFlags(updateOnly);
  ds.AddField<TStringField>("obs_erva", 255, true)->SetProviderFlags(updateOnly);
  ds.AddField<TStringField>("EST_INCA", 1, true);
  auto* val = ds.AddField<TFloatField>("val_inca", true);
  val->SetDisplayLabel("Valor incapacidad");
  ds.AddField(TFieldType::ftString, "DtfNomEmpl", 30, fkCalculated);
  if (companies) {
    auto* lk = ds.AddField(TFieldType::ftString, "DtfNmbEmpresa", 10, fkLookup);
    lk->SetLookupDataSet(companies);
    lk->SetKeyFields("cod_empr");
    lk->SetLookupKeyFields("COD_EMPR");
    lk->SetLookupResultField("INI_EMPR");
  }
}

}  // namespace zn::testing

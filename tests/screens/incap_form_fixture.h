// The main form and the incapacity data module on a demo database of their own (SQLite, or a
// PostgreSQL schema when ZN_PG_CONNINFO is set), loaded as the module's load does, with the
// scripted UiHost answering and a recording server between the form's connection and the
// embedded server, so that tests see every property put, apply and data request in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/app_server.h"
#include "platform/data/client_dataset.h"
#include "platform/host/gn_libre.h"
#include "platform/ui/scripted_ui_host.h"
#include "records/dtm_nm_incap.h"
#include "rtl/date_time.h"
#include "screens/dtm_reporte.h"
#include "screens/frm_nm_incap.h"
#include "tests/screens/test_db.h"

namespace zn::testing {

// IAppServer in front of the embedded server: forwards every call and logs, in order,
//   "<Property>=0|1"        for each property put,
//   "apply <provider>"      for each apply (" failed" appended when rows came back),
//   "request <five 0|1>"    for each data request.
// DataAnswer, when set, replaces the data request's answer; FailClock makes
// BuscarFechaServidor raise; FailProvider makes every read of that provider raise.
class TRecordingServer : public IAppServer {
 public:
  explicit TRecordingServer(std::unique_ptr<IAppServer> inner) : inner_(std::move(inner)) {}

  std::vector<std::string> Events;
  // Rows asked of the providers (not logged in Events).
  int GetRecordsCalls = 0;
  std::string DataAnswer;
  bool FailClock = false;
  std::string FailProvider;

  // The logged events that start with `prefix`.
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const;
  // The logged events except those that start with `prefix` (the 100 % mirror that every record
  // move puts, say).
  std::vector<std::string> EventsWithout(const std::string& prefix) const;

  TDataPacket AS_GetRecords(const std::string& ProviderName, const std::string& CommandText,
                            const std::vector<TParamValue>& Params) override;
  TApplyResult AS_ApplyUpdates(const std::string& ProviderName, const TDelta& Delta) override;
  Variant AS_DataRequest(const std::string& ProviderName, const Variant& Data) override;
  Variant Invoke(const std::string& Member, std::vector<Variant>& Args) override;
  Variant GetProperty(const std::string& Name) override;
  void SetProperty(const std::string& Name, const Variant& Value) override;

 private:
  std::unique_ptr<IAppServer> inner_;
};

// The server's clock in these tests: far from the client's.
TDateTime FixedServerTime();

class IncapFormTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the module for `company` (data modules, form, set-up, company change); unloads a
  // loaded one first. The recording server is attached after the set-up.
  void Load(const std::string& company);
  void Unload();

  // Direct access to the test's own database copy.
  void Exec(const std::string& sql, const std::vector<TParamValue>& params = {});
  Variant Scalar(const std::string& sql, const std::vector<TParamValue>& params = {});
  static TParamValue P(const char* name, Variant value) {
    return {name, TFieldType::ftUnknown, std::move(value)};
  }

  SClientDataSet& Q() { return *dtm_->QryNmIncap; }
  TField& Field(const char* name) { return dtm_->QryNmIncap->FieldByName(name); }
  // Moves the list to the row of company 1 with that sequence (asserts it is there).
  void GoTo(int rmtInca);

  std::string name_;
  TTestDb db_;
  TScriptedUiHost ui_;
  std::unique_ptr<TDtmGnLibre> libre_;
  std::unique_ptr<TDtmNmIncap> dtm_;
  std::unique_ptr<TDtmReporte> reporte_;
  std::unique_ptr<TfrmNmIncap> form_;
  TRecordingServer* server_ = nullptr;  // owned by the form's connection

 private:
  std::unique_ptr<appserver::TDatabase> direct_;
};

}  // namespace zn::testing

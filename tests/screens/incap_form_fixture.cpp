/*
 * Gives each test its own demo database and a loaded incapacity form whose server calls pass
 * through a recorder. SetUp picks the database by test parameter, opens a direct connection and
 * calls Load, which fills the session globals, builds the modules and form, and attaches the
 * recorder. Calls from the form's connection reach the recorder, which may log them or raise, and
 * then the embedded server. Exec and Scalar use the direct connection instead, so they leave no
 * events. TearDown unloads everything before it drops the database.
 */
#include "tests/screens/incap_form_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "appserver/embedded_server.h"
#include "platform/data/connection.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::testing {

// ---- Recording server
// ----------------------------------------------------------------------------

std::vector<std::string> TRecordingServer::EventsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  // An event shorter than the prefix never matches, and an empty prefix matches every event.
  for (const std::string& e : Events)
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}

std::vector<std::string> TRecordingServer::EventsWithout(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& e : Events)
    if (e.compare(0, prefix.size(), prefix) != 0) out.push_back(e);
  return out;
}

TDataPacket TRecordingServer::AS_GetRecords(const std::string& ProviderName,
                                            const std::string& CommandText,
                                            const std::vector<TParamValue>& Params) {
  // Raises before counting, so a refused read leaves GetRecordsCalls as it was.
  if (!FailProvider.empty() && SameText(ProviderName, FailProvider))
    throw EDatabaseError("El proveedor " + ProviderName + " no responde");
  ++GetRecordsCalls;
  return inner_->AS_GetRecords(ProviderName, CommandText, Params);
}

TApplyResult TRecordingServer::AS_ApplyUpdates(const std::string& ProviderName,
                                               const TDelta& Delta) {
  // Applied first because the event text depends on the result; if the inner call raises, nothing
  // is logged.
  TApplyResult result = inner_->AS_ApplyUpdates(ProviderName, Delta);
  Events.push_back("apply " + ProviderName + (result.Errors.empty() ? "" : " failed"));
  return result;
}

Variant TRecordingServer::AS_DataRequest(const std::string& ProviderName, const Variant& Data) {
  std::string flags;
  // One digit per array element: true, false, true, false, false is logged as "request 10100".
  for (size_t i = 0; i < Data.ArrayLength(); ++i) flags += Data[i].AsBoolean() ? '1' : '0';
  Events.push_back("request " + flags);
  // The real request runs even when DataAnswer is set, so its effects on the server still happen
  // and only the answer is swapped.
  Variant answer = inner_->AS_DataRequest(ProviderName, Data);
  return DataAnswer.empty() ? answer : Variant(DataAnswer);
}

Variant TRecordingServer::Invoke(const std::string& Member, std::vector<Variant>& Args) {
  if (FailClock && SameText(Member, "BuscarFechaServidor"))
    throw EDatabaseError("El reloj del servidor no responde");
  return inner_->Invoke(Member, Args);
}

Variant TRecordingServer::GetProperty(const std::string& Name) {
  return inner_->GetProperty(Name);
}

void TRecordingServer::SetProperty(const std::string& Name, const Variant& Value) {
  // Logged before forwarding, so a put that the inner server rejects still appears in Events.
  Events.push_back(Name + "=" + (Value.AsBoolean() ? "1" : "0"));
  inner_->SetProperty(Name, Value);
}

TDateTime FixedServerTime() {
  return EncodeDate(2031, 5, 6) + EncodeTime(7, 8, 9, 0);
}

// ---- Fixture
// -------------------------------------------------------------------------------------

void IncapFormTest::SetUp() {
  appserver::RegisterEmbeddedServers();
  appserver::SetServerClock([] { return FixedServerTime(); });
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Drops the driver suffix and keeps at most 40 characters: "PostErrors/sqlite" gives
  // "posterrors". Names that agree in their first 40 characters would share a database name.
  test = LowerCase(test.substr(0, std::min<size_t>(test.find('/'), 40)));
  for (char& c : test)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  name_ = "zn_lc_" + test;
  if (std::string(GetParam()) == "sqlite") {
    db_ = SqliteDemoDb(name_);
  } else {
    db_ = PostgresDemoDb(name_);
    // An empty Protocol means there is no PostgreSQL to use. FAIL and GTEST_SKIP both return here,
    // so Load never runs, yet GoogleTest still calls TearDown, which must cope with nothing
    // loaded.
    if (db_.Protocol.empty()) {
      const char* req = std::getenv("ZN_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "ZN_PG_CONNINFO is required (ZN_REQUIRE_PG=1)";
      GTEST_SKIP() << "ZN_PG_CONNINFO is not set: PostgreSQL tests of the main form skipped";
    }
  }
  direct_ = db_.Open();
  Load("1");
}

void IncapFormTest::TearDown() {
  Unload();
  direct_.reset();
  if (!db_.Protocol.empty()) db_.Drop();
  appserver::SetServerClock({});
  ResetSession();
  Application().SetTag(0);
  EXPECT_TRUE(ui_.Failures().empty()) << ::testing::PrintToString(ui_.Failures());
  // A scripted answer whose question never came fails the test here.
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
}

void IncapFormTest::Load(const std::string& company) {
  Unload();
  ResetSession();
  gStProtocolo = db_.Protocol;
  if (db_.Protocol == "sqlite")
    gStAliasCnx = db_.Target;
  else
    gStParSrv = db_.Target;
  gStParUsu = kTestUser;
  gStParPas = TestPassword();
  gStParEmp = company;
  Application().SetTag(0);
  libre_ = std::make_unique<TDtmGnLibre>();
  DtmGnLibre = libre_.get();
  dtm_ = std::make_unique<TDtmNmIncap>();
  reporte_ = std::make_unique<TDtmReporte>();
  DtmReporte = reporte_.get();
  form_ = std::make_unique<TfrmNmIncap>();
  form_->DoCreate();
  auto recording = std::make_unique<TRecordingServer>(appserver::OpenEmbeddedServer(db_.Params()));
  // Taken before the move, which empties the unique_ptr. Every Load makes a new recorder, so
  // events, DataAnswer and failure switches set earlier are gone and must be set again.
  server_ = recording.get();
  form_->DCOMCnction->Attach(std::move(recording));
}

void IncapFormTest::Unload() {
  // Cleared first because the recorder dies with the form's connection. The rest goes in reverse
  // order of Load, the form before the data modules, and a repeated call is harmless.
  server_ = nullptr;
  if (form_) FreeComponent(form_);
  form_.reset();
  reporte_.reset();
  DtmReporte = nullptr;
  dtm_.reset();
  libre_.reset();
  DtmGnLibre = nullptr;
}

void IncapFormTest::Exec(const std::string& sql, const std::vector<TParamValue>& params) {
  direct_->Execute(sql, params);
}

Variant IncapFormTest::Scalar(const std::string& sql, const std::vector<TParamValue>& params) {
  auto r = direct_->Query(sql, params);
  // No row and a stored NULL both come back as Null, so a test that must tell them apart needs a
  // COUNT.
  if (r.Rows.empty() || r.Rows[0].empty()) return Variant::Null();
  return r.Rows[0][0];
}

void IncapFormTest::GoTo(int rmtInca) {
  // A miss is a fatal failure but returns only from GoTo; the calling test carries on from the
  // current row unless it checks HasFatalFailure.
  ASSERT_TRUE(Q().Locate("cod_empr;rmt_inca", VarArrayOf({1, rmtInca})))
      << "no incapacity " << rmtInca << " of company 1";
}

}  // namespace zn::testing

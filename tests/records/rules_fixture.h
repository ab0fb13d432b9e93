// A fixture for the rules that reach into the main form: the incapacity data module on a demo
// database of its own (SQLite, or a PostgreSQL schema when ZN_PG_CONNINFO is set) behind the
// embedded server, linked to a small stand-in main form: the host's base form with the controls
// a test adds, its data source on the incapacity record and its connection on the database.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "platform/data/connection.h"
#include "platform/data/data_source.h"
#include "platform/host/forma_maestro.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap.h"
#include "rtl/sys_utils.h"
#include "tests/records/records_test_db.h"

namespace zn::testing {

// The base form with the link the data module reads: company and user text.
class TStandInForm : public TfrmFormaMaestro, public IMainFormLink {
 public:
  TStandInForm() {
    link_.Form = this;
    link_.gStCodEmpr = &gStCodEmpr;
    link_.gStCodUsua = &gStCodUsua;
    // Every movement allowed: the permission check has tests of its own.
    link_.ValidarPermisoMovi = [](TDataSet&, const std::string&, bool) {};
  }
  TMainFormLinkView& Link() override { return link_; }

  std::string gStCodEmpr;
  std::string gStCodUsua;

 private:
  TMainFormLinkView link_;
};

class RulesDbTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    appserver::RegisterEmbeddedServers();
    // One database per test and process; PostgreSQL keeps 63 characters of a schema name.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    name_ = "zn_rul_" + LowerCase(test.substr(0, std::min<size_t>(test.find('/'), 40))) + "_" +
            std::to_string(::getpid());
    db_ = DemoDb(GetParam(), name_);
    if (db_.Protocol.empty()) {
      const char* req = std::getenv("ZN_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "ZN_PG_CONNINFO is required (ZN_REQUIRE_PG=1)";
      GTEST_SKIP() << "ZN_PG_CONNINFO is not set: PostgreSQL rule tests skipped";
    }
    direct_ = db_.Open();
    saved_tag_ = Application().Tag();
    Application().SetTag(1);
    dtm_ = std::make_unique<TDtmNmIncap>();
    form_ = std::make_unique<TStandInForm>();
    form_->gStCodEmpr = "1";
    form_->gStCodUsua = "ADMIN";
    form_->DCOMCnction->SetConnectionParams(db_.Params());
    form_->dtsFrm->SetDataSet(dtm_->QryNmIncap);
    form_->DBQbe1->SetDataset(dtm_->QryNmIncap);
    dtm_->BindMainForm(*form_);
  }
  void TearDown() override {
    if (dtm_ && form_) dtm_->UnbindMainForm(*form_);
    FreeComponent(form_);
    dtm_.reset();
    direct_.reset();
    Application().SetTag(saved_tag_);
    if (!db_.Protocol.empty()) DropDemoDb(db_, name_);
  }

  static TParamValue P(const char* name, Variant v) { return {name, TFieldType::ftUnknown, v}; }
  void Exec(const std::string& sql, const std::vector<TParamValue>& params = {}) {
    direct_->Execute(sql, params);
  }
  TField& Field(const char* name) { return dtm_->QryNmIncap->FieldByName(name); }

  std::string name_;
  TRecordsDb db_;
  std::unique_ptr<appserver::TDatabase> direct_;
  std::unique_ptr<TDtmNmIncap> dtm_;
  std::unique_ptr<TStandInForm> form_;
  int saved_tag_ = 0;
};

}  // namespace zn::testing

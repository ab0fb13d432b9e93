// The component table of the incapacity data module: its 110 datasets in stream order, each
// with its class, provider, updatable table, streamed statement, declared parameters and client
// filter. TDtmNmIncap's constructor builds the datasets from it; nothing is derived from text at
// run time except the provider names that follow the naming rule.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/app_server.h"

namespace zn {

class TDtmNmIncap;
class SClientDataSet;
class TClientDataSet;

struct TDtmParamDef {
  const char* Name;
  TFieldType DataType = TFieldType::ftUnknown;  // ftUnknown: taken from the first value set
};

struct TDtmDataSetDef {
  TDtmDataSetDef(const char* name, SClientDataSet* TDtmNmIncap::*sMember,
                 TClientDataSet* TDtmNmIncap::*cMember, const char* provider = nullptr,
                 const char* mainTable = "", const char* sql = nullptr,
                 std::vector<TDtmParamDef> params = {}, const char* filter = nullptr)
      : Name(name),
        SMember(sMember),
        CMember(cMember),
        Provider(provider),
        MainTable(mainTable),
        Sql(sql),
        Params(std::move(params)),
        Filter(filter) {}

  const char* Name;
  // The member that receives the dataset: SMember for the host's SClientDataSet, CMember for
  // the three plain client datasets (exactly one is set).
  SClientDataSet* TDtmNmIncap::*SMember;
  TClientDataSet* TDtmNmIncap::*CMember;
  // nullptr: the naming rule (DefaultProviderName).
  const char* Provider;
  const char* MainTable;
  // The streamed statement, lines separated by '\n' (the fixed command text of a plain client
  // dataset); nullptr when the dataset streams none (the server's provider holds it, or the
  // rules set it before opening).
  const char* Sql;
  // Declared parameters, in stream order. Parameters of the statement that are not declared
  // here follow in the order they appear.
  std::vector<TDtmParamDef> Params;
  // A client filter streamed active, or nullptr.
  const char* Filter;
};

// The statement of the company's branch-0 entities; the entity datasets stream it and the
// creation handler appends the entity type.
extern const char* const kNmEntidSql;

// The table, in stream order (110 entries).
const std::vector<TDtmDataSetDef>& DtmNmIncapDataSetDefs();

// "DtsP" followed by the dataset name without its leading "Qry" (QryNmPainc -> DtsPNmPainc,
// Qry_GnEmpre -> DtsP_GnEmpre); a name without the prefix is kept whole.
std::string DefaultProviderName(std::string_view datasetName);

// The provider of a table entry: its own name when it has one, else the rule.
std::string ProviderNameOf(const TDtmDataSetDef& def);

}  // namespace zn

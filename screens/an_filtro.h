// TZAnFiltro: the readable Spanish description of the list's filter that both reports print
// under "Filtros de información QBE".
//
// The query-by-example button puts its condition into the incapacity dataset's statement; the
// describer cuts that condition out of the statement (after the keyword it is given, up to
// ORDER BY), parses the whole statement with the join analyser only to learn its tables' names
// and aliases, strips "<alias>." and "<table>." prefixes, and replaces operators, the dataset's
// field names and the employee columns by Spanish words (the tables in an_filtro.cpp).
//
// User values are data, never words to translate: every quoted literal of the condition is set
// aside before the replacements and put back after them as the person typed it (between single
// quotes, a doubled quote read back as one; in the literal of a LIKE the wildcards of "contains"
// around the value are dropped). A value holding AND, a field name, a quote, a percent sign, a
// parenthesis or a semicolon thus prints unchanged and changes nothing around it.
// A parameter of the statement (":PCOD_EMPR_FRM", the base form's company) reads as the value
// the dataset binds to it, as the list was fetched with it.
//
// The general parameter Z0000241 of the company (matched through its parameter group COD_DIFL)
// and its country switches the description on; absent or "N" gives empty text without parsing.
//
// Use: one describer per description, freed at once (the report data module does so).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zn {

class SClientDataSet;
class SDCOMConnection;

namespace sqlp {
class TZSQLParser;
}

class TZAnFiltro {
 public:
  TZAnFiltro();
  ~TZAnFiltro();
  TZAnFiltro(const TZAnFiltro&) = delete;
  TZAnFiltro& operator=(const TZAnFiltro&) = delete;

  // The description of `pCdsQry`'s condition (its SQL text and its fields' display names),
  // reading the switch on `pCSRemoteServer` for company `pSmCodEmpr` of country `pSmPaiEmpr`;
  // `pStWhere` is the keyword after which the condition starts ("WHERE"). Empty text when the
  // switch is off, or the keyword does not occur. Errors of the server and of the parser
  // propagate.
  std::string AnalizarFiltro(SDCOMConnection* pCSRemoteServer, SClientDataSet& pCdsQry,
                             int16_t pSmCodEmpr, int16_t pSmPaiEmpr, const std::string& pStWhere);

  // The parameter dataset (open after a call, until the describer goes).
  SClientDataSet& QryGnDigif() { return *FQryGnDigif; }

 private:
  // The operator table, then "%", "(" and ")" removed.
  static std::string TraducirOperadores(const std::string& text);
  // The employee-column table, then every CR LF pair removed.
  static std::string TraducirCampos(const std::string& text);

  std::unique_ptr<SClientDataSet> FQryGnDigif;
  std::unique_ptr<sqlp::TZSQLParser> FParser;
};

}  // namespace zn

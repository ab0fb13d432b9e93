// The normaliser as the regular-expression replace-alls its walks stand for (PCRE2, in the
// same order), in the same frame (RewriteCode): what the differential test and the fuzz target
// hold FixSQLtext and its companions against.
#pragma once

#include <string>
#include <string_view>

#include "sqlparser/sql_tokenizer.h"

namespace zn::sqlp::oracle {

std::string FixSQLtext(std::string_view value,
                       const TSQLQuoteInfoCollection& quotes = TSQLQuoteInfoCollection());
std::string AgregarSaltoLineaEnToken(std::string_view value, std::string_view token);
std::string LimpiarSaltosDeLineaContinuos(std::string_view value);
std::string LimpiarSaltoDeLineaInicioFinal(std::string_view value);
std::string IdentificadoresEnMayusculas(std::string_view value);

}  // namespace zn::sqlp::oracle

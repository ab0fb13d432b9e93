#include "screens/an_filtro.h"

#include <cctype>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/data/params.h"
#include "rtl/regex.h"
#include "rtl/sys_utils.h"
#include "sqlanalysis/zsql_parser.h"

namespace zn {

namespace {

constexpr const char* kSqlDigif =
    "SELECT VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE COD_VARI = :PCODVARI "
    "AND (PAI_VARI = :PCODPAIS OR PAI_VARI = 0) "
    "AND (EMP_VARI = 0 OR EXISTS (SELECT 1 FROM GN_EMPRE E WHERE E.COD_EMPR = :PCODEMPR "
    "AND E.COD_DIFL = GN_DIGIF.EMP_VARI))";

struct TTraduccion {
  const char* De;
  const char* A;
};

// Applied in this order; "AND" goes before "BETWEEN" so that "X BETWEEN 1 AND 5" reads
// "X Entre 1 y 5".
constexpr TTraduccion kOperadores[] = {
    {"AND", " y "},
    {"OR", " o "},
    {"BETWEEN", " Entre "},
    {"<>", " Diferente a "},
    {"<=", " Menor o Igual a "},
    {">=", " Mayor o Igual a "},
    {"<", " Menor a "},
    {">", " Mayor a "},
    {"=", " Igual a "},
    {"IN", " Está en "},
    {"LIKE", " Que contenga "},
    {"IS NULL", " Es Nulo "},
    {"IS NOT NULL", " No Es Nulo "},
    {"NOT", " No "},
    {"UPPER", " "},
    {"RTRIM", " "},
    {"LTRIM", " "},
};

constexpr TTraduccion kCamposEmpleado[] = {
    {"COD_CARG", "Cargo"},
    {"COD_CCOS", "Centro de Costo"},
    {"COD_CENP", "Centro de Trabajo"},
    {"COD_AREA", "Area de Riesgo"},
    {"COD_GPRO", "Grupo de Prototipos"},
    {"COD_TNOM", "Clase de Nómina"},
    {"TIP_CONT", "Tipo de Contrato"},
    {"TIP_SALA", "Tipo de Salario"},
    {"FOR_PAGO", "Forma de Pago"},
    {"COD_ARBO", "Arbol"},
    {"IDE_ARBO", "Identificador de Arbol"},
    {"COD_NIV1", "Código Nivel 1"},
    {"COD_NIV2", "Código Nivel 2"},
    {"COD_NIV3", "Código Nivel 3"},
    {"COD_NIV4", "Código Nivel 4"},
    {"COD_NIV5", "Código Nivel 5"},
    {"COD_NIV6", "Código Nivel 6"},
    {"COD_NIV7", "Código Nivel 7"},
    {"RMT_NIVE", "Dependencia"},
    {"FEC_INGR", "Fecha de Contrato"},
    {"NOM_EMPL", "Nombres"},
    {"APE_EMPL", "Apellidos"},
    {"TIP_DOCU", "Tipo de Documento"},
    {"COD_INTE", "Código Interno"},
    {"SEX_EMPL", "Sexo"},
    {"NAC_IONA", "Nacionalidad"},
    {"FEC_NACI", "Fecha de Nacimiento"},
    {"EST_CIVI", "Estado Civil"},
    {"IND_ACTI", "Indicador de Actividad"},
};

// The quoted literals of a condition, set aside while the words around them are translated.
// Each stands in the text as DEL <index> DEL: DEL is no word character and no blank, so the
// operator patterns see it as they would see the quote, trimming keeps it, and no table name,
// field name or operator can match inside it.
constexpr char kMarca = '\x7f';

struct TLiterales {
  struct TLiteral {
    std::string Valor;  // as typed: the quotes taken off, a doubled quote read as one
    bool Like = false;  // the pattern of a LIKE
    bool Raw = false;   // written back as it stands (no quotes)
    char Escape = 0;    // the escape character of the LIKE's ESCAPE clause, or none
  };
  std::vector<TLiteral> Items;

  // `text` with its literals replaced by their marks; the rest upper-cased. A parameter
  // reference (":NAME") stands for the value the dataset binds to it: a number is written as
  // such, any other value is set aside as a literal; an unknown parameter is kept as written.
  std::string Apartar(const std::string& text, const TParams& params) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ':' && i + 1 < text.size() && IsWordChar(text[i + 1]) &&
          (i == 0 || text[i - 1] != ':')) {
        size_t j = i + 1;
        while (j < text.size() && IsWordChar(text[j])) ++j;
        const std::string name = text.substr(i + 1, j - i - 1);
        const TParam* p = params.FindParam(name);
        TLiteral lit;
        if (p && !p->IsNull() && p->Value().IsNumeric()) {
          out += VarToStr(p->Value());
          i = j;
          continue;
        }
        lit.Valor = p ? VarToStr(p->Value()) : text.substr(i, j - i);
        lit.Raw = !p;
        out += kMarca + IntToStr(int64_t(Items.size())) + kMarca;
        Items.push_back(std::move(lit));
        i = j;
        continue;
      }
      if (text[i] != '\'') {
        out += char(std::toupper(static_cast<unsigned char>(text[i])));
        ++i;
        continue;
      }
      TLiteral lit;
      std::string before = TrimRight(out);
      lit.Like = before.size() >= 4 && EndsText("LIKE", before) &&
                 (before.size() == 4 || !IsWordChar(before[before.size() - 5]));
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] != '\'') {
          lit.Valor += text[j];
        } else if (j + 1 < text.size() && text[j + 1] == '\'') {
          lit.Valor += '\'';
          ++j;
        } else {
          break;
        }
      }
      i = j < text.size() ? j + 1 : j;  // an unterminated literal runs to the end
      // The query by example writes "contains" as LIKE '%...%' ESCAPE '!', its wildcards in the
      // value escaped: the clause goes, and the value is read back as typed.
      if (lit.Like) {
        size_t k = i;
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
        if (k + 6 <= text.size() && SameText(text.substr(k, 6), "ESCAPE") &&
            (k + 6 == text.size() || !IsWordChar(text[k + 6]))) {
          size_t q = k + 6;
          while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
          if (q + 2 < text.size() && text[q] == '\'' && text[q + 1] != '\'' &&
              text[q + 2] == '\'') {
            lit.Escape = text[q + 1];
            i = q + 3;
          }
        }
      }
      out += kMarca + IntToStr(int64_t(Items.size())) + kMarca;
      Items.push_back(std::move(lit));
    }
    return out;
  }

  // `text` with every mark replaced by its literal.
  std::string Devolver(const std::string& text) const {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      size_t end = text[i] == kMarca ? text.find(kMarca, i + 1) : std::string::npos;
      int index = -1;
      if (end != std::string::npos && TryStrToInt(text.substr(i + 1, end - i - 1), index) &&
          index >= 0 && size_t(index) < Items.size()) {
        const TLiteral& lit = Items[size_t(index)];
        if (lit.Raw) {
          out += lit.Valor;
          i = end + 1;
          continue;
        }
        std::string valor = lit.Valor;
        // "Contains" wraps the value in wildcards; the value itself is what was typed.
        if (lit.Like && valor.size() >= 2 && valor.front() == '%' && valor.back() == '%')
          valor = valor.substr(1, valor.size() - 2);
        if (lit.Escape) {
          std::string typed;
          for (size_t k = 0; k < valor.size(); ++k) {
            if (valor[k] == lit.Escape && k + 1 < valor.size()) ++k;
            typed += valor[k];
          }
          valor = typed;
        }
        out += "'" + valor + "'";
        i = end + 1;
        continue;
      }
      out += text[i++];
    }
    return out;
  }

  static bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  }
};

}  // namespace

TZAnFiltro::TZAnFiltro()
    : FQryGnDigif(std::make_unique<SClientDataSet>()),
      FParser(std::make_unique<sqlp::TZSQLParser>()) {
  FQryGnDigif->SetName("QryGnDigif");
  FQryGnDigif->SetProviderName("DtsPTemporal");
  FQryGnDigif->SQL().SetText(kSqlDigif);
}

TZAnFiltro::~TZAnFiltro() = default;

std::string TZAnFiltro::TraducirOperadores(const std::string& text) {
  std::string out = text;
  auto ReemplazarExpresion = [&out](const std::string& pattern, const char* replacement) {
    TRegEx re(pattern, roIgnoreCase);
    if (re.IsMatch(out)) out = re.Replace(out, replacement);
  };
  for (const TTraduccion& t : kOperadores)
    ReemplazarExpresion(std::string("\\b\\s*") + t.De + "\\s*\\b", t.A);
  for (const char* c : {"%", "(", ")"}) out = StringReplace(out, c, "", rfReplaceAll);
  return out;
}

std::string TZAnFiltro::TraducirCampos(const std::string& text) {
  std::string out = text;
  for (const TTraduccion& t : kCamposEmpleado)
    out = StringReplace(out, t.De, t.A, rfReplaceAll | rfIgnoreCase);
  return StringReplace(out, "\r\n", "", rfReplaceAll);
}

std::string TZAnFiltro::AnalizarFiltro(SDCOMConnection* pCSRemoteServer, SClientDataSet& pCdsQry,
                                       int16_t pSmCodEmpr, int16_t pSmPaiEmpr,
                                       const std::string& pStWhere) {
  // 1, 2. The switch of the company and its country.
  SClientDataSet& digif = *FQryGnDigif;
  digif.SetRemoteServer(pCSRemoteServer);
  digif.Close();
  digif.ParamByName("PCODVARI").SetAsString("Z0000241");
  digif.ParamByName("PCODPAIS").SetAsInteger(pSmPaiEmpr);
  digif.ParamByName("PCODEMPR").SetAsInteger(pSmCodEmpr);
  digif.Open();
  if (digif.IsEmpty() || Trim(digif.FieldByName("VAL_VARI").AsString()) == "N") return {};

  // 3 - 6. The condition: after the keyword, up to ORDER BY. It is cut from the text as written
  // (upper-casing ASCII keeps every position), so that literals keep what the person typed.
  std::string sql;
  for (int i = 0; i < pCdsQry.SQL().Count(); ++i)
    sql += (i ? "\r\n" : "") + pCdsQry.SQL()[i];
  const std::string original = Trim(sql);
  const std::string T = UpperCase(original);
  if (pStWhere.empty()) return {};
  size_t where = T.find(pStWhere);
  if (where == std::string::npos) return {};
  size_t start = where + pStWhere.size();
  size_t end = T.find("ORDER BY");
  if (end == std::string::npos) end = T.size();
  if (end < start) end = start;
  TLiterales literales;
  std::string D =
      Trim(literales.Apartar(original.substr(start, end - start), pCdsQry.Params()));
  if (StartsStr("AND", D)) D = D.substr(3);
  D = Trim(D);

  // 7. Table prefixes, from the tables of the whole statement.
  FParser->SQLText().SetText(sql);
  FParser->DoTotalParse();
  sqlp::TCustomSQLStatement* statement = FParser->CurrentStatement();
  auto* tables = statement ? statement->AllTables() : nullptr;
  auto quitarPrefijo = [&D](const std::string& prefix) {
    D = StringReplace(UpperCase(Trim(D)), UpperCase(prefix) + ".", "",
                      rfReplaceAll | rfIgnoreCase);
  };
  if (tables) tables->First();
  for (; tables && !tables->Eof(); tables->Next()) {
    std::string alias = Trim(sqlp::TSQLTableList::TableAliasOf(tables));
    if (!alias.empty()) quitarPrefijo(alias);
    std::string name = Trim(sqlp::TSQLTableList::TableNameOf(tables));
    if (!name.empty()) quitarPrefijo(name);
  }

  // 8 - 10. Operators, the dataset's fields, the employee columns.
  D = TraducirOperadores(D);
  for (TField* f : pCdsQry.Fields())
    D = StringReplace(D, UpperCase(f->FieldName()), f->DisplayName(), rfReplaceAll | rfIgnoreCase);
  D = TraducirCampos(D);
  return literales.Devolver(D);
}

}  // namespace zn

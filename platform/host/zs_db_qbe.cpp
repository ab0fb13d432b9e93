/*
 * Turns field, operator and value choices into condition text and runs it on a client dataset.
 * Click or the program hands the choices to Aplicar; ArmarCondicion joins what OneCondition writes
 * for each one, with the column side from ColumnExpression and the value side from Literal. The
 * result then goes through Zquery, after sql_base_, or into the dataset's filter. The free
 * functions read the base's select list, so that a field can be traced to the expression that
 * yields it. SetDataset has to come first: without a dataset OneCondition refuses its field and
 * Zquery raises.
 */
#include "platform/host/zs_db_qbe.h"

#include <cctype>
#include <charconv>

#include "platform/data/client_dataset.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

TZSDBQbe::TElegirCondiciones TZSDBQbe::DialogoFiltro;

namespace {

bool IsAudit(const std::string& name) {
  return SameText(name, "ACT_USUA") || SameText(name, "ACT_HORA") || SameText(name, "ACT_ESTA");
}

bool IsIdentChar(char c) {
  // The cast matters because isalnum is undefined for negative values, which bytes above 127 of a
  // UTF-8 text are where char is signed.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// The items of the statement's select list ("" items for none), split at the commas outside
// parentheses and quotes, up to the FROM outside them.
std::vector<std::string> SelectItems(const std::string& sql) {
  std::vector<std::string> items;
  std::string text = Trim(sql);
  // The look at text[6] keeps a longer word that merely begins with SELECT from passing.
  if (!StartsText("SELECT", text) || (text.size() > 6 && IsIdentChar(text[6]))) return items;
  int depth = 0;
  size_t start = 6;
  for (size_t i = 6; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote needs no special case: 'it''s' is skipped as two literals side by side. A
      // quote that never closes makes the whole list empty.
      size_t j = text.find(c, i + 1);
      if (j == std::string::npos) return {};
      i = j;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && c == ',') {
      items.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    } else if (depth == 0 && (c == 'F' || c == 'f') && !IsIdentChar(text[i - 1]) &&
               StartsText("FROM", std::string_view(text).substr(i)) &&
               (i + 4 >= text.size() || !IsIdentChar(text[i + 4]))) {
      items.push_back(Trim(text.substr(start, i - start)));
      return items;
    }
  }
  // No FROM at depth 0 was reached, so the items gathered so far are dropped rather than returned
  // as a partial list.
  return {};
}

// Position of the last " AS " (any blanks, any case) outside parentheses and quotes.
size_t AliasPosition(const std::string& item) {
  // The result is the index of the A, so callers cut the name at +2. In "CAST(a AS INT) AS n" the
  // first AS lies in parentheses and is skipped; the result is 15 and the name "n".
  size_t found = std::string::npos;
  int depth = 0;
  for (size_t i = 0; i < item.size(); ++i) {
    char c = item[i];
    if (c == '\'' || c == '"') {
      size_t j = item.find(c, i + 1);
      if (j == std::string::npos) return std::string::npos;
      i = j;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && i > 0 && static_cast<unsigned char>(item[i - 1]) <= ' ' &&
               (c == 'A' || c == 'a') && i + 2 < item.size() &&
               (item[i + 1] == 'S' || item[i + 1] == 's') &&
               static_cast<unsigned char>(item[i + 2]) <= ' ') {
      found = i;
    }
  }
  return found;
}

// Whether an item of the select list gives the field (by its alias or its column name).
bool NombraCampo(const std::vector<std::string>& items, const TField& field) {
  for (const std::string& item : items) {
    size_t as = AliasPosition(item);
    std::string name = as != std::string::npos ? Trim(item.substr(as + 2)) : item;
    // Without an alias the qualifier is dropped: "e.cod_empl" is compared as "cod_empl".
    if (as == std::string::npos) {
      size_t dot = name.rfind('.');
      if (dot != std::string::npos) name = name.substr(dot + 1);
    }
    if (SameText(name, field.FieldName())) return true;
  }
  return false;
}

std::string NumberText(double v) {
  char buf[64];
  // to_chars ignores the locale, so the decimal mark is a point, and it writes the shortest text
  // that reads back as the same double; 64 bytes are ample for that.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

TZSDBQbe::TZSDBQbe() {
  SetCaption("Consultar");
}
TZSDBQbe::~TZSDBQbe() = default;

void TZSDBQbe::SetDataset(TClientDataSet* dataSet) {
  dataset_ = dataSet;
  sql_base_ = dataSet ? dataSet->CommandText() : std::string();
  // The old conditions name fields of the former dataset, so they go with it.
  condiciones_.clear();
}

void TZSDBQbe::Inicializar(bool verAuditoria) {
  ver_auditoria_ = verAuditoria;
  // After Zquery the command text already holds a condition; calling this then makes that
  // condition part of the base.
  sql_base_ = dataset_ ? dataset_->CommandText() : std::string();
  condiciones_.clear();
}

void TZSDBQbe::Zquery(std::string_view condicion) {
  if (!dataset_) throw Exception("La consulta no tiene conjunto de datos");
  dataset_->Close();
  // Both forms start from sql_base_ and not from the current command text, so a new condition
  // replaces the last one instead of piling up. The line breaks around the wrapped base keep a
  // "--" comment on its last line from swallowing the closing parenthesis.
  if (Envolver)
    dataset_->SetCommandText("SELECT * FROM (\n" + sql_base_ + "\n) ZQBE" + std::string(condicion));
  else
    dataset_->SetCommandText(sql_base_ + std::string(condicion));
  dataset_->Open();
}

bool TZSDBQbe::EsTexto(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
    case TFieldType::ftBoolean:
      return false;
    default:
      return true;
  }
}

std::string TZSDBQbe::PatronContiene(const std::string& value) {
  std::string out = "%";
  for (char c : value) {
    // The escape character is escaped too, or a typed ! would change the meaning of what follows
    // it: "50%_a!" becomes "%50!%!_a!!%".
    if (c == '!' || c == '%' || c == '_') out += '!';
    out += c;
  }
  return out + "%";
}

std::vector<TField*> TZSDBQbe::CamposDisponibles() const {
  std::vector<TField*> out;
  if (!dataset_) return out;
  const std::vector<std::string> items =
      Envolver || Filtering ? std::vector<std::string>() : SelectItems(sql_base_);
  for (TField* f : dataset_->Fields()) {
    if (!f->Visible() || ExcluirCampos.IndexOf(f->FieldName()) >= 0) continue;
    if (!ver_auditoria_ && IsAudit(f->FieldName())) continue;
    // A field the server does not send (calculated, looked up) can be asked of the statement
    // only when its select list names it.
    if (!Envolver && !Filtering && f->FieldKind() != fkData && !NombraCampo(items, *f)) continue;
    out.push_back(f);
  }
  return out;
}

std::string TZSDBQbe::ColumnExpression(const TField& field) const {
  if (Filtering) return field.FieldName();
  if (Envolver) {
    // A result column of the wrapped statement; its name comes from the server, but it still
    // becomes statement text only when it is a plain identifier.
    const std::string& name = field.FieldName();
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name) plain = plain && IsIdentChar(c);
    if (!plain) throw Exception("Campo no valido para la consulta: " + name);
    return name;
  }
  for (const std::string& item : SelectItems(sql_base_)) {
    size_t as = AliasPosition(item);
    if (as != std::string::npos) {
      // A WHERE generally cannot use an alias of its own select list, so the expression behind it
      // is returned: for "e.sal * 12 AS anual" the field ANUAL gives "e.sal * 12".
      if (SameText(Trim(item.substr(as + 2)), field.FieldName())) return Trim(item.substr(0, as));
      continue;
    }
    size_t dot = item.rfind('.');
    std::string column = dot == std::string::npos ? item : item.substr(dot + 1);
    // The item is returned with its qualifier, which keeps the column unambiguous when joined
    // tables share its name.
    if (SameText(column, field.FieldName())) return item;
  }
  return field.FieldName();
}

std::string TZSDBQbe::Literal(const TField& field, const std::string& value) const {
  auto bad = [&]() -> Exception {
    return Exception("Valor no valido para el campo " + field.DisplayLabel() + ": " + value);
  };
  if (value.find('\0') != std::string::npos) throw bad();
  std::string text = Trim(value);
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      int64_t n;
      // Hexadecimal spellings such as $1F or 0x1F are refused before the conversion. The literal
      // is written again from n, so the typed characters themselves never reach the statement.
      if (text.find_first_of("$xX") != std::string::npos || !TryStrToInt64(text, n)) throw bad();
      return IntToStr(n);
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      double d;
      if (!TryDisplayTextToFloat(text, d)) throw bad();
      return NumberText(d);
    }
    case TFieldType::ftDateTime: {
      TDateTime d;
      if (!TryStrToDate(text, d)) throw bad();
      // The database keeps dates as "yyyy-mm-dd hh:nn:ss"; the client filter reads "yyyy-mm-dd".
      return "'" + DateTimeToIso(DateOf(d)) + (Filtering ? "'" : " 00:00:00'");
    }
    default:
      // Uses value and not the trimmed text, so leading and trailing blanks count in a text
      // comparison. The upper case pairs with the UPPER that OneCondition puts around the column.
      return QuotedStr(UpperSQL ? AnsiUpperCase(value) : value);
  }
}

std::string TZSDBQbe::OneCondition(const TQbeCondicion& c) const {
  TField* field = dataset_ ? dataset_->FindField(Trim(c.Campo)) : nullptr;
  bool offered = false;
  // Existing in the dataset is not enough: the field must also be among those CamposDisponibles
  // returns, so hidden, excluded and audit fields are refused even when the program names them
  // itself.
  if (field)
    for (TField* f : CamposDisponibles())
      if (f == field) offered = true;
  if (!offered) throw Exception("Campo no valido para la consulta: " + c.Campo);
  const bool isText = EsTexto(*field);
  std::string column = ColumnExpression(*field);
  if (isText && UpperSQL) column = "UPPER(" + column + ")";
  auto lit = [&](const std::string& v) { return Literal(*field, v); };
  switch (c.Operador) {
    case TQbeOperador::Igual:
      return column + " = " + lit(c.Valor);
    case TQbeOperador::Diferente:
      return column + " <> " + lit(c.Valor);
    case TQbeOperador::Menor:
      return column + " < " + lit(c.Valor);
    case TQbeOperador::MenorIgual:
      return column + " <= " + lit(c.Valor);
    case TQbeOperador::Mayor:
      return column + " > " + lit(c.Valor);
    case TQbeOperador::MayorIgual:
      return column + " >= " + lit(c.Valor);
    case TQbeOperador::Contiene:
    case TQbeOperador::Como: {
      if (!isText) throw Exception("Operador no valido para el campo " + field->DisplayLabel());
      // The LIKE operators quote their pattern here without Literal, so it is called just for its
      // refusal of zero bytes.
      if (c.Valor.find('\0') != std::string::npos) lit(c.Valor);  // raises
      std::string v = UpperSQL ? AnsiUpperCase(c.Valor) : c.Valor;
      if (c.Operador == TQbeOperador::Como) return column + " LIKE " + QuotedStr(v);
      // The client filter knows no ESCAPE: there the person's % and _ stay wildcards.
      if (Filtering) return column + " LIKE " + QuotedStr("%" + v + "%");
      return column + " LIKE " + QuotedStr(PatronContiene(v)) + " ESCAPE '!'";
    }
    case TQbeOperador::Entre:
      // The client filter has no BETWEEN.
      if (Filtering)
        return column + " >= " + lit(c.Valor) + " AND " + column + " <= " + lit(c.Valor2);
      return column + " BETWEEN " + lit(c.Valor) + " AND " + lit(c.Valor2);
    case TQbeOperador::EsNulo:
      return column + " IS NULL";
    case TQbeOperador::NoEsNulo:
      return column + " IS NOT NULL";
  }
  throw Exception("Operador no valido para la consulta");
}

std::string TZSDBQbe::ArmarCondicion(const std::vector<TQbeCondicion>& condiciones) const {
  if (condiciones.empty()) return std::string();
  std::string text;
  // An empty text marks the first choice. Two choices with Tag 0 give " WHERE (cod = 5) AND (nom =
  // 'ANA')"; the filter form has no leading keyword.
  for (const TQbeCondicion& c : condiciones)
    text += (text.empty() ? "(" : " AND (") + OneCondition(c) + ")";
  if (Filtering) return text;
  return (Envolver || Tag() == 0 ? " WHERE " : " AND ") + text;
}

void TZSDBQbe::Aplicar(const std::vector<TQbeCondicion>& condiciones) {
  // Built before anything is touched, so an invalid choice raises with the dataset still open on
  // its rows. An empty list gives "", which reopens the plain base or switches the filter off.
  std::string condicion = ArmarCondicion(condiciones);
  if (Filtering) {
    if (!dataset_) throw Exception("La consulta no tiene conjunto de datos");
    dataset_->SetFilter(condicion);
    dataset_->SetFiltered(!condicion.empty());
  } else {
    // A statement the server refuses leaves the dataset as it was, open on its last text.
    const std::string anterior = dataset_ ? dataset_->CommandText() : std::string();
    const bool abierto = dataset_ && dataset_->Active();
    try {
      Zquery(condicion);
    } catch (...) {
      if (dataset_ && abierto) {
        // A failure while reopening is swallowed here so that the throw below still reports the
        // error that caused it.
        try {
          dataset_->Close();
          dataset_->SetCommandText(anterior);
          dataset_->Open();
        } catch (...) {
        }
      }
      throw;
    }
  }
  // Reached only after success, so Condiciones never reports choices that failed.
  condiciones_ = condiciones;
}

void TZSDBQbe::Click() {
  TSpeedButton::Click();
  TElegirCondiciones dialog = ElegirCondiciones ? ElegirCondiciones : DialogoFiltro;
  if (!dialog) return;
  // The dialog works on a copy that starts with the last applied choices; cancelling it leaves
  // condiciones_ as it was.
  std::vector<TQbeCondicion> chosen = condiciones_;
  if (dialog(*this, chosen)) Aplicar(chosen);
}

}  // namespace zn

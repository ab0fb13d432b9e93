// TZSDBQbe: the query-by-example button of a client dataset.
//
// The button keeps the statement the dataset had when it was initialised (its base) and reopens
// the dataset with that base followed by a condition. The condition is built from the person's
// choices (field, operator, values): field names are checked against the dataset, each value is
// checked against the field's kind and written as a literal of that kind -- numbers as decimal
// numbers, dates as ISO date texts, every other value as a quoted text with its quotes doubled --
// so what a person types is always data inside a literal and never becomes statement text.
// Values with a zero byte are refused.
//
// A condition of several choices joins them with AND, each in parentheses, after " WHERE " when
// Tag is 0 (the base has no WHERE) or " AND " otherwise. With Envolver on, the base is not
// extended but wrapped: the dataset runs "SELECT * FROM (<base>) ZQBE WHERE <condition>", which
// is valid whatever the base holds (a WHERE inside a subquery or a literal, a UNION, a GROUP
// BY), and the conditions name the base's result columns; Tag is then not read.
//
// "Contiene" matches the person's text anywhere in a text column, every character as itself: %
// and _ are escaped (ESCAPE '!'), so they match a percent sign and an underscore. "Como" keeps
// them as the wildcards the person asked for. Both apply only to text fields.
//
// The filter dialog: Click asks ElegirCondiciones (or, when it is empty, the process-wide
// DialogoFiltro a host installs) for the choices, then applies them; without either nothing
// happens.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/std_controls.h"
#include "rtl/string_list.h"

namespace zn {

class TClientDataSet;
class TField;

enum class TQbeOperador {
  Igual,       // =
  Diferente,   // <>
  Menor,       // <
  MenorIgual,  // <=
  Mayor,       // >
  MayorIgual,  // >=
  Contiene,    // LIKE '%value%'
  Como,        // LIKE 'value' (the person's % and _ are wildcards)
  Entre,       // BETWEEN value AND value2
  EsNulo,      // IS NULL (no value)
  NoEsNulo,    // IS NOT NULL (no value)
};

struct TQbeCondicion {
  std::string Campo;  // field name of the dataset
  TQbeOperador Operador = TQbeOperador::Igual;
  std::string Valor;
  std::string Valor2;  // second value of Entre
};

class TZSDBQbe : public TSpeedButton {
 public:
  TZSDBQbe();
  ~TZSDBQbe() override;
  const char* ClassName() const override { return "TZSDBQbe"; }

  // The dataset queried (not owned); setting it also takes its command text as the base.
  TClientDataSet* DataSet() const { return dataset_; }
  void SetDataset(TClientDataSet* dataSet);

  // Field names the filter dialog leaves out (and conditions may not use).
  TStringList ExcluirCampos;
  // The format in which the person types dates (informative for the dialog; values are read
  // with the process's short date format).
  std::string DateFormat;
  // Filtering: apply the condition as the dataset's client filter instead of reopening it.
  bool Filtering = false;
  // Refresh: reopen the dataset after each condition (always the case when Filtering is off).
  bool Refresh = true;
  // UpperSQL: text comparisons ignore case (UPPER on both sides).
  bool UpperSQL = false;
  // Envolver: the base is wrapped as a subquery instead of extended (see the file comment).
  bool Envolver = false;

  // Takes the dataset's current command text as the base and forgets the last condition.
  // `verAuditoria` false leaves the audit columns ACT_USUA, ACT_HORA and ACT_ESTA out of the
  // dialog's fields.
  void Inicializar(bool verAuditoria);
  const std::string& SqlBase() const { return sql_base_; }
  void SetSqlBase(std::string sql) { sql_base_ = std::move(sql); }
  bool VerAuditoria() const { return ver_auditoria_; }

  // Closes the dataset, sets its command text to the base followed by `condicion` (text the
  // program builds from constant pieces, or ArmarCondicion's result) and opens it. With Envolver
  // the base is wrapped first and `condicion` follows the wrapped statement.
  void Zquery(std::string_view condicion);

  // The condition text of the choices (see the file comment); "" for none. Raises Exception
  // "Campo no valido para la consulta: <name>" for a field the dataset lacks or the dialog
  // leaves out, "Valor no valido para el campo <label>: <value>" for a value that is not of the
  // field's kind and "Operador no valido para el campo <label>" for Contiene or Como on a field
  // that is not text. Nothing is changed when it raises.
  std::string ArmarCondicion(const std::vector<TQbeCondicion>& condiciones) const;
  // ArmarCondicion, then Zquery (or the client filter when Filtering is on). When the server
  // refuses the statement the dataset is reopened on its previous text and the error raised.
  void Aplicar(const std::vector<TQbeCondicion>& condiciones);
  // The conditions last applied.
  const std::vector<TQbeCondicion>& Condiciones() const { return condiciones_; }

  // The fields the dialog offers: the dataset's visible fields, minus ExcluirCampos and, unless
  // VerAuditoria, the audit columns; a calculated or looked-up field only when the statement's
  // select list names it (Envolver and Filtering offer every field the dataset has).
  std::vector<TField*> CamposDisponibles() const;
  // Whether the field takes Contiene and Como (a text field).
  static bool EsTexto(const TField& field);
  // The text a "Contiene" condition compares with: `value` with the escape character, % and _
  // preceded by the escape character '!', between two %.
  static std::string PatronContiene(const std::string& value);

  // The dialog: true with the choices filled when the person accepted.
  using TElegirCondiciones = std::function<bool(TZSDBQbe& Sender, std::vector<TQbeCondicion>&)>;
  TElegirCondiciones ElegirCondiciones;
  static TElegirCondiciones DialogoFiltro;

  // OnClick, then the dialog, then Aplicar when the person accepted.
  void Click() override;

 private:
  std::string ColumnExpression(const TField& field) const;
  std::string Literal(const TField& field, const std::string& value) const;
  std::string OneCondition(const TQbeCondicion& c) const;

  TClientDataSet* dataset_ = nullptr;
  std::string sql_base_;
  bool ver_auditoria_ = false;
  std::vector<TQbeCondicion> condiciones_;
};

}  // namespace zn

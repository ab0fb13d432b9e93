/*
 * Keeps a table of field definitions for the incapacity record and turns single definitions into
 * live field objects. A caller walks the table, or looks up one row by name, and passes that row
 * to the factory, which reads its type, size, label, kind and flag bits. The list of predecessor
 * column names holds names only, so each has to be looked up in the same table to get its
 * definition. The table and the list are built on first use and then only read; the factory keeps
 * no state of its own.
 */
#include "records/qry_nm_incap_fields.h"

#include "records/dtm_nm_incap.h"

namespace zn {
namespace {

// kFloat and kText have their own branches in CreateIncapField, because kMoney and kFixed are
// passed to those constructors. kSmall, kInt and kDate take the default branch, where neither flag
// has an effect.
constexpr TFieldType kSmall = TFieldType::ftSmallint;
constexpr TFieldType kInt = TFieldType::ftInteger;
constexpr TFieldType kFloat = TFieldType::ftFloat;
constexpr TFieldType kText = TFieldType::ftString;
constexpr TFieldType kDate = TFieldType::ftDateTime;

}  // namespace

const std::vector<TIncapFieldDef>& QryNmIncapFieldDefs() {
  // Each row gives name, type, size, label, kind and flags, then optionally the validate handler
  // and the change handler, in that order; cod_conc is the row that has both. Position in the
  // table is the order a caller sees when it loops over it. A flags value of 0 is not neutral:
  // without kUpdateOnly the field gets pfInWhere as well as pfInUpdate.
  static const std::vector<TIncapFieldDef> defs = {
      {"cod_empr", kSmall, 0, "Código Empresa", fkData, kKey},
      {"rmt_inca", kInt, 0, "Secuencial Incapacidad", fkData, kKey},
      {"rmt_dias", kInt, 0, "Secuencial Días", fkData, kUpdateOnly},
      {"cod_empl", kFloat, 0, "Identificación", fkData, kRequired | kKey},
      {"nro_cont", kText, 12, "Nro. Contrato", fkData, kKey},
      {"cod_conc", kSmall, 0, "Concepto", fkData, kUpdateOnly,
       &TDtmNmIncap::QryNmIncapcod_concValidate, &TDtmNmIncap::QryNmIncapcod_concChange},
      {"ind_prga", kText, 1, "Indicador Prorroga", fkData, kUpdateOnly},
      {"ind_pago", kText, 1, "Indicador de Pago", fkData, kRequired | kUpdateOnly},
      {"num_reso", kText, 20, "Nro. Incapacidad", fkData, kUpdateOnly},
      {"num_inpr", kText, 20, "Nro. Incapacidad Prorrogada", fkData, kUpdateOnly},
      {"num_dias", kFloat, 0, "Número Días", fkData, kUpdateOnly},
      {"num_diat", kFloat, 0, "Días Totales", fkData, kUpdateOnly},
      {"tip_inca", kText, 3, "Tipo Incapacidad", fkData, kUpdateOnly},
      {"fec_desd", kDate, 0, "Fecha Desde", fkData, kUpdateOnly},
      {"fec_hast", kDate, 0, "Fecha Hasta", fkData, kUpdateOnly},
      {"bas_liqu", kFloat, 0, "Base liquidación", fkData, kRequired | kMoney},
      {"val_inca", kFloat, 0, "Valor incapacidad", fkData, kRequired | kMoney},
      {"cod_enti", kSmall, 0, "Entidad", fkData, kUpdateOnly},
      {"cod_diag", kSmall, 0, "Reservado", fkData, kUpdateOnly},
      {"fec_inic", kDate, 0, "Fecha Inicio", fkData, kUpdateOnly},
      {"fec_radi", kDate, 0, "Fecha Radicación", fkData, kUpdateOnly},
      {"num_radi", kText, 10, "Nro. Radicación", fkData, kUpdateOnly},
      {"des_di31", kText, 1, "Descartar Dia 31", fkData, kUpdateOnly},
      {"liq_100p", kText, 1, "Liquidar Prorr. 100%", fkData, kUpdateOnly},
      {"obs_erva", kText, 255, "Observaciones", fkData, kUpdateOnly | kFixed},
      {"act_usua", kText, 8, "Usuario", fkData, kUpdateOnly},
      {"act_hora", kDate, 0, "Fecha", fkData, kUpdateOnly},
      {"act_esta", kText, 1, "Operación", fkData, kUpdateOnly},
      {"COD_DIAR", kText, 12, "Diagnóstico", fkData, kUpdateOnly | kFixed},
      {"IND_IREC", kText, 1, "Indicador Incapacidad Reclasificada", fkData, kUpdateOnly | kFixed},
      {"NUM_IREC", kText, 20, "Número Incapacidad Reclasificada", fkData, kUpdateOnly},
      {"GRU_ENFE", kText, 12, "Grupo Enfermedad", fkData, kUpdateOnly | kFixed},
      {"SUS_PATR", kText, 1, "Sustitución Patronal", fkData, kUpdateOnly | kFixed},
      {"COD_COIP", kText, 15, "Código IPS", fkData, kUpdateOnly},
      {"DtfNmbDiagnostico", kText, 50, "Descripción Diagnóstico", fkCalculated, 0},
      {"DtfNmbConce", kText, 50, "Nombre Concepto", fkCalculated, 0},
      {"DtfNmbEntidad", kText, 50, "Nombre Entidad", fkCalculated, 0},
      {"DtfCodCcos", kSmall, 0, "Código Centro de Costo", fkCalculated, 0},
      {"DtfCodInte", kText, 15, "Código Interno", fkCalculated, 0},
      {"DtfApeEmpl", kText, 30, "Apellidos", fkCalculated, 0},
      {"DtfNomEmpl", kText, 30, "Nombres", fkCalculated, 0},
      {"DtfRmtAcci", kInt, 0, "Consecutivo ATEP", fkCalculated, 0},
      {"DtfFecIngr", kDate, 0, "Fecha de Ingreso", fkCalculated, 0},
      {"DtfCalNorm", kSmall, 0, "Calendario Normal", fkCalculated, 0},
      {"DtfIniCaln", kText, 2, "Iniciales Calendario", fkCalculated, 0},
      {"DtfNumForm", kText, 20, "Numero Formulario", fkCalculated, 0},
      {"DtfFecAtep", kDate, 0, "Fecha Atep", fkCalculated, 0},
      {"DtfDiasAno", kFloat, 0, "Dias Año", fkCalculated, kHidden},
      {"DtfNmbIPS", kText, 100, "Nombre IPS", fkCalculated, 0},
      {"CAS_CONT", kInt, 0, "Id WorkFlow", fkData, 0},
      {"DtfNmbEmpresa", kText, 10, "Nombre Empresa", fkLookup, 0},
      {"EST_INCA", kText, 1, "Estado de la Incapacidad", fkData, kFixed},
      {"DIA_ATRA", kFloat, 0, "Días Atrasados", fkData, 0},
      {"VAL_ATRA", kFloat, 0, "Valores Atrasados", fkData, kMoney},
      {"BAS_LIQC", kFloat, 0, "Base Corrección", fkData, kMoney},
      {"IND_CORR", kText, 1, "Corrección", fkData, kFixed},
      {"VAL_CORR", kFloat, 0, "Valor Corrección", fkData, kMoney},
      {"DIF_BALI", kFloat, 0, "Diferencia Base", fkData, kMoney},
      {"DIF_VALI", kFloat, 0, "Diferencia Valor", fkData, kMoney},
      {"NmbCentroCosto", kText, 90, "Nombre Centro Costo", fkCalculated, 0},
      {"FEC_FLAC", kDate, 0, "Fecha Final de Lactancia", fkData, 0},
      {"FEC_D180", kDate, 0, "Fecha inc. 180 días", fkData, 0},
      {"FEC_CUMP", kDate, 0, "Fecha Cumplimiento", fkData, 0},
      {"ADJ_GUID", kText, 36, nullptr, fkData, kHidden},
      {"DtfNmbGruEnfe", kText, 100, "Descripción Grupo Enfermedad", fkCalculated, 0},
      {"FEC_RESO", kDate, 0, "Fecha Resolución", fkData, 0},
      {"NRO_RESO", kText, 8, "Nro. Resolución", fkData, 0},
      {"CAM_GRUE", kText, 1, "Cambio grupo enfermedad", fkData, 0},
      {"TRA_CRIP", kText, 1, "Pendiente por Transcripción", fkData, 0},
      {"DtfCodPare", kInt, 0, "Parámetro Específico", fkCalculated, 0},
      {"DtfNomPare", kText, 40, "Nombre Parámetro Específico", fkCalculated, 0},
      {"REQ_HOSP", kText, 1, "Requiere Hospitalización", fkData, 0},
      {"NRO_INTR", kText, 20, "Número Incapacidad Pendiente por Transcribir", fkData, 0},
      {"DtfCodArea", kInt, 0, "Área de Riesgo", fkCalculated, 0},
      {"DtfNomArea", kText, 60, "Nombre Área de Riesgo", fkCalculated, 0},
      {"TIP_LICP", kText, 1, "Tipo licencia parental", fkData, 0},
      {"NUM_LICP", kSmall, 0, "Días Licencia Parental / Niñez", fkData, 0},
      {"OBS_SOLI", kText, 255, "Observaciones de Solicitudes", fkData, 0},
      {"TIP_AMED", kText, 1, "Tipo de Atención Médica ", fkData, 0},
      {"FEC_EMID", kDate, 0, "Fecha de Emisión de Descanso Médico", fkData, 0},
      {"ENT_PART", kText, 1, "Entidad Particular ", fkData, 0},
      {"RUC_CASI", kText, 20, "RUC Centro Asistencial", fkData, 0},
      {"DES_CASI", kText, 255, "Centro Asistencial", fkData, 0},
      {"COL_MEPE", kText, 20, "Colegiatura Médica del Perú", fkData, 0},
      {"CON_TING", kText, 2, "Contingencia", fkData, 0},
      {"RET_HUSS", kText, 20, "ReTHUS", fkData, 0},
  };
  // The vector is const and lives until the program ends, so references to it and pointers to its
  // rows stay valid after the call.
  return defs;
}

// The match is case-sensitive and the table mixes both styles: "fec_hast" finds its row,
// "FEC_HAST" gives nullptr. The scan stops at the first match, so a second row with the same name
// would never be returned.
const TIncapFieldDef* FindIncapFieldDef(std::string_view name) {
  for (const TIncapFieldDef& d : QryNmIncapFieldDefs())
    if (name == d.Name) return &d;
  return nullptr;
}

// Each name has to be spelled exactly as in the table, including the upper case of GRU_ENFE, or
// FindIncapFieldDef will not find its definition.
const std::vector<const char*>& QryIncReclaFieldNames() {
  // The columns of the predecessor query whose text the extension chain gives the dataset.
  static const std::vector<const char*> names = {
      "cod_empl", "nro_cont", "num_reso", "num_inpr", "num_dias", "bas_liqu",
      "fec_desd", "fec_hast", "num_diat", "cod_conc", "tip_inca", "GRU_ENFE",
  };
  return names;
}

// Hands the caller sole ownership of a new field. OnValidate and OnChange are not connected here:
// they are member functions of TDtmNmIncap, and this function has no instance to call them on.
std::unique_ptr<TField> CreateIncapField(const TIncapFieldDef& def) {
  std::unique_ptr<TField> f;
  switch (def.DataType) {
    case TFieldType::ftFloat:
      // Size is not used for floats; kMoney alone decides the currency argument, true for bas_liqu
      // and false for num_dias.
      f = std::make_unique<TFloatField>(def.Name, (def.Flags & kMoney) != 0);
      break;
    case TFieldType::ftString:
      f = std::make_unique<TStringField>(def.Name, def.Size, (def.Flags & kFixed) != 0);
      break;
    default:
      f = CreateField(def.DataType, def.Name, def.Size);
      break;
  }
  f->SetFieldKind(def.Kind);
  // ADJ_GUID has a null label, so the call is skipped for it and the field keeps its default
  // label.
  if (def.Label) f->SetDisplayLabel(def.Label);
  f->SetRequired((def.Flags & kRequired) != 0);
  if (def.Flags & kHidden) f->SetVisible(false);
  // Worked cases: num_dias has kUpdateOnly, so it gets pfInUpdate alone. cod_empl has kRequired |
  // kKey, 1 + 32 = 33; the kUpdateOnly bit (2) is clear, so it gets pfInUpdate and pfInWhere, and
  // pfInKey is added below.
  TProviderFlags flags = (def.Flags & kUpdateOnly) ? TProviderFlags{pfInUpdate}
                                                   : TProviderFlags{pfInUpdate, pfInWhere};
  // Added to the set chosen above, not replacing it, so a key field is still written and compared.
  if (def.Flags & kKey) flags.Include(pfInKey);
  f->SetProviderFlags(flags);
  // The three names are fixed here, not read from the definition. They suit DtfNmbEmpresa, the one
  // look-up row; another look-up row would get the same key and result fields.
  if (def.Kind == fkLookup) {
    f->SetKeyFields("cod_empr");
    f->SetLookupKeyFields("COD_EMPR");
    f->SetLookupResultField("INI_EMPR");
  }
  return f;
}

}  // namespace zn

/*
 * Supplies the fixed descriptions from which the module's client datasets are built, and the rule
 * that names each one's server provider. A row ties a component name to the TDtmNmIncap member
 * that holds the dataset, so code walking the table can create a dataset and store it without a
 * second list of members. The rows carry texts, types and member pointers; nothing here creates,
 * opens or queries a dataset. A row without a provider gets one from its name, so renaming a
 * component can also change the provider it asks for. The rows follow the stream order in which
 * the module declares its datasets.
 */
#include "records/dtm_nm_incap_datasets.h"

#include "records/dtm_nm_incap.h"

namespace zn {

// Drops one leading "Qry" and puts "DtsP" before what is left: QryNmIncap gives DtsPNmIncap, and
// Qry_GnEmpre gives DtsP_GnEmpre because the underscore is not part of the prefix. The comparison
// is case-sensitive, so a name starting with "qry" or with anything else is kept whole after
// "DtsP". Names shorter than three characters need no check of their own: substr from position 0
// just returns what there is, the comparison fails and nothing is removed. An empty name therefore
// yields "DtsP" alone. The view is copied into a new string, so the result does not depend on the
// caller's text staying alive.
std::string DefaultProviderName(std::string_view datasetName) {
  std::string_view rest = datasetName;
  if (rest.substr(0, 3) == "Qry") rest.remove_prefix(3);
  return "DtsP" + std::string(rest);
}

// Only a null Provider selects the naming rule; the test also keeps std::string from being built
// on a null pointer, and an empty text would be returned as it stands. Rows name a provider where
// the rule would give another one: QryGnEmpre asks for DtsPGnEmpreInc instead of DtsPGnEmpre, and
// QryNmHcuen for DtsPNmHCuen, which differs from the rule's DtsPNmHcuen in one capital. An
// explicit name can also make two datasets share a provider: QryIncRecla names DtsPTemporal, which
// the rule gives to QryTemporal, and QryNmAutolC names DtsPNmAutodc, which it gives to
// QryNmAutodc.
std::string ProviderNameOf(const TDtmDataSetDef& def) {
  return def.Provider ? std::string(def.Provider) : DefaultProviderName(def.Name);
}

namespace {

using T = TDtmNmIncap;
// Sixteen-bit type, up to 32767, for the short codes: company, prototype group, concept, protocol
// and calendar type. It agrees with the int16_t in which the module passes company and group
// codes, as in ConsultaPaisEmpresa and DesDia31. The company is bound with this type in every row
// but QryGnDigif, where P_EMP_VARI and P_PAI_VARI are kInt. A new parameter should take the type
// that the rows already use for the same column, since a larger value does not fit in this one.
constexpr TFieldType kSmall = TFieldType::ftSmallint;
// Thirty-two-bit type, used mainly for the sequence numbers in the RMT columns, such as PRMTINCA,
// P_RMT_DIAS, P_RMT_ACCI and rmt_regi. A sequence grows with the number of records and can pass
// 32767, where kSmall would no longer hold it; the module keeps such values in int32_t fields too,
// for example gInRmtInca and gInRmtAcci. The area code of QrySoAreas and the country and company
// of the general-parameter query are the other values bound with it.
constexpr TFieldType kInt = TFieldType::ftInteger;
// The type of the employee code, and in this table of nothing else. A code of ten digits such as
// 5000000000 is beyond the 2147483647 that kInt can hold, while a double stores every whole number
// up to 9007199254740992 exactly, so comparing codes with = in the statements stays exact within
// that range. The module follows the same choice in gExCodEmpl, a double. A parameter for COD_EMPL
// bound as kInt would work for short codes and fail for the long ones.
constexpr TFieldType kFloat = TFieldType::ftFloat;
// Contract numbers are bound as text although they are called numbers, as gStNroCont in the module
// also is: "007" and "7" are then two different contracts, and leading zeros are part of the key.
// User codes, program names, the form number of QrySoInarp and the calendar initials use it as
// well. Text compares with regard to case in many databases, so QryGnPronc applies UPPER to the
// COD_PROG column alone and its PCOD_PROG has to be given in upper case, while QryGnCalenLicPate1
// applies UPPER to both sides and accepts either.
constexpr TFieldType kText = TFieldType::ftString;
// Carries a date together with a time of day, which matters for the windows in the statements.
// BETWEEN and <= include the upper limit, but only up to its exact moment: with P_FEC_FINA at 31
// March 00:00, a row stamped 31 March 00:00 is counted and one stamped 31 March 10:00 is not. In
// the same way a lower limit that carries a time leaves out rows stored at midnight of that day.
// Callers of QryCalBaseExt, QryValConc and QryGnCalenLicPate1 should therefore pass limits whose
// time part suits the rows they want.
constexpr TFieldType kDate = TFieldType::ftDateTime;

// The name once, the member of the same name beside it.
#define ZN_S(n) #n, &T::n, nullptr
// Each macro expands to the first three values of a row, so one argument fills three places:
// ZN_C(QryGnDigif) becomes "QryGnDigif", nullptr, &T::QryGnDigif. Two pointer places are needed
// because a pointer to a TClientDataSet* member and one to an SClientDataSet* member are unrelated
// types, even when one class derives from the other. Use ZN_S for members declared SClientDataSet*
// and ZN_C for those declared TClientDataSet*, here QryGnArchiBk, QryGnDigif and QryGnCcost.
// Exactly one place is filled in a row, and that tells which class the member expects. Changing a
// member's declared class means changing its macro too.
#define ZN_C(n) #n, nullptr, &T::n

}  // namespace

// One text for QryNmEntid and QryNmEntidARP, which stay separate datasets with their own rows and
// parameters. It returns the entities of every kind in branch 0, with tip_enti among the columns
// to tell them apart; the creation handler then sets the statements for the health and the risk
// list. Both rows declare pcodempr, so renaming it here means renaming it twice below. The spaces
// that end the first literal are needed: adjacent literals are joined with nothing between them,
// and without the spaces the parameter would read :pcodemprand.
const char* const kNmEntidSql =
    " select cod_empr, nom_enti, cod_enti, tip_enti  from nm_entid  where cod_empr = :pcodempr  "
    "and cod_sucu = 0 ";

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and the pointers in it. Values left out at the end of a row are empty: no statement,
// parameters or filter. A row without a statement needs one from a rule before it can be opened as
// a query. Listed parameters must match the colon names of the statement, whoever sets it. In
// QryValConc each SUM yields one row, null when nothing matches, and UNION ALL keeps both even
// when equal: 100 and 100 stay two rows, to be added by the reader.
const std::vector<TDtmDataSetDef>& DtmNmIncapDataSetDefs() {
  // One entry a dataset: name and member, provider (nullptr: the rule), table, statement,
  // parameters, filter.
  // clang-format off
  static const std::vector<TDtmDataSetDef> defs = {
      // The incapacity record; the main form rebuilds its list query from gStSqlOrig.
      {ZN_S(QryNmIncap), nullptr, "NM_INCAP", "SELECT I.*\nFROM NM_INCAP I", {}, nullptr},
      {ZN_S(QryBiEmple), nullptr, "BI_EMPLE", nullptr,
       {{"pCodEmpr", kSmall}, {"pCodEmpl", kFloat}}},
      {ZN_S(QryRmtDiasn), nullptr, "NM_DIASN"},
      {ZN_S(QryNmPainc), nullptr, "NM_PAINC", "select * from nm_painc where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmParco), nullptr, "NM_PARCO", "select * from nm_parco where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmConce), nullptr, "NM_CONCE", "select * from nm_conce where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmProto), nullptr, "NM_PROTO",
       "select * from nm_proto where cod_empr = :pcodempr and cod_prot = :pcodprot",
       {{"pcodempr", kSmall}, {"pcodprot", kSmall}}},
      {ZN_S(QrySumaPreno), nullptr, "NM_PRENO"},
      {ZN_S(QryNmAutolAnt), nullptr, "NM_AUTOL"},
      {ZN_S(QryRmtInca), nullptr, "NM_INCAP"},
      {ZN_S(QryBorrar), nullptr, "NM_INCAP", nullptr,
       {{"PCODEMPR", kSmall}, {"PRMTINCA", kInt}, {"PCODEMPL", kFloat}, {"PNROCONT", kText}}},
      {ZN_S(QryNmPares), nullptr, "NM_PARES", nullptr,
       {{"pcodempr", kSmall}, {"pcodgpro", kSmall}}},
      {ZN_S(QryNmDiasn), nullptr, "NM_DIASN", "select * from nm_diasn where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmNoved), nullptr, "NM_NOVED", "select * from nm_noved where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      // The concepts the user may use; GenerarSQLConceptos replaces the statement by user type.
      {ZN_S(QryConce), nullptr, "NM_CONCE",
       "select a.*, b.tip_inca from  nm_conce a, nm_painc b  where a.cod_empr = :P_COD_EMPR  and   "
       "a.cod_empr = b.cod_empr and   a.cod_conc = b.cod_conc order by nom_conc ",
       {{"P_COD_EMPR", kSmall}}},
      {ZN_S(QryNmPerio), nullptr, ""},
      // Day rows of a contract ending on or after a date, by start date.
      {ZN_S(QryVerIncap), nullptr, "NM_DIASN",
       "select * from nm_diasn where cod_empr = :pCodEmpr and cod_empl = :PCodEmpl\n"
       "and nro_cont = :PNroCont and fec_hast >= :pFecInic order by fec_desd",
       {{"pCodEmpr", kSmall}, {"PCodEmpl", kFloat}, {"PNroCont", kText}, {"pFecInic", kDate}}},
      {ZN_S(QryNmEntid), nullptr, "NM_ENTID", kNmEntidSql, {{"pcodempr", kSmall}}},
      {ZN_S(QryGnUsuar), nullptr, "GN_USUAR",
       "select  *  from  gn_usuar where cod_usua = :pcodusua",
       {{"pcodusua", kText}}},
      // Statement set by the extension chain and the day rules.
      {ZN_S(QryVerificar), nullptr, "NM_INCAP", nullptr, {}, "cod_empl > 0"},
      {ZN_S(QryNmCuentEPS), nullptr, "NM_CUENT",
       "select * from nm_cuent where cod_empr = :pCodEmpr and cod_empl = :pCodEmpl\n"
       "and nro_cont = :pNroCont and tip_enti = 'EPS'",
       {{"pCodEmpr", kSmall}, {"pCodEmpl", kFloat}, {"pNroCont", kText}}},
      {ZN_S(QryNmContr), nullptr, "NM_CONTR", nullptr,
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText}}, "cod_empl > 0"},
      {ZN_S(QryNmBenes), nullptr, "NM_BENES", "select * from nm_benes where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmCuentARP), nullptr, "NM_CUENT",
       "select * from nm_cuent where cod_empr = :pCodEmpr and cod_empl = :pCodEmpl\n"
       "and nro_cont = :pNroCont and tip_enti = 'ARP'",
       {{"pCodEmpr", kSmall}, {"pCodEmpl", kFloat}, {"pNroCont", kText}}},
      {ZN_S(QryNmEntidARP), nullptr, "NM_ENTID", kNmEntidSql, {{"pcodempr", kSmall}}},
      {ZN_S(QrySoCodia), nullptr, "SO_CODIA",
       "select  COD_EMPR, COD_DIAG, NOM_DIAG from SO_CODIA where  COD_EMPR = :P_COD_EMPR",
       {{"P_COD_EMPR", kSmall}}},
      {ZN_S(QryGnCalen), nullptr, "GN_CALEN", nullptr,
       {{"PSM_COD_EMPR", kSmall}, {"PSM_COD_TIPC", kSmall}, {"PDT_FEC_CALE", kDate},
        {"PST_INI_TIPC", kText}},
       "cod_tipc > 0"},
      {ZN_S(QryNmGprot), nullptr, "NM_GPROT", "select * from nm_gprot where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryConceptos), nullptr, "NM_CONCE",
       "select  cod_conc,nom_conc from     nm_conce where  cod_empr = :P_COD_EMPR",
       {{"P_COD_EMPR", kSmall}}},
      {ZN_S(QryUpdateDiasVacaciones), nullptr, "NM_DIASN",
       "select cod_empr, cod_empl, nro_cont, fec_desd, fec_hast, cod_conc, num_dias, dia_real,\n"
       "num_hora, rmt_dias from nm_diasn where cod_empr = :P_COD_EMPR and cod_empl = :P_COD_EMPL\n"
       "and nro_cont = :P_NRO_CONT and cod_conc = :P_COD_CONC and fec_hast >= :P_FEC_DESD\n"
       "order by fec_desd",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_COD_CONC", kSmall}, {"P_FEC_DESD", kDate}}},
      {ZN_S(QryUpdateAusenVacaciones), nullptr, "NM_AUSEN",
       "select * from nm_ausen where  cod_empr =  :P_COD_EMPR and      rmt_dias   =  :P_RMT_DIAS",
       {{"P_COD_EMPR", kSmall}, {"P_RMT_DIAS", kInt}}},
      {ZN_S(QryNmAplva), nullptr, "NM_APLVA"},
      {ZN_S(QryNmVacac), nullptr, "NM_VACAC",
       "select * from nm_vacac where cod_empr = :P_COD_EMPR and cod_empl = :P_COD_EMPL\n"
       "and nro_cont = :P_NRO_CONT and fec_dis1 >= :P_FEC_DIS1",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_FEC_DIS1", kDate}}},
      {ZN_S(QrySecAplva), nullptr, "NM_APLVA"},
      {ZN_S(QryNmAplaz), nullptr, ""},
      {ZN_S(QryNmAutol), nullptr, "NM_AUTOL"},
      {ZN_S(QryNmAutolC), "DtsPNmAutodc", "NM_AUTOL"},
      {ZN_S(QryNmAutolN), nullptr, "NM_AUTOL"},
      // Insert statements, one parameter per column; no rule opens them.
      {ZN_S(QryInsDiasn), nullptr, "NM_DIASN",
       "INSERT INTO NM_DIASN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, FEC_DESD,\n"
       "FEC_HAST, NUM_DIAS, DIA_REAL, NUM_HORA)\n"
       "VALUES (:COD_EMPR, :RMT_DIAS, :COD_EMPL, :NRO_CONT, :COD_CONC, :FEC_DESD,\n"
       ":FEC_HAST, :NUM_DIAS, :DIA_REAL, :NUM_HORA)"},
      {ZN_S(QryInsAusen), nullptr, "NM_AUSEN",
       "INSERT INTO NM_AUSEN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, FEC_DESD,\n"
       "FEC_HAST, CAN_AUSE, DIA_REAL, NUM_HORA)\n"
       "VALUES (:COD_EMPR, :RMT_DIAS, :COD_EMPL, :NRO_CONT, :COD_CONC, :FEC_DESD,\n"
       ":FEC_HAST, :CAN_AUSE, :DIA_REAL, :NUM_HORA)"},
      {ZN_S(QryInsNoved), nullptr, "NM_NOVED",
       "INSERT INTO NM_NOVED (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, SEC_CONC, FEC_NOVE,\n"
       "CAN_NOVE, VAL_NOVE)\n"
       "VALUES (:COD_EMPR, :COD_EMPL, :NRO_CONT, :COD_CONC, :SEC_CONC, :FEC_NOVE,\n"
       ":CAN_NOVE, :VAL_NOVE)"},
      {ZN_S(QryInsAplva), nullptr, "NM_APLVA",
       "INSERT INTO NM_APLVA (COD_EMPR, RMT_APLV, COD_EMPL, NRO_CONT, FEC_DESD, FEC_HAST,\n"
       "NUM_DIAS)\n"
       "VALUES (:COD_EMPR, :RMT_APLV, :COD_EMPL, :NRO_CONT, :FEC_DESD, :FEC_HAST, :NUM_DIAS)"},
      {ZN_S(QryNmEparc1), nullptr, "NM_EPARC"},
      {ZN_S(QryNmAutodc), nullptr, ""},
      {ZN_S(QryNmAutodN), nullptr, ""},
      {ZN_S(QryContratos), nullptr, "NM_CONTR"},
      {ZN_S(QryNmAusen), nullptr, "NM_AUSEN", "select * from nm_ausen where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(Qry_GnEmpre), nullptr, "GN_EMPRE",
       "select pai_empr,nom_empr,nit_empr,bmp_repo from gn_empre where cod_empr = :P_COD_EMPR",
       {{"P_COD_EMPR", kSmall}}},
      {ZN_S(QryNmDiasnV), nullptr, "NM_DIASN",
       "select * from nm_diasn where cod_empr = :P_COD_EMPR and cod_empl = :P_COD_EMPL\n"
       "and nro_cont = :P_NRO_CONT and cod_conc = :P_COD_CONC",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_COD_CONC", kSmall}}},
      {ZN_S(QryNmAusenV), nullptr, "NM_AUSEN",
       "select * from nm_ausen where cod_empr = :P_COD_EMPR and cod_empl = :P_COD_EMPL\n"
       "and nro_cont = :P_NRO_CONT and cod_conc = :P_COD_CONC",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_COD_CONC", kSmall}}},
      {ZN_S(QryNmNovedV), nullptr, "NM_NOVED",
       "select * from nm_noved where cod_empr = :P_COD_EMPR and cod_empl = :P_COD_EMPL\n"
       "and nro_cont = :P_NRO_CONT and cod_conc = :P_COD_CONC",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_COD_CONC", kSmall}}},
      {ZN_S(QryGnEmpre), "DtsPGnEmpreInc", "GN_EMPRE",
       "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE "
       "(COD_EMPR = :PSM_COD_EMPR)",
       {{"PSM_COD_EMPR", kSmall}}},
      {ZN_S(QryNmAplProto), nullptr, ""},
      {ZN_S(QryBusDiasn), nullptr, "NM_DIASN"},
      {ZN_S(QryVista), nullptr, "",
       "SELECT COUNT(TNAME) AS NUM_REGI FROM TAB WHERE TABTYPE = 'VIEW' AND TNAME LIKE "
       "'%NM_INCAP%'"},
      {ZN_S(QryIncap), nullptr, "NM_INCAP", nullptr, {{"PCODEMPR", kSmall}, {"PCODEMPL", kFloat}}},
      {ZN_S(QryNmPares1), nullptr, "NM_PARES"},
      {ZN_S(QryNmEparc), nullptr, "NM_EPARC", "SELECT * FROM NM_EPARC WHERE COD_EMPR =:CODEMPR",
       {{"CODEMPR", kSmall}}},
      {ZN_S(QryNmPimss), nullptr, ""},
      {ZN_S(QryContrMex), nullptr, "NM_CONTR"},
      // Accumulated quantities and values of a protocol's concepts in a window.
      {ZN_S(QryCalBaseExt), nullptr, "NM_ACUMU",
       "SELECT A.CAN_ACUM, A.VAL_ACUM, P.INC_VARI\n"
       "FROM NM_ACUMU A INNER JOIN NM_PROTO P ON P.COD_EMPR = A.COD_EMPR AND P.COD_CONC = "
       "A.COD_CONC\n"
       "WHERE A.COD_EMPR = :P_COD_EMPR AND A.COD_EMPL = :P_COD_EMPL AND A.NRO_CONT = :P_NRO_CONT\n"
       "AND P.COD_PROT = :P_COD_PROT AND A.FEC_ACUM BETWEEN :P_FEC_INIC AND :P_FEC_FINA\n"
       "ORDER BY A.FEC_ACUM",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_COD_PROT", kSmall}, {"P_FEC_INIC", kDate}, {"P_FEC_FINA", kDate}}},
      // A concept's accumulated and pre-payroll values in a window; each part names the six
      // parameters, which therefore take the same values in both.
      {ZN_S(QryValConc), nullptr, "NM_ACUMU",
       "SELECT SUM(VAL_ACUM) AS VAL_ACUM FROM NM_ACUMU\n"
       "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT\n"
       "AND COD_CONC = :P_COD_CONC AND FEC_ACUM BETWEEN :P_FEC_INIC AND :P_FEC_FINA\n"
       "UNION ALL\n"
       "SELECT SUM(VAL_ACUM) AS VAL_ACUM FROM NM_PRENO\n"
       "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT\n"
       "AND COD_CONC = :P_COD_CONC AND FEC_ACUM BETWEEN :P_FEC_INIC AND :P_FEC_FINA",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_COD_CONC", kSmall}, {"P_FEC_INIC", kDate}, {"P_FEC_FINA", kDate}}},
      {ZN_S(QryValSegMex), nullptr, ""},
      {ZN_S(QryNmParam), nullptr, ""},
      {ZN_S(QrySoInarp), nullptr, "SO_INARP",
       "SELECT RMT_ACCI FROM SO_INARP WHERE COD_EMPR = :P_COD_EMPR  AND NUM_RESO = :P_NUM_RESO",
       {{"P_COD_EMPR", kSmall}, {"P_NUM_RESO", kText}}},
      {ZN_S(QryNmPaincCodConc), nullptr, "NM_PAINC"},
      {ZN_S(QryGnCalenLicPate), nullptr, "GN_CALEN"},
      {ZN_S(QrySoEpact), nullptr, "SO_EPACT",
       "SELECT FEC_ATEP, NUM_FORM FROM SO_EPACT WHERE COD_EMPR = :P_COD_EMPR AND RMT_ACCI = "
       ":P_RMT_ACCI",
       {{"P_COD_EMPR", kSmall}, {"P_RMT_ACCI", kInt}}},
      {ZN_S(QryNmPasso), nullptr, "NM_PASSO", nullptr,
       {{"psmCodEmpr", kSmall}, {"psmCodGpro", kSmall}}},
      {ZN_S(QryNmSadin), nullptr, ""},
      {ZN_S(QryGnInfno), nullptr, ""},
      {ZN_S(QryDatosCorreo), nullptr, "", nullptr, {{"PCODEMPR", kSmall}, {"PCODEMPL", kFloat}}},
      {ZN_S(QryGnCorno), nullptr, ""},
      {ZN_S(QryNmConcInc), nullptr, ""},
      // The contract with the calendar of its prototype group and its specific parameter.
      {ZN_S(QryCalenEmpl), nullptr, "NM_CONTR",
       "SELECT C.*, G.CAL_NORM, G.INI_CALN\n"
       "FROM NM_CONTR C\n"
       "LEFT JOIN NM_GPROT G ON G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO\n"
       "LEFT JOIN NM_PARES P ON P.COD_EMPR = G.COD_EMPR AND P.COD_PARE = G.COD_PARE\n"
       "WHERE C.COD_EMPR = :P_COD_EMPR AND C.COD_EMPL = :P_COD_EMPL AND C.NRO_CONT = :P_NRO_CONT",
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText}}},
      {ZN_S(QryGnCalenLicPate1), nullptr, "GN_CALEN",
       "select fec_cale from gn_calen where (cod_empr = :P_COD_EMPR) AND (cod_tipc = :P_COD_TIPC) "
       "AND  (UPPER(ini_tipc) = UPPER(:P_INI_TIPC)) AND (UPPER(ind_labo) = UPPER('S')) AND "
       "(fec_cale >= :P_FEC_INIC) AND (fec_cale <= :P_FEC_FINA)",
       {{"P_COD_EMPR", kSmall}, {"P_COD_TIPC", kSmall}, {"P_INI_TIPC", kText},
        {"P_FEC_INIC", kDate}, {"P_FEC_FINA", kDate}}},
      {ZN_S(QryNmPrototipoSalario), nullptr, ""},
      {ZN_S(QryNmParss), nullptr, "NM_PARSS", "select * from nm_parss where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmPocof), nullptr, "NM_POCOF", "select * from nm_pocof where cod_empr = :pcodempr",
       {{"pcodempr", kSmall}}},
      {ZN_S(QryNmCoips), nullptr, "NM_COIPS",
       "select nom_coip from nm_coips where cod_empr = :pcodempr and cod_coip = :pcodcoip ",
       {{"pcodempr", kSmall}, {"pcodcoip", kText}}},
      // Ad-hoc statements set by the calling rule.
      {ZN_S(QryTemporal), nullptr, ""},
      {ZN_S(QryNmDetin), nullptr, "NM_DETIN",
       "SELECT * FROM NM_DETIN WHERE COD_EMPR = :PSMCOD_EMPR AND RMT_RECI = :PINRMT_RECI",
       {{"PSMCOD_EMPR", kSmall}, {"PINRMT_RECI", kInt}}},
      {ZN_S(QryNmRecin), nullptr, "NM_RECIN",
       "SELECT * FROM NM_RECIN WHERE COD_EMPR = :PSMCOD_EMPR AND RMT_RECI = :PINRMT_RECI",
       {{"PSMCOD_EMPR", kSmall}, {"PINRMT_RECI", kInt}}},
      {ZN_S(QryNmMovii), nullptr, "NM_MOVII"},
      {ZN_S(QryEmpleado), nullptr, "NM_CONTR", nullptr,
       {{"PCODEMPR", kSmall}, {"PCODEMPL", kFloat}}},
      {ZN_S(QryNmHcuen), "DtsPNmHCuen", "NM_HCUEN",
       "SELECT ANT_ENTI,FEC_INIC,COD_ENTI  FROM NM_HCUEN WHERE COD_EMPR=:PCODEMPR AND "
       "COD_EMPL=:PCODEMPL AND NRO_CONT=:PNROCONT AND TIP_ENTI='EPS' AND IND_CAMB='T'\n"
       "  ORDER BY FEC_INIC DESC, FEC_MOVI DESC",
       {{"PCODEMPR", kSmall}, {"PCODEMPL", kFloat}, {"PNROCONT", kText}}},
      {ZN_S(QryNmHcuenArp), nullptr, "NM_HCUEN",
       "SELECT ANT_ENTI,FEC_INIC,COD_ENTI  FROM NM_HCUEN WHERE COD_EMPR=:PCODEMPR AND "
       "COD_EMPL=:PCODEMPL AND NRO_CONT=:PNROCONT AND TIP_ENTI='ARP' AND IND_CAMB='T'",
       {{"PCODEMPR", kSmall}, {"PCODEMPL", kFloat}, {"PNROCONT", kText}}},
      {ZN_S(QryGnModul), nullptr, "GN_MODUL"},
      {ZN_S(QryGnPermi), nullptr, "GN_PERMI",
       "select * from gn_permi where cod_prog = :pcodprog and cod_usua = :pcodusua",
       {{"pcodprog", kText}, {"pcodusua", kText}}},
      {ZN_S(QryGnPazol), nullptr, "GN_PAZOL", "select * from gn_pazol where cod_empr = :P_COD_EMPR",
       {{"P_COD_EMPR", kSmall}}},
      {ZN_S(QryGnArchi), nullptr, "GN_ARCHI",
       "SELECT * FROM GN_ARCHI WHERE COD_EMPR = :cod_empr AND COD_EMPL = :cod_empl\n"
       "AND RMT_REGI = :rmt_regi AND COD_PROG = :cod_prog",
       {{"cod_empr", kSmall}, {"cod_empl", kFloat}, {"rmt_regi", kInt}, {"cod_prog", kText}}},
      {ZN_C(QryGnArchiBk), nullptr, "",
       "SELECT * FROM GN_ARCHI WHERE COD_EMPR = :cod_empr AND COD_EMPL = :cod_empl\n"
       "AND RMT_REGI = :rmt_regi AND COD_PROG = :cod_prog",
       {{"cod_empr", kSmall}, {"cod_empl", kFloat}, {"rmt_regi", kInt}, {"cod_prog", kText}}},
      {ZN_S(QryNmDetre), nullptr, "NM_DETRE"},
      {ZN_S(QryGnPronc), nullptr, "GN_PRONC",
       "SELECT * FROM GN_PRONC WHERE COD_EMPR  =:PCOD_EMPR   AND   COD_USUA  =:PCOD_USUA   AND  "
       "UPPER( COD_PROG)  =:PCOD_PROG   AND   COD_CAMP  <>'COD_EMPR'",
       {{"PCOD_EMPR", kSmall}, {"PCOD_USUA", kText}, {"PCOD_PROG", kText}}},
      // The general-parameter cache. PAI_VARI and EMP_VARI come along so that the most specific
      // row of a code can be told from the rows for all countries or companies.
      {ZN_C(QryGnDigif), nullptr, "",
       "SELECT COD_VARI, VAL_VARI, TIP_DATO, PAI_VARI, EMP_VARI FROM GN_DIGIF\n"
       "WHERE (PAI_VARI = :P_PAI_VARI OR PAI_VARI = 0)\n"
       "AND (EMP_VARI = :P_EMP_VARI OR EMP_VARI = 0)",
       {{"P_PAI_VARI", kInt}, {"P_EMP_VARI", kInt}}},
      {ZN_C(QryGnCcost), nullptr, "",
       "SELECT COD_EMPR, COD_CCOS, NOM_CCOS FROM GN_CCOST\n"
       "WHERE COD_EMPR = :COD_EMPR AND COD_CCOS = :COD_CCOS",
       {{"COD_EMPR", kSmall}, {"COD_CCOS", kSmall}}},
      {ZN_S(QryNmContrA), nullptr, "NM_CONTR",
       "SELECT COD_EMPL, NRO_CONT, COD_GPRO, SUE_BASI FROM NM_CONTR\n"
       "WHERE COD_EMPR = :PCODEMPR AND COD_EMPL = :PCODEMPL AND IND_ACTI IN ('A')",
       {{"PCODEMPR", kSmall}, {"PCODEMPL", kFloat}}},
      // The reclassified incapacity; statement set by the extension chain.
      {ZN_S(QryIncRecla), "DtsPTemporal", "NM_INCAP"},
      {ZN_S(QryNmDcaes), nullptr, "NM_DCAES", nullptr,
       {{"PSM_COD_EMPR", kSmall}, {"PSM_COD_CATE", kSmall}}},
      {ZN_S(QryNmConcTipNom), nullptr, "NM_PAINC",
       "SELECT COD_CONC FROM NM_PAINC WHERE COD_EMPR = :PSMCODEMPR AND TIP_NOMI = 'S'",
       {{"PSMCODEMPR", kSmall}}},
      {ZN_S(QryNmPeran), nullptr, "NM_PERAN",
       "SELECT * FROM NM_PERAN WHERE COD_EMPR = :PSM_COD_EMPR AND CON_INCA = :PSM_CON_INCA",
       {{"PSM_COD_EMPR", kSmall}, {"PSM_CON_INCA", kSmall}}},
      {ZN_S(QryNmPavac), nullptr, "NM_PAVAC",
       "SELECT * FROM NM_PAVAC WHERE COD_EMPR = :PSMCODEMPR AND COD_GPRO = :PSMCODGPRO",
       {{"PSMCODEMPR", kSmall}, {"PSMCODGPRO", kSmall}}},
      {ZN_S(QryNmIncapC), "DtsQryNmIncapC", "NM_INCAP", nullptr,
       {{"PSMCODEMPR", kSmall}, {"PINRMTINCA", kInt}, {"PFLCODEMPL", kFloat},
        {"PSTNROCONT", kText}}},
      {ZN_S(QryGnPsegu), "DtsGnPsegu", "GN_PSEGU", "SELECT * FROM GN_PSEGU"},
      // Assignments overlapping an incapacity; statement set by the save rules.
      {ZN_S(QryNmEncar), nullptr, "NM_ENCAR"},
      {ZN_S(QryGnMoned), nullptr, "GN_MONED", nullptr, {{"PSMCODEMPR", kSmall}}},
      {ZN_S(QrySoAreas), nullptr, "SO_AREAS", nullptr,
       {{"PSM_COD_EMPR", kSmall}, {"PIN_COD_AREA", kInt}}},
      {ZN_S(QryDiaTotales), nullptr, "NM_INCAP", nullptr,
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_FEC_INIC", kDate},
        {"P_FEC_FINA", kDate}}},
      {ZN_S(QryDiaTotales2), nullptr, "NM_INCAP", nullptr,
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_FEC_INIC", kDate}, {"P_FEC_FINA", kDate}}},
      {ZN_S(QryDiaTotales3), nullptr, "NM_INCAP", nullptr,
       {{"P_COD_EMPR", kSmall}, {"P_COD_EMPL", kFloat}, {"P_NRO_CONT", kText},
        {"P_TIP_INCA", kText}, {"P_FEC_INIC", kDate}, {"P_FEC_FINA", kDate}}},
  };
  // clang-format on
  return defs;
}

#undef ZN_S
#undef ZN_C

}  // namespace zn

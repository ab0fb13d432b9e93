#include "appserver/providers.h"

#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// Statements of the providers that hold their own, written for what the module's rules read
// from each: column names as the rules name them, the parameters as the datasets declare them.
const std::vector<TProviderDef>& Providers() {
  static const std::vector<TProviderDef> providers = {
      // The employee of a record: names and internal code for the display fields.
      {"DtsPBiEmple",
       "SELECT * FROM BI_EMPLE WHERE COD_EMPR = :pCodEmpr AND COD_EMPL = :pCodEmpl",
       {"pCodEmpr", "pCodEmpl"}},
      // One stored incapacity by its key.
      {"DtsPBorrar",
       "SELECT * FROM NM_INCAP WHERE COD_EMPR = :PCODEMPR AND RMT_INCA = :PRMTINCA "
       "AND COD_EMPL = :PCODEMPL AND NRO_CONT = :PNROCONT",
       {"PCODEMPR", "PRMTINCA", "PCODEMPL", "PNROCONT"}},
      // The specific parameter of a prototype group (the group names it).
      {"DtsPNmPares",
       "SELECT P.COD_EMPR, G.COD_GPRO, P.COD_PARE, P.NOM_PARE, P.MAX_HEXP "
       "FROM NM_GPROT G INNER JOIN NM_PARES P ON P.COD_EMPR = G.COD_EMPR AND P.COD_PARE = "
       "G.COD_PARE "
       "WHERE G.COD_EMPR = :pcodempr AND G.COD_GPRO = :pcodgpro",
       {"pcodempr", "pcodgpro"}},
      // One contract.
      {"DtsPNmContr",
       "SELECT * FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL "
       "AND NRO_CONT = :P_NRO_CONT",
       {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT"}},
      // The calendar of a company, calendar type and initial from a date on, in date order.
      {"DtsPGnCalen",
       "SELECT COD_EMPR, COD_TIPC, INI_TIPC, FEC_CALE, IND_LABO FROM GN_CALEN "
       "WHERE COD_EMPR = :PSM_COD_EMPR AND COD_TIPC = :PSM_COD_TIPC "
       "AND UPPER(INI_TIPC) = UPPER(:PST_INI_TIPC) AND FEC_CALE >= :PDT_FEC_CALE "
       "ORDER BY FEC_CALE",
       {"PSM_COD_EMPR", "PSM_COD_TIPC", "PDT_FEC_CALE", "PST_INI_TIPC"}},
      // The incapacities of an employee, oldest first.
      {"DtsPIncap",
       "SELECT * FROM NM_INCAP WHERE COD_EMPR = :PCODEMPR AND COD_EMPL = :PCODEMPL "
       "ORDER BY FEC_DESD, RMT_INCA",
       {"PCODEMPR", "PCODEMPL"}},
      // Social-security parameters of a prototype group.
      {"DtsPNmPasso",
       "SELECT * FROM NM_PASSO WHERE COD_EMPR = :psmCodEmpr AND COD_GPRO = :psmCodGpro",
       {"psmCodEmpr", "psmCodGpro"}},
      // Names and mail address for the notices about an employee.
      {"DtsPDatosCorreo",
       "SELECT E.COD_EMPR, E.NOM_EMPR, B.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, B.EMA_EMPL "
       "FROM BI_EMPLE B INNER JOIN GN_EMPRE E ON E.COD_EMPR = B.COD_EMPR "
       "WHERE B.COD_EMPR = :PCODEMPR AND B.COD_EMPL = :PCODEMPL",
       {"PCODEMPR", "PCODEMPL"}},
      // Opened only to insert movements and recovery details.
      {"DtsPNmMovii", "SELECT * FROM NM_MOVII WHERE 1 = 0", {}},
      {"DtsPNmDetre", "SELECT * FROM NM_DETRE WHERE 1 = 0", {}},
      // The employee's contracts that are not closed (active or retired in liquidation),
      // first contract first.
      {"DtsPEmpleado",
       "SELECT B.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, B.COD_INTE, C.NRO_CONT, C.COD_GPRO, "
       "C.SUE_BASI, C.CON_FIJ1, C.CON_FIJ2, C.CON_FIJ3, C.IND_ACTI "
       "FROM BI_EMPLE B INNER JOIN NM_CONTR C ON C.COD_EMPR = B.COD_EMPR AND C.COD_EMPL = "
       "B.COD_EMPL "
       "WHERE B.COD_EMPR = :PCODEMPR AND B.COD_EMPL = :PCODEMPL AND C.IND_ACTI <> 'I' "
       "ORDER BY C.FEC_INGR, C.NRO_CONT",
       {"PCODEMPR", "PCODEMPL"}},
      // The payroll module's switches (diagnosis required).
      {"DtsPGnModul", "SELECT COD_MODU, INS_MODU FROM GN_MODUL WHERE COD_MODU = 'NM'", {}},
      // The state of a movement category.
      {"DtsPNmDcaes",
       "SELECT COD_EMPR, COD_CATE, COD_ESTA FROM NM_DCAES "
       "WHERE COD_EMPR = :PSM_COD_EMPR AND COD_CATE = :PSM_COD_CATE",
       {"PSM_COD_EMPR", "PSM_COD_CATE"}},
      // One stored incapacity by company, sequence, employee and contract.
      {"DtsQryNmIncapC",
       "SELECT * FROM NM_INCAP WHERE COD_EMPR = :PSMCODEMPR AND RMT_INCA = :PINRMTINCA "
       "AND COD_EMPL = :PFLCODEMPL AND NRO_CONT = :PSTNROCONT",
       {"PSMCODEMPR", "PINRMTINCA", "PFLCODEMPL", "PSTNROCONT"}},
      // The company's currency.
      {"DtsPGnMoned",
       "SELECT M.COD_MONE, M.NOM_MONE, M.SIM_MONE FROM GN_EMPRE E "
       "INNER JOIN GN_MONED M ON M.COD_MONE = E.COD_MONE WHERE E.COD_EMPR = :PSMCODEMPR",
       {"PSMCODEMPR"}},
      // One risk area.
      {"DtsPSoAreas",
       "SELECT COD_EMPR, COD_AREA, NOM_AREA FROM SO_AREAS "
       "WHERE COD_EMPR = :PSM_COD_EMPR AND COD_AREA = :PIN_COD_AREA",
       {"PSM_COD_EMPR", "PIN_COD_AREA"}},
      // Incapacity days of an employee starting in a window; of one contract; of one type.
      {"DtsPDiaTotales",
       "SELECT COALESCE(SUM(NUM_DIAS), 0) AS DIA_TOTA FROM NM_INCAP "
       "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL "
       "AND FEC_DESD BETWEEN :P_FEC_INIC AND :P_FEC_FINA",
       {"P_COD_EMPR", "P_COD_EMPL", "P_FEC_INIC", "P_FEC_FINA"}},
      {"DtsPDiaTotales2",
       "SELECT COALESCE(SUM(NUM_DIAS), 0) AS DIA_TOTA FROM NM_INCAP "
       "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT "
       "AND FEC_DESD BETWEEN :P_FEC_INIC AND :P_FEC_FINA",
       {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT", "P_FEC_INIC", "P_FEC_FINA"}},
      {"DtsPDiaTotales3",
       "SELECT COALESCE(SUM(NUM_DIAS), 0) AS DIA_TOTA FROM NM_INCAP "
       "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT "
       "AND TIP_INCA = :P_TIP_INCA AND FEC_DESD BETWEEN :P_FEC_INIC AND :P_FEC_FINA",
       {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT", "P_TIP_INCA", "P_FEC_INIC", "P_FEC_FINA"}},
  };
  return providers;
}

}  // namespace

const TProviderDef* FindServerProvider(const std::string& name) {
  for (const TProviderDef& p : Providers()) {
    if (SameText(p.Name, name)) return &p;
  }
  return nullptr;
}

bool IsClientTextProvider(const std::string& name) {
  if (FindServerProvider(name)) return false;
  if (SameText(name, "DtsGnPsegu")) return true;
  return name.size() > 4 && StartsText("DtsP", name);
}

std::vector<std::string> ServerProviderNames() {
  std::vector<std::string> names;
  for (const TProviderDef& p : Providers()) names.push_back(p.Name);
  return names;
}

}  // namespace zn::appserver

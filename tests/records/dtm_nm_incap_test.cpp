/*
 * Pins down the data module TDtmNmIncap at two levels: as it is built, with no server behind it,
 * and at work against a demo database. The first tests construct the module locally and compare
 * its datasets, providers, fields, statements and parameters with tables written out here. The
 * DtmNmIncapDbTest fixture then gives a test its own database and two ways in: direct_ plants and
 * reads back rows, while the module works through conn_, so what it saved is judged from outside.
 * Two pieces of process-wide state matter throughout: the published DtmNmIncap pointer and the
 * application's tag, which carries the current company.
 */
#include "records/dtm_nm_incap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "appserver/embedded_server.h"
#include "appserver/providers.h"
#include "appserver/schema.h"
#include "platform/data/connection.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap_datasets.h"
#include "rtl/regex.h"
#include "rtl/sys_utils.h"
#include "tests/records/records_test_db.h"
#ifdef ZN_HAVE_LIST_QUERY
#include "screens/list_query.h"
#endif

namespace zn {
namespace {

// clang-format off
const char* const kStreamOrder[] = {
    "QryNmIncap", "QryBiEmple", "QryRmtDiasn", "QryNmPainc", "QryNmParco", "QryNmConce",
    "QryNmProto", "QrySumaPreno", "QryNmAutolAnt", "QryRmtInca", "QryBorrar", "QryNmPares",
    "QryNmDiasn", "QryNmNoved", "QryConce", "QryNmPerio", "QryVerIncap", "QryNmEntid",
    "QryGnUsuar", "QryVerificar", "QryNmCuentEPS", "QryNmContr", "QryNmBenes", "QryNmCuentARP",
    "QryNmEntidARP", "QrySoCodia", "QryGnCalen", "QryNmGprot", "QryConceptos",
    "QryUpdateDiasVacaciones", "QryUpdateAusenVacaciones", "QryNmAplva", "QryNmVacac",
    "QrySecAplva", "QryNmAplaz", "QryNmAutol", "QryNmAutolC", "QryNmAutolN", "QryInsDiasn",
    "QryInsAusen", "QryInsNoved", "QryInsAplva", "QryNmEparc1", "QryNmAutodc", "QryNmAutodN",
    "QryContratos", "QryNmAusen", "Qry_GnEmpre", "QryNmDiasnV", "QryNmAusenV", "QryNmNovedV",
    "QryGnEmpre", "QryNmAplProto", "QryBusDiasn", "QryVista", "QryIncap", "QryNmPares1",
    "QryNmEparc", "QryNmPimss", "QryContrMex", "QryCalBaseExt", "QryValConc", "QryValSegMex",
    "QryNmParam", "QrySoInarp", "QryNmPaincCodConc", "QryGnCalenLicPate", "QrySoEpact",
    "QryNmPasso", "QryNmSadin", "QryGnInfno", "QryDatosCorreo", "QryGnCorno", "QryNmConcInc",
    "QryCalenEmpl", "QryGnCalenLicPate1", "QryNmPrototipoSalario", "QryNmParss", "QryNmPocof",
    "QryNmCoips", "QryTemporal", "QryNmDetin", "QryNmRecin", "QryNmMovii", "QryEmpleado",
    "QryNmHcuen", "QryNmHcuenArp", "QryGnModul", "QryGnPermi", "QryGnPazol", "QryGnArchi",
    "QryGnArchiBk", "QryNmDetre", "QryGnPronc", "QryGnDigif", "QryGnCcost", "QryNmContrA",
    "QryIncRecla", "QryNmDcaes", "QryNmConcTipNom", "QryNmPeran", "QryNmPavac", "QryNmIncapC",
    "QryGnPsegu", "QryNmEncar", "QryGnMoned", "QrySoAreas", "QryDiaTotales", "QryDiaTotales2",
    "QryDiaTotales3",
};
// clang-format on

std::vector<std::string> ParamNames(const TClientDataSet& ds) {
  // Names are taken in index order, so comparing the result with a literal vector checks names,
  // count and order at once. A dataset without parameters gives an empty vector, which is what the
  // QryTemporal case expects.
  std::vector<std::string> out;
  for (int i = 0; i < ds.Params().Count(); ++i) out.push_back(ds.Params()[i].Name());
  return out;
}

// ---- Components --------------------------------------------------------------------------------

TEST(DtmNmIncapComponents, DataSetsInStreamOrderClosedAndUnbound) {
  TDtmNmIncap dtm;
  // This has to be an ASSERT: the loop below indexes DataSets() up to the length of the table, and
  // a shorter list would be read past its end.
  ASSERT_EQ(dtm.DataSets().size(), std::size(kStreamOrder));
  std::set<std::string> plain;
  for (size_t i = 0; i < std::size(kStreamOrder); ++i) {
    TClientDataSet* ds = dtm.DataSets()[i];
    SCOPED_TRACE(kStreamOrder[i]);
    EXPECT_EQ(ds->Name(), kStreamOrder[i]);
    EXPECT_EQ(dtm.FindDataSet(kStreamOrder[i]), ds);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->RemoteServer(), nullptr);
    // The cast fails for a dataset that is a TClientDataSet but not an SClientDataSet. Collecting
    // those names in a set makes the comparison after the loop independent of stream order, and it
    // reports both a missing and an extra name.
    if (!dynamic_cast<SClientDataSet*>(ds)) plain.insert(ds->Name());
  }
  EXPECT_EQ(plain, (std::set<std::string>{"QryGnArchiBk", "QryGnDigif", "QryGnCcost"}));
  // The members are the datasets of the same name.
  EXPECT_EQ(dtm.FindDataSet("qrynmincap"), dtm.QryNmIncap);
  EXPECT_EQ(dtm.FindDataSet("QryDiaTotales3"), dtm.QryDiaTotales3);
  EXPECT_EQ(dtm.FindDataSet("QryGnDigif"), dtm.QryGnDigif);
  // An unknown name gives null and not an exception, so callers must test the result, as the
  // provider test does before it dereferences.
  EXPECT_EQ(dtm.FindDataSet("QryNoSuch"), nullptr);

  const std::vector<TDataSource*> sources = dtm.DataSources();
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0], dtm.DtsNmConce);
  EXPECT_EQ(dtm.DtsNmConce->DataSet(), dtm.QryNmConce);
  EXPECT_EQ(dtm.DtsNmParco->DataSet(), dtm.QryNmParco);
  EXPECT_EQ(dtm.DtsGnInfno->DataSet(), dtm.QryGnInfno);
  EXPECT_EQ(dtm.DtsGnArchi->DataSet(), dtm.QryGnArchi);
}

TEST(DtmNmIncapComponents, ProviderNames) {
  TDtmNmIncap dtm;
  static const struct {
    const char* DataSet;
    const char* Provider;
  } cases[] = {
      // The naming rule.
      {"QryNmPainc", "DtsPNmPainc"},
      {"Qry_GnEmpre", "DtsP_GnEmpre"},
      {"QryTemporal", "DtsPTemporal"},
      {"QryGnDigif", "DtsPGnDigif"},
      {"QryNmAutodc", "DtsPNmAutodc"},
      {"QryNmHcuenArp", "DtsPNmHcuenArp"},
      // The six exceptions.
      {"QryIncRecla", "DtsPTemporal"},
      {"QryNmIncapC", "DtsQryNmIncapC"},
      {"QryGnPsegu", "DtsGnPsegu"},
      {"QryNmAutolC", "DtsPNmAutodc"},
      {"QryGnEmpre", "DtsPGnEmpreInc"},
      {"QryNmHcuen", "DtsPNmHCuen"},
  };
  std::set<std::string> exceptions;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DataSet);
    ASSERT_NE(dtm.FindDataSet(c.DataSet), nullptr);
    EXPECT_EQ(dtm.FindDataSet(c.DataSet)->ProviderName(), c.Provider);
    // The rule drops the three letters "Qry" and puts "DtsP" in front: "Qry_GnEmpre" leaves
    // "_GnEmpre" and gives "DtsP_GnEmpre". The comparison is case-sensitive, so QryNmHcuen counts
    // as an exception merely because its provider is spelled "DtsPNmHCuen" and not "DtsPNmHcuen".
    if (std::string(c.Provider) != "DtsP" + std::string(c.DataSet).substr(3))
      exceptions.insert(c.DataSet);
  }
  // The exceptions are derived from the table, not marked in it, so this count catches a row whose
  // provider was edited into or out of the rule. The loop that follows then fails for any seventh
  // exception among the datasets not listed above.
  EXPECT_EQ(exceptions.size(), 6u);
  // Every other dataset follows the rule.
  for (TClientDataSet* ds : dtm.DataSets()) {
    if (exceptions.count(ds->Name())) continue;
    EXPECT_EQ(ds->ProviderName(), "DtsP" + ds->Name().substr(3)) << ds->Name();
  }
  EXPECT_EQ(DefaultProviderName("Temporal"), "DtsPTemporal");
}

// Datasets whose statement the server's provider holds declare the parameters that provider
// binds, in its order.
TEST(DtmNmIncapComponents, ServerHeldStatementsTakeTheDeclaredParameters) {
  TDtmNmIncap dtm;
  int checked = 0;
  for (const TDtmDataSetDef& def : DtmNmIncapDataSetDefs()) {
    const appserver::TProviderDef* provider = appserver::FindServerProvider(ProviderNameOf(def));
    // A dataset whose provider is not among the server's own definitions sends its own statement,
    // so there is no declared list to compare it with.
    if (!provider) continue;
    SCOPED_TRACE(def.Name);
    EXPECT_EQ(def.Sql, nullptr) << "the provider ignores the client's statement";
    const TClientDataSet& ds = *dtm.FindDataSet(def.Name);
    // The counts must agree before the loop indexes the provider's list with the dataset's
    // positions. Names are then compared without regard to case, but position by position, because
    // the order is part of the agreement.
    ASSERT_EQ(ds.Params().Count(), int(provider->Params.size()));
    for (int i = 0; i < ds.Params().Count(); ++i)
      EXPECT_TRUE(SameText(ds.Params()[i].Name(), provider->Params[size_t(i)])) << i;
    ++checked;
  }
  // Without a lower bound the test would pass with nothing compared, for example if the provider
  // lookup stopped finding any name.
  EXPECT_GE(checked, 19);
}

// ---- The incapacity record -------------------------------------------------------------------

TEST(QryNmIncapFields, CountsKindsAndStreamSettings) {
  TDtmNmIncap dtm;
  const TDataSet& ds = *dtm.QryNmIncap;
  ASSERT_EQ(ds.FieldCount(), 86);
  int data = 0, calc = 0, lookup = 0;
  for (TField* f : ds.Fields()) {
    // Each comparison adds 0 or 1, so one pass counts the three kinds. Their expected sums, 64 +
    // 21 + 1, make up the 86 fields asserted above, which leaves no room for a field of a fourth
    // kind.
    data += f->FieldKind() == fkData;
    calc += f->FieldKind() == fkCalculated;
    lookup += f->FieldKind() == fkLookup;
  }
  EXPECT_EQ(data, 64);
  EXPECT_EQ(calc, 21);
  EXPECT_EQ(lookup, 1);
  EXPECT_EQ(ds.Fields()[0].FieldName(), "cod_empr");
  EXPECT_EQ(ds.Fields()[85].FieldName(), "RET_HUSS");
  EXPECT_FALSE(ds.AutoCalcFields());

  const TField& look = dtm.IncapField("DtfNmbEmpresa");
  EXPECT_EQ(look.KeyFields(), "cod_empr");
  EXPECT_EQ(look.LookupKeyFields(), "COD_EMPR");
  EXPECT_EQ(look.LookupResultField(), "INI_EMPR");
  EXPECT_EQ(look.LookupDataSet(), nullptr);  // the main form's company dataset, once linked
}

TEST(QryNmIncapFields, TypesSizesLabelsAndFlags) {
  TDtmNmIncap dtm;
  // Each flag is a bit of its own, so a row combines them with |. For cod_empr, W | K is 6: 6 & R
  // is 0, so the field is not required; 6 & W and 6 & K are not 0, so it is in the where clause
  // and the key; 6 & H is 0, so it is visible.
  enum : unsigned {
    R = 1,
    W = 2,
    K = 4,
    H = 8,
    X = 16,
    M = 32
  };  // required, in where, key,
      // hidden, fixed, money
  static const struct {
    const char* Name;
    TFieldType Type;
    int Size;
    const char* Label;
    TFieldKind Kind;
    unsigned Flags;
  } cases[] = {
      {"cod_empr", TFieldType::ftSmallint, 0, "Código Empresa", fkData, W | K},
      {"rmt_inca", TFieldType::ftInteger, 0, "Secuencial Incapacidad", fkData, W | K},
      {"rmt_dias", TFieldType::ftInteger, 0, "Secuencial Días", fkData, 0},
      {"cod_empl", TFieldType::ftFloat, 0, "Identificación", fkData, R | W | K},
      {"nro_cont", TFieldType::ftString, 12, "Nro. Contrato", fkData, W | K},
      {"ind_pago", TFieldType::ftString, 1, "Indicador de Pago", fkData, R},
      {"num_dias", TFieldType::ftFloat, 0, "Número Días", fkData, 0},
      {"fec_desd", TFieldType::ftDateTime, 0, "Fecha Desde", fkData, 0},
      {"bas_liqu", TFieldType::ftCurrency, 0, "Base liquidación", fkData, R | W | M},
      {"val_inca", TFieldType::ftCurrency, 0, "Valor incapacidad", fkData, R | W | M},
      {"liq_100p", TFieldType::ftString, 1, "Liquidar Prorr. 100%", fkData, 0},
      {"obs_erva", TFieldType::ftFixedChar, 255, "Observaciones", fkData, X},
      {"COD_DIAR", TFieldType::ftFixedChar, 12, "Diagnóstico", fkData, X},
      {"COD_COIP", TFieldType::ftString, 15, "Código IPS", fkData, 0},
      {"DtfNmbDiagnostico", TFieldType::ftString, 50, "Descripción Diagnóstico", fkCalculated, W},
      {"DtfCodCcos", TFieldType::ftSmallint, 0, "Código Centro de Costo", fkCalculated, W},
      {"DtfDiasAno", TFieldType::ftFloat, 0, "Dias Año", fkCalculated, W | H},
      {"CAS_CONT", TFieldType::ftInteger, 0, "Id WorkFlow", fkData, W},
      {"DtfNmbEmpresa", TFieldType::ftString, 10, "Nombre Empresa", fkLookup, W},
      {"EST_INCA", TFieldType::ftFixedChar, 1, "Estado de la Incapacidad", fkData, W | X},
      {"VAL_ATRA", TFieldType::ftCurrency, 0, "Valores Atrasados", fkData, W | M},
      {"DIA_ATRA", TFieldType::ftFloat, 0, "Días Atrasados", fkData, W},
      {"NmbCentroCosto", TFieldType::ftString, 90, "Nombre Centro Costo", fkCalculated, W},
      {"FEC_D180", TFieldType::ftDateTime, 0, "Fecha inc. 180 días", fkData, W},
      {"ADJ_GUID", TFieldType::ftString, 36, "ADJ_GUID", fkData, W | H},
      {"NRO_INTR", TFieldType::ftString, 20, "Número Incapacidad Pendiente por Transcribir", fkData,
       W},
      {"NUM_LICP", TFieldType::ftSmallint, 0, "Días Licencia Parental / Niñez", fkData, W},
      {"COL_MEPE", TFieldType::ftString, 20, "Colegiatura Médica del Perú", fkData, W},
      {"CON_TING", TFieldType::ftString, 2, "Contingencia", fkData, W},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TField* f = dtm.QryNmIncap->FindField(c.Name);
    ASSERT_NE(f, nullptr);
    // Comparing the name found with the name asked for pins the exact letter case of each field,
    // which the table mixes: "cod_empr" beside "COD_DIAR" and "DtfCodCcos".
    EXPECT_EQ(f->FieldName(), c.Name);
    EXPECT_EQ(f->DataType(), c.Type);
    EXPECT_EQ(f->Size(), c.Size);
    EXPECT_EQ(f->DisplayLabel(), c.Label);
    EXPECT_EQ(f->FieldKind(), c.Kind);
    EXPECT_EQ(f->Required(), (c.Flags & R) != 0);
    // Calculated and lookup rows of the table are expected to carry pfInUpdate as well, so this
    // flag alone does not tell whether a field is written to the database; the field's kind has to
    // be considered too.
    EXPECT_TRUE(f->ProviderFlags().Contains(pfInUpdate));
    EXPECT_EQ(f->ProviderFlags().Contains(pfInWhere), (c.Flags & W) != 0);
    EXPECT_EQ(f->ProviderFlags().Contains(pfInKey), (c.Flags & K) != 0);
    EXPECT_EQ(f->Visible(), (c.Flags & H) == 0);
  }
  // The reclassified incapacity carries the twelve columns of the predecessor query.
  ASSERT_EQ(dtm.QryIncRecla->FieldCount(), 12);
  EXPECT_EQ(dtm.QryIncRecla->Fields()[11].FieldName(), "GRU_ENFE");
  EXPECT_EQ(dtm.QryIncRecla->FieldByName("bas_liqu").DataType(), TFieldType::ftCurrency);
}

// ---- Creation handler and streamed statements --------------------------------------------------

TEST(DtmNmIncapCreation, EntityStatementsOriginalQueryAndParameters) {
  TDtmNmIncap dtm;
  const std::string entid =
      " select cod_empr, nom_enti, cod_enti, tip_enti  from nm_entid  where cod_empr = :pcodempr  "
      "and cod_sucu = 0 ";
  // The two lists share one text and differ in the condition added at the end. The comparison is
  // exact, blanks included: the shared text ends in a blank and the condition starts with one, so
  // two blanks stand between "0" and "and".
  EXPECT_EQ(dtm.QryNmEntidARP->CommandText(), entid + " and tip_enti = UPPER('ARP') ");
  EXPECT_EQ(dtm.QryNmEntid->CommandText(), entid + " and tip_enti = UPPER('EPS') ");
  // The entity type is a literal in the text, so the company is the one value to bind each time a
  // list is reopened.
  EXPECT_EQ(ParamNames(*dtm.QryNmEntid), std::vector<std::string>{"pcodempr"});
  EXPECT_EQ(dtm.gStSqlOrig, Trim(dtm.QryNmIncap->CommandText()));
  // Searching backwards from position 0 can match at the very start or nowhere, so a result of 0
  // means "starts with". Upper-casing first makes the check indifferent to the case in which the
  // statement was streamed.
  EXPECT_EQ(UpperCase(dtm.gStSqlOrig).rfind("SELECT I.*", 0), 0u);
  EXPECT_EQ(dtm.QryNmIncap->SMainTable(), "NM_INCAP");
  EXPECT_EQ(dtm.QryNmIncap->Company(), 0);

  // A streamed statement is its SQL lines, each ended by a line break.
  EXPECT_EQ(dtm.QryGnEmpre->CommandText(),
            "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE "
            "(COD_EMPR = :PSM_COD_EMPR)\r\n");
  EXPECT_EQ(
      dtm.Qry_GnEmpre->CommandText(),
      "select pai_empr,nom_empr,nit_empr,bmp_repo from gn_empre where cod_empr = :P_COD_EMPR\r\n");

  // Declared order (and types) hold, also where the statement names them in another order or
  // the server holds the statement.
  static const struct {
    const char* DataSet;
    std::vector<std::string> Params;
  } cases[] = {
      {"QryNmIncapC", {"PSMCODEMPR", "PINRMTINCA", "PFLCODEMPL", "PSTNROCONT"}},
      {"QryGnCalen", {"PSM_COD_EMPR", "PSM_COD_TIPC", "PDT_FEC_CALE", "PST_INI_TIPC"}},
      {"QryGnDigif", {"P_PAI_VARI", "P_EMP_VARI"}},
      {"QryGnPronc", {"PCOD_EMPR", "PCOD_USUA", "PCOD_PROG"}},
      {"QryNmContr", {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT"}},
      {"QryGnCalenLicPate1",
       {"P_COD_EMPR", "P_COD_TIPC", "P_INI_TIPC", "P_FEC_INIC", "P_FEC_FINA"}},
      // Named twice in the statement, declared once.
      {"QryValConc",
       {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT", "P_COD_CONC", "P_FEC_INIC", "P_FEC_FINA"}},
      {"QryNmDetin", {"PSMCOD_EMPR", "PINRMT_RECI"}},
      {"QryTemporal", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DataSet);
    EXPECT_EQ(ParamNames(*dtm.FindDataSet(c.DataSet)), c.Params);
  }
  // The declared types matter as much as the names: code that fills parameters generically, such
  // as the streamed SELECT test below, picks its value by DataType.
  EXPECT_EQ(dtm.QryNmIncapC->ParamByName("PFLCODEMPL").DataType(), TFieldType::ftFloat);
  EXPECT_EQ(dtm.QryNmIncapC->ParamByName("PSTNROCONT").DataType(), TFieldType::ftString);
  EXPECT_EQ(dtm.QryGnEmpre->ParamByName("PSM_COD_EMPR").DataType(), TFieldType::ftSmallint);

  // Streamed client filters, active.
  for (SClientDataSet* ds : {dtm.QryVerificar, dtm.QryNmContr}) {
    // The filter's text and its switch are separate properties. The text alone keeps no row out,
    // so both are checked here.
    EXPECT_EQ(ds->Filter(), "cod_empl > 0") << ds->Name();
    EXPECT_TRUE(ds->Filtered()) << ds->Name();
  }
  EXPECT_EQ(dtm.QryGnCalen->Filter(), "cod_tipc > 0");
}

TEST(DtmNmIncapCreation, SharedStateStartsEmptyAndTheInstanceIsPublished) {
  // This is a precondition for the pointer checks below: a module still alive from an earlier test
  // would already be the published one. It comes before the environment is touched, so a failure
  // here leaves nothing to restore.
  ASSERT_EQ(DtmNmIncap, nullptr);
  const char* outer = std::getenv("ZN_NIT_ESPECIAL");
  // The value is copied at once because the pointer from getenv may no longer be valid after
  // setenv. Later on, outer serves just to tell "was set" from "was not set".
  const std::string saved = outer ? outer : "";
  ::setenv("ZN_NIT_ESPECIAL", "900123456-1", 1);
  {
    // The variable must be set before this point, since the module takes its value into a plain
    // member when it is built. At the end of the block the second module is destroyed before the
    // first, and the published pointer must be null again after both.
    TDtmNmIncap first;
    TDtmNmIncap second;
    EXPECT_EQ(DtmNmIncap, &first);  // the load's instance is the first one
    EXPECT_EQ(first.gStNitEspecial, "900123456-1");
    EXPECT_EQ(first.FState, dsInactive);
    EXPECT_EQ(first.gSmPaiEmpr, 0);
    EXPECT_EQ(first.gInNumDiaX180, 0);
    EXPECT_FALSE(first.gBoCambiosDatos || first.gBoModificar || first.gBoInsRecin ||
                 first.gBoHastaFecVenc || first.gBoReconsileEror || first.gZ0000224);
    EXPECT_TRUE(first.gStNomEPS.empty() && first.gStZ0000357.empty() && first.gStNIT.empty());
    EXPECT_EQ(first.gDtFechaInicio, 0);
    EXPECT_FALSE(first.HasMainForm());
    // Until a main form is linked, asking for it throws instead of returning something empty. Code
    // that may run without a form has to ask HasMainForm first.
    EXPECT_THROW(first.MainForm(), Exception);
  }
  EXPECT_EQ(DtmNmIncap, nullptr);
  ::unsetenv("ZN_NIT_ESPECIAL");
  {
    TDtmNmIncap plain;
    EXPECT_EQ(plain.gStNitEspecial, "");
  }
  // A variable that was unset at the start stays unset; one that was set, even to an empty string,
  // gets its old value back, so later tests in the same process see the environment they would
  // have had.
  if (outer) ::setenv("ZN_NIT_ESPECIAL", saved.c_str(), 1);
}

TEST(ObtValDigiFlagTest, FailureNamesTheCodeWithItsQuotesDoubled) {
  TDtmNmIncap dtm;  // no remote server: the company row cannot be read
  try {
    dtm.ObtValDigiFlag("Z'01");
    FAIL() << "expected an error";
  } catch (const Exception& e) {
    // The quote in Z'01 is doubled inside the quoted code, which gives 'Z''01'. The match is on
    // the start of the message, because the text after the colon depends on what went wrong while
    // reading.
    EXPECT_EQ(e.Message().rfind("Error leyendo DIGIFLAG 'Z''01': ", 0), 0u) << e.Message();
    // The message must be longer than its fixed beginning, which proves that the underlying cause
    // is passed on after the colon.
    EXPECT_GT(e.Message().size(), std::string("Error leyendo DIGIFLAG 'Z''01': ").size());
  }
}

// ---- On the embedded server ------------------------------------------------------------------

class DtmNmIncapDbTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    appserver::RegisterEmbeddedServers();
    // One database per test and process (test runs may go in parallel), dropped after use.
    // PostgreSQL folds schema names to lower case and keeps 63 characters of them.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test is named like "CountryOfTheCompany/sqlite", so the part before the
    // slash is used, cut at 40 characters. If there were no slash, find would return npos and the
    // minimum would still be 40. With a seven-digit process id the longest name is 7 + 40 + 1 + 7
    // = 55 characters, within the 63 that are kept.
    name_ = "zn_rec_" + LowerCase(test.substr(0, std::min<size_t>(test.find('/'), 40))) + "_" +
            std::to_string(::getpid());
    db_ = testing::DemoDb(GetParam(), name_);
    // An empty protocol is the sign that the driver has no database to offer. Normally the test is
    // then skipped; ZN_REQUIRE_PG set to exactly "1" turns the skip into a failure, so a run that
    // must cover PostgreSQL cannot pass without it.
    if (db_.Protocol.empty()) {
      const char* req = std::getenv("ZN_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "ZN_PG_CONNINFO is required (ZN_REQUIRE_PG=1)";
      GTEST_SKIP() << "ZN_PG_CONNINFO is not set: PostgreSQL data-module tests skipped";
    }
    direct_ = db_.Open();
    saved_tag_ = Application().Tag();
  }
  void TearDown() override {
    Application().SetTag(saved_tag_);
    // Both connections are let go before the database is dropped, so that neither still holds it.
    // The module itself is a local of the test body and is already destroyed by the time this
    // runs.
    conn_.Close();
    direct_.reset();
    // GoogleTest calls TearDown even when SetUp skipped or failed, so the case in which no
    // database was made has to be ruled out here.
    if (!db_.Protocol.empty()) testing::DropDemoDb(db_, name_);
  }

  static TParamValue P(const char* name, Variant v) { return {name, TFieldType::ftUnknown, v}; }
  void Exec(const std::string& sql, std::vector<TParamValue> params = {}) {
    direct_->Execute(sql, params);
  }
  void AddCompany(int empr, Variant country) {
    Exec("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, PAI_EMPR) VALUES (:E, 'T', 'T', :C)",
         {P("E", empr), P("C", country)});
  }
  // A zero in pais or emp makes the row hold for every country or every company. The row (0, 0) is
  // therefore the general value that more specific rows override.
  void AddDigif(const char* code, int pais, int emp, const char* value) {
    Exec(
        "INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) "
        "VALUES (:C, :P, :E, :V, 'C')",
        {P("C", code), P("P", pais), P("E", emp), P("V", value)});
  }
  int64_t Count(const std::string& sql) {
    return direct_->Query(sql, {}).Rows.at(0).at(0).AsInteger();
  }
  // The data module on a connection of its own.
  std::unique_ptr<TDtmNmIncap> Module() {
    // The module borrows conn_, a member of the fixture, and so must not outlive it. Its datasets
    // start without a server, and SetRemoteServer has to come before the first Open.
    conn_.SetConnectionParams(db_.Params());
    auto dtm = std::make_unique<TDtmNmIncap>();
    dtm->SetRemoteServer(&conn_);
    return dtm;
  }
  std::string Flag(TDtmNmIncap& dtm, int company, const std::string& code) {
    // ObtValDigiFlag has no company argument: it reads the company from the application's tag,
    // which must be set before the call. This is why the fixture saves the tag and puts it back.
    Application().SetTag(company);
    return dtm.ObtValDigiFlag(code).AsString();
  }

  std::string name_;
  testing::TRecordsDb db_;
  std::unique_ptr<appserver::TDatabase> direct_;
  SDCOMConnection conn_;
  int saved_tag_ = 0;
};

TEST_P(DtmNmIncapDbTest, RecordOpensOnItsStreamedQueryAndSavesAnEdit) {
  auto dtm = Module();
  SClientDataSet& q = *dtm->QryNmIncap;
  q.Open();
  ASSERT_GT(q.RecordCount(), 0);
  // The streamed query runs without a company or any other restriction, so opening it as it stands
  // brings the whole table.
  EXPECT_EQ(q.RecordCount(), Count("SELECT COUNT(*) FROM NM_INCAP"));
  EXPECT_EQ(q.FieldCount(), 86);  // the persistent fields, bound to the packet
  EXPECT_FALSE(q.FieldByName("cod_empl").IsNull());
  EXPECT_GT(q.FieldByName("fec_desd").AsDateTime(), 0);

  // An edit goes back to the server through the fields' provider flags.
  const Variant empr = q.FieldByName("cod_empr").Value();
  const Variant rmt = q.FieldByName("rmt_inca").Value();
  q.Edit();
  q.FieldByName("obs_erva").SetAsString("REVISADA");
  q.Post();
  // Post alone sends the edit on, with no separate apply step in the test; no pending change may
  // remain. The row is then read through the other connection, which shows that it was stored and
  // not just kept in the client's packet.
  EXPECT_EQ(q.ChangeCount(), 0);
  auto r = direct_->Query("SELECT OBS_ERVA FROM NM_INCAP WHERE COD_EMPR = :E AND RMT_INCA = :R",
                          {P("E", empr), P("R", rmt)});
  ASSERT_EQ(r.Rows.size(), 1u);
  // The column is of fixed length, so the stored text may come back padded with blanks.
  EXPECT_EQ(Trim(r.Rows[0][0].AsString()), "REVISADA");
}

TEST_P(DtmNmIncapDbTest, NewRecordGetsItsSequenceFromTheServer) {
  auto dtm = Module();
  SClientDataSet& q = *dtm->QryNmIncap;
  q.Open();
  const int before = q.RecordCount();
  // Only the server's part of a save: the date rules have tests of their own.
  q.FieldByName("fec_desd").OnValidate = nullptr;
  q.FieldByName("fec_desd").OnChange = nullptr;
  q.Append();
  q.FieldByName("cod_empr").SetAsInteger(1);
  // Zero goes in as the sequence number and the server assigns the real one. After Post the
  // client's own record must already hold it, and the query below uses that number to find the
  // stored row, so the two are shown to agree.
  q.FieldByName("rmt_inca").SetAsInteger(0);
  q.FieldByName("cod_empl").SetAsFloat(1001);
  q.FieldByName("nro_cont").SetAsString("C-1001");
  q.FieldByName("num_reso").SetAsString("T-0001");
  q.FieldByName("ind_pago").SetAsString("S");
  q.FieldByName("bas_liqu").SetAsFloat(3500000);
  q.FieldByName("val_inca").SetAsFloat(0);
  q.FieldByName("fec_desd").SetAsDateTime(EncodeDate(2025, 3, 3));
  q.FieldByName("EST_INCA").SetAsString("A");
  // A calculated field travels with the record but is never written.
  q.FieldByName("DtfNomEmpl").SetAsString("no es columna");
  q.Post();
  EXPECT_EQ(q.ChangeCount(), 0);
  EXPECT_EQ(q.RecordCount(), before + 1);
  const int rmt = q.FieldByName("rmt_inca").AsInteger();
  EXPECT_GT(rmt, 0);
  auto r = direct_->Query(
      "SELECT COD_EMPL, BAS_LIQU, FEC_DESD FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R",
      {P("R", rmt)});
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsFloat(), 1001);
  EXPECT_EQ(r.Rows[0][1].AsFloat(), 3500000);
  EXPECT_EQ(r.Rows[0][2].AsDateTime(), EncodeDate(2025, 3, 3));

  // A record without its required fields is refused before it reaches the server.
  q.Append();
  q.FieldByName("cod_empr").SetAsInteger(1);
  q.FieldByName("nro_cont").SetAsString("C-1001");
  q.FieldByName("num_reso").SetAsString("T-0002");
  // The record has none of the required fields cod_empl, ind_pago, bas_liqu and val_inca. Cancel
  // then abandons the rejected record, and the count confirms that just the first insert reached
  // the table.
  EXPECT_THROW(q.Post(), EDatabaseError);
  q.Cancel();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NM_INCAP"), before + 1);
}

TEST_P(DtmNmIncapDbTest, EntityListsKeepTheirTypeOnEveryReopening) {
  auto dtm = Module();
  for (SClientDataSet* ds : {dtm->QryNmEntid, dtm->QryNmEntidARP}) {
    const std::string type = ds == dtm->QryNmEntid ? "EPS" : "ARP";
    // Going to company 2 and back to 1 shows that closing, binding and opening again changes
    // neither the type condition nor the company bound.
    for (int company : {1, 2, 1}) {
      SCOPED_TRACE(ds->Name() + " " + std::to_string(company));
      ds->Close();
      ds->ParamByName("pcodempr").SetAsSmallInt(company);
      ds->Open();
      // The list must not be empty, because the loop below would prove nothing on one.
      ASSERT_GT(ds->RecordCount(), 0);
      for (ds->First(); !ds->Eof(); ds->Next()) {
        EXPECT_EQ(Trim(ds->FieldByName("tip_enti").AsString()), type);
        EXPECT_EQ(ds->FieldByName("cod_empr").AsInteger(), company);
      }
    }
  }
}

#ifdef ZN_HAVE_LIST_QUERY
TEST_P(DtmNmIncapDbTest, ListQueryReturnsTheDemoRowsAndDropsOrphans) {
  // The count is taken before the three rows are planted. Since the list must drop all of them, it
  // has to return exactly this number afterwards.
  const int64_t demo = Count("SELECT COUNT(*) FROM NM_INCAP");
  // One incapacity without employee, one whose concept has no parameters, one of a company
  // without its row.
  Exec(
      "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, EST_INCA) "
      "VALUES (1, 9001, 987654, 'X', (SELECT MIN(COD_CONC) FROM NM_PAINC WHERE COD_EMPR = 1), "
      "'A')");
  Exec(
      "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, EST_INCA) "
      "VALUES (1, 9002, 1001, 'C-1001', 9999, 'A')");
  // Company 77 gets an employee and a concept with parameters, so its missing company row is the
  // one reason left for 9003 to drop out of the list.
  Exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (77, 1001, 'N', 'A')");
  Exec("INSERT INTO NM_PAINC (COD_EMPR, COD_CONC, TIP_INCA) VALUES (77, 1, 'IGE')");
  Exec(
      "INSERT INTO NM_INCAP (COD_EMPR, RMT_INCA, COD_EMPL, NRO_CONT, COD_CONC, EST_INCA) "
      "VALUES (77, 9003, 1001, 'X', 1, 'A')");

  auto dtm = Module();
  SClientDataSet& q = *dtm->QryNmIncap;
  q.SetCommandText(ArmarSqlIncapacidades());
  q.Open();
  EXPECT_EQ(q.FieldCount(), 86);
  EXPECT_EQ(q.RecordCount(), demo);
  for (int rmt : {9001, 9002, 9003}) EXPECT_FALSE(q.Locate("rmt_inca", rmt)) << rmt;
  // The rows keep their stored values in the persistent fields.
  for (q.First(); !q.Eof(); q.Next()) {
    ASSERT_FALSE(q.FieldByName("cod_empr").IsNull());
    ASSERT_FALSE(q.FieldByName("EST_INCA").IsNull());
  }
}
#endif

// Every streamed SELECT runs on the schema as it stands, with a value of its type for each
// parameter. Statements that name a table the schema does not hold yet are listed, not run.
TEST_P(DtmNmIncapDbTest, StreamedSelectsRunOnTheSchema) {
  auto dtm = Module();
  // Captures the word after each FROM or JOIN: "select pai_empr from gn_empre where ..." yields
  // gn_empre. One captured name that the schema does not know is enough to put the statement on
  // the waiting list.
  TRegEx tables("\\b(?:from|join)\\s+(\\w+)", roIgnoreCase);
  std::vector<std::string> waiting;
  int opened = 0;
  for (TClientDataSet* ds : dtm->DataSets()) {
    const std::string sql = Trim(ds->CommandText());
    if (!StartsText("select", sql) || ds == dtm->QryVista) continue;  // QryVista: Oracle only
    SCOPED_TRACE(ds->Name());
    bool known = true;
    for (const TMatch& m : tables.Matches(sql))
      if (!appserver::FindTable(m.Groups[1].Value)) known = false;
    if (!known) {
      waiting.push_back(ds->Name());
      continue;
    }
    for (int i = 0; i < ds->Params().Count(); ++i) {
      TParam& p = ds->Params()[i];
      // The values need to fit the type and nothing more, since the test asks whether the
      // statement runs and not which rows it returns. Small integers and integers share the
      // default branch.
      switch (p.DataType()) {
        case TFieldType::ftString:
          p.SetAsString("C-1001");
          break;
        case TFieldType::ftDateTime:
          p.SetAsDateTime(EncodeDate(2025, 1, 1));
          break;
        case TFieldType::ftFloat:
          p.SetAsFloat(1001);
          break;
        default:
          p.SetAsInteger(1);
          break;
      }
    }
    // EXPECT and not ASSERT, so that one statement that fails does not hide the result of those
    // after it; the trace names the dataset.
    EXPECT_NO_THROW(ds->Open());
    ds->Close();
    ++opened;
  }
  // The lower bound keeps the test from passing with nearly everything skipped or waiting.
  EXPECT_GE(opened, 40);
  std::string list;
  for (const std::string& n : waiting) list += " " + n;
  std::cout << "statements on tables the schema does not hold yet:" << list << "\n";
}

TEST_P(DtmNmIncapDbTest, GeneralParametersPreferTheMostSpecificRow) {
  AddCompany(901, 1);                // a second company of country 1
  AddCompany(902, Variant::Null());  // a company without country
  AddDigif("ZT000001", 0, 0, "todos");
  AddDigif("ZT000001", 1, 0, "pais1");
  AddDigif("ZT000001", 0, 1, "empresa1");
  AddDigif("ZT000001", 1, 1, " ambos ");
  AddDigif("ZT000002", 0, 0, "todos2");
  AddDigif("ZT000002", 1, 0, "pais1");
  AddDigif("ZT000002", 0, 901, "empresa901");
  AddDigif("ZT000003", 0, 0, "S ");
  AddDigif("ZT000004", 5, 0, "mex");
  auto dtm = Module();
  // In this order: the cache moves between companies as the cases go.
  static const struct {
    int Company;
    const char* Code;
    const char* Value;
  } cases[] = {
      {1, "ZT000001", "ambos"},         // company and country, blanks trimmed
      {901, "ZT000001", "pais1"},       // same country: company 1's rows are not taken
      {901, "ZT000002", "empresa901"},  // the company's row before the country's
      {1, "ZT000002", "pais1"},
      {2, "ZT000001", "todos"},
      {902, "ZT000002", "todos2"},  // no country: only the rows for all countries
      {902, "ZT000004", "0"},
      {999, "ZT000001", "todos"},  // no such company: country 0
      {3, "ZT000004", "mex"},
      {1, "ZT000003", "S"},  // "S " counts as "S"
      {1, "zt000003", "0"},  // case-sensitive
      {1, "ZT00000", "0"},   // the whole code
      {1, "NOEXISTE", "0"},
      {1, "Z0000200", "N"},  // demo data: "N" for all ...
      {4, "Z0000200", "S"},  // ... and "S" for country 6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Company) + " " + c.Code);
    // A code that no row matches gives "0" instead of an error, so a caller cannot tell a missing
    // parameter from one stored as "0".
    EXPECT_EQ(Flag(*dtm, c.Company, c.Code), c.Value);
    EXPECT_EQ(dtm->QryGnDigif->ParamByName("P_EMP_VARI").AsInteger(), c.Company);
  }
  // These two checks depend on the last case of the table, company 4 in country 6. Adding a case
  // after it changes the numbers expected here.
  EXPECT_EQ(dtm->QryGnDigif->ParamByName("P_PAI_VARI").AsInteger(), 6);
  EXPECT_EQ(dtm->QryGnEmpre->ParamByName("PSM_COD_EMPR").AsInteger(), 4);
}

TEST_P(DtmNmIncapDbTest, GeneralParameterCacheIsReadAgainOnlyForAnotherCompany) {
  AddCompany(901, 1);
  auto dtm = Module();
  // Even a miss fills the cache for company 1. The rows added next are therefore not seen until
  // another company has been asked for in between.
  EXPECT_EQ(Flag(*dtm, 1, "ZT000005"), "0");
  AddDigif("ZT000005", 0, 1, "nuevo");
  AddDigif("ZT000005", 1, 0, "pais");
  // Same company: the cache answers.
  EXPECT_EQ(Flag(*dtm, 1, "ZT000005"), "0");
  // Another company of the same country re-reads, and so does the way back.
  EXPECT_EQ(Flag(*dtm, 901, "ZT000005"), "pais");
  // Both new rows now match company 1, and the one that names the company wins over the one for
  // its country.
  EXPECT_EQ(Flag(*dtm, 1, "ZT000005"), "nuevo");
  // A filter left on the cache does not hide rows.
  dtm->QryGnDigif->SetFilter("COD_VARI = 'NADA'");
  // The company does not change here, so the answer has to come from the cached rows. The call
  // must switch the filter off itself, and it leaves it off.
  dtm->QryGnDigif->SetFiltered(true);
  EXPECT_EQ(Flag(*dtm, 1, "ZT000005"), "nuevo");
  EXPECT_FALSE(dtm->QryGnDigif->Filtered());
}

TEST_P(DtmNmIncapDbTest, CountryOfTheCompany) {
  AddCompany(902, Variant::Null());
  auto dtm = Module();
  static const struct {
    int16_t Company;
    int16_t Country;
  } cases[] = {{1, 1}, {2, 2}, {3, 5}, {4, 6}, {902, 0}, {999, 0}};
  // A company without a country and a company that does not exist both give 0, so the result does
  // not distinguish the two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Company);
    EXPECT_EQ(dtm->ConsultaPaisEmpresa(c.Company), c.Country);
    // The query is left open, with this statement in it, after the call. QryTemporal is shared, so
    // whoever uses it next must set its own text and not count on finding it closed or empty.
    EXPECT_TRUE(dtm->QryTemporal->Active());
    EXPECT_EQ(dtm->QryTemporal->CommandText(),
              " select pai_empr from gn_empre where cod_empr = :psmcod_empr");
  }
}

// Runs every TEST_P of the fixture once per driver. The parameter is handed to DemoDb and also
// becomes the suffix after the slash in the test's name, which SetUp cuts off when it builds the
// database name.
INSTANTIATE_TEST_SUITE_P(Drivers, DtmNmIncapDbTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

// TfrmNmIncap's company change: everything that depends on the company chosen in cmbEmpresa --
// its country and the screen's country layout, the user's protected fields, the list's stored
// query, the company's reference datasets, the help links, the general-parameter copies of the
// data module and the movement-permission checker. The country-dependent parts of the screen are
// shown or hidden only here; every run starts again from the base layout.
#include <string>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/data/connection.h"
#include "platform/data/data_source.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap.h"
#include "rtl/exceptions.h"
#include "rtl/string_list.h"
#include "rtl/sys_utils.h"
#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"
#include "screens/val_usuario.h"

namespace zn {

namespace {

// The programs whose help the ten linked labels show, in the order of the labels.
const char* const kProgramasAyuda[] = {"ZNmEntid", "ZNmPainc", "ZNmDiasn", "ZNmDiasn", "ZNmNoved",
                                       "ZNmAutol", "ZSoEpact", "ZBiEmple", "ZNmContr", "ZNmPares"};

// The incapacity types: their codes, and the texts for a company of country 11 and for every
// other country (the fourth shows ELB and stores EPR).
const char* const kTiposCodigo[] = {"IGE", "IGH", "LMA", "EPR", "ATR"};
const char* const kTiposPais11[] = {"IGE - Riesgo Común", "IGH - Riesgo Común", "LMA - Maternidad",
                                    "ELB - Riesgo Profesional", "ATR - Riesgo Profesional"};
const char* const kTipos[] = {"IGE - Incapacidad General", "IGH - Incapacidad Hospitalaria",
                              "LMA - Licencia de Maternidad", "ELB - Enfermedad Laboral",
                              "ATR - Accidente de Trabajo"};

bool EsS(const Variant& value) {
  return VarToStr(value) == "S";
}

}  // namespace

void TfrmNmIncap::AbrirConEmpresa(SClientDataSet& ds) {
  ds.Close();
  if (ds.Params().Count() > 0) ds.Params()[0].SetValue(Variant(StrToInt(gStCodiEmpr)));
  ds.Open();
}

void TfrmNmIncap::MostrarCampo(const char* fieldName, bool visible) {
  Dtm().IncapField(fieldName).SetVisible(visible);
  if (TColumn* column = StateColumn(fieldName)) column->SetVisible(visible);
}

void TfrmNmIncap::ExcluirDelQbe(const char* fieldName, bool excluir) {
  TStringList& list = DBQbe1->ExcluirCampos;
  for (int i = list.IndexOf(fieldName); i >= 0; i = list.IndexOf(fieldName)) list.Delete(i);
  if (excluir) list.Add(fieldName);
}

void TfrmNmIncap::cmbEmpresaChange(TComponent* Sender) {
  TDtmNmIncap& dtm = Dtm();
  TDtmGnLibre& libre = Libre();

  // 1. The country of the company chosen in the combo.
  const int index = cmbEmpresa->ItemIndex();
  if (index >= 0 && index < cmbEmpresa->Codigos.Count())
    dtm.gSmPaiEmpr = dtm.ConsultaPaisEmpresa(int16_t(StrToInt(cmbEmpresa->Codigos[index])));
  const int16_t pais = dtm.gSmPaiEmpr;

  // 2. The user's protected fields in this company.
  AplicarCamposProtegidos(false);

  // 3. The base layout, which undoes any earlier country's.
  MostrarCampo("DtfDiasAno", false);
  ExcluirDelQbe("DtfDiasAno", true);
  GrbNroIntr->SetVisible(true);
  MostrarCampo("NRO_INTR", true);
  ExcluirDelQbe("NRO_INTR", false);
  DbRgpTiplicp->SetVisible(true);
  MostrarCampo("TIP_LICP", true);
  ExcluirDelQbe("TIP_LICP", false);
  ZPFNmRecin->SetVisible(true);
  dtm.gInNumDiaX180 = 180;

  // 4. The country's own layout.
  if (pais == 6) {
    MostrarCampo("DtfDiasAno", true);
    ExcluirDelQbe("DtfDiasAno", false);
  } else if (pais == 5) {
    MostrarCampo("NRO_INTR", false);
    ExcluirDelQbe("NRO_INTR", true);
    GrbNroIntr->SetVisible(false);
    MostrarCampo("TIP_LICP", false);
    ExcluirDelQbe("TIP_LICP", true);
    DbRgpTiplicp->SetVisible(false);
    ZPFNmRecin->SetVisible(false);
    dtm.gInNumDiaX180 = 184;
  }

  // 5. The third milestone's caption.
  const std::string hito = "Fecha inc. " + IntToStr(dtm.gInNumDiaX180) + " días";
  dtm.IncapField("FEC_D180").SetDisplayLabel(hito);
  LbFecCumpli->SetCaption(hito);

  // 6, 7. The list gets its stored query back; the query by example starts from it.
  dtm.QryNmIncap->Close();
  dtm.QryNmIncap->SetCommandText(dtm.gStSqlOrig);
  // The calculated fields' look-ups were of the company left.
  dtm.InvalidarCacheEmpresa();
  DBQbe1->DateFormat = FormatSettings().ShortDateFormat;
  DBQbe1->Inicializar(gBoUsuaAudi);

  // 8. The base form's change (the company row, the list's query for the company).
  TfrmFormaMaestro::cmbEmpresaChange(Sender);

  // 9. The company's currency symbol; a company without a currency keeps the previous one.
  libre.ReConsultar(*dtm.QryGnMoned, {Variant(Application().Tag())});
  if (!dtm.QryGnMoned->IsEmpty())
    FormatSettings().CurrencyString = Trim(dtm.QryGnMoned->FieldByName("SIM_MONE").AsString());

  // 10.
  gStCodEmpr = IntToStr(Application().Tag());

  // 11. The rules reopen these for the new company when they need them.
  for (SClientDataSet* ds : {dtm.QryBiEmple, dtm.QryNmContr, dtm.QryNmEntid, dtm.QryConceptos,
                             dtm.QryNmEntidARP, dtm.QryConce, dtm.QryNmPainc})
    ds->Close();

  // 12.
  for (SClientDataSet* ds : {dtm.QryNmParco, dtm.QryNmDiasn, dtm.QryNmNoved, dtm.QryNmAusen,
                             dtm.QryNmBenes, dtm.QryNmGprot, dtm.QryNmEparc, dtm.QryNmParss,
                             dtm.QryNmPocof})
    AbrirConEmpresa(*ds);

  // 13. The concepts the user may book.
  dtm.GenerarSQLConceptos(gStCodiUsua);

  // 14. Payroll-type incapacity concepts.
  AbrirConEmpresa(*dtm.QryNmConcTipNom);
  gStTipNomi = dtm.QryNmConcTipNom->IsEmpty() ? "N" : "S";

  // 15. The concept picker's list for this company and user.
  ArmarSqlLupaConceptos();

  // 16. The diagnoses; the screen works without them, only their picker is not offered.
  try {
    AbrirConEmpresa(*dtm.QrySoCodia);
    ZPField2->SetEnabled(true);
  } catch (const Exception&) {
    ZPField2->SetEnabled(false);
  }

  // 17. The vacation concept.
  {
    TField& codVact = dtm.QryNmParco->FieldByName("cod_vact");
    dtm.gSmCodVact = codVact.IsNull() ? 0 : int16_t(codVact.AsInteger());
  }

  // 18. Help links of the labels.
  AsignarAyudas();

  // 19.
  libre.ReConsultar(*dtm.QryNmPainc, {Variant(StrToInt(gStCodiEmpr))});
  libre.ReConsultar(*dtm.Qry_GnEmpre, {Variant(StrToInt(gStCodiEmpr))});
  const int paisEmpresa = dtm.Qry_GnEmpre->FieldByName("pai_empr").AsInteger();

  // 20.
  DBChckBxdes_di31->SetChecked(false);
  DBChckBxdes_di31->SetEnabled(false);

  // 21.
  dtm.QryGnModul->Close();
  dtm.QryGnModul->Open();
  libre.ReConsultar(*dtm.QryGnPazol, {Variant(StrToInt(gStCodiEmpr))});
  libre.ReConsultar(*dtm.QryGnPermi, {Variant("ZNMINCAP"), Variant(gStCodiUsua)});

  // 22. The payment start date can be locked in country 1.
  dtm.gStZ0000120 = EsS(dtm.ObtValDigiFlag("Z0000120")) && paisEmpresa == 1 ? "S" : "N";
  const bool inicioFijo = dtm.gStZ0000120 == "S";
  DBEfec_inic->SetEnabled(!inicioFijo);
  DBEfec_inic->SetColor(inicioFijo ? clBtnFace : clWhite);
  ZsFecha3->SetEnabled(!inicioFijo);

  // 23.
  dtm.gStZ0000070 = EsS(dtm.ObtValDigiFlag("Z0000070")) ? "S" : "N";

  // 24. The incapacity types, worded for the company's country.
  {
    const char* const* textos = paisEmpresa == 11 ? kTiposPais11 : kTipos;
    DBCmbTipInca->Items().Clear();
    DBCmbTipInca->Codigos.Clear();
    for (int i = 0; i < 5; ++i) DBCmbTipInca->Items().Add(textos[i]);
    for (const char* codigo : kTiposCodigo) DBCmbTipInca->Codigos.Add(codigo);
  }

  // 25, 26. The correction base and value are keyed only where the company allows it.
  dtm.gZ0000008 = EsS(dtm.ObtValDigiFlag("Z0000008"));
  dtm.gZ0000200 = EsS(dtm.ObtValDigiFlag("Z0000200"));
  for (TDBEdit* edit : {DBEdtBAS_LIQC, DBEdtVAL_CORR}) {
    edit->SetEnabled(dtm.gZ0000200);
    edit->SetColor(dtm.gZ0000200 ? clWindow : clInfoBk);
  }

  // 27.
  dtm.gZ0000210 = VarToStr(dtm.ObtValDigiFlag("Z0000210"));
  dtm.gZ0000224 = EsS(dtm.ObtValDigiFlag("Z0000224"));

  // 28. The movement-permission checker of the new company.
  RenovarValUsuario(gUValUsuario, DCOMCnction, int16_t(Application().Tag()), gStCodiUsua);

  // 29.
  dtm.gBoZ0000287 = EsS(dtm.ObtValDigiFlag("Z0000287"));

  // 30. The observations are read-only where the assignment check is on.
  DBEobs_erva->SetEnabled(!dtm.gZ0000008);
  if (TColumn* obs = StateColumn("obs_erva")) {
    obs->SetReadOnly(dtm.gZ0000008);
    obs->SetColor(dtm.gZ0000008 ? clBtnFace : clInfoBk);
  }

  // 31. The additional vacation concept, from the protocol the parameter names.
  const int protocolo = StrToIntDef(Trim(VarToStr(dtm.ObtValDigiFlag("Z0000114"))), 0);
  if (protocolo > 0) {
    libre.ReConsultar(*dtm.QryNmProto, {Variant(StrToInt(gStCodiEmpr)), Variant(protocolo)});
    dtm.gSmCodAdic = int16_t(dtm.QryNmProto->FieldByName("cod_conc").AsInteger());
  }

  // 32, 33.
  dtm.gStZ0000357 = EsS(dtm.ObtValDigiFlag("Z0000357")) ? "S" : "N";
  try {
    dtm.gInZ0000419 = StrToInt(Trim(VarToStr(dtm.ObtValDigiFlag("Z0000419"))));
  } catch (const Exception&) {
    dtm.gInZ0000419 = 0;
  }

  // 34. Parental-leave days do not apply in country 5.
  DbRgpNumLicp->SetVisible(pais != 5);
  DbEdtNumLicp->SetVisible(pais != 5);
  MostrarCampo("NUM_LICP", pais != 5);

  // 35.
  dtm.gStNomEPS = pais == 1 ? "EPS" : "Entidad de Salud";

  // 36. Peru's medical-rest data.
  const bool peru = pais == 6;
  MostrarCampo("CON_TING", peru);
  TabConTing->SetTabVisible(peru);
  MostrarCampo("TIP_AMED", peru);
  TabTipAmed->SetTabVisible(peru);
  MostrarCampo("FEC_EMID", peru);
  GrpDescansoMedico->SetVisible(peru);
  MostrarCampo("ENT_PART", peru);
  DBChckEntPart->SetVisible(peru);
  MostrarCampo("RUC_CASI", peru);
  MostrarCampo("DES_CASI", peru);
  TabCentroAsistencial->SetTabVisible(peru);
  MostrarCampo("COL_MEPE", peru);
  TabColMepe->SetTabVisible(peru);

  // 37. Positions: the entity box is wider in country 6 and the boxes beside it move along.
  gbxEntidad->SetWidth(peru ? 480 : 403);
  gbxDias->SetLeft(peru ? 685 : 608);
  GroupBox1->SetLeft(peru ? 786 : 709);
  gbxValores->SetLeft(peru ? 910 : 833);
  gbxRadicacion->SetLeft(peru ? 1057 : 980);
  gbxAtrasados->SetLeft(peru ? 317 : 199);
  GrbCorrecion->SetLeft(peru ? 500 : 382);
  DbCkbIND_CORR->SetLeft(peru ? 510 : 392);
  grpReTHUS->SetLeft(peru ? 952 : 834);
  PcObservaciones->SetActivePage(peru ? TabConTing : TsObsErva);

  // 38. The health professional's registry, country 1 only.
  MostrarCampo("RET_HUSS", pais == 1);
  grpReTHUS->SetVisible(pais == 1);

  // A field the user may only see, or not see, stays so whatever the layout and the company's
  // parameters showed or enabled above.
  AplicarCamposProtegidos(true);
}

void TfrmNmIncap::AplicarCamposProtegidos(bool soloRestrictivos) {
  TDtmNmIncap& dtm = Dtm();
  SClientDataSet& pronc = *dtm.QryGnPronc;
  if (!soloRestrictivos) {
    // The previous company's protections go first.
    dtm.DeshacerCamposProtegidos();
    pronc.Close();
    pronc.ParamByName("PCOD_EMPR").SetAsSmallInt(int16_t(Application().Tag()));
    pronc.ParamByName("PCOD_USUA").SetAsString(gStCodiUsua);
    pronc.ParamByName("PCOD_PROG").SetAsString("ZNMINCAP");
    pronc.Open();
    if (!pronc.IsEmpty()) dtm.ValidarCampos();
    return;
  }
  if (!pronc.Active() || pronc.IsEmpty()) return;
  pronc.SetFilter("TIP_ACTI = 'V' OR TIP_ACTI = 'N'");
  pronc.SetFiltered(true);
  struct TSinFiltro {
    SClientDataSet& ds;
    ~TSinFiltro() {
      ds.SetFiltered(false);
      ds.SetFilter("");
    }
  } sinFiltro{pronc};
  pronc.First();
  dtm.ValidarCampos();
}

void TfrmNmIncap::AsignarAyudas() {
  // The codes as comma text: the first bare, the others quoted.
  std::string programas;
  for (const char* p : kProgramasAyuda)
    programas += programas.empty() ? std::string(p) : ",\"" + std::string(p) + "\"";
  std::vector<Variant> args{
      Variant::Array({Variant(programas)}),
      Variant(gStCodiUsua + " " + gStPassUsua + " " + gStCodiEmpr + gStTipoUsuario),
      Variant(gStTipoUsuario),
      Variant(gStCodiUsua),
      Variant::Array({Variant(Application().Tag())}),
  };
  DCOMCnction->AppServer().Invoke("BuscarPathProgramaArreglo", args);
  gStTipoUsuario = VarToStr(args[2]);
  gStCodiUsua = VarToStr(args[3]);

  TStringList rutas;
  const Variant& salida = args[4];
  rutas.SetCommaText(VarToStr(salida.IsArray() && salida.ArrayLength() > 0 ? salida[0] : salida));
  std::vector<Variant> textos;
  for (int i = 0; i < rutas.Count(); ++i) textos.emplace_back(rutas[i]);
  ZInfoAyuda->AsignarEventosMouseDown({Label30, Label22, Label7, Label8, Label11, Label9,
                                       LblRmtAcci, LblCodEmpl, LblNroCont, LblCodPare},
                                      Variant::Array(std::move(textos)));
  ZInfoAyuda->CrearLlavesInformacion("RMT_ACCI", "DtfRmtAcci", LblRmtAcci);
  ZInfoAyuda->CrearLlavesInformacion("nro_cont;cod_empl", "nro_cont;cod_empl", LblNroCont);
}

}  // namespace zn

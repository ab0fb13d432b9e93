// The company change as a person makes it: another company picked in the page's company combo,
// on one loaded module. The country layout, the type combo, the parameter copies of the data
// module, the help links, the protected fields and the concept and entity lists follow the
// company picked; each switch undoes the layout of the one before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/host/code_combos.h"
#include "platform/host/host_controls.h"
#include "platform/host/pickers.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/val_usuario.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using testing::kTestUser;

class CompanyChangeTest : public testing::IncapFormTest {
 protected:
  // Picks the company in the combo as the page does, on the form as the host shows it.
  void Switch(const std::string& code) {
    form_->Show();
    const int index = form_->cmbEmpresa->Codigos.IndexOf(code);
    ASSERT_GE(index, 0) << "no company " << code << " in the combo";
    ASSERT_TRUE(form_->cmbEmpresa->UserSelect(index));
    ASSERT_EQ(Application().Tag(), StrToInt(code));
  }
  TColumn& Column(const char* field) {
    return *form_->DBGFrm->Columns().Items(form_->NumCol(field));
  }
  int Exclusions(const char* field) {
    const TStringList& list = form_->DBQbe1->ExcluirCampos;
    int n = 0;
    for (int i = 0; i < list.Count(); ++i) n += SameText(list[i], field);
    return n;
  }
  std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }
};

TEST_P(CompanyChangeTest, LayoutAndCopiesFollowEachCompanyPicked) {
  static const struct {
    const char* Company;
    int Country;
    const char* FirstType;
    const char* Currency;
  } cases[] = {
      {"1", 1, "IGE - Incapacidad General", "$"},  {"3", 5, "IGE - Incapacidad General", "MX$"},
      {"1", 1, "IGE - Incapacidad General", "$"},  {"4", 6, "IGE - Incapacidad General", "S/"},
      {"2", 2, "IGE - Incapacidad General", "US$"}, {"5", 11, "IGE - Riesgo Común", "US$"},
      {"4", 6, "IGE - Incapacidad General", "S/"},  {"1", 1, "IGE - Incapacidad General", "$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("company ") + c.Company);
    Switch(c.Company);
    const bool mexico = c.Country == 5, peru = c.Country == 6, colombia = c.Country == 1;
    EXPECT_EQ(dtm_->gSmPaiEmpr, c.Country);
    EXPECT_EQ(form_->gStCodEmpr, c.Company);
    // The list holds the company's records.
    EXPECT_TRUE(Q().Active());
    for (Q().First(); !Q().Eof(); Q().Next())
      EXPECT_EQ(Field("cod_empr").AsString(), c.Company);

    // Transcription, parental-leave type and recovery picker: not in country 5.
    EXPECT_EQ(form_->GrbNroIntr->Visible(), !mexico);
    EXPECT_EQ(Column("NRO_INTR").Visible(), !mexico);
    EXPECT_EQ(Field("NRO_INTR").Visible(), !mexico);
    EXPECT_EQ(Exclusions("NRO_INTR"), mexico ? 1 : 0);
    EXPECT_EQ(form_->DbRgpTiplicp->Visible(), !mexico);
    EXPECT_EQ(Column("TIP_LICP").Visible(), !mexico);
    EXPECT_EQ(Exclusions("TIP_LICP"), mexico ? 1 : 0);
    EXPECT_EQ(form_->ZPFNmRecin->Visible(), !mexico);
    EXPECT_EQ(form_->DbRgpNumLicp->Visible(), !mexico);
    EXPECT_EQ(Column("NUM_LICP").Visible(), !mexico);
    // The third milestone.
    const std::string hito = mexico ? "Fecha inc. 184 días" : "Fecha inc. 180 días";
    EXPECT_EQ(dtm_->gInNumDiaX180, mexico ? 184 : 180);
    EXPECT_EQ(form_->LbFecCumpli->Caption(), hito);
    EXPECT_EQ(Field("FEC_D180").DisplayLabel(), hito);
    // Days of the year and the medical-rest data: country 6 only.
    EXPECT_EQ(Column("DtfDiasAno").Visible(), peru);
    EXPECT_EQ(Exclusions("DtfDiasAno"), peru ? 0 : 1);
    for (const char* f : {"CON_TING", "TIP_AMED", "FEC_EMID", "ENT_PART", "RUC_CASI", "DES_CASI",
                          "COL_MEPE"}) {
      SCOPED_TRACE(f);
      EXPECT_EQ(Column(f).Visible(), peru);
      EXPECT_EQ(Field(f).Visible(), peru);
    }
    for (TTabSheet* tab : {form_->TabConTing, form_->TabTipAmed, form_->TabCentroAsistencial,
                           form_->TabColMepe})
      EXPECT_EQ(tab->TabVisible(), peru) << tab->Name();
    EXPECT_EQ(form_->GrpDescansoMedico->Visible(), peru);
    EXPECT_EQ(form_->DBChckEntPart->Visible(), peru);
    EXPECT_EQ(form_->PcObservaciones->ActivePage(), peru ? form_->TabConTing : form_->TsObsErva);
    EXPECT_EQ(form_->gbxEntidad->Width(), peru ? 480 : 403);
    EXPECT_EQ(form_->gbxDias->Left(), peru ? 685 : 608);
    EXPECT_EQ(form_->gbxAtrasados->Left(), peru ? 317 : 199);
    EXPECT_EQ(form_->DbCkbIND_CORR->Left(), peru ? 510 : 392);
    EXPECT_EQ(form_->grpReTHUS->Left(), peru ? 952 : 834);
    // ReTHUS: country 1 only.
    EXPECT_EQ(form_->grpReTHUS->Visible(), colombia);
    EXPECT_EQ(Column("RET_HUSS").Visible(), colombia);

    // The type combo, worded for the country; the fourth item stores EPR.
    EXPECT_EQ(form_->DBCmbTipInca->Items()[0], c.FirstType);
    EXPECT_EQ(form_->DBCmbTipInca->Items().Count(), 5);
    EXPECT_EQ(Lines(form_->DBCmbTipInca->Codigos),
              (std::vector<std::string>{"IGE", "IGH", "LMA", "EPR", "ATR"}));
    EXPECT_EQ(form_->DBCmbTipInca->Items()[3],
              c.Country == 11 ? "ELB - Riesgo Profesional" : "ELB - Enfermedad Laboral");

    // The demo keeps Z0000120 "S" for every country: only country 1 locks the start date.
    EXPECT_EQ(dtm_->gStZ0000120, colombia ? "S" : "N");
    EXPECT_EQ(form_->DBEfec_inic->Enabled(), !colombia);
    EXPECT_EQ(form_->DBEfec_inic->Color(), colombia ? clBtnFace : clWhite);
    EXPECT_EQ(form_->ZsFecha3->Enabled(), !colombia);
    // Z0000200 "S" for country 6 only: the correction base and value are keyed there.
    EXPECT_EQ(dtm_->gZ0000200, peru);
    EXPECT_EQ(form_->DBEdtBAS_LIQC->Enabled(), peru);
    EXPECT_EQ(form_->DBEdtVAL_CORR->Color(), peru ? clWindow : clInfoBk);
    // The other copies, the same in every demo company.
    EXPECT_EQ(dtm_->gStZ0000070, "S");
    EXPECT_FALSE(dtm_->gZ0000008);
    EXPECT_TRUE(form_->DBEobs_erva->Enabled());
    EXPECT_FALSE(Column("obs_erva").ReadOnly());
    EXPECT_EQ(dtm_->gZ0000210, kTestUser);
    EXPECT_TRUE(dtm_->gZ0000224);
    EXPECT_FALSE(dtm_->gBoZ0000287);
    EXPECT_EQ(dtm_->gStZ0000357, "S");
    EXPECT_EQ(dtm_->gInZ0000419, 0);
    EXPECT_EQ(dtm_->gSmCodVact, 120);
    EXPECT_EQ(dtm_->gSmCodAdic, 0);
    EXPECT_EQ(dtm_->gStNomEPS, colombia ? "EPS" : "Entidad de Salud");
    EXPECT_EQ(FormatSettings().CurrencyString, c.Currency);
    EXPECT_EQ(form_->gStTipNomi, "N");
    EXPECT_FALSE(form_->DBChckBxdes_di31->Enabled());
    // A checker for the company picked.
    EXPECT_NE(form_->gUValUsuario, nullptr);
    // The help links of the ten labels; the demo keeps none for ZNmPares.
    EXPECT_EQ(form_->ZInfoAyuda->Ruta(form_->Label30), "ayuda/ZNmEntid.html");
    EXPECT_EQ(form_->ZInfoAyuda->Ruta(form_->LblNroCont), "ayuda/ZNmContr.html");
    EXPECT_EQ(form_->ZInfoAyuda->Ruta(form_->LblCodPare), "");
    EXPECT_EQ(form_->ZInfoAyuda->Llaves(form_->LblNroCont).Campos, "nro_cont;cod_empl");
    EXPECT_EQ(form_->ZInfoAyuda->Llaves(form_->LblRmtAcci).Llaves, "RMT_ACCI");
  }
}

TEST_P(CompanyChangeTest, CompaniesOfOneCountryReadTheirOwnParameters) {
  // Company 6, a second company of country 1 with parameters of its own, no vacation concept
  // and no currency.
  Exec(
      "INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, COD_DIFL) "
      "VALUES (6, 'ISEGUNDA', 'Industrias Segundas S.A.S.', '900999999-9', 1, 6)");
  Exec("INSERT INTO NM_PARCO (COD_EMPR, COD_VACT) VALUES (6, NULL)");
  Exec(
      "INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, NOM_PROT, COD_CONC, INC_VARI) "
      "VALUES (6, 3, 'Vacaciones adicionales', 125, 'N')");
  for (const auto& [code, value] :
       {std::pair{"Z0000008", "S"}, {"Z0000070", "N "}, {"Z0000114", "3"}, {"Z0000200", "S"},
        {"Z0000210", "OTRO"}, {"Z0000287", "S"}, {"Z0000357", "N"}, {"Z0000419", " 12"}}) {
    Exec(
        "INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) "
        "VALUES (:C, 0, 6, :V, 'C')",
        {P("C", code), P("V", value)});
  }
  Load("1");
  Switch("3");  // a currency of its own, kept by company 6
  Switch("6");
  EXPECT_EQ(dtm_->gSmPaiEmpr, 1);
  EXPECT_TRUE(dtm_->gZ0000008);
  EXPECT_FALSE(form_->DBEobs_erva->Enabled());
  EXPECT_TRUE(Column("obs_erva").ReadOnly());
  EXPECT_EQ(Column("obs_erva").Color(), clBtnFace);
  EXPECT_EQ(dtm_->gStZ0000070, "N");
  EXPECT_EQ(dtm_->gSmCodAdic, 125);
  EXPECT_TRUE(dtm_->gZ0000200);
  EXPECT_TRUE(form_->DBEdtBAS_LIQC->Enabled());
  EXPECT_EQ(dtm_->gZ0000210, "OTRO");
  EXPECT_TRUE(dtm_->gBoZ0000287);
  EXPECT_EQ(dtm_->gStZ0000357, "N");
  EXPECT_EQ(dtm_->gInZ0000419, 12);
  EXPECT_EQ(dtm_->gSmCodVact, 0);
  EXPECT_EQ(FormatSettings().CurrencyString, "MX$");
  EXPECT_EQ(dtm_->gStNomEPS, "EPS");

  // Back to company 1: its own values; Z0000114 "0" leaves the additional concept as it was.
  Switch("1");
  EXPECT_EQ(dtm_->gStZ0000070, "S");
  EXPECT_FALSE(dtm_->gZ0000008);
  EXPECT_TRUE(form_->DBEobs_erva->Enabled());
  EXPECT_EQ(Column("obs_erva").Color(), clInfoBk);
  EXPECT_FALSE(dtm_->gZ0000200);
  EXPECT_FALSE(form_->DBEdtBAS_LIQC->Enabled());
  EXPECT_EQ(dtm_->gZ0000210, kTestUser);
  EXPECT_EQ(dtm_->gStZ0000357, "S");
  EXPECT_EQ(dtm_->gInZ0000419, 0);
  EXPECT_EQ(dtm_->gSmCodVact, 120);
  EXPECT_EQ(dtm_->gSmCodAdic, 125);
  EXPECT_EQ(FormatSettings().CurrencyString, "$");

  // A parameter that is no number gives 0 and the change goes on to its end.
  Exec("UPDATE GN_DIGIF SET VAL_VARI = 'doce' WHERE COD_VARI = 'Z0000419' AND EMP_VARI = 6");
  Switch("6");
  EXPECT_EQ(dtm_->gInZ0000419, 0);
  EXPECT_EQ(dtm_->gStNomEPS, "EPS");
  EXPECT_TRUE(form_->grpReTHUS->Visible());  // the last step ran
}

TEST_P(CompanyChangeTest, RulesOfTheRecordUseTheCompanyPicked) {
  // The session user may book only the concepts granted to him, company by company; company 2
  // has a health entity of its own.
  Exec("UPDATE GN_USUAR SET TIP_USUA = 'U' WHERE COD_USUA = :U", {P("U", kTestUser)});
  for (const auto& [company, conc] : {std::pair{1, 102}, {1, 105}, {2, 101}, {2, 105}}) {
    Exec("INSERT INTO NM_UCONC (COD_EMPR, COD_CONC, COD_USUA) VALUES (:E, :C, :U)",
         {P("E", company), P("C", conc), P("U", kTestUser)});
  }
  Exec(
      "INSERT INTO NM_ENTID (COD_EMPR, TIP_ENTI, COD_ENTI, COD_SUCU, NOM_ENTI, NIT_ENTI) "
      "VALUES (2, 'EPS', 7, 0, 'EPS del Litoral', '990000007')");
  Load("1");

  // In company 1 the concept granted there is taken.
  Q().Append();
  Field("cod_conc").SetAsInteger(102);
  EXPECT_EQ(Field("tip_inca").AsString(), "IGH");
  Q().Cancel();

  Switch("2");
  Q().Append();
  Field("cod_empl").SetAsFloat(2001);
  // Country 2 pays a work accident through the health entity: the employee's EPS.
  Field("tip_inca").SetAsString("ATR");
  EXPECT_EQ(Field("cod_enti").AsInteger(), 1);
  // The entity list is company 2's.
  EXPECT_NO_THROW(Field("cod_enti").SetAsInteger(7));
  EXPECT_EQ(Field("cod_enti").AsInteger(), 7);
  // The concept list is the user's in company 2.
  try {
    Field("cod_conc").SetAsInteger(102);
    ADD_FAILURE() << "a concept not granted in company 2 was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Concepto No Permitido para este Usuario!!!");
  }
  EXPECT_TRUE(Field("cod_conc").IsNull());
  Field("cod_conc").SetAsInteger(101);
  EXPECT_EQ(Field("tip_inca").AsString(), "IGE");
  Q().Cancel();
}

TEST_P(CompanyChangeTest, ProtectedFieldsOfTheCompanyPicked) {
  // The session user's protections in company 2, one per kind of control; NRO_INTR is one of the
  // fields the country layout shows.
  for (const auto& [field, action] :
       {std::pair{"fec_desd", "V"}, {"obs_erva", "N"}, {"TIP_INCA", "N"}, {"ind_prga", "V"},
        {"TIP_LICP", "V"}, {"num_inpr", "M"}, {"NRO_INTR", "N"}, {"fec_inic", "V"}}) {
    Exec(
        "INSERT INTO GN_PRONC (COD_EMPR, COD_USUA, COD_PROG, COD_CAMP, TIP_ACTI) "
        "VALUES (2, :U, 'ZNMINCAP', :F, :A)",
        {P("U", kTestUser), P("F", field), P("A", action)});
  }
  // Company 1 has none.
  EXPECT_TRUE(form_->DBEfec_desd->Enabled());
  EXPECT_TRUE(form_->DBEobs_erva->Visible());

  Switch("2");
  // Edit, its grid column, its date button and the pickers that write it: read-only.
  EXPECT_TRUE(form_->DBEfec_desd->Visible());
  EXPECT_FALSE(form_->DBEfec_desd->Enabled());
  EXPECT_EQ(form_->DBEfec_desd->Color(), clBtnFace);
  EXPECT_TRUE(Column("fec_desd").ReadOnly());
  EXPECT_FALSE(Column("fec_desd").ShowsEllipsis());
  EXPECT_FALSE(form_->ZsFecha1->Enabled());
  EXPECT_FALSE(form_->ZPFNumIrec->Enabled());
  EXPECT_FALSE(form_->ZPFNumIntr->Enabled());
  EXPECT_EQ(Exclusions("FEC_DESD"), 1);
  // Hidden edit and column.
  EXPECT_FALSE(form_->DBEobs_erva->Visible());
  EXPECT_FALSE(Column("obs_erva").Visible());
  // Code combo, check box, radio group.
  EXPECT_FALSE(form_->DBCmbTipInca->Visible());
  EXPECT_TRUE(form_->DBChckBxind_prga->Visible());
  EXPECT_FALSE(form_->DBChckBxind_prga->Enabled());
  EXPECT_TRUE(form_->DbRgpTiplicp->Visible());
  EXPECT_FALSE(form_->DbRgpTiplicp->Enabled());
  // Editable: the extension number the stream keeps disabled.
  EXPECT_TRUE(form_->DBEnum_inpr->Enabled());
  EXPECT_EQ(form_->DBEnum_inpr->Color(), clWhite);
  // The layout shows the transcription group, the protection keeps its field hidden.
  EXPECT_TRUE(form_->GrbNroIntr->Visible());
  EXPECT_FALSE(form_->EdtNumIntr->Visible());
  EXPECT_FALSE(Column("NRO_INTR").Visible());
  EXPECT_EQ(Exclusions("NRO_INTR"), 1);
  // The start date stays read-only although country 2 leaves it editable.
  EXPECT_EQ(dtm_->gStZ0000120, "N");
  EXPECT_FALSE(form_->DBEfec_inic->Enabled());
  EXPECT_FALSE(form_->ZsFecha3->Enabled());

  // Back in company 1, which protects nothing, the screen is as it was; company 2 again
  // protects the same.
  for (const char* company : {"1", "2", "1"}) {
    SCOPED_TRACE(std::string("company ") + company);
    Switch(company);
    const bool protegida = std::string(company) == "2";
    EXPECT_EQ(form_->DBEfec_desd->Enabled(), !protegida);
    EXPECT_EQ(Column("fec_desd").ReadOnly(), protegida);
    EXPECT_EQ(Column("fec_desd").ShowsEllipsis(), !protegida);
    EXPECT_EQ(form_->ZsFecha1->Enabled(), !protegida);
    EXPECT_EQ(Field("fec_desd").Visible(), !protegida);
    EXPECT_EQ(Exclusions("FEC_DESD"), protegida ? 1 : 0);
    EXPECT_EQ(form_->DBEobs_erva->Visible(), !protegida);
    EXPECT_EQ(Column("obs_erva").Visible(), !protegida);
    EXPECT_EQ(form_->DBCmbTipInca->Visible(), !protegida);
    EXPECT_EQ(form_->DBChckBxind_prga->Enabled(), !protegida);
    EXPECT_FALSE(form_->DbRgpTiplicp->Enabled());  // read-only, or disabled as streamed
    EXPECT_EQ(form_->DBEnum_inpr->Enabled(), protegida);
    EXPECT_EQ(form_->EdtNumIntr->Visible(), !protegida);
    EXPECT_EQ(Column("NRO_INTR").Visible(), !protegida);
    EXPECT_EQ(Exclusions("NRO_INTR"), protegida ? 1 : 0);
  }
}

TEST_P(CompanyChangeTest, AFailingStepEndsTheChangeAndTheNextOneRecovers) {
  // The diagnoses cannot be read: only their picker is withheld, the change goes to its end.
  server_->FailProvider = "DtsPSoCodia";
  Switch("2");
  EXPECT_FALSE(form_->ZPField2->Enabled());
  EXPECT_EQ(dtm_->gStNomEPS, "Entidad de Salud");
  EXPECT_FALSE(form_->grpReTHUS->Visible());
  server_->FailProvider.clear();
  Switch("1");
  EXPECT_TRUE(form_->ZPField2->Enabled());

  // A parameter read that fails ends the change at its step and reaches the person.
  server_->FailProvider = "DtsPGnDigif";
  form_->Show();
  try {
    form_->cmbEmpresa->UserSelect(form_->cmbEmpresa->Codigos.IndexOf("3"));
    ADD_FAILURE() << "the change went through";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Error leyendo DIGIFLAG 'Z0000120'"), std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(dtm_->gSmPaiEmpr, 5);   // done before the failing step
  EXPECT_EQ(dtm_->gStNomEPS, "EPS");  // still company 1's
  server_->FailProvider.clear();
  Switch("1");
  EXPECT_EQ(dtm_->gStZ0000120, "S");
  EXPECT_TRUE(Q().Active());
}

INSTANTIATE_TEST_SUITE_P(Drivers, CompanyChangeTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

/*
 * Brings up the incapacity form with its data modules against a SQLite demo database and compares
 * the state it settles in with expected tables: control tree, bindings, pick lists, grid columns,
 * session values and the open list. The database is made once for the suite, while the modules and
 * the form are rebuilt for each fixture test by a load keyed on the session company. A test about
 * another company must unload first and load again. Session settings travel through process-wide
 * globals, so a load resets and refills them before it builds anything. The closing test needs
 * none of this and constructs small dialogs directly.
 */
#include "screens/frm_nm_incap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appserver/embedded_server.h"
#include "platform/host/code_combos.h"
#include "platform/host/gn_libre.h"
#include "platform/host/host_controls.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_ui_host.h"
#include "records/dtm_nm_incap.h"
#include "rtl/date_time.h"
#include "screens/captura.h"
#include "screens/dtm_reporte.h"
#include "screens/frm_nm_incap_widgets.h"
#include "screens/frm_tipo_reporte.h"
#include "screens/list_query.h"
#include "screens/val_usuario.h"
#include "tests/screens/test_db.h"

namespace zn {
namespace {

// The main form as the load builds it: the date functions, the incapacity data module and the
// report data module first, then the form, created and set up on a demo database through the
// embedded server, with the scripted UiHost answering.
class FrmNmIncapTest : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp. The database outlives the single tests, so a test that
  // writes rows must put them back or the tests after it will see the change.
  static void SetUpTestSuite() {
    appserver::RegisterEmbeddedServers();
    db_ = new testing::TTestDb(testing::SqliteDemoDb("frm_nm_incap"));
  }
  // Drop is a call on the object, so it has to come before the delete.
  static void TearDownTestSuite() {
    db_->Drop();
    delete db_;
    db_ = nullptr;
  }

  void SetUp() override { Load("1"); }

  // Call it only with nothing loaded. The make_unique assignments would otherwise destroy modules
  // that a live form is still linked to. The session globals are filled after ResetSession, so the
  // reset cannot undo them, and before the modules and the form, which are set up from them.
  void Load(const std::string& company) {
    ResetSession();
    gStProtocolo = "sqlite";
    gStAliasCnx = db_->Target;
    gStParUsu = testing::kTestUser;
    gStParPas = testing::TestPassword();
    gStParEmp = company;
    // The application object is shared by the whole process. Starting from 0 means that a tag of 1
    // seen after the load was set by this load and not by an earlier test.
    Application().SetTag(0);
    libre_ = std::make_unique<TDtmGnLibre>();
    DtmGnLibre = libre_.get();
    dtm_ = std::make_unique<TDtmNmIncap>();
    // This flag and the tax number below are seeded with values the set-up has to replace.
    // SetUpOfCountryOneCompany expects false and the company's own number, so it cannot pass on
    // values nobody touched.
    dtm_->gActVacadia = true;
    dtm_->gStNIT = "previo";
    reporte_ = std::make_unique<TDtmReporte>();
    DtmReporte = reporte_.get();
    form_ = std::make_unique<TfrmNmIncap>();
    // The set-up runs here and not in the constructor. The global module pointers must already be
    // assigned: the report module, for example, is expected in RptPreview afterwards.
    form_->DoCreate();
  }

  // Tears down in the reverse order of Load. The form goes first because its destruction unlinks
  // the data module, which must still exist then. The globals are nulled so that they do not point
  // at freed modules. TearDown also gets here after a test that has freed the form itself, so
  // FreeComponent is then called on form_ a second time.
  void Unload() {
    FreeComponent(form_);
    reporte_.reset();
    DtmReporte = nullptr;
    dtm_.reset();
    libre_.reset();
    DtmGnLibre = nullptr;
  }

  void TearDown() override {
    Unload();
    // Checked after Unload, so that anything the UI host records while the form is being destroyed
    // counts as well.
    EXPECT_TRUE(ui_.Failures().empty());
  }

  // The field belongs to the list's current record, so the same reference gives another value once
  // a test moves the list.
  TField& Field(const char* name) { return dtm_->QryNmIncap->FieldByName(name); }

  static testing::TTestDb* db_;
  // Declared ahead of the modules and the form, so it is destroyed after them. The members that
  // follow stand in creation order, which gives the reverse order of destruction even without
  // Unload.
  TScriptedUiHost ui_;
  std::unique_ptr<TDtmGnLibre> libre_;
  std::unique_ptr<TDtmNmIncap> dtm_;
  std::unique_ptr<TDtmReporte> reporte_;
  std::unique_ptr<TfrmNmIncap> form_;
};

testing::TTestDb* FrmNmIncapTest::db_ = nullptr;

TEST_F(FrmNmIncapTest, FormStreamSettings) {
  // The comparison is exact, including the leading space and the double space inside the caption.
  EXPECT_EQ(form_->Caption(), " GESTION ADMON.  DE REC. HUMANOS - Nómina - Incapacidades");
  EXPECT_EQ(form_->HelpContext(), 5602018);
  EXPECT_EQ(form_->Width(), 1378);
  EXPECT_EQ(form_->Height(), 678);
  EXPECT_STREQ(form_->ClassName(), "TfrmNmIncap");
  EXPECT_EQ(form_->NotasZolvex->TituloForma, "Incapacidades");
}

// A spot check of the control tree: class, container, caption, field and initial state. The
// list is open in browse state by then, so the controls the screen state locks in browse show
// as locked (the employee code, the reclassification number and its picker).
TEST_F(FrmNmIncapTest, ControlsByContainerCaptionFieldAndState) {
  // Bits that are combined per row: V | R is 5, a control that shows, is disabled and is
  // read-only.
  enum { V = 1, E = 2, R = 4 };  // visible, enabled, read-only
  static const struct {
    const char* Name;
    const char* Class;
    const char* Parent;
    const char* Caption;  // nullptr: not checked
    const char* Field;    // nullptr: not data-aware
    int State;
    int Tag;
  } cases[] = {
      {"PnlEmple", "TPanel", "ScBFrm", nullptr, nullptr, V | E, 0},
      {"ZPField1", "TZPField", "PnlEmple", nullptr, nullptr, V | E, 1},
      {"DBECodEmpl", "TDBEdit", "PnlEmple", nullptr, "cod_empl", V, 0},
      {"DBEdtNroCont", "TDBEdit", "PnlEmple", nullptr, "nro_cont", V, 0},
      {"DBEdit3", "TDBEdit", "PnlEmple", nullptr, "DtfCodPare", V, 0},
      {"ZNotas1", "TZNotas", "PnlEmple", nullptr, nullptr, V | E, 0},
      {"gbxNumReso", "TGroupBox", "ScBFrm", "Datos generales", nullptr, V | E, 0},
      {"DBEnum_inpr", "TDBEdit", "gbxNumReso", nullptr, "num_inpr", V | R, 0},
      {"DBEGrupEn", "TDBEdit", "gbxNumReso", nullptr, "GRU_ENFE", V | E | R, 0},
      {"gbxNumDias", "TGroupBox", "ScBFrm", " &Duración ", nullptr, V | E, 0},
      {"ZsFecFlac", "TZsFecha", "gbxNumDias", nullptr, nullptr, E, 0},
      {"DBEFec_Flac", "TDBEdit", "gbxNumDias", nullptr, "FEC_FLAC", E, 0},
      {"LblFecFlac", "TLabel", "gbxNumDias", nullptr, nullptr, E, 0},
      {"ChbValAusFecPago", "TCheckBox", "gbxNumDias", "Validar Ausentismos con Fecha Pago", nullptr,
       V | E, 0},
      {"gbxValores", "TGroupBox", "ScBFrm", "  Valores  ", nullptr, V | E, 0},
      {"GrbCorrecion", "TGroupBox", "ScBFrm", nullptr, nullptr, V, 0},
      {"DBEdtDIF_VALI", "TDBEdit", "GrbCorrecion", nullptr, "DIF_VALI", V | E | R, 0},
      {"DbCkbIND_CORR", "TDBCheckBox", "ScBFrm", "Correción", "IND_CORR", V | E, 0},
      {"gbxEntidad", "TGroupBox", "ScBFrm", "  Entidad  ", nullptr, V | E, 0},
      {"DBECOD_DIAG", "TDBEdit", "gbxEntidad", nullptr, "COD_DIAG", E, 0},
      // Peru's private-entity box: the company change of company 1 (country 1) hides it.
      {"DBChckEntPart", "TDBCheckBox", "gbxEntidad", "Particular", "ENT_PART", E, 0},
      {"gbxCodConc", "TGroupBox", "ScBFrm", "  Concepto  ", nullptr, V | E, 0},
      {"DBChckBxdes_di31", "TDBCheckBox", "pnlInds", nullptr, "des_di31", V, 0},
      {"DBCheckBox2", "TDBCheckBox", "pnlInds", nullptr, "REQ_HOSP", V | E, 0},
      // Enabled by the stream; the data-change rule then follows the disease-group box.
      {"ChkCamTipInca", "TCheckBox", "pnlInds", "Cambiar Tipo Incapacidad", nullptr, V, 0},
      {"gbxReclasifica", "TGroupBox", "ScBFrm", "Reclasificación", nullptr, V | E, 0},
      {"ZPFNumIrec", "TZPField", "gbxReclasifica", nullptr, nullptr, V, 1},
      {"DBEdtNumIrec", "TDBEdit", "gbxReclasifica", nullptr, "NUM_IREC", V | R, 0},
      {"GrbNroIntr", "TGroupBox", "ScBFrm", "Incapacidad Transcrita", nullptr, V | E, 0},
      {"ZPFNumIntr", "TZPField", "GrbNroIntr", nullptr, nullptr, V | E, 1},
      {"EdtNumIntr", "TDBEdit", "GrbNroIntr", nullptr, "NRO_INTR", V | E | R, 0},
      {"gbxATEP", "TGroupBox", "ScBFrm", " Registro ATEP ", nullptr, V | E, 0},
      {"ZPFldAtep", "TZPField", "gbxATEP", nullptr, nullptr, V, 0},
      {"DBEDtfRmtAcci", "TDBEdit", "gbxATEP", nullptr, "DtfRmtAcci", E, 0},
      {"LblFecCum2", "TLabel", "GroupBox1", "Fecha Cumplimiento", nullptr, V | E, 0},
      {"LbFecCumpli", "TLabel", "GroupBox1", "Fecha inc. 180 días", nullptr, V | E, 0},
      {"GroupBox2", "TGroupBox", "ScBFrm", "Resolución", nullptr, V | E, 0},
      {"DBEdit1", "TDBEdit", "GroupBox2", nullptr, "FEC_RESO", V | E, 0},
      {"DBCmbEstInca", "TDBCmbCodigoBox", "GroupBox3", nullptr, "EST_INCA", V | E, 0},
      {"DBCmbTipInca", "TDBCmbCodigoBox", "GroupBox4", nullptr, "tip_inca", V | E, 0},
      {"DbRgpTiplicp", "TDBRadioGroup", "ScBFrm", "Licencia Parental", "TIP_LICP", V, 0},
      {"DbEdtNumLicp", "TDBEdit", "DbRgpNumLicp", nullptr, "NUM_LICP", V, 0},
      {"DBCmbConTing", "TDBCmbCodigoBox", "TabConTing", nullptr, "CON_TING", V | E, 0},
      // The first record of the open list is not attended by a private entity.
      {"DBERucCasi", "TDBEdit", "TabCentroAsistencial", nullptr, "RUC_CASI", V, 0},
      {"TsObsErva", "TTabSheet", "PcObservaciones", "Observaciones", nullptr, V | E, 0},
      {"DBEobs_erva", "TDBEdit", "TsObsErva", nullptr, "obs_erva", V | E, 0},
      {"DBEdit5", "TDBEdit", "TabSheet2", nullptr, "OBS_SOLI", V | E, 0},
      {"DBEFecEmid", "TDBEdit", "GrpDescansoMedico", nullptr, "FEC_EMID", V | E, 0},
      {"DBEdit6", "TDBEdit", "grpReTHUS", nullptr, "RET_HUSS", V | E, 0},
      {"gbxCargArchi", "TGroupBox", "ScBFrm", " Cargue de Archivos ", nullptr, V | E, 0},
      {"SpeedButtonDctos", "TSpeedButton", "gbxCargArchi", nullptr, nullptr, E, 0},
      {"ZPFNmRecin", "TZPField", "ScBFrm", "&Recobro de Incapacidades", nullptr, V | E, 0},
      {"BitBtn1", "TBitBtn", "ScBFrm", "AgregarRegistro", nullptr, E, 0},
      {"BitBtn4", "TBitBtn", "ScBFrm", "CancelarTranscrito", nullptr, E, 0},
      {"grpFunciones", "TGroupBox", "ScBFrm", "Probar función", nullptr, E, 0},
      {"BtnFuncion", "TBitBtn", "grpFunciones", "Llamar Funcion", nullptr, V | E, 0},
      {"ZPField3", "TZPField", "PnlGrid", nullptr, nullptr, V | E, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* control = form_->FindComponentAs<TControl>(c.Name);
    // ASSERT leaves the whole test, so the rows after a missing control are not checked in that
    // run. Going on would dereference a null pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->ClassName(), c.Class);
    ASSERT_NE(control->Parent(), nullptr);
    EXPECT_EQ(control->Parent()->Name(), c.Parent);
    if (c.Caption) {
      EXPECT_EQ(control->Caption(), c.Caption);
    }
    // Visible and Enabled give the control's own flags, not the effect of its container.
    // DBEdtDIF_VALI is expected enabled although GrbCorrecion around it is disabled, and
    // BtnFuncion visible although grpFunciones is hidden.
    EXPECT_EQ(control->Visible(), bool(c.State & V));
    EXPECT_EQ(control->Enabled(), bool(c.State & E));
    EXPECT_EQ(control->Tag(), c.Tag);
    // Read-only is checked in one direction. A row without R says nothing about the property,
    // partly because labels, panels and the like need not have it.
    if (c.State & R) {
      EXPECT_TRUE(control->GetProperty("ReadOnly").AsBoolean());
    }
    // The link is a separate base class, hence the cast. Both outcomes are checked: a data-aware
    // control must have a field name in its row, and any other control must have nullptr there.
    if (auto* bound = dynamic_cast<TDBControlLink*>(control)) {
      // Has to stop the test on nullptr, because the next comparison needs a real C string.
      ASSERT_NE(c.Field, nullptr) << "bound to " << bound->DataField();
      EXPECT_EQ(bound->DataField(), c.Field);
      EXPECT_EQ(bound->DataSource(), form_->dtsFrm);
      // DataField is just the configured name. A non-null Field shows that the name was resolved
      // against the open record.
      EXPECT_NE(bound->Field(), nullptr) << "no such field in the incapacity record";
    } else {
      EXPECT_EQ(c.Field, nullptr);
    }
  }
  // Members point at the components of the same name.
  EXPECT_EQ(form_->DBECodEmpl, form_->FindComponent("DBECodEmpl"));
  EXPECT_EQ(form_->PcObservaciones->ActivePage(), form_->TsObsErva);
}

TEST_F(FrmNmIncapTest, EveryBoundControlNamesAFieldOfTheRecord) {
  int bound = 0;
  for (int i = 0; i < form_->ComponentCount(); ++i) {
    auto* link = dynamic_cast<TDBControlLink*>(form_->Components(i));
    if (!link) continue;
    ++bound;
    // FindField answers nullptr for an unknown name, so one bad binding is reported and the loop
    // goes on to the next control.
    EXPECT_NE(dtm_->QryNmIncap->FindField(link->DataField()), nullptr)
        << form_->Components(i)->Name() << ": " << link->DataField();
  }
  // Without this count the loop would also pass if the cast matched nothing. Adding or removing a
  // data-aware control means changing the number.
  EXPECT_EQ(bound, 68);  // every data-aware control of the screen
  // The date buttons need their own loop. They carry a data source and a field but are not found
  // by the cast above, as the row for ZsFecFlac shows with its nullptr field.
  for (TZsFecha* button : {form_->ZsFecha1, form_->ZsFecha2, form_->ZsFecha3, form_->ZsFecha4,
                           form_->ZsFecha5, form_->ZsFecFlac, form_->ZsFecEmid}) {
    SCOPED_TRACE(button->Name());
    EXPECT_EQ(button->GetDataSource(), form_->dtsFrm);
    EXPECT_NE(button->LeerCampo(), nullptr);
  }
}

TEST_F(FrmNmIncapTest, CombosRadioGroupAndPickers) {
  EXPECT_EQ(form_->DBCmbConTing->Items().Count(), 6);
  EXPECT_EQ(form_->DBCmbConTing->Items()[0], "EC - Enfermedad común");
  // Codes and items are parallel lists, matched by position. Item 2 stands for AT here, and in the
  // state combo item 2, No Aprobada, stands for N. Reordering one list without the other would
  // store wrong codes.
  EXPECT_EQ(form_->DBCmbConTing->Codigos.CommaText(), "EC,AC,AT,MA,AR,EM");
  EXPECT_EQ(form_->DBCmbTipAmed->Items()[4], "I - Intervención Quirúrgica");
  EXPECT_EQ(form_->DBCmbTipAmed->Codigos.CommaText(), "N,C,E,H,I");
  EXPECT_EQ(form_->DBCmbEstInca->Items()[2], "No Aprobada");
  EXPECT_EQ(form_->DBCmbEstInca->Codigos.CommaText(), "P,A,N,C");
  EXPECT_EQ(form_->DbRgpTiplicp->Items().CommaText(), "Flexible,Compartida");
  // Matched to the captions by position: index 0, Flexible, stores F and index 1, Compartida,
  // stores C.
  EXPECT_EQ(form_->DbRgpTiplicp->Values().CommaText(), "F,C");
  EXPECT_EQ(form_->CmbFunciones->Items().Count(), 4);

  EXPECT_EQ(form_->ZPField1->Titulo, " Listado de Empleados");
  EXPECT_EQ(form_->ZPField1->Destino.CommaText(),
            "nro_cont,cod_empl,DtfApeEmpl,DtfNomEmpl,DtfCodInte");
  EXPECT_EQ(form_->ZPField1->DataSet, dtm_->QryNmIncap);
  // The chosen extension's sequence is read last and has no destination field: the picker hands
  // it to the extension rule in gInRmtInca.
  EXPECT_EQ(form_->ZPNumPror->Variables.CommaText(), "NUM_RESO,BAS_LIQU,IND_PRGA,RMT_INCA");
  // Three destinations face four variables. Pairing runs by position, so NUM_RESO of the chosen
  // row lands in NUM_INPR of the record, and the unpaired variable has to stay at the end.
  EXPECT_EQ(form_->ZPNumPror->Destino.CommaText(), "NUM_INPR,BAS_LIQU,IND_PRGA");
  EXPECT_EQ(form_->ZPFldAtep->Servidor, form_->DCOMCnction);
  EXPECT_EQ(form_->ZPField2->Servidor, nullptr);
  EXPECT_TRUE(form_->ZPFldAtep->Destino.IsEmpty());
}

TEST_F(FrmNmIncapTest, GridColumns) {
  // The position in this array is the column index that the checks below use as a bare number: 7
  // is ind_prga, 48 is CON_TING, 55 is RET_HUSS. Inserting a column shifts all later indexes, here
  // and in the NumCol test.
  static const char* const fields[] = {
      "nro_cont",    "cod_empl",      "DtfNomEmpl", "DtfApeEmpl", "DtfCodInte", "cod_conc",
      "DtfNmbConce", "ind_prga",      "ind_pago",   "num_reso",   "num_inpr",   "num_dias",
      "num_diat",    "tip_inca",      "fec_desd",   "fec_hast",   "bas_liqu",   "val_inca",
      "cod_diag",    "DtfNmbEntidad", "cod_enti",   "fec_inic",   "fec_radi",   "num_radi",
      "obs_erva",    "SUS_PATR",      "GRU_ENFE",   "DtfDiasAno", "COD_COIP",   "DtfNmbIPS",
      "IND_CORR",    "BAS_LIQC",      "VAL_CORR",   "DIF_BALI",   "DIF_VALI",   "FEC_D180",
      "FEC_CUMP",    "FEC_RESO",      "NRO_RESO",   "CAM_GRUE",   "TRA_CRIP",   "DtfCodPare",
      "DtfNomPare",  "REQ_HOSP",      "TIP_LICP",   "NUM_LICP",   "OBS_SOLI",   "NRO_INTR",
      "CON_TING",    "TIP_AMED",      "FEC_EMID",   "ENT_PART",   "RUC_CASI",   "DES_CASI",
      "COL_MEPE",    "RET_HUSS"};
  const TDBGridColumns& cols = form_->DBGFrm->Columns();
  // Must hold before the loop, which indexes both the columns and the array up to 55.
  ASSERT_EQ(cols.Count(), 56);
  for (int i = 0; i < 56; ++i) {
    SCOPED_TRACE(i);
    const TColumn& c = *cols[i];
    EXPECT_EQ(c.FieldName(), fields[i]);
    EXPECT_NE(c.Field(), nullptr) << "the list has the column's field";
    // The identity columns (1 to 4) are locked by the screen state of the open list, the
    // care-centre columns (52, 53) by its first record, which has no private entity.
    const bool readOnly = (i >= 0 && i <= 4) || i == 7 || i == 12 || i == 35 || i == 52 || i == 53;
    // Columns 7, 12 and 35 (ind_prga, num_diat and FEC_D180) are read-only as well, apart from the
    // two groups named above.
    EXPECT_EQ(c.ReadOnly(), readOnly);
    // Colour does not follow the lock: of the read-only columns just 7 and 12 are grey, while 35
    // and the identity columns keep the normal background.
    EXPECT_EQ(c.Color(), (i == 7 || i == 12) ? clBtnFace : clInfoBk);
    const bool ellipsis = (i >= 14 && i <= 17) || i == 21 || i == 22 || i == 50;
    // The button belongs to the columns fec_desd, fec_hast, bas_liqu and val_inca (14 to 17),
    // fec_inic and fec_radi (21, 22) and FEC_EMID (50). Other date columns, such as FEC_RESO at
    // 37, have none.
    EXPECT_EQ(c.ShowsEllipsis(), ellipsis);
  }
  EXPECT_EQ(cols[7]->PickList().CommaText(), "SI,NO");
  // CommaText puts quotes around an item that contains a space, so this is a list of two items, N
  // - No and S - Si.
  EXPECT_EQ(cols[25]->PickList().CommaText(), "\"N - No\",\"S - Si\"");
  EXPECT_EQ(cols[43]->PickList().CommaText(), "S,N");
  EXPECT_EQ(cols[51]->PickList().CommaText(), "Si,No");
  EXPECT_EQ(cols[48]->PickList().Count(), 6);
  EXPECT_EQ(cols[48]->PickList()[5], "EM - Salud mental");
  EXPECT_EQ(cols[49]->PickList().Count(), 5);
  EXPECT_EQ(cols[49]->PickList()[0], "N - No Aplica");
  EXPECT_TRUE(cols[1]->PickList().IsEmpty());
  EXPECT_EQ(cols[42]->Title().Caption(), "Nombre Parámetro Específico");
  EXPECT_EQ(cols[53]->Width(), 200);
}

TEST_F(FrmNmIncapTest, SetUpOfCountryOneCompany) {
  EXPECT_EQ(form_->dtsFrm->DataSet(), dtm_->QryNmIncap);
  EXPECT_EQ(form_->DBQbe1->DataSet(), dtm_->QryNmIncap);
  EXPECT_EQ(gStNombProg, "ZNmIncap");
  EXPECT_EQ(form_->pStNomPrograma, "ZNmIncap");
  EXPECT_EQ(gByParametro, 3);
  EXPECT_EQ(gStCampoLlave, "cod_empl");
  EXPECT_EQ(form_->ZPFNmRecin->Width(), 163);
  EXPECT_TRUE(dtm_->QryGnUsuar->Active());
  // ASSERT, because the next line reads a field and needs the dataset open.
  ASSERT_TRUE(dtm_->Qry_GnEmpre->Active());
  EXPECT_EQ(dtm_->Qry_GnEmpre->FieldByName("pai_empr").AsInteger(), 1);
  EXPECT_EQ(form_->TsObsErva->Caption(), "Observaciones");
  EXPECT_EQ(Field("obs_erva").DisplayLabel(), "Observaciones");
  EXPECT_EQ(form_->ZNotas1->Usuario, testing::kTestUser);
  EXPECT_EQ(form_->ZNotas2->Usuario, testing::kTestUser);
  EXPECT_FALSE(form_->DBEdtNroCont->Enabled());
  EXPECT_EQ(dtm_->gStNIT, "900123456-1");
  EXPECT_FALSE(dtm_->gActVacadia);
  EXPECT_EQ(form_->gStCodUsua, testing::kTestUser);
  EXPECT_EQ(form_->CodUsua(), testing::kTestUser);
  // The size is asserted first, since the next line takes element 0.
  ASSERT_EQ(form_->RptPreview.size(), 1u);
  EXPECT_EQ(form_->RptPreview[0], DtmReporte);
  EXPECT_FALSE(form_->grpFunciones->Visible());
  EXPECT_FALSE(form_->BitBtn3->Visible());
  EXPECT_FALSE(form_->BitBtn4->Visible());
  EXPECT_EQ(form_->gStSqlForma, ArmarSqlIncapacidades());

  // The company change that follows the set-up opened the company's list.
  EXPECT_EQ(form_->gStCodEmpr, "1");
  EXPECT_EQ(dtm_->gSmPaiEmpr, 1);
  SClientDataSet& list = *dtm_->QryNmIncap;
  ASSERT_TRUE(list.Active());
  // An empty list would let the loop below pass without comparing anything.
  ASSERT_GT(list.RecordCount(), 0);
  for (list.First(); !list.Eof(); list.Next()) EXPECT_EQ(Field("cod_empr").AsInteger(), 1);

  // The data module reaches the form through its link.
  EXPECT_TRUE(dtm_->HasMainForm());
  EXPECT_EQ(dtm_->MainForm().Form, form_.get());
  EXPECT_EQ(dtm_->QryNmIncap->RemoteServer(), form_->DCOMCnction);
  EXPECT_EQ(form_->CdsTemporal2->RemoteServer(), form_->DCOMCnction);
  EXPECT_EQ(form_->CdsTemporal2->ProviderName(), "DtsPTemporal2");
}

TEST_F(FrmNmIncapTest, SetUpOfCountryTwoCompany) {
  // SetUp has already loaded company 1, so that form and its modules have to go before the second
  // load.
  Unload();
  Load("2");
  EXPECT_EQ(form_->TsObsErva->Caption(), "Observaciones/Entidades");
  EXPECT_EQ(Field("obs_erva").DisplayLabel(), "Observaciones/Entidades");
  EXPECT_EQ(dtm_->gStNIT, "0992345678001");
  EXPECT_EQ(form_->gStCodEmpr, "2");
  EXPECT_EQ(dtm_->gSmPaiEmpr, 2);
  SClientDataSet& list = *dtm_->QryNmIncap;
  ASSERT_TRUE(list.Active());
  for (list.First(); !list.Eof(); list.Next()) EXPECT_EQ(Field("cod_empr").AsInteger(), 2);
}

TEST_F(FrmNmIncapTest, UnknownSessionCompanyTakesTheFirst) {
  Unload();
  Load("77");
  EXPECT_EQ(form_->gStCodEmpr, "1");
  EXPECT_EQ(dtm_->gStNIT, "900123456-1");
  // The fallback also leaves a mark: Load set the tag to 0, and falling back from 77 to company 1
  // turns it into 1.
  EXPECT_EQ(Application().Tag(), 1);
}

TEST_F(FrmNmIncapTest, DestroyUnlinksTheDataModule) {
  // Gives the form an owned object that was built on the form's own connection, so that
  // destruction is exercised with both present.
  form_->gUValUsuario = std::make_unique<TZValUsuario>(form_->DCOMCnction, 1, "ADMIN");
  FreeComponent(form_);
  EXPECT_FALSE(dtm_->HasMainForm());
  // The connection is a component of the form and dies with it, while the data module lives on. A
  // list that kept the old server would hold a dangling pointer.
  EXPECT_EQ(dtm_->QryNmIncap->RemoteServer(), nullptr);
}

TEST_F(FrmNmIncapTest, NumColFindsTheFirstColumnExactly) {
  EXPECT_EQ(form_->NumCol("nro_cont"), 0);
  EXPECT_EQ(form_->NumCol("DtfNomPare"), 42);
  // NumCol returns the index and also leaves it in posi, so any later call overwrites the value.
  EXPECT_EQ(form_->posi, 42);
  EXPECT_EQ(form_->NumCol("RET_HUSS"), 55);
  // A field that two columns carry: the lower index.
  form_->DBGFrm->Columns().Add()->SetFieldName("cod_empl");
  // The added column sits at index 56, behind the 56 existing ones, and the search stops at 1.
  EXPECT_EQ(form_->NumCol("cod_empl"), 1);
  EXPECT_EQ(form_->posi, 1);
  // Names are compared exactly; past the last column the column list refuses the index.
  EXPECT_THROW(form_->NumCol("COD_EMPL"), EComponentError);
  EXPECT_THROW(form_->NumCol("no_such_field"), EComponentError);
}

TEST_F(FrmNmIncapTest, IdentityLockedAndEditable) {
  const char* const identity[] = {"DtfApeEmpl", "DtfNomEmpl", "DtfCodInte", "cod_empl", "nro_cont"};
  // DBEdtNroCont is left out because it stays disabled in both states; it is checked by itself
  // after each call.
  TDBEdit* edits[] = {form_->DBEdit14, form_->DBEdit16, form_->DBEdit15, form_->DBECodEmpl};
  // Looks the column up by name on each use, so the test does not depend on positions. A misspelt
  // name raises EComponentError instead of giving a null column.
  auto column = [&](const char* f) { return form_->DBGFrm->Columns()[form_->NumCol(f)]; };

  form_->Deshabilitar();
  for (TDBEdit* e : edits) EXPECT_FALSE(e->Enabled()) << e->Name();
  for (const char* f : identity) EXPECT_TRUE(column(f)->ReadOnly()) << f;
  EXPECT_FALSE(column("cod_conc")->ReadOnly());
  EXPECT_FALSE(form_->DBEdtNroCont->Enabled());

  form_->Habilitar();
  for (TDBEdit* e : edits) EXPECT_TRUE(e->Enabled()) << e->Name();
  for (const char* f : identity) EXPECT_FALSE(column(f)->ReadOnly()) << f;
  EXPECT_FALSE(form_->DBEdtNroCont->Enabled());

  // Colour is handled apart from locking: this runs while the identity is editable. Among the
  // edits just the employee code changes, to silver here and to the window colour below, and the
  // other four keep clInfoBk.
  form_->DBGfrmColumnsDes();
  for (const char* f : identity) EXPECT_EQ(column(f)->Color(), clSilver) << f;
  EXPECT_EQ(form_->DBECodEmpl->Color(), clSilver);
  for (TDBEdit* e : {form_->DBEdit14, form_->DBEdit16, form_->DBEdit15, form_->DBEdtNroCont})
    EXPECT_EQ(e->Color(), clInfoBk) << e->Name();
  EXPECT_EQ(column("cod_conc")->Color(), clInfoBk);

  form_->DBGfrmColumnsHab();
  for (const char* f : identity) EXPECT_EQ(column(f)->Color(), clInfoBk) << f;
  EXPECT_EQ(form_->DBECodEmpl->Color(), clWindow);
  for (TDBEdit* e : {form_->DBEdit14, form_->DBEdit16, form_->DBEdit15, form_->DBEdtNroCont})
    EXPECT_EQ(e->Color(), clInfoBk) << e->Name();
}

// FecFin is the last day of the month before Fecha, or of its own month in country 6. FecIni lies
// NumMes months before FecFin and is again a month's last day. For 30 March 2023 and one month,
// FecFin is 28 February and FecIni is 31 January, not 28 January. With zero months both dates are
// equal.
TEST_F(FrmNmIncapTest, ExtMesWindows) {
  static const struct {
    int Country;
    TDateTime Fecha;
    int NumMes;
    TDateTime FecIni, FecFin;
  } cases[] = {
      // The month before, to its last day; the start keeps month ends.
      {1, EncodeDate(2024, 3, 31), 2, EncodeDate(2023, 12, 31), EncodeDate(2024, 2, 29)},
      {1, EncodeDate(2023, 3, 30), 1, EncodeDate(2023, 1, 31), EncodeDate(2023, 2, 28)},
      {1, EncodeDate(2023, 3, 29), 1, EncodeDate(2023, 1, 31), EncodeDate(2023, 2, 28)},
      {2, EncodeDate(2024, 3, 29), 1, EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29)},
      {1, EncodeDate(2024, 5, 31), 1, EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 30)},
      {5, EncodeDate(2024, 1, 15), 1, EncodeDate(2023, 11, 30), EncodeDate(2023, 12, 31)},
      {1, EncodeDate(2024, 3, 1), 0, EncodeDate(2024, 2, 29), EncodeDate(2024, 2, 29)},
      // Country 6: the month of the date itself.
      {6, EncodeDate(2024, 3, 31), 2, EncodeDate(2024, 1, 31), EncodeDate(2024, 3, 31)},
      {6, EncodeDate(2024, 2, 29), 12, EncodeDate(2023, 2, 28), EncodeDate(2024, 2, 29)},
      {6, EncodeDate(2024, 1, 31), 1, EncodeDate(2023, 12, 31), EncodeDate(2024, 1, 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Country) + " " + DateToStr(c.Fecha) + " " +
                 std::to_string(c.NumMes));
    // Setting the country on the module lets one loaded form serve all rows, without loading a
    // company for each.
    dtm_->gSmPaiEmpr = int16_t(c.Country);
    // Both results start from a date that no row expects, so an output ExtMes failed to write
    // would show up.
    TDateTime ini = -1, fin = -1;
    form_->ExtMes(c.Fecha, c.NumMes, ini, fin);
    // Compared as text, which leaves out any time of day and makes a failure readable as dates.
    EXPECT_EQ(DateToStr(fin), DateToStr(c.FecFin));
    EXPECT_EQ(DateToStr(ini), DateToStr(c.FecIni));
  }
}

TEST_F(FrmNmIncapTest, VerOrdOrdersByEmployee) {
  SClientDataSet& list = *dtm_->QryNmIncap;
  form_->VerOrd(list);
  EXPECT_EQ(list.IndexFieldNames(), "cod_empl");
  double last = -1;
  for (list.First(); !list.Eof(); list.Next()) {
    // Equal neighbours are allowed, because an employee can have several incapacities in the list.
    EXPECT_GE(Field("cod_empl").AsFloat(), last);
    last = Field("cod_empl").AsFloat();
  }
}

TEST_F(FrmNmIncapTest, PerModOverTheSessionValue) {
  gpStPerMod = "S";
  // SetPerMod is the reader and GetPerMod the writer, while PerMod reads without an argument and
  // writes with one. They all work on the global gpStPerMod, so a value set by any route is seen
  // by the others.
  EXPECT_EQ(form_->SetPerMod(), "S");
  EXPECT_EQ(form_->PerMod(), "S");
  form_->GetPerMod("N");
  EXPECT_EQ(gpStPerMod, "N");
  form_->PerMod("X");
  EXPECT_EQ(gpStPerMod, "X");
  // The data module's reconcile handler goes through the link.
  EXPECT_EQ(form_->Link().ReadPerMod(), "X");
  form_->Link().WritePerMod("M");
  EXPECT_EQ(gpStPerMod, "M");
  // The link holds pointers to the form's own strings, not copies, so it must not be used once the
  // form is gone.
  EXPECT_EQ(*form_->Link().gStCodUsua, testing::kTestUser);
  EXPECT_EQ(*form_->Link().gStCodEmpr, "1");
  // Cleared first, so that the true checked below can come only from the write through the link's
  // pointer.
  AuEps180Autorizado = false;
  *form_->Link().AuEps180Autorizado = true;
  EXPECT_TRUE(AuEps180Autorizado);
  // The flag is a global that outlives the form, so it is put back for the tests that follow.
  AuEps180Autorizado = false;
}

// Uses no fixture: the dialogs and the report module are built here without a session, a database
// or the main form, so the values checked come from construction alone.
TEST(ScreenShellsTest, ReportTypeDialogAndLookupDialog) {
  TFrmTipoReporte tipo;
  EXPECT_EQ(tipo.Caption(), "Opciones Reporte");
  EXPECT_EQ(tipo.RgpTipoReporte->Caption(), "Tipo Reporte");
  EXPECT_EQ(tipo.RgpTipoReporte->Items().CommaText(), "\"Reporte Estándar\",\"Reporte Correción\"");
  // -1 means that no report type is chosen in advance.
  EXPECT_EQ(tipo.RgpTipoReporte->ItemIndex(), -1);
  EXPECT_EQ(tipo.BtnAceptar->ModalResult, mrOk);
  EXPECT_EQ(tipo.BtnCancelar->ModalResult, mrCancel);

  TCaptura captura;
  EXPECT_EQ(captura.Width(), 721);
  EXPECT_EQ(captura.Height(), 409);
  EXPECT_EQ(captura.CdsTmp->ProviderName(), "DtsPTemporal");
  // The grid, the query bar and the data source hang on one client dataset: DBGrid1 reads Datos1,
  // and Datos1 and ZSDBQbe1 both point at CdsTmp.
  EXPECT_EQ(captura.Datos1->DataSet(), captura.CdsTmp);
  EXPECT_EQ(captura.ZSDBQbe1->DataSet(), captura.CdsTmp);
  EXPECT_EQ(captura.BitBtnAceptar->ModalResult, mrOk);
  EXPECT_EQ(captura.BitBtn2->ModalResult, mrCancel);
  EXPECT_TRUE(captura.FValores->IsEmpty());
  EXPECT_EQ(captura.DBGrid1->DataSource(), captura.Datos1);
  EXPECT_EQ(captura.ZNavegador1->VisibleButtons.size(), 4u);
  EXPECT_EQ(captura.CmbCampos->DropDownCount, 15);

  TDtmReporte reporte;
  EXPECT_STREQ(reporte.ClassName(), "TDtmReporte");
}

}  // namespace
}  // namespace zn

// The main form's pickers on the demo database (SQLite and PostgreSQL): what each lists, what a
// choice writes into the record, the ATEP values, the transcription copy (order, the rules it
// detaches, its refusals) and the recovery association (its four writes in one server
// transaction and its refusals). The person is the scripted UiHost; the lookup dialog is a real
// TCaptura.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/code_combos.h"
#include "platform/host/pickers.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/captura.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

constexpr const char* kAsociado = "Registro de Recobro de Incapacidades Asociado!!!";

class PickersTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    testing::IncapFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    captura_ = std::make_unique<TCaptura>();
    captura_->SetName("Captura");
    Captura = captura_.get();
    form_->Show();  // the person clicks the form's buttons
    // Pickers that start with the filter get no condition: every row.
    captura_->ZSDBQbe1->ElegirCondiciones = [](TZSDBQbe&, std::vector<TQbeCondicion>&) {
      return true;
    };
  }
  void TearDown() override {
    Captura = nullptr;
    captura_.reset();
    AuEps180Autorizado = false;
    testing::IncapFormTest::TearDown();
  }

  static TCaptura& Dlg(TForm& f) { return dynamic_cast<TCaptura&>(f); }

  // The person's click on a button of the form: an error goes to the application's default
  // handler, which shows it, as the page's events do.
  static bool Clic(TControl* c) {
    try {
      return UserClick(c);
    } catch (...) {
      Application().HandleException(std::current_exception());
      return true;
    }
  }

  // The values of the dialog's first column (upper case, sorted: the lists have no order).
  static std::vector<std::string> Primeros(TCaptura& d) {
    std::vector<std::string> out;
    for (d.CdsTmp->First(); !d.CdsTmp->Eof(); d.CdsTmp->Next())
      out.push_back(UpperCase(d.CdsTmp->Fields()[0].AsString()));
    std::sort(out.begin(), out.end());
    return out;
  }

  // The person moves to the row whose `field` holds `value` and presses "Aceptar".
  static TScriptedUiHost::TModalAction Elegir(const char* field, Variant value) {
    return [field, value](TForm& f) {
      TCaptura& d = Dlg(f);
      EXPECT_TRUE(d.CdsTmp->Locate(field, value)) << field << " " << value.AsString();
      EXPECT_TRUE(UserClick(d.BitBtnAceptar));
      return mrNone;
    };
  }

  // A new record of employee `employee` (its contract taken by the employee rule).
  void NuevoDe(double employee) {
    Q().Append();
    Field("cod_empl").SetAsFloat(employee);
  }

  int Count(const std::string& sql, const std::vector<TParamValue>& params = {}) {
    return Scalar(sql, params).AsInteger();
  }

  std::unique_ptr<TCaptura> captura_;
};

TEST_P(PickersTest, EmployeeThroughTheFilterFillsTheRecord) {
  Q().Append();
  int asked = 0;
  captura_->ZSDBQbe1->ElegirCondiciones = [&](TZSDBQbe& qbe, std::vector<TQbeCondicion>& c) {
    ++asked;
    EXPECT_EQ(qbe.DataSet()->RecordCount(), 0);  // Tag 1: the filter comes first
    c = {{"APE_EMPL", TQbeOperador::Contiene, "rez", ""}};
    return true;
  };
  std::vector<std::string> listed;
  ui_.AnswerModal("Captura", [&](TForm& f) {
    listed = Primeros(Dlg(f));
    return Elegir("COD_EMPL", 1002)(f);
  });
  EXPECT_TRUE(Clic(form_->ZPField1));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(listed, std::vector<std::string>{"C-1002"});
  EXPECT_EQ(Field("cod_empl").AsInteger(), 1002);
  EXPECT_EQ(Field("nro_cont").AsString(), "C-1002");
  EXPECT_EQ(Field("DtfApeEmpl").AsString(), "Pérez Londoño");
  EXPECT_EQ(Field("DtfNomEmpl").AsString(), "Carlos");
  EXPECT_TRUE(ui_.MessageTexts(TMsgDlgType::mtError).empty())
      << ::testing::PrintToString(ui_.MessageTexts());
  Q().Cancel();
}

TEST_P(PickersTest, EachPickerListsItsRowsOfTheDemoDatabase) {
  // The extension list, the transcription list and the reclassification list need a stored
  // incapacity waiting for transcription of employee 1001.
  Exec("UPDATE NM_INCAP SET TRA_CRIP = 'S' WHERE COD_EMPR = 1 AND RMT_INCA = 1");
  struct TCaso {
    const char* Name;
    TZPField* TfrmNmIncap::*Picker;
    std::function<void()> Prepare;
    std::vector<std::string> Listed;
  };
  auto nuevo1001 = [this] { NuevoDe(1001); };
  const TCaso cases[] = {
      {"diagnoses (none starting with 0)",
       &TfrmNmIncap::ZPField2,
       nuevo1001,
       {"A09", "G01", "G02", "G03", "G04", "G05", "J11", "M54", "O80", "S62"}},
      {"health providers", &TfrmNmIncap::ZPFldCodCoip, nuevo1001, {"IPS001", "IPS002"}},
      {"concepts of a type D user",
       &TfrmNmIncap::ZPFldCod_conc,
       nuevo1001,
       {"101", "102", "103", "104", "105", "106"}},
      {"health entities for IGE",
       &TfrmNmIncap::ZPFldcod_enti,
       [this] {
         NuevoDe(1001);
         Field("tip_inca").SetAsString("IGE");
       },
       {"1", "2"}},
      {"risk entities for ATR in country 1",
       &TfrmNmIncap::ZPFldcod_enti,
       [this] {
         NuevoDe(1001);
         Field("tip_inca").SetAsString("ATR");
       },
       {"11", "12"}},
      {"the employee's incapacities to reclassify",
       &TfrmNmIncap::ZPFNumIrec,
       nuevo1001,
       {"INC-0001", "INC-0002", "INC-0003", "INC-0004"}},
      {"the ATEP registers of the employee",
       &TfrmNmIncap::ZPFldAtep,
       [this] { NuevoDe(1002); },
       {"1"}},
      {"incapacities that can be extended",
       &TfrmNmIncap::ZPNumPror,
       [this] {
         NuevoDe(1001);
         Field("cod_conc").SetAsInteger(101);  // the start needs the concept
         Field("tip_inca").SetAsString("IGE");
         Field("COD_DIAR").SetAsString("M54");
         Field("FEC_DESD").SetAsDateTime(EncodeDate(2025, 7, 12));
       },
       {"INC-0002", "INC-0003", "INC-0004"}},
      {"incapacities waiting for transcription", &TfrmNmIncap::ZPFNumIntr, nuevo1001, {"1"}},
  };
  for (const TCaso& c : cases) {
    SCOPED_TRACE(c.Name);
    ui_.Clear();
    c.Prepare();
    std::vector<std::string> listed;
    ui_.AnswerModal("Captura", [&](TForm& f) {
      listed = Primeros(Dlg(f));
      return mrCancel;
    });
    (form_.get()->*c.Picker)->Click();  // ZPFldAtep starts disabled: a programmatic click
    EXPECT_EQ(listed, c.Listed);
    EXPECT_TRUE(ui_.MessageTexts(TMsgDlgType::mtError).empty())
        << ::testing::PrintToString(ui_.MessageTexts());
    EXPECT_TRUE(captura_->ZSDBQbe1->ExcluirCampos.IsEmpty());
    Q().Cancel();
  }
}

TEST_P(PickersTest, SessionCompanyZeroListsEveryCompanysRows) {
  // Company 0 stands for all companies in the diagnosis and provider lists (five companies).
  const std::string saved = gStCodiEmpr;
  gStCodiEmpr = "0";
  for (TZPField* TfrmNmIncap::*picker : {&TfrmNmIncap::ZPField2, &TfrmNmIncap::ZPFldCodCoip}) {
    NuevoDe(1001);
    int rows = 0;
    ui_.AnswerModal("Captura", [&](TForm& f) {
      rows = Dlg(f).CdsTmp->RecordCount();
      return mrCancel;
    });
    (form_.get()->*picker)->Click();
    EXPECT_EQ(rows, picker == &TfrmNmIncap::ZPField2 ? 50 : 10);
    Q().Cancel();
  }
  gStCodiEmpr = saved;
}

TEST_P(PickersTest, PickersRefuseBeforeTheDialogOpens) {
  static const struct {
    const char* Name;
    TZPField* TfrmNmIncap::*Picker;
    const char* Message;
  } cases[] = {
      {"entity without type", &TfrmNmIncap::ZPFldcod_enti,
       "Tipo de Incapacidad no ha sido seleccionada!!!"},
      {"reclassification without employee", &TfrmNmIncap::ZPFNumIrec,
       "Primero debe seleccionar el empleado."},
      {"transcription without employee", &TfrmNmIncap::ZPFNumIntr,
       "Primero debe seleccionar el empleado."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ui_.Clear();
    Q().Append();
    Field("tip_inca").Clear();
    // A new record disables the reclassification picker until its box is checked.
    form_->ZPFNumIrec->SetEnabled(true);
    EXPECT_TRUE(Clic(form_.get()->*c.Picker));
    EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError), std::vector<std::string>{c.Message});
    EXPECT_TRUE(ui_.Modals().empty());
    EXPECT_EQ(Q().State(), dsInsert);
    Q().Cancel();
  }
  // A reclassified record without its number cannot open the extension list.
  ui_.Clear();
  NuevoDe(1001);
  Field("IND_IREC").SetAsString("S");
  EXPECT_TRUE(Clic(form_->ZPNumPror));
  ASSERT_EQ(ui_.MessageTexts(TMsgDlgType::mtError).size(), 1u);
  EXPECT_EQ(
      ui_.MessageTexts(TMsgDlgType::mtError)[0],
      "Debe establecer un valor válido para el campo '" + Field("NUM_IREC").DisplayLabel() + "'");
  Q().Cancel();
}

TEST_P(PickersTest, AnExtensionChoiceWritesNumberBaseSequenceAndFlag) {
  NuevoDe(1001);
  Field("cod_conc").SetAsInteger(101);  // the start needs the concept
  Field("tip_inca").SetAsString("IGE");
  Field("COD_DIAR").SetAsString("M54");
  Field("FEC_DESD").SetAsDateTime(EncodeDate(2025, 7, 12));
  Field("num_dias").SetAsInteger(5);
  // The person checks the extension box, which offers the picker (the chain finds the latest
  // incapacity by date, INC-0004), then picks INC-0003 (sequence 3, 25 days in its chain,
  // which INC-0002 starts): the extension rule of the flag looks it up by the sequence the
  // picker hands it in gInRmtInca.
  form_->DBChckBxind_prga->Toggle();
  ASSERT_TRUE(form_->ZPNumPror->Enabled());
  EXPECT_EQ(Field("NUM_INPR").AsString(), "INC-0003");
  std::vector<std::string> lookups;
  dtm_->QryVerificar->BeforeOpen = [&](TDataSet&) {
    lookups.push_back(dtm_->gBoLupaProrroga ? "by sequence " + IntToStr(dtm_->gInRmtInca)
                                            : "by date");
  };
  ui_.AnswerModal("Captura", Elegir("NUM_RESO", "INC-0003"));
  EXPECT_TRUE(Clic(form_->ZPNumPror));
  dtm_->QryVerificar->BeforeOpen = nullptr;
  EXPECT_TRUE(ui_.MessageTexts(TMsgDlgType::mtError).empty())
      << ::testing::PrintToString(ui_.MessageTexts());
  EXPECT_EQ(dtm_->gInRmtInca, 3);
  ASSERT_FALSE(lookups.empty());
  EXPECT_EQ(lookups.front(), "by sequence 3");
  EXPECT_EQ(Field("IND_PRGA").AsString(), "S");  // no parental licence chosen
  // The chain: the predecessor's total and these days, the number of the chain's first
  // incapacity, and its base; the correction field is no carrier of the sequence.
  EXPECT_EQ(Field("num_diat").AsFloat(), 25 + 5);
  EXPECT_EQ(Field("NUM_INPR").AsString(), "INC-0002");
  EXPECT_NEAR(Field("BAS_LIQU").AsFloat(), 116666.67, 0.01);
  EXPECT_TRUE(Field("DIF_VALI").IsNull());
  Q().Cancel();

  // A cancelled choice leaves no sequence of the earlier one behind.
  NuevoDe(1001);
  ui_.AnswerModal("Captura", mrCancel);
  form_->ZPNumPror->Click();  // disabled until the box is checked: a programmatic click
  EXPECT_EQ(dtm_->gInRmtInca, 0);
  Q().Cancel();
}

TEST_P(PickersTest, TheCompanyChangeBuildsTheConceptListAndTheStartButtonRerunsTheExtension) {
  // A company switch in the page rebuilds the concept picker's statement for that company.
  form_->ZPFldCod_conc->SQL.Clear();
  const int index = form_->cmbEmpresa->Codigos.IndexOf("2");
  ASSERT_GE(index, 0);
  ASSERT_TRUE(form_->cmbEmpresa->UserSelect(index));
  EXPECT_NE(form_->ZPFldCod_conc->SQL.Text().find("FROM NM_CONCE C"), std::string::npos)
      << form_->ZPFldCod_conc->SQL.Text();
  ASSERT_TRUE(form_->cmbEmpresa->UserSelect(form_->cmbEmpresa->Codigos.IndexOf("1")));

  // The start-date button does what leaving the start edit does: with the extension box
  // checked and no extended number, the box's rule runs again (it clears the pick's mark).
  // (The button's handler runs before the date is asked for.)
  NuevoDe(1001);
  Field("cod_conc").SetAsInteger(101);
  Field("COD_DIAR").SetAsString("M54");
  Field("fec_desd").SetAsDateTime(EncodeDate(2025, 7, 12));
  Field("num_dias").SetAsInteger(5);
  form_->DBChckBxind_prga->SetChecked(true);  // the chain finds INC-0004
  Field("num_inpr").Clear();
  dtm_->gBoLupaProrroga = true;
  ui_.AnswerDate(EncodeDate(2025, 7, 13));
  EXPECT_TRUE(Clic(form_->ZsFecha1));
  EXPECT_EQ(Field("fec_desd").AsDateTime(), EncodeDate(2025, 7, 13));
  EXPECT_FALSE(dtm_->gBoLupaProrroga);
  EXPECT_EQ(Field("num_inpr").AsString(), "INC-0003");
  // With a number it leaves the mark alone.
  dtm_->gBoLupaProrroga = true;
  dtm_->gInRmtInca = 4;
  ui_.AnswerDate(EncodeDate(2025, 7, 14));
  EXPECT_TRUE(Clic(form_->ZsFecha1));
  EXPECT_TRUE(dtm_->gBoLupaProrroga);
  dtm_->gBoLupaProrroga = false;
  Q().Cancel();
}

TEST_P(PickersTest, ATheAtepChoiceFillsItsValuesAndACancelLeavesThem) {
  NuevoDe(1002);
  ui_.AnswerModal("Captura", mrCancel);
  form_->ZPFldAtep->Click();
  EXPECT_EQ(dtm_->gInRmtAcci, 0);
  EXPECT_TRUE(Field("DtfNumForm").AsString().empty());

  ui_.AnswerModal("Captura", Elegir("RMT_ACCI", 1));
  form_->ZPFldAtep->Click();
  EXPECT_EQ(dtm_->gInRmtAcci, 1);
  EXPECT_EQ(dtm_->gStNroForm, "F-1001");
  EXPECT_EQ(Field("DtfRmtAcci").AsInteger(), 1);
  EXPECT_EQ(Field("DtfNumForm").AsString(), "F-1001");
  EXPECT_EQ(Field("DtfFecAtep").AsDateTime(), EncodeDate(2025, 3, 10));
  Q().Cancel();
}

// ---- Transcription --------------------------------------------------------------------------

class TranscriptionTest : public PickersTest {
 protected:
  void SetUp() override {
    PickersTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // INC-0007 of employee 1004 waits for transcription; its filing date is the zero date.
    Exec(
        "UPDATE NM_INCAP SET TRA_CRIP = 'S', FEC_RADI = :Z, DES_DI31 = 'S', NRO_RESO = NULL "
        "WHERE COD_EMPR = 1 AND RMT_INCA = 7",
        {P("Z", Variant::Date(0))});
    // Spies in place of the three rules the copy detaches, and a log of writes in order.
    Field("num_reso").OnValidate = [this](TField&) { rules_.push_back("num_reso"); };
    Field("fec_radi").OnValidate = [this](TField&) { rules_.push_back("fec_radi"); };
    Field("des_di31").OnChange = [this](TField&) { rules_.push_back("des_di31"); };
    // (The dates are not watched: the date rules, which stay attached, write the end again
    // while the days and the start are copied, and the type's rule writes the start again.)
    for (const char* f :
         {"rmt_inca", "rmt_dias", "tip_inca", "num_radi", "obs_erva", "TRA_CRIP", "REQ_HOSP"}) {
      TField& field = Field(f);
      auto old = field.OnChange;
      field.OnChange = [this, old, f](TField& x) {
        if (old) old(x);
        order_.push_back(f);
      };
    }
  }

  // Runs the picker choosing sequence `rmt` (nothing more in the modal than the choice).
  void Transcribir(int rmt, std::function<void()> beforeAccept = {}) {
    ui_.AnswerModal("Captura", [=](TForm& f) {
      if (beforeAccept) beforeAccept();
      return Elegir("RMT_INCA", rmt)(f);
    });
    EXPECT_TRUE(Clic(form_->ZPFNumIntr));
  }

  void ExpectRulesBack() {
    rules_.clear();
    Field("num_reso").SetAsString("X-1");
    Field("fec_radi").SetAsDateTime(EncodeDate(2025, 1, 1));
    Field("des_di31").SetAsString("N");
    EXPECT_EQ(rules_, (std::vector<std::string>{"num_reso", "fec_radi", "des_di31"}));
    EXPECT_TRUE(captura_->ZSDBQbe1->ExcluirCampos.IsEmpty());
  }

  // The writes of the copy: from the last write of the sequence on (the dialog writes it
  // first, the copy's first line writes it again).
  std::vector<std::string> CopyOrder() const {
    auto last = std::find(order_.rbegin(), order_.rend(), std::string("rmt_inca"));
    return last == order_.rend() ? order_ : std::vector<std::string>(last.base() - 1, order_.end());
  }

  std::vector<std::string> rules_;
  std::vector<std::string> order_;
};

TEST_P(TranscriptionTest, CopiesTheStoredIncapacityIntoTheNewRecordInOrder) {
  NuevoDe(1004);
  rules_.clear();
  order_.clear();
  Transcribir(7);
  EXPECT_TRUE(ui_.MessageTexts(TMsgDlgType::mtError).empty())
      << ::testing::PrintToString(ui_.MessageTexts());
  EXPECT_TRUE(rules_.empty()) << ::testing::PrintToString(rules_);  // detached while copying
  // The dialog wrote the chosen row first; the copy then writes the sequence 0 and the rest in
  // its order.
  EXPECT_EQ(CopyOrder(), (std::vector<std::string>{"rmt_inca", "rmt_dias", "tip_inca", "num_radi",
                                                   "obs_erva", "TRA_CRIP", "REQ_HOSP"}));
  EXPECT_EQ(Q().State(), dsInsert);
  EXPECT_EQ(Field("rmt_inca").AsInteger(), 0);
  EXPECT_EQ(Field("NRO_INTR").AsString(), "INC-0007");
  EXPECT_EQ(Field("num_reso").AsString(), "INC-0007");
  EXPECT_EQ(Field("cod_conc").AsInteger(), 102);
  EXPECT_EQ(Field("tip_inca").AsString(), "IGH");
  EXPECT_EQ(Field("num_dias").AsInteger(), 5);
  EXPECT_EQ(Field("FEC_DESD").AsDateTime(), EncodeDate(2025, 9, 8));
  EXPECT_EQ(Field("fec_hast").AsDateTime(), EncodeDate(2025, 9, 12));
  EXPECT_EQ(Field("des_di31").AsString(), "S");
  EXPECT_EQ(Field("REQ_HOSP").AsString(), "S");
  EXPECT_EQ(Field("TRA_CRIP").AsString(), "N");
  EXPECT_TRUE(Field("fec_radi").IsNull());  // a zero date is not copied
  EXPECT_TRUE(Field("NRO_RESO").IsNull());  // a null source is not copied
  ExpectRulesBack();
  Q().Cancel();
}

TEST_P(TranscriptionTest, AFailedCopyStopsThereAndTheRulesComeBack) {
  NuevoDe(1004);
  Field("obs_erva").OnValidate = [](TField&) { throw Exception("Observación no permitida"); };
  order_.clear();
  Transcribir(7);
  EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{"Observación no permitida"});
  EXPECT_EQ(CopyOrder(),
            (std::vector<std::string>{"rmt_inca", "rmt_dias", "tip_inca", "num_radi"}));
  EXPECT_EQ(Field("REQ_HOSP").AsString(), "N");  // after the failed line: not written
  Field("obs_erva").OnValidate = nullptr;
  ExpectRulesBack();
  Q().Cancel();
}

TEST_P(TranscriptionTest, ARowGoneBeforeTheCopyAndAStoredRecordAreRefused) {
  NuevoDe(1004);
  Transcribir(7, [this] { Exec("DELETE FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = 7"); });
  EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{"La incapacidad a transcribir ya no existe."});
  EXPECT_NE(Field("TRA_CRIP").AsString(), "S");
  ExpectRulesBack();
  Q().Cancel();

  // A stored record is never overwritten by a transcription, and is not put in edit.
  ui_.Clear();
  GoTo(1);
  EXPECT_TRUE(Clic(form_->ZPFNumIntr));
  EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{"La transcripción solo se copia en un registro nuevo."});
  EXPECT_EQ(Q().State(), dsBrowse);
  EXPECT_TRUE(ui_.Modals().empty());
}

TEST_P(TranscriptionTest, CancellingChangesNothing) {
  NuevoDe(1004);
  const std::string before = Field("num_reso").AsString();
  ui_.AnswerModal("Captura", mrCancel);
  EXPECT_TRUE(Clic(form_->ZPFNumIntr));
  EXPECT_EQ(Field("num_reso").AsString(), before);
  EXPECT_TRUE(Field("NRO_INTR").IsNull());
  ExpectRulesBack();
  Q().Cancel();
}

// ---- Recovery association -------------------------------------------------------------------

class RecoveryTest : public PickersTest {
 protected:
  void SetUp() override {
    PickersTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Claims of employee 1001 with the dates of INC-0002 (first incapacity, 10 days) and of
    // INC-0003 (an extension, 15 days).
    AddClaim(2, EncodeDate(2025, 6, 2), EncodeDate(2025, 6, 11));
    AddClaim(3, EncodeDate(2025, 6, 12), EncodeDate(2025, 6, 26));
    Exec("UPDATE NM_CONTR SET COD_FREP = 777 WHERE COD_EMPR = 1 AND COD_EMPL = 1001");
  }
  void AddClaim(int rmt, TDateTime from, TDateTime to) {
    Exec(
        "INSERT INTO NM_RECIN (COD_EMPR, RMT_RECI, COD_EMPL, NRO_CONT, COD_EMRE, NUM_DIAS, "
        "FEC_INIC, FEC_FINA, INC_ASOC, CUM_PAPE, CUM_RELE) VALUES (1, :R, 1001, 'C-1001', 1003, "
        "0, :F, :T, 'N', 'N', 'N')",
        {P("R", rmt), P("F", Variant::Date(from)), P("T", Variant::Date(to))});
  }
  int Rows(const char* table, int claim) {
    return Count(
        std::string("SELECT COUNT(*) FROM ") + table + " WHERE COD_EMPR = 1 AND RMT_RECI = :R",
        {P("R", claim)});
  }
  // Runs the picker on incapacity `rmtInca` choosing claim `claim`; the claims listed.
  std::vector<std::string> Asociar(int rmtInca, int claim) {
    GoTo(rmtInca);
    std::vector<std::string> listed;
    ui_.AnswerModal("Captura", [&, claim](TForm& f) {
      listed = Primeros(Dlg(f));
      if (claim == 0) return mrCancel;
      return Elegir("RMT_RECI", claim)(f);
    });
    EXPECT_TRUE(Clic(form_->ZPFNmRecin));
    return listed;
  }
};

TEST_P(RecoveryTest, AssociatesTheClaimWithItsFourWrites) {
  EXPECT_EQ(Asociar(2, 2), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{kAsociado});
  EXPECT_EQ(Scalar("SELECT INC_ASOC || CUM_PAPE || CUM_RELE FROM NM_RECIN WHERE COD_EMPR = 1 "
                   "AND RMT_RECI = 2")
                .AsString(),
            "SSS");
  // Ten days less the concept's two employer days.
  EXPECT_EQ(Scalar("SELECT NUM_DIAS FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = 2").AsInteger(),
            8);
  EXPECT_EQ(Scalar("SELECT NUM_DIAS FROM NM_DETIN WHERE COD_EMPR = 1 AND RMT_RECI = 2 AND "
                   "RMT_DETI = 1 AND EST_INCA = 'A' AND IND_INCA = 'A' AND TIP_INCA = 'EPS' AND "
                   "ACT_USUA = 'ADMIN' AND NUM_RESO = 'INC-0002'")
                .AsFloat(),
            8.0);
  EXPECT_EQ(
      Scalar("SELECT ACT_HORA FROM NM_DETIN WHERE COD_EMPR = 1 AND RMT_RECI = 2").AsDateTime(),
      testing::FixedServerTime());
  EXPECT_EQ(Rows("NM_DETRE", 2), 1);
  EXPECT_EQ(
      Scalar("SELECT FEC_RECO FROM NM_DETRE WHERE COD_EMPR = 1 AND RMT_RECI = 2").AsDateTime(),
      Date());  // the client's clock
  // The movement: category 1 of Z0000032, its state, the contract's paying party.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NM_MOVII WHERE COD_EMPR = 1 AND RMT_RECI = 2 AND "
                  "RMT_MOVI = 1 AND COD_CATE = 1 AND COD_ESTA = 1 AND COD_EMPA = 777 AND "
                  "EMP_ORIG = 1 AND OBS_ERVA = '.' AND RMT_DETI IS NULL"),
            1);
  EXPECT_EQ(
      Scalar("SELECT FEC_MOVI FROM NM_MOVII WHERE COD_EMPR = 1 AND RMT_RECI = 2").AsDateTime(),
      testing::FixedServerTime());

  // An associated claim is no longer listed.
  ui_.Clear();
  EXPECT_EQ(Asociar(2, 0), (std::vector<std::string>{"1", "3"}));
}

TEST_P(RecoveryTest, AnExtensionRecordsAllItsDaysAndAnAuthorisedOneIsAfp) {
  AuEps180Autorizado = true;
  Asociar(3, 3);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{kAsociado});
  EXPECT_EQ(Scalar("SELECT NUM_DIAS FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = 3").AsInteger(),
            15);
  EXPECT_EQ(Scalar("SELECT TIP_INCA FROM NM_DETIN WHERE COD_EMPR = 1 AND RMT_RECI = 3").AsString(),
            "AFP");
}

TEST_P(RecoveryTest, RefusalsWriteNothing) {
  // An active detail of claim 3 (the list still offers it: it is not closed).
  Exec(
      "INSERT INTO NM_DETIN (COD_EMPR, RMT_RECI, RMT_DETI, EST_INCA, IND_INCA) VALUES (1, 3, 5, "
      "'A', 'A')");
  // A recovery detail in the way of claim 2's: its insert fails after the claim was updated.
  Exec("INSERT INTO NM_DETRE (COD_EMPR, RMT_RECI, RMT_DETI, RMT_DETR) VALUES (1, 2, 1, 0)");
  static const struct {
    const char* Name;
    int Incapacity;
    int Claim;
    const char* Reason;  // nullptr: the server's own text, whatever it is
  } cases[] = {
      {"dates differ", 2, 1,
       "La Fecha del Registro de Recobro de Incapacidades no Coincide con la Fecha de la "
       "Incapacidad Registrada!!!"},
      {"an active detail", 3, 3,
       "La Incapacidad ya Tiene un Registro Activo en Recobro de Incapacidades!!!"},
      {"a write that fails half-way", 2, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ui_.Clear();
    Asociar(c.Incapacity, c.Claim);
    auto errors = ui_.MessageTexts(TMsgDlgType::mtError);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(ui_.MessageTexts());
    EXPECT_TRUE(StartsText("Error Asociando Recobro de Incapacidad!!!\r", errors[0])) << errors[0];
    if (c.Reason) {
      EXPECT_EQ(errors[0].substr(errors[0].find('\r') + 1), c.Reason);
    }
    EXPECT_EQ(Scalar("SELECT INC_ASOC FROM NM_RECIN WHERE COD_EMPR = 1 AND RMT_RECI = :R",
                     {P("R", c.Claim)})
                  .AsString(),
              "N");
    EXPECT_EQ(Rows("NM_MOVII", c.Claim), 0);
  }
  EXPECT_EQ(Rows("NM_DETIN", 1) + Rows("NM_DETIN", 2), 0);
  EXPECT_EQ(Rows("NM_DETIN", 3), 1);

  // A record being edited cannot be associated, whatever it holds.
  ui_.Clear();
  GoTo(2);
  Q().Edit();
  EXPECT_TRUE(Clic(form_->ZPFNmRecin));
  EXPECT_EQ(ui_.MessageTexts(TMsgDlgType::mtError),
            std::vector<std::string>{
                "Debe Aplicar el Registro para Relacionar el Recobro de la Incapacidad!!!"});
  EXPECT_TRUE(ui_.Modals().empty());
  Q().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Drivers, PickersTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Drivers, TranscriptionTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Drivers, RecoveryTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

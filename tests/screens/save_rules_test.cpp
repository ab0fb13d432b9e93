// The save rules through the main form on the demo database: the order of the refusals, the
// whitelists of approved and pending-transcription records, the vacation overlaps, the request
// flags the server receives, the day milestones and a full save of a new incapacity and of an
// edit; and two hosts saving the same incapacity.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "platform/data/connection.h"
#include "platform/host/session.h"
#include "platform/ui/std_controls.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "tests/screens/incap_form_fixture.h"

namespace zn {
namespace {

using Events = std::vector<std::string>;

class SaveRulesTest : public testing::IncapFormTest {
 protected:
  void SetUp() override {
    IncapFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Prepare();
    // Without recovery-claim categories the save asks no recovery question; the tests of the
    // flags bring them back.
    Exec("DELETE FROM NM_CAMOI");
  }
  // What the company change leaves in the data module for the loaded company (the tests write
  // it while that change does not), and the concept list the concept rule reads.
  void Prepare() {
    dtm_->GenerarSQLConceptos(testing::kTestUser);
    dtm_->gInNumDiaX180 = dtm_->gSmPaiEmpr == 5 ? 184 : 180;
    dtm_->gStNomEPS = dtm_->gSmPaiEmpr == 1 ? "EPS" : "Entidad de Salud";
    dtm_->gSmCodVact = 120;
    dtm_->gSmCodAdic = 0;
    dtm_->gStZ0000357 = "S";
    dtm_->gZ0000224 = false;
    dtm_->gZ0000008 = false;
    dtm_->gBoZ0000287 = false;
  }
  // A new incapacity keyed as a person does: employee, concept (which sets the type), number,
  // dates and days; the start of payment on the first day.
  void NewIncap(double employee, int conc, const char* number, TDateTime from, int days) {
    Q().Append();
    Field("cod_empl").SetAsFloat(employee);
    Field("cod_conc").SetAsInteger(conc);
    Field("num_reso").SetAsString(number);
    Field("fec_desd").SetAsDateTime(from);
    Field("fec_hast").SetAsDateTime(from + days - 1);
    Field("fec_inic").SetAsDateTime(from);
    Field("num_dias").SetAsFloat(days);
    Field("bas_liqu").SetAsFloat(100000.0 * days);
    Field("val_inca").SetAsFloat(66666.0 * days);
  }
  // Writes a field past its own validation, so that the save rule behind it is what answers
  // (the field checks refuse these values as they are typed).
  void WriteUnchecked(const char* name, const std::function<void(TField&)>& write) {
    TField& f = Field(name);
    auto validate = f.OnValidate;
    f.OnValidate = nullptr;
    write(f);
    f.OnValidate = validate;
  }
  // Writes a field past its validation and its change rule.
  void WritePastRules(const char* name, const std::function<void(TField&)>& write) {
    TField& f = Field(name);
    auto change = f.OnChange;
    f.OnChange = nullptr;
    try {
      WriteUnchecked(name, write);
    } catch (...) {
      f.OnChange = change;
      throw;
    }
    f.OnChange = change;
  }
  // Marks the record an extension past the extension chain's own rules of ind_prga (they look
  // for a predecessor and refuse one of another type, group or beyond the gap), so that the
  // save rule's check against the extended incapacity (ExtendedIs) is what answers.
  void MarkExtension() {
    WritePastRules("ind_prga", [](TField& f) { f.SetAsString("S"); });
  }
  // Posts and answers the refusal's text ("" when stored, "<abort>" for a silent cancel).
  std::string PostOutcome() {
    try {
      Q().Post();
      return "";
    } catch (const EAbort&) {
      return "<abort>";
    } catch (const Exception& e) {
      return e.Message();
    }
  }
  void CancelIfEditing() {
    if (Q().State() == dsInsert || Q().State() == dsEdit) Q().Cancel();
  }
  std::string Stored(const char* column, int rmt) {
    return Trim(Scalar(std::string("SELECT ") + column +
                           " FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R",
                       {P("R", rmt)})
                    .AsString());
  }
  // Opens QryVerificar on the extended incapacity, as the extension chain leaves it.
  void ExtendedIs(int rmt) {
    SClientDataSet& v = *dtm_->QryVerificar;
    v.Close();
    v.SetCommandText("SELECT * FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R");
    v.ParamByName("R").SetAsInteger(rmt);
    v.Open();
  }
};

// Each case breaks the rules from its own on down; the first rule that fails is the one the
// user hears.
TEST_P(SaveRulesTest, FirstFailingRuleWins) {
  Exec(
      "INSERT INTO NM_ENCAR (COD_EMPR, RMT_ENCA, COD_EMPL, NRO_CONT, TIP_ENCA, FEC_IENC, FEC_FENC) "
      "VALUES (1, 1, 1001, 'C-1001', 'E', :D, :H)",
      {P("D", Variant::Date(EncodeDate(2026, 1, 1))),
       P("H", Variant::Date(EncodeDate(2026, 3, 1)))});
  dtm_->gZ0000008 = true;
  using TBreak = std::function<void()>;
  const struct {
    const char* Message;
    TBreak Break;
  } rules[] = {
      {"Falta el Número de la Incapacidad", [&] { Field("num_reso").Clear(); }},
      {"No se permite ingresar una incapacidad mayor a 30 días",
       [&] {
         // Past the day-count rules: with the record marked an extension (a later row) they
         // run the extension chain, which finds no "IGH" to extend.
         WritePastRules("num_dias", [](TField& f) { f.SetAsFloat(31); });
         WritePastRules("fec_hast", [](TField& f) { f.SetAsDateTime(EncodeDate(2026, 2, 1)); });
       }},
      {"Debe selecionar un tipo de licencia parental, verifique.",
       [&] { Field("NUM_LICP").SetAsInteger(3); }},
      {"Fecha de Radicacion es inconsistente con la Fecha Inicial de la Incapacidad!!!!",
       [&] {
         WriteUnchecked("fec_radi", [](TField& f) { f.SetAsDateTime(EncodeDate(2026, 1, 1)); });
       }},
      {"El Tipo de Incapacidad es Diferente al Inicial",
       [&] {
         Field("COD_DIAR").SetAsString("J11");  // its diagnosis, and so its disease group
         MarkExtension();
         ExtendedIs(1);  // an "IGE"; this one is an "IGH"
       }},
      {"El Empleado tiene Enargos en este Periodo y No tiene permitido Grabar la Incapacidad.",
       [&] { Field("num_dias").SetAsFloat(30); }},
  };
  const size_t n = sizeof(rules) / sizeof(rules[0]);
  for (size_t first = 0; first < n; ++first) {
    SCOPED_TRACE(rules[first].Message);
    NewIncap(1001, 102, "T-0100", EncodeDate(2026, 1, 2), 3);
    for (size_t i = n; i-- > first;) rules[i].Break();
    EXPECT_EQ(PostOutcome(), rules[first].Message);
    EXPECT_EQ(Q().State(), dsInsert);
    CancelIfEditing();
    dtm_->QryVerificar->Close();
  }
  // Within the limits every rule passes: thirty days of "IGH", a maternity leave of 126.
  dtm_->gZ0000008 = false;
  NewIncap(1001, 102, "T-0101", EncodeDate(2026, 1, 2), 30);
  EXPECT_EQ(PostOutcome(), "");
  NewIncap(1003, 103, "T-0102", EncodeDate(2026, 4, 1), 126);
  EXPECT_EQ(PostOutcome(), "");
}

TEST_P(SaveRulesTest, RulesOfTheStateAndOfCountrySix) {
  // An approved incapacity cannot go back to another state.
  GoTo(7);
  Q().Edit();
  Field("EST_INCA").SetAsString("N");
  EXPECT_EQ(PostOutcome(),
            "La incapacidad se encuentra aprobada, no esta permito cambiarla de estado.");
  Q().Cancel();
  // A correction may only change the correction.
  Q().Edit();
  Field("IND_CORR").SetAsString("S");
  dtm_->gBoCambiosDatos = true;
  EXPECT_EQ(PostOutcome(),
            "No se puede guardar el registro porque ha cambiado datos diferentes a los de la "
            "corrección");
  Q().Cancel();
  // A stored record keeps refusing a contract that is not its employee's.
  Q().Edit();
  Field("nro_cont").SetAsString("C-1001");
  try {
    Field("cod_empl").SetAsFloat(1003);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "El Contrato [C-1001] no pertenece al Empleado [1003]");
  }
  Q().Cancel();

  // Country 6: the contingency is required.
  Load("4");
  Prepare();
  NewIncap(4001, 101, "PE-0100", EncodeDate(2026, 1, 5), 3);
  WriteUnchecked("CON_TING", [](TField& f) { f.Clear(); });
  EXPECT_EQ(PostOutcome(), "No ha seleccionado nada para el campo Contingencia");
  Q().Cancel();
}

TEST_P(SaveRulesTest, ExtensionMustMatchTheExtendedIncapacity) {
  Exec("UPDATE NM_INCAP SET GRU_ENFE = 'G02' WHERE COD_EMPR = 1 AND RMT_INCA = 2");
  ExtendedIs(2);
  const struct {
    const char* Name;
    const char* Group;
    const char* Diagnosis;  // nullptr: none
    const char* CamGrue;
    bool Ticked;
    const char* Message;
  } cases[] = {
      {"another group without diagnosis", "G03", nullptr, "N", false,
       "Falta el Código de Diagnostico"},
      {"another group, its change not allowed", "G03", "M54", "N", false,
       "El Grupo de Enfermedad es Diferente al Inicial"},
      {"another group, allowed", "G03", "M54", "S", false, ""},
      {"the same group", "G02", nullptr, "N", false, ""},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NewIncap(1001, 101, ("T-02" + std::to_string(k++)).c_str(), EncodeDate(2026, 2, 2), 5);
    MarkExtension();
    Field("GRU_ENFE").SetAsString(c.Group);
    if (c.Diagnosis) Field("COD_DIAR").SetAsString(c.Diagnosis);
    Field("CAM_GRUE").SetAsString(c.CamGrue);
    ExtendedIs(2);
    EXPECT_EQ(PostOutcome(), c.Message);
    CancelIfEditing();
  }
  // Another type passes only when its group may change and the form's box says so.
  NewIncap(1001, 102, "T-0210", EncodeDate(2026, 2, 2), 5);
  MarkExtension();
  Field("GRU_ENFE").SetAsString("G02");
  Field("CAM_GRUE").SetAsString("S");
  ExtendedIs(2);
  EXPECT_EQ(PostOutcome(), "El Tipo de Incapacidad es Diferente al Inicial");
  form_->ChkCamTipInca->SetChecked(true);
  EXPECT_EQ(PostOutcome(), "");
}

TEST_P(SaveRulesTest, WhitelistsOfApprovedAndPendingTranscriptionRecords) {
  const std::string approved =
      "Solo esta permitido modificar el código diagnóstico, campos relacionados con correción, "
      "Radicación, Resolución y observaciones, Verifique..";
  const std::string transcription =
      "Solo esta permitido modificar el código diagnóstico, número de Incapacidad, Días, Fecha "
      "inicial y observaciones, Verifique..";
  using TChange = std::function<void()>;
  const struct {
    const char* Name;
    bool Pending;  // NRO_INTR set: a record pending transcription
    TChange Change;
    std::string Message;
  } cases[] = {
      {"start date", false, [&] { Field("fec_desd").SetAsDateTime(EncodeDate(2025, 9, 9)); },
       approved},
      {"observations", false, [&] { Field("obs_erva").SetAsString("REVISADA"); }, ""},
      {"diagnosis", false, [&] { Field("COD_DIAR").SetAsString("J11"); }, ""},
      {"days alone", false, [&] { Field("num_dias").SetAsFloat(6); }, approved},
      {"days with the parental-leave type", false,
       [&] {
         Field("num_dias").SetAsFloat(6);
         Field("TIP_LICP").SetAsString("P");
         // The day count clears base and value: they are keyed after it.
         Field("bas_liqu").SetAsFloat(43333.33);
         Field("val_inca").SetAsFloat(173333.32);
       },
       ""},
      {"a protected field cleared", false, [&] { Field("COD_COIP").Clear(); }, approved},
      {"pending: days", true,
       [&] {
         Field("num_dias").SetAsFloat(4);
         Field("bas_liqu").SetAsFloat(43333.33);
         Field("val_inca").SetAsFloat(115555.55);
       },
       ""},
      {"pending: filing number", true, [&] { Field("num_radi").SetAsString("R-9"); },
       transcription},
      {"pending: a field the copy holds cleared", true, [&] { Field("COD_COIP").Clear(); },
       transcription},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Exec("UPDATE NM_INCAP SET NRO_INTR = :N WHERE COD_EMPR = 1 AND RMT_INCA = 7",
         {P("N", c.Pending ? Variant("TR-7") : Variant::Null())});
    Q().Refresh();
    dtm_->QryNmIncapC->Close();
    GoTo(7);
    Q().Edit();
    c.Change();
    EXPECT_EQ(PostOutcome(), c.Message);
    CancelIfEditing();
  }
  EXPECT_EQ(Stored("COD_COIP", 7), "IPS001");
  EXPECT_EQ(Stored("OBS_ERVA", 7), "REVISADA");
}

TEST_P(SaveRulesTest, VacationOverlaps) {
  // The incapacity runs from 2 to 6 February 2026 (five days).
  const TDateTime d = EncodeDate(2026, 2, 2), e = d + 4;
  auto vacation = [&](TDateTime from, TDateTime to, int conc) {
    Exec("DELETE FROM NM_DIASN");
    Exec(
        "INSERT INTO NM_DIASN (COD_EMPR, RMT_DIAS, COD_EMPL, NRO_CONT, COD_CONC, FEC_DESD, "
        "FEC_HAST, NUM_DIAS) VALUES (:E, 900, :L, :C, :K, :D, :H, 5)",
        {P("E", Q().FieldByName("cod_empr").Value()), P("L", Field("cod_empl").Value()),
         P("C", Field("nro_cont").Value()), P("K", conc), P("D", Variant::Date(from)),
         P("H", Variant::Date(to))});
  };
  const std::string question = "Empleado tiene días de Vacaciones en este periodo";
  const struct {
    const char* Name;
    TDateTime From, To;
    int Concept;
    TModalResult Answer;  // mrNone: no question
    const char* Outcome;
    bool Flag4;
  } cases[] = {
      {"covers the start, No", d - 3, d, 120, mrNo, "<abort>", false},
      {"inside, Yes", d + 1, e - 1, 120, mrYes, "", true},
      {"covers the end, Yes", e, e + 3, 120, mrYes, "", true},
      {"before the incapacity", d - 9, d - 1, 120, mrNone, "", false},
      {"another concept", d, e, 101, mrNone, "", false},
      {"the additional concept", d, e, 125, mrYes, "", true},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dtm_->gSmCodAdic = 125;
    NewIncap(1001, 101, ("T-03" + std::to_string(k++)).c_str(), d, 5);
    vacation(c.From, c.To, c.Concept);
    if (c.Answer != mrNone) ui_.AnswerQuestion(c.Answer, question);
    server_->Events.clear();
    EXPECT_EQ(PostOutcome(), c.Outcome);
    EXPECT_EQ(dtm_->gBoTieneVacaciones, c.Flag4);
    if (std::string(c.Outcome).empty())
      EXPECT_EQ(server_->EventsStartingWith("request").back().substr(8 + 3, 1),
                c.Flag4 ? "1" : "0");
    else
      EXPECT_TRUE(ui_.MessageTexts(TMsgDlgType::mtError).empty());
    CancelIfEditing();
  }
  // Payment starting in a later month than the incapacity, with the vacation days moved by the
  // group: an interrupting concept ("N") skips the check while the payroll of the payment start
  // is not accumulated; a non-interrupting one ("S") checks from the incapacity's own start.
  Exec("UPDATE NM_PAVAC SET ACT_DNAV = 'S' WHERE COD_EMPR = 1");
  Exec("UPDATE NM_CONTR SET OBS_ERVA = '20251231' WHERE COD_EMPR = 1 AND COD_EMPL = 1001");
  const TDateTime jan30 = EncodeDate(2026, 1, 30);
  for (const char* interrupts : {"N", "S"}) {
    SCOPED_TRACE(interrupts);
    Exec("UPDATE NM_PERAN SET INT_VACA = :I WHERE COD_EMPR = 1", {P("I", interrupts)});
    NewIncap(1001, 101, interrupts[0] == 'N' ? "T-0380" : "T-0381", jan30, 5);
    Field("fec_inic").SetAsDateTime(d);
    vacation(jan30, jan30 + 1, 120);
    if (interrupts[0] == 'S') ui_.AnswerQuestion(mrYes, question);
    EXPECT_EQ(PostOutcome(), "");
    EXPECT_EQ(dtm_->gBoTieneVacaciones, interrupts[0] == 'S');
  }
  Exec("UPDATE NM_PAVAC SET ACT_DNAV = 'N' WHERE COD_EMPR = 1");

  // With Z0000224 the vacations are not looked at.
  dtm_->gZ0000224 = true;
  NewIncap(1001, 101, "T-0390", d, 5);
  vacation(d, e, 120);
  EXPECT_EQ(PostOutcome(), "");
  EXPECT_FALSE(dtm_->gBoTieneVacaciones);

  // Country 6 asks nothing: a vacation after the start and past the end refuses, one from the
  // start moves.
  Load("4");
  Prepare();
  Exec("DELETE FROM NM_CAMOI");
  NewIncap(4001, 101, "PE-0300", d, 5);
  vacation(d + 1, e + 1, 120);
  EXPECT_EQ(PostOutcome(),
            "No se puede ingresar descanso médico el empleado tiene vacaciones liquidadas desde " +
                DateToStr(d + 1) + " hasta " + DateToStr(e + 1));
  vacation(d, e + 1, 120);
  EXPECT_EQ(PostOutcome(), "");
  EXPECT_TRUE(dtm_->gBoTieneVacaciones);
}

TEST_P(SaveRulesTest, FlagsTheServerReceives) {
  Exec("INSERT INTO NM_CAMOI (COD_EMPR, COD_CATE, NOM_CATE, LEE_INCA) VALUES (1, 1, 'R', 'N')");
  // The contract a rule read last is the apprentice's: the saves below read their own.
  dtm_->QryNmContr->Close();
  dtm_->QryNmContr->ParamByName("P_COD_EMPR").SetAsSmallInt(1);
  dtm_->QryNmContr->ParamByName("P_COD_EMPL").SetAsFloat(1004);
  dtm_->QryNmContr->ParamByName("P_NRO_CONT").SetAsString("C-1004");
  dtm_->QryNmContr->Open();
  const struct {
    const char* Name;
    double Employee;
    int Days;
    const char* Pending;  // NRO_INTR, or nullptr
    bool Transcribed;     // TRA_CRIP "S"
    bool Ticked;          // ChbValAusFecPago
    std::vector<std::pair<TModalResult, const char*>> Answers;
    const char* Flags;
  } cases[] = {
      {"longer than the employer's days, recovery Yes",
       1001,
       5,
       nullptr,
       false,
       false,
       {{mrYes, "recobro"}},
       "10000"},
      {"recovery No, payment date checked",
       1001,
       5,
       nullptr,
       false,
       true,
       {{mrNo, "recobro"}},
       "00100"},
      {"within the employer's days: no question", 1001, 2, nullptr, false, false, {}, "10000"},
      {"transcribed: no recovery", 1001, 5, nullptr, true, false, {}, "00000"},
      {"apprentice: contract expiry moved and registered up to it",
       1004,
       20,
       nullptr,
       false,
       false,
       {{mrNo, "recobro"}, {mrYes, "Aprendiz SENA"}, {mrYes, "fecha de vencimiento hasta"}},
       "01001"},
      {"pending transcription", 1001, 5, "TR-1", false, false, {}, "10000"},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NewIncap(c.Employee, 101, ("T-04" + std::to_string(k++)).c_str(), EncodeDate(2026, 2, 16),
             c.Days);
    if (c.Pending) Field("NRO_INTR").SetAsString(c.Pending);
    if (c.Transcribed) Field("TRA_CRIP").SetAsString("S");
    form_->ChbValAusFecPago->SetChecked(c.Ticked);
    for (const auto& [answer, text] : c.Answers) ui_.AnswerQuestion(answer, text);
    server_->Events.clear();
    ASSERT_EQ(PostOutcome(), "");
    // Once as the save decides them, once after the apply.
    EXPECT_EQ(server_->EventsStartingWith("request"),
              (Events{std::string("request ") + c.Flags, std::string("request ") + c.Flags}));
  }
  // A fixed-term contract without an expiry date does not end before the incapacity.
  Exec(
      "UPDATE NM_CONTR SET TIP_CONT = 'F', FEC_VENC = NULL WHERE COD_EMPR = 1 AND COD_EMPL = 1001");
  NewIncap(1001, 101, "T-0499", EncodeDate(2026, 2, 16), 5);
  ui_.AnswerQuestion(mrNo, "recobro");
  server_->Events.clear();
  ASSERT_EQ(PostOutcome(), "");
  EXPECT_EQ(server_->EventsStartingWith("request"), (Events{"request 00000", "request 00000"}));

  // An edit decides no flag before the post: they follow the apply only.
  GoTo(7);
  Q().Edit();
  Field("obs_erva").SetAsString("SOLO OBSERVACIONES");
  server_->Events.clear();
  ASSERT_EQ(PostOutcome(), "");
  EXPECT_EQ(server_->EventsStartingWith("request"), (Events{"request 00000"}));
}

// Every row of the milestone table, with X = 180 and 184 and countries 5 and 6.
TEST_P(SaveRulesTest, DayMilestones) {
  const TDateTime from = EncodeDate(2026, 3, 2);
  const struct {
    int Country;
    double Total;  // num_diat, as the extension chain leaves it
    int Days;
    TModalResult Answer;  // mrNone: no question
    const char* Question;
    double Back;          // fec_hast - FEC_CUMP; -1: nothing stored
    const char* Caption;  // LblFecCum2
    bool D180;
  } cases[] = {
      {1, 0, 60, mrYes, "Se cumplen 60 días de Incapacidad - ", 0, "Cumplimiento 60 días", false},
      {1, 0, 59, mrNone, nullptr, -1, nullptr, false},
      {1, 70, 20, mrYes, "Se cumplen 60 días", 10, "Cumplimiento 60 días", false},
      {1, 70, 5, mrNone, nullptr, -1, nullptr, false},
      {1, 150, 40, mrYes, "Se cumplen 120 días de Incapacidad - ", 30, "Cumplimiento 120 días",
       false},
      {1, 150, 20, mrNone, nullptr, -1, nullptr, false},
      {1, 150, 40, mrNo, "Se cumplen 120 días", -1, nullptr, false},
      {1, 185, 10, mrYes, "iguales o mayores a 180 dias", 5, "Cumplimiento 180 días", true},
      {1, 185, 1, mrNone, nullptr, -1, nullptr, false},
      {1, 365, 10, mrYes, "Se cumplen 360 días de Incapacidad - ", 5, "Cumplimiento 360 días",
       false},
      {1, 365, 1, mrNone, nullptr, -1, nullptr, false},
      {1, 600, 10, mrYes, "Cobro ante la EPS  desea volver", 59, "Cumplimiento 541 días", false},
      {1, 600, 1, mrYes, "Cobro ante la EPS", 59, "Cumplimiento 541 días", false},
      {5, 182, 70, mrYes, "Se cumplen 120 días", 62, "Cumplimiento 120 días", false},
      {5, 185, 10, mrYes, "iguales o mayores a 184 dias", 1, "Cumplimiento 184 días", true},
      {5, 185, 1, mrNone, nullptr, -1, nullptr, false},
      {6, 340, 10, mrNo, "Se cumplen 11 meses y 10 días de incapacidad - 340 días ", 0,
       "Fecha Cumplimiento", false},
      {6, 340, 10, mrYes, "Essalud dejará de abonar", 0, "Fecha Cumplimiento", false},
      {6, 339, 10, mrNone, nullptr, -1, nullptr, false},
  };
  dtm_->gStZ0000357 = "N";
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Country) + ": T " + std::to_string(int(c.Total)) + ", N " +
                 std::to_string(c.Days));
    dtm_->gSmPaiEmpr = int16_t(c.Country);
    // The stored company follows the country the case plays: the country-6 yearly total of the
    // day count asks the server, which answers only for a company of that country.
    Exec("UPDATE GN_EMPRE SET PAI_EMPR = :P WHERE COD_EMPR = 1", {P("P", c.Country)});
    dtm_->gInNumDiaX180 = c.Country == 5 ? 184 : 180;
    dtm_->gStNomEPS = c.Country == 1 ? "EPS" : "Entidad de Salud";
    form_->LblFecCum2->SetCaption("Fecha Cumplimiento");
    NewIncap(1001, 101, ("T-05" + std::to_string(k++)).c_str(), from, c.Days);
    if (c.Country == 6) Field("CON_TING").SetAsString("EC");
    Field("num_diat").SetAsFloat(c.Total);
    if (c.Answer != mrNone) ui_.AnswerQuestion(c.Answer, c.Question);
    server_->Events.clear();
    ASSERT_EQ(PostOutcome(), "");
    const TDateTime hasta = from + c.Days - 1;
    if (c.Back < 0) {
      EXPECT_TRUE(Field("FEC_CUMP").IsNull());
    } else {
      EXPECT_EQ(Field("FEC_CUMP").AsDateTime(), hasta - c.Back);
      EXPECT_EQ(form_->LblFecCum2->Caption(), c.Caption);
    }
    if (c.D180)
      EXPECT_EQ(Field("FEC_D180").AsDateTime(), hasta - c.Back);
    else
      EXPECT_TRUE(Field("FEC_D180").IsNull());
    if (c.Country == 6 && c.Total >= 340) {
      const Events puts = server_->EventsStartingWith("AuEps180");
      EXPECT_EQ(puts,
                c.Answer == mrYes ? (Events{"AuEps180=1", "AuEps180=0"}) : (Events{"AuEps180=1"}));
    }
  }
  // The question shows the date: a first incapacity of sixty days reaches it on its last day.
  bool shown = false;
  for (const auto& m : ui_.Messages())
    shown = shown || m.Text == "Se cumplen 60 días de Incapacidad - " + DateToStr(from + 59) +
                                   " !!!. Desea Guardar la Fecha de Cumplimiento?";
  EXPECT_TRUE(shown);

  // With Z0000224 every reached milestone is stored without a question.
  Exec("UPDATE GN_EMPRE SET PAI_EMPR = 1 WHERE COD_EMPR = 1");
  dtm_->gSmPaiEmpr = 1;
  dtm_->gZ0000224 = true;
  NewIncap(1001, 101, "T-0599", from, 40);
  Field("num_diat").SetAsFloat(150);
  ASSERT_EQ(PostOutcome(), "");
  EXPECT_EQ(Field("FEC_CUMP").AsDateTime(), from + 39 - 30);
}

TEST_P(SaveRulesTest, FullSaveOfANewIncapacityAndOfAnEdit) {
  NewIncap(1001, 101, "T-0600", EncodeDate(2026, 3, 2), 4);
  ASSERT_EQ(PostOutcome(), "");
  const int rmt = Field("rmt_inca").AsInteger();
  ASSERT_GT(rmt, 7);
  EXPECT_EQ(Stored("ACT_ESTA", rmt), "A");
  EXPECT_EQ(Stored("TIP_INCA", rmt), "IGE");
  // Country 1, a general illness whose concept counts child-licence days: four calendar days.
  EXPECT_EQ(Stored("NUM_LICP", rmt), "4");
  EXPECT_EQ(dtm_->gExCodEmpl, 1001);
  EXPECT_EQ(dtm_->gStNroCont, "C-1001");
  EXPECT_EQ(dtm_->gSmCodConc, 101);

  // The edit is stamped: "M", the user, the server's time.
  Exec("UPDATE NM_INCAP SET ACT_USUA = 'OTRO' WHERE COD_EMPR = 1 AND RMT_INCA = :R", {P("R", rmt)});
  Q().Refresh();
  GoTo(rmt);
  Q().Edit();
  Field("obs_erva").SetAsString("EDITADA");
  ASSERT_EQ(PostOutcome(), "");
  EXPECT_EQ(Stored("ACT_ESTA", rmt), "M");
  EXPECT_EQ(Stored("ACT_USUA", rmt), testing::kTestUser);
  EXPECT_EQ(
      Scalar("SELECT ACT_HORA FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R", {P("R", rmt)})
          .AsDateTime(),
      testing::FixedServerTime());
  EXPECT_EQ(Stored("OBS_ERVA", rmt), "EDITADA");
}

// The server's clock keeps milliseconds the database does not: saving again what one saved
// still finds the row.
TEST_P(SaveRulesTest, SavesAgainWhatItSaved) {
  appserver::SetServerClock([] { return testing::FixedServerTime() + EncodeTime(0, 0, 0, 678); });
  NewIncap(1001, 101, "T-0700", EncodeDate(2026, 3, 2), 4);
  ASSERT_EQ(PostOutcome(), "");
  for (const char* text : {"PRIMERA", "SEGUNDA"}) {
    Q().Edit();
    Field("obs_erva").SetAsString(text);
    EXPECT_EQ(PostOutcome(), "") << text;
  }
  EXPECT_EQ(Stored("OBS_ERVA", Field("rmt_inca").AsInteger()), "SEGUNDA");
}

// Two people edit the same incapacity in two hosts on one database: the second save of an
// update-only field is refused instead of overwriting the first one's, and keeps its text.
TEST_P(SaveRulesTest, SecondSaveOfTheSameRecordIsRefused) {
  GoTo(7);
  // The other host: a data module of its own on its own connection.
  SDCOMConnection other;
  other.SetConnectionParams(db_.Params());
  {
    TDtmNmIncap second;
    second.SetRemoteServer(&other);
    second.QryNmIncap->Open();
    ASSERT_TRUE(second.QryNmIncap->Locate("cod_empr;rmt_inca", VarArrayOf({1, 7})));
    second.QryNmIncap->Edit();
    second.QryNmIncap->FieldByName("obs_erva").SetAsString("DEL OTRO");
    second.QryNmIncap->Post();
    EXPECT_EQ(second.QryNmIncap->ChangeCount(), 0);
  }
  EXPECT_EQ(Stored("OBS_ERVA", 7), "DEL OTRO");

  Q().Edit();
  Field("obs_erva").SetAsString("MIA");
  EXPECT_EQ(PostOutcome(), "El registro fue modificado o eliminado por otro usuario.");
  EXPECT_EQ(Stored("OBS_ERVA", 7), "DEL OTRO");
  EXPECT_EQ(Q().State(), dsEdit);
  EXPECT_EQ(Field("obs_erva").AsString(), "MIA");

  // Reloaded, the record saves.
  Q().Cancel();
  Q().Refresh();
  GoTo(7);
  Q().Edit();
  Field("obs_erva").SetAsString("MIA");
  EXPECT_EQ(PostOutcome(), "");
  EXPECT_EQ(Stored("OBS_ERVA", 7), "MIA");
}

INSTANTIATE_TEST_SUITE_P(Drivers, SaveRulesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zn

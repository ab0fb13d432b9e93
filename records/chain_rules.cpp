// The extension chain of the incapacity record: the incapacity the record extends (its
// predecessor), the 30-day gap rule, the chain's day total from the application server and the
// day notices asked once per record.
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/host/forma_maestro.h"
#include "platform/host/gn_libre.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// The first letter of a one-letter indicator: trimmed, upper case, a blank when empty.
char Indicator(const TField& f) {
  // The appended blank gives index 0 something to read: " sí" yields 'S' and an empty field yields
  // ' ', so callers can compare letters without testing for null first.
  return (UpperCase(Trim(f.AsString())) + " ")[0];
}

bool Blank(const TField& f) {
  return f.IsNull() || Trim(f.AsString()).empty();
}

// The main form's AuEps180Autorizado (false without a linked form).
bool Autorizado(const TDtmNmIncap& dtm) {
  if (!dtm.HasMainForm()) return false;
  // The form hands over a pointer that may be null, and a missing flag counts as not authorised.
  const bool* flag = dtm.MainForm().AuEps180Autorizado;
  return flag && *flag;
}

// Keeps the form's flag and the server's AuEps180 flag in step. The server flag is written even
// when there is no main form or the form has no such flag.
void Autorizar(TDtmNmIncap& dtm, bool value) {
  if (dtm.HasMainForm())
    if (bool* flag = dtm.MainForm().AuEps180Autorizado) *flag = value;
  rules::PutServerFlag(dtm, "AuEps180", value);
}

// Whether the form's parental-licence radio group has an item chosen, and whether it is the
// first ("Flexible"). Without a form nothing is chosen.
int LicenciaParental(const TDtmNmIncap& dtm) {
  // -1 covers three cases alike: no main form, no radio group, or a group with no item chosen.
  if (!dtm.HasMainForm()) return -1;
  const TRadioGroup* group = dtm.MainForm().Control<TRadioGroup>("DbRgpTiplicp");
  return group ? group->ItemIndex() : -1;
}

constexpr const char* kSinPredecesor =
    "No Existen Incapacidades de este tipo para prorrogar para este Empleado!!";

}  // namespace

// ---- Indicator ---------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapIND_PRGAValidate(TField& Sender) {
  // Only an exact "N" skips the checks. A null indicator still goes through them, because
  // employee, type and start date feed the predecessor search that the change handler runs next.
  if (!Sender.IsNull() && Sender.AsString() == "N") return;
  if (IncapField("cod_empl").IsNull())
    throw Exception("No Existe Identificación del Empleado Para Verificar Incapacidades!!!");
  if (IncapField("tip_inca").IsNull())
    throw Exception("No Existe Tipo de Incapacidad Para Verificar Prorroga de Incapacidad!!!");
  if (IncapField("fec_desd").IsNull())
    throw Exception("No Existe Fecha de Inicio de Incapacidad Para Verificar Prorroga!!!");
}

// Accepts every value. The number is demanded later, by ConsultarPredecesorFecha, and only when
// IND_IREC is 'S'.
void TDtmNmIncap::QryNmIncapNUM_IRECValidate(TField& /*Sender*/) {}

// ---- Chain -------------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapIND_PRGAChange(TField& Sender) {
  // The chain writes fields whose rules run the chain again (the number of the extended
  // incapacity moves a flexible licence, whose dates run the chain): the outer run finishes the
  // work, a nested one is skipped, so one keyed value costs a bounded number of server calls.
  if (cadena_activa_) return;
  cadena_activa_ = true;
  // Lowers the guard on every way out, including the exceptions thrown below. If it stayed raised,
  // each later call would return at once and the chain would stop following the fields.
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{cadena_activa_};

  const char indicator = Indicator(Sender);
  if (indicator == 'N') {
    // 7. Not an extension; a parental licence keeps the number of the incapacity it follows.
    IncapField("liq_100p").SetAsString("N");
    // With no licence item chosen the link to a predecessor is dropped. For country 6 num_diat
    // stays, since there the date rules fill it with the yearly total, whatever the indicator
    // says.
    if (LicenciaParental(*this) < 0) {
      IncapField("num_inpr").Clear();
      if (gSmPaiEmpr != 6) IncapField("num_diat").Clear();
    }
    return;
  }
  // A blank or any other letter leaves the record untouched; only 'S' goes on to look for a
  // predecessor.
  if (indicator != 'S') return;

  const bool reclasificada = Indicator(IncapField("IND_IREC")) == 'S';
  // 1.
  if (gBoLupaProrroga)
    ConsultarPredecesorLupa();
  else
    ConsultarPredecesorFecha();
  // Either search leaves its rows in QryVerificar, and the steps below need a current row there.
  if (QryVerificar->IsEmpty()) throw Exception(kSinPredecesor);
  // 2. The reclassified incapacity under the same conditions.
  if (reclasificada) {
    QryIncRecla->Close();
    // The searched text has to match, spacing included, the condition that
    // ConsultarPredecesorFecha appends. If that clause is reworded there, this replacement finds
    // nothing and QryIncRecla selects the same rows as QryVerificar.
    QryIncRecla->SetCommandText(StringReplace(Trim(QryVerificar->CommandText()),
                                              "NUM_RESO <> :NUM_RESO", "NUM_RESO =  :NUM_RESO",
                                              rfIgnoreCase));
    // Values are carried over by parameter name, so the order of the two lists does not matter and
    // a name the target lacks is skipped.
    for (const auto& param : QryVerificar->Params())
      if (TParam* target = QryIncRecla->Params().FindParam(param->Name()))
        target->SetValue(param->Value());
    QryIncRecla->Open();
  }
  // 3.
  QryVerificar->First();
  // The date search sorts by FEC_DESD descending, so the first row is the latest start. Steps 3 to
  // 6 judge this row, even if step 8 then moves to another.
  TField& gruEnfe = QryVerificar->FieldByName("GRU_ENFE");
  const std::string grupo = Trim(IncapField("GRU_ENFE").AsString());
  const bool otroGrupo = Trim(gruEnfe.AsString()) != grupo;
  // 4.
  if (otroGrupo && IncapField("COD_DIAR").IsNull()) {
    // The focus moves before the exception, so the user lands on the missing field. A control that
    // is absent or cannot take focus is passed over, and the exception is still thrown.
    if (auto* diag = dynamic_cast<TWinControl*>(rules::FormControl(*this, "DBECOD_DIAR"));
        diag && diag->CanFocus())
      diag->SetFocus();
    throw Exception("Falta el Código de Diagnostico");
  }
  // 5.
  if (Trim(IncapField("CAM_GRUE").AsString()) == "N" && otroGrupo)
    throw Exception("El Grupo de Enfermedad es Diferente al Inicial");
  // 6. At most 30 days from the day after the predecessor's end to this start.
  const TDateTime start = IncapField("fec_desd").AsDateTime();
  const TDateTime predEnd = QryVerificar->FieldByName("FEC_HAST").AsDateTime();
  // A predecessor ending on 10 March is counted from 11 March. A result of exactly 30 is accepted
  // and 31 is refused.
  if (GnLibre().DiasEntre(predEnd + 1.0, start, "C") > 30)
    throw Exception("No Es posible Prorrogar ninguna Incapacidad Para Este Empleado!!!");
  // 7.
  gDtFechaInicio = predEnd;
  // 8. A latest incapacity of another concept that starts no chain gives way to the latest of
  // the record's concept.
  const Variant concepto = IncapField("cod_conc").Value();
  // The reference follows the dataset's cursor, so the loop below reads each row's concept through
  // it without looking the field up again.
  TField& predConc = QryVerificar->FieldByName("COD_CONC");
  if (predConc.AsInteger() != concepto.AsInteger() &&
      QryVerificar->FieldByName("NUM_DIAT").AsInteger() == 0) {
    bool found = false;
    // Starts with Next because the first row has just failed the comparison. Going down from the
    // latest start, the first match is the latest row of the record's concept.
    for (QryVerificar->Next(); !QryVerificar->Eof(); QryVerificar->Next()) {
      if (predConc.AsInteger() == concepto.AsInteger()) {
        found = true;
        break;
      }
    }
    // The fruitless walk ended past the last row, so the cursor goes back to the first one for
    // step 9 to read.
    if (!found) QryVerificar->First();
  }
  // 9. The predecessor as chosen, read before any write below reuses the dataset.
  const Variant predBase = QryVerificar->FieldByName("BAS_LIQU").Value();
  // Copies are needed because writing num_inpr in step 10 runs its validation, which for a
  // flexible licence gives QryVerificar another query.
  const Variant predInpr = QryVerificar->FieldByName("NUM_INPR").Value();
  const Variant predDiat = QryVerificar->FieldByName("NUM_DIAT").Value();
  const Variant predDias = QryVerificar->FieldByName("NUM_DIAS").Value();
  const Variant predReso = QryVerificar->FieldByName("NUM_RESO").Value();
  // May differ from predEnd when step 8 changed rows. This is the date step 11 leaves in
  // gDtFechaInicio, and the start date's validation refuses an extension that starts on or before
  // it.
  const TDateTime predHasta = QryVerificar->FieldByName("FEC_HAST").AsDateTime();
  IncapField("bas_liqu").SetValue(predBase);
  // 10.
  const Variant result =
      FuncionRemota("DiasProrroga", VarArrayOf({Variant(IncapField("bas_liqu").AsFloat()),
                                                Variant(VarToStr(predInpr)),
                                                Variant(predDiat.IsNullOrEmpty() ? 0.0 : predDiat.AsFloat()),
                                                Variant(predDias.IsNullOrEmpty() ? 0.0 : predDias.AsFloat()),
                                                Variant(IncapField("num_dias").AsFloat()),
                                                Variant(VarToStr(predReso)),
                                                Variant(IncapField("IND_IREC").AsString())}));
  // Element 0 is the chain's total and element 1 the number of the extended incapacity. A shorter
  // answer gives 0 and an empty number instead of reading past the end.
  const double total = result.ArrayLength() > 0 ? result[0].AsFloat() : 0.0;
  IncapField("num_diat").SetAsFloat(total);
  IncapField("num_inpr").SetAsString(result.ArrayLength() > 1 ? VarToStr(result[1]) : "");
  // 11.
  gDtFechaInicio = predHasta;
  // 12.
  const std::string tipo = Trim(IncapField("tip_inca").AsString());
  // ATR and EPR records get the notices only while gZ0000008 is set; every other type gets them
  // either way.
  if (!((tipo == "ATR" || tipo == "EPR") && !gZ0000008)) AvisosDias(total);
  // 13. A reclassified extension's base is keyed by hand.
  if (reclasificada && gZ0000008 && HasMainForm()) {
    rules::SetControl(*this, "DBEbas_liqu", true, clWindow);
    if (TControl* button = rules::FormControl(*this, "SpBCalculaBase")) {
      button->SetVisible(false);
      button->SetEnabled(false);
    }
  }
}

// Neither date nor type narrows this search, so the caller's group and gap checks are what test
// the picked row. If the pick is the record itself, the last condition empties the result and the
// caller reports that there is no predecessor.
void TDtmNmIncap::ConsultarPredecesorLupa() {
  // The picked incapacity by its sequence, which the extension picker leaves in gInRmtInca.
  std::string sql =
      " SELECT                          \n COD_EMPL, NRO_CONT, NUM_RESO, \n NUM_INPR,\n"
      " NUM_DIAS, BAS_LIQU, \n FEC_DESD, FEC_HAST, NUM_DIAT, \n COD_CONC, TIP_INCA, GRU_ENFE  \n"
      " FROM NM_INCAP                   \n WHERE COD_EMPR =  :COD_EMPR     \n"
      " AND COD_EMPL =  :COD_EMPL     \n AND NRO_CONT =  :NRO_CONT     \n"
      " AND RMT_INCA = :PINRMTINCA\n AND RMT_INCA <> :RMT_PROPIO";
  if (gZ0000224) sql += "\n AND EST_INCA = 'A'";
  QryVerificar->Close();
  QryVerificar->SetCommandText(sql);
  rules::Reopen(*QryVerificar, {{"COD_EMPR", Variant(int32_t(Application().Tag()))},
                                {"COD_EMPL", IncapField("cod_empl").Value()},
                                {"NRO_CONT", IncapField("nro_cont").Value()},
                                {"PINRMTINCA", Variant(gInRmtInca)},
                                {"RMT_PROPIO", Variant(IncapField("rmt_inca").AsInteger())}});
}

void TDtmNmIncap::ConsultarPredecesorFecha() {
  // 1.
  std::string sql =
      " SELECT                          \n   COD_EMPL, NRO_CONT, NUM_RESO, \n"
      "   NUM_INPR, NUM_DIAS, BAS_LIQU, \n   FEC_DESD, FEC_HAST, NUM_DIAT, \n"
      "   COD_CONC, TIP_INCA, GRU_ENFE  \n FROM NM_INCAP                   \n"
      " WHERE COD_EMPR =  :COD_EMPR     \n   AND COD_EMPL =  :COD_EMPL     \n"
      "   AND NRO_CONT =  :NRO_CONT     \n   AND FEC_DESD <= :FEC_DESD     \n";
  // Grows together with the SQL text: each placeholder appended below needs its value appended
  // here under the same name. The date bound is inclusive, so an incapacity starting on the same
  // day also qualifies.
  std::vector<std::pair<const char*, Variant>> values = {
      {"COD_EMPR", Variant(int32_t(Application().Tag()))},
      {"COD_EMPL", IncapField("cod_empl").Value()},
      {"NRO_CONT", IncapField("nro_cont").Value()},
      {"FEC_DESD", IncapField("fec_desd").Value()}};
  // 2.
  const TField& gruEnfe = IncapField("GRU_ENFE");
  const std::string camGrue = Trim(IncapField("CAM_GRUE").AsString());
  const TCheckBox* cambiarTipo =
      HasMainForm() ? MainForm().Control<TCheckBox>("ChkCamTipInca") : nullptr;
  // The type condition is dropped only when the group is filled, CAM_GRUE is "S" and the box
  // exists and is checked. If one of these fails, the predecessor must share the record's type.
  if (!(!Blank(gruEnfe) && camGrue == "S" && cambiarTipo && cambiarTipo->Checked())) {
    sql += "   AND TIP_INCA =  :TIP_INCA     \n";
    values.emplace_back("TIP_INCA", IncapField("tip_inca").Value());
  }
  // 3.
  if (!Blank(gruEnfe)) {
    // With a group present and CAM_GRUE other than "N", neither group nor diagnosis narrows the
    // search, and the caller compares the groups afterwards. The diagnosis is used only when the
    // group is blank.
    if (camGrue == "N") {
      sql += "   AND GRU_ENFE =  :GRU_ENFE     \n";
      values.emplace_back("GRU_ENFE", Variant(Trim(gruEnfe.AsString())));
    }
  } else {
    sql += "   AND COD_DIAR =  :COD_DIAR     \n";
    values.emplace_back("COD_DIAR", Variant(Trim(IncapField("COD_DIAR").AsString())));
  }
  // 4.
  if (Indicator(IncapField("IND_IREC")) == 'S') {
    const TField& numIrec = IncapField("NUM_IREC");
    // The number is needed twice: here it excludes the reclassified incapacity, and the caller
    // then reuses the same parameter to select exactly that one.
    if (Blank(numIrec))
      throw Exception(Format("Debe establecer un valor válido para el campo %s",
                             {Variant(QuotedStr(numIrec.DisplayLabel()))}));
    sql += "   AND NUM_RESO <> :NUM_RESO     \n";
    values.emplace_back("NUM_RESO", numIrec.Value());
  }
  // 5.
  if (gZ0000224) sql += "   AND EST_INCA = 'A'\n";
  // A stored record meets its own conditions; it never extends itself.
  sql += "   AND RMT_INCA <> :RMT_PROPIO     \n";
  // A record without a sequence yet sends 0 rather than null, because in SQL a comparison with
  // null is not true and would discard every row.
  values.emplace_back("RMT_PROPIO", IncapField("rmt_inca").IsNull()
                                        ? Variant(int32_t(0))
                                        : IncapField("rmt_inca").Value());
  // 6.
  sql += " ORDER BY FEC_DESD DESC          ";
  // 7.
  QryVerificar->Close();
  QryVerificar->SetCommandText(sql);
  rules::Reopen(*QryVerificar, values);
}

// ---- Day notices -------------------------------------------------------------------------------

void TDtmNmIncap::AvisosDias(double total) {
  // Country 6 is authorised without a question.
  if (gSmPaiEmpr == 6) {
    Autorizar(*this, true);
    return;
  }
  // An authorisation already given, or a notice already shown, ends the matter, so recalculating
  // the chain does not ask again.
  if (Autorizado(*this) || gBoShowAviso) return;
  // The company change sets the threshold; before it, the country's statutory one.
  const int threshold = gInNumDiaX180 > 0 ? gInNumDiaX180 : (gSmPaiEmpr == 5 ? 184 : 180);
  std::string question, caption, followUp;
  const std::string resolucion =
      "Por favor en el campo de observación colocar la fecha y número de resolución.";
  // With a threshold of 180, a total of 180 asks nothing, 181 to 360 asks here, 361 to 540 takes
  // the second text and 541 the third. A threshold of 360 or more leaves this range empty, and
  // totals above 360 still ask.
  if (threshold < total && total <= 360) {
    question = "El Empleado pasa más de los " + std::to_string(threshold) + " dias. " +
               "Tiene autorización de la " + gStNomEPS + "? ";
    caption = "Incapacidades. ";
    followUp = resolucion;
  } else if (360 < total && total <= 540) {
    question = "El Empleado pasa más de los 360 días. Tiene autorizacion de la " + gStNomEPS;
    caption = "Incapacidades";
    followUp = resolucion;
  } else if (total > 540) {
    question = "El Empleado pasa más de los 540 días. Tiene autorizacion de la " + gStNomEPS;
    caption = "Incapacidades";
    followUp = "Diligenciar fecha y número de radicación";
  } else {
    return;
  }
  // Raised before the box opens, so a chain run that arrives while it is on screen returns at the
  // check above.
  gBoShowAviso = true;
  // Any answer but Yes withdraws the authorisation in both flags and shows no follow-up.
  if (Application().MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    ShowMessage(followUp);
    Autorizar(*this, true);
  } else {
    Autorizar(*this, false);
  }
}

// ---- Server ------------------------------------------------------------------------------------

double TDtmNmIncap::ConsultarDiasTotalesPeru() {
  // The server reads the arguments by position, so their order is part of the call. The total is
  // returned for the caller to store in num_diat, while the number is written here.
  const Variant result = FuncionRemota(
      "CalcularDiasTotalesPeru",
      VarArrayOf({Variant(IncapField("cod_empr").AsInteger()),
                  Variant(IncapField("cod_empl").AsFloat()),
                  Variant(IncapField("nro_cont").AsString()),
                  Variant::Date(IncapField("fec_desd").AsDateTime()),
                  Variant(IncapField("tip_inca").AsString()),
                  Variant(IncapField("num_dias").AsFloat())}));
  const double total = result.ArrayLength() > 0 ? result[0].AsFloat() : 0.0;
  const std::string numero = result.ArrayLength() > 1 ? VarToStr(result[1]) : std::string();
  TField& inpr = IncapField("num_inpr");
  // Written only when it differs, since an assignment runs the field's validation, which for a
  // flexible licence moves the dates and so leads back to this call.
  if (numero != Trim(inpr.AsString())) inpr.SetAsString(numero);
  return total;
}

// Returns results only for code 0 and throws otherwise, so callers need no error check. They still
// test the array's length, as a successful call may bring fewer elements.
Variant TDtmNmIncap::FuncionRemota(const std::string& name, const Variant& params) {
  Variant results = Variant::Array({});
  std::string error;
  int code = 0;
  TfrmFormaMaestro* form = HasMainForm() ? MainForm().Form : nullptr;
  if (form) {
    code = form->ExecRemoteFunction(name, params, results, error);
  } else {
    // Without a form the server is called directly. Slots 2 and 3 are filled in by the call with
    // the results and the error text, hence the reads from args afterwards.
    std::vector<Variant> args{Variant(name), params, Variant::Array({}), Variant(std::string())};
    code = rules::AppServer(*this).Invoke("ExecRemoteFunction", args).AsInteger();
    results = args[2];
    error = VarToStr(args[3]);
  }
  // The server's own message is preferred; a blank one is replaced by a text naming the function,
  // so the user does not face an empty error.
  if (code != 0)
    throw Exception(Trim(error).empty() ? "La función remota '" + name + "' no se ejecutó" : error);
  return results;
}

}  // namespace zn

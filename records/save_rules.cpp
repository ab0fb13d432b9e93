// The save rules of the incapacity record: the ordered checks of a post, the whitelists of
// approved and pending-transcription records, the vacation and assignment overlaps, the
// questions whose answers become the request flags, and the audit of an edit.
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// ValidarCamposModificables lets these fields differ from their stored values. InList compares
// exactly against an upper-cased field name, so an entry written in lower case would not match.
const char* const kCamposAprobada[] = {"ACT_USUA", "ACT_ESTA", "ACT_HORA", "CAS_CONT", "BAS_LIQC",
                                       "IND_CORR", "VAL_CORR", "DIF_BALI", "COD_DIAR", "GRU_ENFE",
                                       "DIF_VALI", "FEC_RADI", "NUM_RADI", "FEC_RESO", "NRO_RESO",
                                       "OBS_ERVA", "TRA_CRIP", "NUM_LICP", "TIP_LICP", "OBS_SOLI"};
// Tolerated in addition to kCamposAprobada, but only in a save where TIP_LICP itself differs from
// its old value.
const char* const kCamposLicencia[] = {"NUM_DIAS", "FEC_HAST", "BAS_LIQU", "VAL_INCA"};
// The whitelist for records with a NRO_INTR. ValidarCamposTranscripcion compares the other fields
// with the copy in QryNmIncapC, not with their old values.
const char* const kCamposTranscripcion[] = {
    "ACT_USUA", "ACT_ESTA", "ACT_HORA", "COD_DIAR", "GRU_ENFE", "NUM_RESO",
    "NUM_DIAS", "FEC_DESD", "FEC_HAST", "OBS_ERVA", "COD_EMPR", "RMT_INCA",
    "NRO_INTR", "TRA_CRIP", "BAS_LIQU", "VAL_INCA", "OBS_SOLI"};

// The array goes in by reference so that N is deduced; a list can grow without a count to keep in
// step.
template <size_t N>
bool InList(const char* const (&list)[N], const std::string& upperName) {
  for (const char* name : list)
    if (upperName == name) return true;
  return false;
}

// Trimming makes a value of blanks only read as empty, which the required-field checks of the post
// rely on.
std::string Text(const TField& f) {
  return Trim(f.AsString());
}

bool IsS(const TField& f) {
  return Text(f) == "S";
}

// Two stored values compared as the record sees them: null only equals null, numbers by value,
// texts without the blanks a fixed-length column pads them with.
bool SameValue(const Variant& a, const Variant& b) {
  // An empty variant counts as null here. Two nulls are equal, and a null against a value is a
  // difference even when that value is 0.
  const bool na = a.IsNullOrEmpty(), nb = b.IsNullOrEmpty();
  if (na || nb) return na == nb;
  // Comparing by value keeps an integer 5 and a floating 5.0 from looking like an edit.
  if (a.IsNumeric() && b.IsNumeric()) return a.AsFloat() == b.AsFloat();
  // One date is enough to compare as dates. If the other side cannot be converted the values count
  // as different, so the whitelists refuse the change instead of failing with a conversion error.
  if (a.VarType() == TVarType::varDate || b.VarType() == TVarType::varDate) {
    try {
      return a.AsDateTime() == b.AsDateTime();
    } catch (const Exception&) {
      return false;
    }
  }
  return TrimRight(a.AsString()) == TrimRight(b.AsString());
}

// A Yes/No question; Yes is the only answer that counts.
bool Pregunta(const std::string& text) {
  // Anything but mrYes, a dialog closed without an answer included, comes back as false.
  return MessageDlg(text, TMsgDlgType::mtInformation, {mbYes, mbNo}) == mrYes;
}

// Focuses a control of the main form before an error, when it can take the focus.
void Enfocar(const TDtmNmIncap& dtm, const char* name) {
  // The cast gives nullptr for a missing control and for one that is no window control, so the
  // caller goes on to raise its error with the focus unmoved.
  auto* control = dynamic_cast<TWinControl*>(rules::FormControl(dtm, name));
  if (control && control->CanFocus()) control->SetFocus();
}

// A check box of the main form, false without one.
bool Marcado(const TDtmNmIncap& dtm, const char* name) {
  auto* box = dynamic_cast<TCheckBox*>(rules::FormControl(dtm, name));
  return box && box->Checked();
}

// The country of the current company as the main form's company dataset holds it (PAI_EMPR of
// CdsGnEmpre); the data module's copy without a form.
int PaisEmpresaPantalla(const TDtmNmIncap& dtm) {
  // The form's dataset is read only when it is open and has a row; a linked form whose dataset is
  // closed or empty falls through to gSmPaiEmpr as well.
  if (dtm.HasMainForm()) {
    TfrmFormaMaestro* form = dtm.MainForm().Form;
    if (form && form->CdsGnEmpre && form->CdsGnEmpre->Active() && !form->CdsGnEmpre->IsEmpty())
      return form->CdsGnEmpre->FieldByName("PAI_EMPR").AsInteger();
  }
  return dtm.gSmPaiEmpr;
}

// The host's date functions; without the host's instance (a host that loads only the data
// module) the same functions of an instance of its own.
const TDtmGnLibre& Libre() {
  // The host's instance is looked up at each call, so one that appears later takes over from the
  // local one, which is built at most once.
  if (DtmGnLibre) return *DtmGnLibre;
  static const TDtmGnLibre propias;
  return propias;
}

}  // namespace

// Both datasets share the same three handlers. The lambdas capture this, so they must not fire
// once the module is gone.
void TDtmNmIncap::BindSaveRules() {
  for (SClientDataSet* ds : {QryNmIncap, QryIncRecla}) {
    ds->BeforePost = [this](TDataSet& d) { QryNmIncapBeforePost(d); };
    ds->BeforeDelete = [this](TDataSet& d) { QryNmIncapBeforeDelete(d); };
    ds->AfterDelete = [this](TDataSet& d) { QryNmIncapAfterDelete(d); };
  }
}

// A row that the server does not hold yet: an insert, also when it is retried after a reconcile
// error has put it back in edit.
bool TDtmNmIncap::RegistroNuevo() const {
  // State alone would read a retried insert as an edit. Step 15 of the post asks its questions on
  // this answer, and step 21 skips the edit audit on it.
  return QryNmIncap->State() == dsInsert || QryNmIncap->UpdateStatus() == usInserted;
}

// Places QryNmContr and QryNmPainc for the steps that follow. The contract query is reopened for
// each save because its keys belong to the record, while the concept list depends on the company
// alone.
void TDtmNmIncap::PosicionarContratoYConcepto() {
  // The rows of the record being saved, whichever row of the list the rules visited last.
  const TField& empl = IncapField("cod_empl");
  const TField& cont = IncapField("nro_cont");
  const Variant company(int32_t(rules::RecordCompany(*this)));
  if (!empl.IsNull() && !cont.IsNull()) {
    rules::Reopen(*QryNmContr, {{"P_COD_EMPR", company},
                                {"P_COD_EMPL", empl.Value()},
                                {"P_NRO_CONT", Variant(cont.AsString())}});
  } else {
    QryNmContr->Close();  // no contract of another record stands in for a missing one
  }
  const TField& conc = IncapField("cod_conc");
  if (!conc.IsNull()) {
    // The parameter is read only if the list is open; an open list of the same company is kept and
    // just searched.
    if (!QryNmPainc->Active() ||
        QryNmPainc->ParamByName("pcodempr").AsInteger() != company.AsInteger())
      rules::Reopen(*QryNmPainc, {{"pcodempr", company}});
    // The result of Locate is not looked at here, so the cursor may stand on another concept.
    // Users of this row therefore compare its cod_conc with the record's first.
    QryNmPainc->Locate("cod_conc", Variant(conc.AsInteger()));
  }
}

// ---- The handler -------------------------------------------------------------------------------

void TDtmNmIncap::QryNmIncapBeforePost(TDataSet& /*DataSet*/) {
  // The refusals below are exceptions, and members assigned before one of them keep their new
  // values. Steps that reset a flag therefore do so before the flag is decided again.
  auto F = [this](const char* name) -> TField& { return IncapField(name); };
  const int16_t company = rules::RecordCompany(*this);
  const Variant vCompany = Variant(int32_t(company));

  // 1.
  if (Text(F("num_reso")).empty()) {
    Enfocar(*this, "DBEnum_reso");
    throw Exception("Falta el Número de la Incapacidad");
  }
  // 2.
  if (gStZ0000357 == "S" && Text(F("tip_inca")) != "LMA" && F("num_dias").AsFloat() > 30) {
    // The limit is strict: 30 days pass and 31 do not. LMA records are exempt, and so is any save
    // where gStZ0000357 is not "S".
    Enfocar(*this, "DBEnum_dias");
    throw Exception("No se permite ingresar una incapacidad mayor a 30 días");
  }
  // 3.
  if (gSmPaiEmpr == 6 && Text(F("CON_TING")).empty())
    throw Exception("No ha seleccionado nada para el campo " + F("CON_TING").DisplayLabel());

  // 4. The contract and the concept of this record, then their vacation parameters.
  gBoModificar = true;
  // Has to come before the parameter queries below, which take the contract group from QryNmContr,
  // and before the child-licence test, which reads the concept row.
  PosicionarContratoYConcepto();
  const bool hayContrato = QryNmContr->Active() && !QryNmContr->IsEmpty();
  // Comparing the codes catches a Locate that found nothing: with concept 45 on the record and the
  // cursor left on 12, this is false and Concepto answers an empty text.
  const bool hayConcepto =
      QryNmPainc->Active() && !QryNmPainc->IsEmpty() && !F("cod_conc").IsNull() &&
      QryNmPainc->FieldByName("cod_conc").AsInteger() == F("cod_conc").AsInteger();
  auto Concepto = [&](const char* name) -> std::string {
    return hayConcepto ? Text(QryNmPainc->FieldByName(name)) : std::string();
  };
  // Without a contract the group parameter is null, so the group of a previously saved record does
  // not linger. ValidarVacaciones reads ACT_DNAV from this query.
  rules::Reopen(*QryNmPavac,
                {{"PSMCODEMPR", vCompany},
                 {"PSMCODGPRO",
                  hayContrato ? QryNmContr->FieldByName("cod_gpro").Value() : Variant::Null()}});
  // ValidarVacaciones looks up INT_VACA in these rows, so they must belong to the concept being
  // saved.
  rules::Reopen(*QryNmPeran, {{"PSM_COD_EMPR", vCompany}, {"PSM_CON_INCA", F("cod_conc").Value()}});

  // 5.
  ValidarEstadoIncapacidad();
  // 6.
  if (Text(F("IND_CORR")) == "S" && gBoCambiosDatos)
    throw Exception(
        "No se puede guardar el registro porque ha cambiado datos diferentes a los de la "
        "corrección");
  // 7.
  gBoCambiosDatosBefore = gBoCambiosDatos;

  // Steps 15 and 19 raise this when they have decided flags; the branch then sends them together
  // at its end. The transcription branch does not use it and sends its own.
  bool enviar = false;
  // A NRO_INTR that is not blank skips steps 9 to 19, the vacation overlap and the questions
  // included. Both branches meet again at step 20.
  if (!Text(F("NRO_INTR")).empty()) {
    // 8. A pending transcription goes straight to the assignments.
    gBoModificar = false;
    gBoCambiosDatosBefore = false;
    // Raises on a field outside the whitelist, and so must run before EnviarBanderas: a refused
    // transcription sends no flags. It also covers inserts, for which ValidarEstadoIncapacidad
    // does not run the whitelists.
    ValidarCamposTranscripcion();
    gBoInsRecin = true;
    // Only a save of an apprentice's record decides to move a contract's expiry; what an earlier
    // save of another record left must not travel with this one.
    gBoCambFecVenc = false;
    gBoTieneVacaciones = false;
    gBoHastaFecVenc = false;
    EnviarBanderas();
    gExCodEmpl = F("cod_empl").AsFloat();
    gStNroCont = F("nro_cont").AsString();
    gSmCodConc = int16_t(F("cod_conc").AsInteger());
  } else {
    // 9.
    const bool licenciaNinez = PaisEmpresaPantalla(*this) == 1 && Text(F("tip_inca")) == "IGE" &&
                               Concepto("LIC_NINO") == "S";
    // A child-licence record may carry a count in NUM_LICP without a type, because
    // CalcularDiasLicenciaNinez writes that field itself at step 22. Without the exemption the
    // next edit of such a record would be refused here.
    if (!licenciaNinez && F("NUM_LICP").AsInteger() != 0 && F("TIP_LICP").IsNull())
      throw Exception("Debe selecionar un tipo de licencia parental, verifique.");
    // 10.
    if (!F("fec_radi").IsNull() && F("fec_radi").AsDateTime() != 0 && !F("fec_desd").IsNull() &&
        F("fec_desd").AsDateTime() > F("fec_radi").AsDateTime())
      throw Exception(
          "Fecha de Radicacion es inconsistente con la Fecha Inicial de la Incapacidad!!!!");
    // 11.
    if (Text(F("ind_prga")) == "S" && QryVerificar->Active() && !QryVerificar->IsEmpty()) {
      const std::string gruEnfe = Text(F("gru_enfe"));
      const bool otroGrupo = gruEnfe != Text(QryVerificar->FieldByName("gru_enfe"));
      // An extension that moves to another disease group needs a diagnosis code; one that stays in
      // the group of QryVerificar may leave it null.
      if (otroGrupo && F("COD_DIAR").IsNull()) {
        Enfocar(*this, "DBECOD_DIAR");
        throw Exception("Falta el Código de Diagnostico");
      }
      // The type may differ from the one in QryVerificar only when a group is given, CAM_GRUE is
      // "S" and the box is ticked. Without a linked form Marcado answers false, so the type has to
      // match.
      const bool cambioPermitido =
          !gruEnfe.empty() && Text(F("CAM_GRUE")) == "S" && Marcado(*this, "ChkCamTipInca");
      if (!cambioPermitido && Text(F("tip_inca")) != Text(QryVerificar->FieldByName("tip_inca")))
        throw Exception("El Tipo de Incapacidad es Diferente al Inicial");
      // Only an explicit "N" forbids another group; an empty CAM_GRUE lets it through.
      if (Text(F("CAM_GRUE")) == "N" && otroGrupo)
        throw Exception("El Grupo de Enfermedad es Diferente al Inicial");
    }
    // 12.
    ValidarVacaciones();
    // 13.
    if (Text(F("IND_CORR")) == "S") {
      gBoCambiosDatos = false;
      // The answer replaces whatever ValidarEstadoIncapacidad decided for gBoModificar, so this
      // has to come after step 5.
      gBoModificar = Pregunta("Desea ingresar la informacion de la correcion a novedades ?");
    }
    // 14.
    gBoCambFecVenc = false;
    // Cleared before the questions, so a question that is not asked counts as No and no answer of
    // an earlier save is sent. gBoTieneVacaciones is left alone because ValidarVacaciones has just
    // set it.
    gBoInsRecin = false;
    gBoHastaFecVenc = false;
    gBoValFecAuns = Marcado(*this, "ChbValAusFecPago");
    // 15. A row the server does not hold yet.
    if (RegistroNuevo()) {
      int conteo = 0;
      try {
        // QryTemporal is shared by several steps, each of which closes it, replaces its text and
        // reopens it. Values needed later must be copied out first, as conteo is.
        QryTemporal->Close();
        QryTemporal->SetCommandText(std::string("SELECT COUNT(1) AS CONTEO FROM NM_CAMOI") +
                                    " WHERE COD_EMPR = :P_COD_EMPR");
        QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(company);
        QryTemporal->Open();
        conteo = QryTemporal->IsEmpty() ? 0 : QryTemporal->FieldByName("CONTEO").AsInteger();
      } catch (const Exception&) {
        // A failing count is treated as no rows: the save goes on and the recovery question is not
        // asked.
        conteo = 0;
      }
      if (conteo > 0) {
        // Without a matching concept the threshold is 0, so any positive number of days leads to
        // the question.
        const double diaEmpl = hayConcepto ? QryNmPainc->FieldByName("dia_empl").AsFloat() : 0.0;
        const bool transcrita = Text(F("TRA_CRIP")) == "S";
        // With dia_empl 2, a record of 5 days asks the user (2 < 5), while one of 2 days sets
        // gBoInsRecin unasked. An extension asks whatever its length, and a transcribed record
        // ends with false on both paths.
        if (Text(F("ind_prga")) == "S" || diaEmpl < F("num_dias").AsFloat()) {
          gBoInsRecin =
              transcrita ? false
                         : Pregunta("Desea ingresar la informacion en recobro de incapacidades ?");
        } else {
          gBoInsRecin = !transcrita;
        }
      }
      if (hayContrato && Text(QryNmContr->FieldByName("TIP_CNFJ")) == "A") {
        const int penTipo = QryNmContr->FieldByName("pen_tipo").AsInteger();
        if (penTipo == 12 || penTipo == 19 || penTipo == 20)
          gBoCambFecVenc = Pregunta(
              "El empleado es Aprendiz SENA, desea correr la fecha de vencimiento del contrato ?");
      }
      // A new row sends its flags even when no question came up, so the server receives the false
      // values too.
      enviar = true;
    }
    // 16.
    gExCodEmpl = F("cod_empl").AsFloat();
    gStNroCont = F("nro_cont").AsString();
    gSmCodConc = int16_t(F("cod_conc").AsInteger());
    // 17.
    QryTemporal->Close();
    QryTemporal->SetCommandText(
        "SELECT TIP_CONT FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL "
        "AND IND_ACTI = 'A'");
    QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(company);
    QryTemporal->ParamByName("P_COD_EMPL").SetAsFloat(F("cod_empl").AsFloat());
    QryTemporal->Open();
    // Only a notice; the save continues. Locate runs only with more than one active contract, so a
    // single contract of type C shows nothing.
    if (QryTemporal->RecordCount() > 1 && QryTemporal->Locate("TIP_CONT", Variant("C")))
      MessageDlg(
          "El empleado tiene mas de un contrato activo y uno de los contratos es catedratico, "
          "tener en cuenta ingresar la incapacidad de los demas contratos..",
          TMsgDlgType::mtInformation, {mbOK});
    // 18.
    if (Text(F("tip_inca")) == "IGE") ValidarHitosIncapacidad();
    // 19. A contract without expiry date does not end before the incapacity.
    if (hayContrato && Text(QryNmContr->FieldByName("tip_cont")) == "F" &&
        !QryNmContr->FieldByName("fec_venc").IsNull()) {
      // The minus 1 makes fin the last day included: if the sum lands on the 15th, fin is the
      // 14th.
      const TDateTime fin =
          Libre().SumaAFecha(int(F("num_dias").AsFloat()), "D", F("fec_inic").AsDateTime(), false) -
          1;
      const TField& venc = QryNmContr->FieldByName("fec_venc");
      // A contract that expires on fin itself covers the whole incapacity and raises no question.
      if (venc.AsDateTime() < fin) {
        gBoHastaFecVenc = Pregunta("El empleado tiene fecha de vencimiento hasta " +
                                   DateToStr(venc.AsDateTime()) + ", Desea continuar " +
                                   "insertando la incapacidad hasta la fecha de vencimiento ?");
        // Set for a No as well, since the answer only fills the flag and does not stop the save.
        // For an edited stored row outside the transcription branch, this is what makes the flags
        // go out.
        enviar = true;
      }
    }
    // The flags this save decided, once (the apply sends them again).
    if (enviar) EnviarBanderas();
  }

  // 20.
  if (gZ0000008) ValidarEncargos();
  // 21. A stored row being edited.
  if (QryNmIncap->State() == dsEdit && !RegistroNuevo()) {
    // The three audit fields are in both kCamposAprobada and kCamposTranscripcion, so the stamp of
    // one attempt does not make the next attempt at the same edit fail the comparison.
    F("act_esta").SetAsString("M");
    F("act_usua").SetAsString(rules::UserCode(*this));
    F("act_hora").SetAsDateTime(BuscarFechaServidor());
  }
  // 22.
  CalcularDiasLicenciaNinez();
}

// ---- State transitions and whitelists ---------------------------------------------------------

void TDtmNmIncap::ValidarEstadoIncapacidad() {
  // A first insert skips this block and keeps the true that step 4 gave gBoModificar.
  if (gBoReconsileEror || FState == dsEdit) {
    TField& estado = IncapField("EST_INCA");
    const std::string ahora = Text(estado).substr(0, 1);
    // Only the first letter of the state counts. A null old value becomes an empty text, which
    // matches none of the states below.
    const std::string antes =
        Trim(estado.OldValue().IsNullOrEmpty() ? std::string() : estado.OldValue().AsString())
            .substr(0, 1);
    // The whitelists compare against stored data and so apply to edits only; a retry in another
    // state passes without them.
    auto listas = [this] {
      if (FState != dsEdit) return;
      if (!Text(IncapField("NRO_INTR")).empty())
        ValidarCamposTranscripcion();
      else
        ValidarCamposModificables();
    };
    if (ahora == "A") {
      // Moving from P to A leaves the fields open to change. A record that was already A, or comes
      // from another state, goes through the whitelist.
      if (antes == "P") {
        gBoModificar = true;
      } else {
        gBoModificar = false;
        listas();
      }
    } else if (ahora == "C" || ahora == "N" || ahora == "P") {
      gBoModificar = false;
      // Leaving A is refused. Among C, N and P a change of state skips the whitelist, and an
      // unchanged state applies it.
      if (antes == "A")
        throw Exception(
            "La incapacidad se encuentra aprobada, no esta permito cambiarla de estado.");
      if (antes == ahora) listas();
    }
    // Must follow the state branches, because it overrides the false they may have set.
    if (gBoReconsileEror) gBoModificar = true;
  }
  // The mark serves one save. A refusal above leaves by exception and skips this line, so the mark
  // is still there for the next attempt.
  gBoReconsileEror = false;
}

void TDtmNmIncap::ValidarCamposModificables() {
  const TField& tipLicp = IncapField("TIP_LICP");
  // Worked out before the loop, since the fields it frees can come ahead of TIP_LICP in the field
  // order.
  const bool cambioLicencia = !SameValue(tipLicp.OldValue(), tipLicp.Value());
  for (TField* f : QryNmIncap->Fields()) {
    // Fields that are not stored data, such as calculated ones, may differ without being an edit.
    if (f->FieldKind() != fkData) continue;
    const std::string name = UpperCase(f->FieldName());
    if (InList(kCamposAprobada, name)) continue;
    if (cambioLicencia && InList(kCamposLicencia, name)) continue;
    // The chain total cleared by the extension rule (a day count of a record that extends
    // nothing) follows the days; it is no change of the user's.
    if (name == "NUM_DIAT" && f->IsNull()) continue;
    // Any other value cleared to null is a change as well.
    if (!SameValue(f->OldValue(), f->Value()))
      throw Exception(
          "Solo esta permitido modificar el código diagnóstico, campos relacionados con "
          "correción, Radicación, Resolución y observaciones, Verifique..");
  }
}

void TDtmNmIncap::ValidarCamposTranscripcion() {
  if (!QryNmIncapC->Active()) {
    // The copy is found by RMT_INCA together with company, employee and contract. One that is
    // already open is compared as it stands.
    rules::Reopen(*QryNmIncapC, {{"PSMCODEMPR", IncapField("cod_empr").Value()},
                                 {"PINRMTINCA", IncapField("rmt_inca").Value()},
                                 {"PFLCODEMPL", IncapField("cod_empl").Value()},
                                 {"PSTNROCONT", Variant(IncapField("nro_cont").AsString())}});
  }
  // With no copy there is nothing to compare with, and the fields are accepted.
  if (QryNmIncapC->IsEmpty()) return;
  for (TField* f : QryNmIncap->Fields()) {
    if (f->FieldKind() != fkData) continue;
    if (InList(kCamposTranscripcion, UpperCase(f->FieldName()))) continue;
    // A field the copy does not have cannot be checked and is passed over.
    TField* copia = QryNmIncapC->FindField(f->FieldName());
    if (!copia) continue;
    // A value the copy holds and the record lost counts as a change.
    if (f->IsNull() && copia->IsNull()) continue;
    if (f->IsNull() && UpperCase(f->FieldName()) == "NUM_DIAT") continue;  // as above
    if (!SameValue(f->Value(), copia->Value()))
      throw Exception(
          "Solo esta permitido modificar el código diagnóstico, número de Incapacidad, Días, "
          "Fecha inicial y observaciones, Verifique..");
  }
}

// ---- Vacations and assignments ----------------------------------------------------------------

void TDtmNmIncap::ValidarVacaciones() {
  auto F = [this](const char* name) -> TField& { return IncapField(name); };
  gBoTieneVacaciones = false;
  const TDateTime desde = F("fec_desd").AsDateTime();
  const TDateTime inicio = F("fec_inic").AsDateTime();
  const bool activaDias = Text(QryNmPavac->FieldByName("ACT_DNAV")) == "S";
  // True when the record starts later than fec_desd and in another month: 28 March against 2 April
  // is true, 5 March against 10 March is false.
  const bool mesesDistintos = !F("fec_inic").IsNull() && !F("fec_desd").IsNull() &&
                              inicio > desde && Libre().Month(inicio) != Libre().Month(desde);
  // Answers whether the concept has a row with this INT_VACA value, and moves the cursor of
  // QryNmPeran as it looks.
  auto peran = [this](const char* intVaca) {
    return QryNmPeran->Locate("INT_VACA", Variant(std::string(intVaca)));
  };
  // 1.
  const bool contrato = QryNmContr->Active() && !QryNmContr->IsEmpty();
  // Leaves with gBoTieneVacaciones false. Without a contract EsFechaAcumulada is not called and
  // the start date cannot hold the check back.
  if (peran("N") && activaDias && mesesDistintos && !(contrato && EsFechaAcumulada(inicio))) return;
  // 2.
  const TDateTime d = peran("S") && activaDias && mesesDistintos ? desde : inicio;
  const int dias = F("num_dias").IsNull() ? 0 : StrToInt(F("num_dias").AsString());
  // The period tested runs from d to e, both included, which is why one day comes off the sum.
  const TDateTime e = Libre().SumaAFecha(dias, "D", d, false) - 1;
  // 3.
  const int16_t company = rules::RecordCompany(*this);
  if (!QryNmEparc->Active() || QryNmEparc->ParamByName("CODEMPR").AsInteger() != company)
    rules::Reopen(*QryNmEparc, {{"CODEMPR", Variant(int32_t(company))}});
  // Companies whose INC_VVAC is not "S" do not have overlaps checked at all.
  if (Text(QryNmEparc->FieldByName("INC_VVAC")) != "S") return;
  rules::Reopen(*QryVerIncap, {{"pCodEmpr", Variant(int32_t(company))},
                               {"PCodEmpl", F("cod_empl").Value()},
                               {"PNroCont", Variant(F("nro_cont").AsString())},
                               {"pFecInic", Variant::Date(d)}});
  for (QryVerIncap->First(); !QryVerIncap->Eof(); QryVerIncap->Next()) {
    const TDateTime vd = QryVerIncap->FieldByName("fec_desd").AsDateTime();
    const TDateTime vh = QryVerIncap->FieldByName("fec_hast").AsDateTime();
    // Both ends count. For an incapacity from the 10th to the 14th, vacations 8-11 meet the first
    // test, 11-13 the second and 13-20 the third, while 15-20 meet none.
    const bool cruza = (vd <= d && d <= vh) || (d <= vd && vh <= e) || (vd <= e && e <= vh);
    if (!cruza) continue;
    const int conc = QryVerIncap->FieldByName("cod_conc").AsInteger();
    // The gSmCodVact concept counts each time. gSmCodAdic counts only when it is set and no
    // earlier row has been accepted.
    const bool cuenta =
        conc == gSmCodVact || (gSmCodAdic > 0 && conc == gSmCodAdic && !gBoTieneVacaciones);
    if (!cuenta || gZ0000224) continue;
    if (gSmPaiEmpr == 6) {
      // For an incapacity from the 10th to the 14th, a vacation 13-20 is refused, while 8-12 only
      // sets the flag. The loop goes on because a later row may still be refused.
      if (vd > d && vh > e)
        throw Exception(
            "No se puede ingresar descanso médico el empleado tiene vacaciones liquidadas desde " +
            DateToStr(vd) + " hasta " + DateToStr(vh));
      gBoTieneVacaciones = true;
      continue;
    }
    // Asked at most once per save: Yes ends the loop, and No leaves through Abort, which stops the
    // post without an error message of its own.
    if (!Pregunta("Empleado tiene días de Vacaciones en este periodo, los cuales se correran!!!. "
                  "Desea Grabar la Incapacidad?"))
      Abort();
    gBoTieneVacaciones = true;
    break;
  }
}

void TDtmNmIncap::ValidarEncargos() {
  auto F = [this](const char* name) -> TField& { return IncapField(name); };
  QryNmEncar->Close();
  // Counts the contract's assignments that share a day with fec_desd to fec_hast. TIP_ENCA IS NULL
  // has to be spelled out, because in SQL a null compared with <> 'T' is not true.
  QryNmEncar->SetCommandText(
      "SELECT COUNT(*) AS NUM_REGI FROM NM_ENCAR WHERE COD_EMPR = :COD_EMPR AND "
      "COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT AND (TIP_ENCA IS NULL OR TIP_ENCA <> 'T') "
      "AND ((FEC_IENC BETWEEN :FEC_INIC AND :FEC_FINA) OR (FEC_FENC BETWEEN :FEC_INIC AND "
      ":FEC_FINA) OR (:FEC_INIC BETWEEN FEC_IENC AND FEC_FENC) OR (:FEC_FINA BETWEEN FEC_IENC "
      "AND FEC_FENC))");
  QryNmEncar->ParamByName("COD_EMPR").SetAsSmallInt(rules::RecordCompany(*this));
  QryNmEncar->ParamByName("COD_EMPL").SetAsFloat(F("cod_empl").AsFloat());
  QryNmEncar->ParamByName("NRO_CONT").SetAsString(F("nro_cont").AsString());
  QryNmEncar->ParamByName("FEC_INIC").SetAsDateTime(F("fec_desd").AsDateTime());
  QryNmEncar->ParamByName("FEC_FINA").SetAsDateTime(F("fec_hast").AsDateTime());
  QryNmEncar->Open();
  if (QryNmEncar->IsEmpty() || QryNmEncar->FieldByName("NUM_REGI").AsInteger() <= 0) return;
  const bool prorroga = Text(F("ind_prga")) == "S";
  const double dias = F("num_dias").AsFloat(), totales = F("num_diat").AsFloat();
  // An extension is measured by its chain total alone: 35 days with a num_diat of 20 do not reach
  // the limit. Otherwise either figure is enough, and exactly 30 counts.
  const bool alcanza = prorroga ? totales >= 30 : (dias >= 30 || totales >= 30);
  if (!alcanza) return;
  // gBoZ0000287 turns the refusal into a notice, after which the save continues.
  if (!gBoZ0000287)
    throw Exception(prorroga ? "El Empleado tiene Encargos en este Periodo y No tiene permitido "
                               "Grabar la Incapacidad."
                             : "El Empleado tiene Enargos en este Periodo y No tiene permitido "
                               "Grabar la Incapacidad.");
  MessageDlg("El Empleado Tiene un Encargo Activo que se cruza con la Incapacidad .",
             TMsgDlgType::mtInformation, {mbOK});
}

// ---- Child-licence days -----------------------------------------------------------------------

void TDtmNmIncap::CalcularDiasLicenciaNinez() {
  if (PaisEmpresaPantalla(*this) != 1 || Text(IncapField("tip_inca")) != "IGE") return;
  // If the query does not stand on this record's concept, NUM_LICP keeps the value it had.
  if (!QryNmPainc->Active() || QryNmPainc->IsEmpty() ||
      QryNmPainc->FieldByName("cod_conc").AsInteger() != IncapField("cod_conc").AsInteger() ||
      !IsS(QryNmPainc->FieldByName("LIC_NINO")))
    return;
  // Overwrites the field at each save that gets here, so a value typed by hand does not last.
  IncapField("NUM_LICP").SetAsInteger(ContarDiasLicencia());
}

// Expects QryNmPainc to stand on the record's concept, which its caller has checked. VAL_CALI
// chooses between a plain count of days and a count of calendar rows.
int TDtmNmIncap::ContarDiasLicencia() {
  const TDateTime desde = IncapField("fec_desd").AsDateTime();
  const TDateTime hasta = IncapField("fec_hast").AsDateTime();
  if (!IsS(QryNmPainc->FieldByName("VAL_CALI"))) {
    // Only the first letter of CAL_LINI is used, and "J" is passed on to DiasEntre as "A".
    std::string mode = Text(QryNmPainc->FieldByName("CAL_LINI")).substr(0, 1);
    if (mode == "J") mode = "A";
    return Libre().DiasEntre(desde, hasta, mode);
  }
  // Labour days of the employee's calendar: the record's calendar, else its contract group's.
  Variant tipo = IncapField("DtfCalNorm").Value();
  Variant iniciales = IncapField("DtfIniCaln").Value();
  // If either half is missing both are replaced from the contract's group, so a type is not paired
  // with initials from another source. If the group has no row, the record's own values stay.
  if ((tipo.IsNullOrEmpty() || iniciales.IsNullOrEmpty()) && QryNmContr->Active() &&
      !QryNmContr->IsEmpty()) {
    QryTemporal->Close();
    QryTemporal->SetCommandText(
        "SELECT CAL_NORM, INI_CALN FROM NM_GPROT WHERE COD_EMPR = :P_COD_EMPR AND "
        "COD_GPRO = :P_COD_GPRO");
    QryTemporal->ParamByName("P_COD_EMPR").SetAsSmallInt(rules::RecordCompany(*this));
    QryTemporal->ParamByName("P_COD_GPRO")
        .SetAsSmallInt(int16_t(QryNmContr->FieldByName("cod_gpro").AsInteger()));
    QryTemporal->Open();
    if (!QryTemporal->IsEmpty()) {
      tipo = QryTemporal->FieldByName("CAL_NORM").Value();
      iniciales = QryTemporal->FieldByName("INI_CALN").Value();
    }
  }
  rules::Reopen(*QryGnCalenLicPate1, {{"P_COD_EMPR", Variant(int32_t(rules::RecordCompany(*this)))},
                                      {"P_COD_TIPC", tipo},
                                      {"P_INI_TIPC", iniciales},
                                      {"P_FEC_INIC", Variant::Date(desde)},
                                      {"P_FEC_FINA", Variant::Date(hasta)}});
  // The result is the number of rows the calendar query returns for the period, so it has to be
  // read before the query is closed.
  const int count = QryGnCalenLicPate1->RecordCount();
  QryGnCalenLicPate1->Close();
  return count;
}

}  // namespace zn

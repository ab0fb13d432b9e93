// The component tree of TfrmNmIncap: its controls, grid columns and non-visual components.
//
// The controls are a table: one line per control with its member, container, caption, field,
// position and initial state. A line's member decides the control's class, so the table cannot
// create a control of another kind than the member that points at it.
#include <string>
#include <type_traits>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/pickers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"

namespace zn {

namespace {

// Each flag switches one property away from its normal value, and they combine: DBEnum_inpr
// carries 2 | 4 = 6, disabled and read-only. A line with 0 leaves all three properties as the
// class sets them. kReadOnly is applied in Make, the other two in CreateControls.
enum : unsigned {
  kHidden = 1,    // Visible false
  kDisabled = 2,  // Enabled false
  kReadOnly = 4,  // ReadOnly true
};

// Declared ahead because the two types need each other: TMaker takes a TCtlSpec by reference, and
// TCtlSpec stores a TMaker.
struct TCtlSpec;
using TMaker = TControl* (*)(TfrmNmIncap& form, const TCtlSpec& spec);

// The table fills this aggregate by position, so reordering or inserting a member changes the
// meaning of the arguments on every CTL line. The text members are plain pointers to string
// literals, which live as long as the program.
struct TCtlSpec {
  TMaker Make;
  const char* Name;
  // Resolved by name while the table is walked, not by the compiler. A container's line must
  // therefore stand above the lines of its children, as PnlEmple stands above LblCodEmpl.
  const char* Parent;   // a container created earlier, or one of the base form's
  const char* Caption;  // nullptr: none
  const char* Field;    // data field on dtsFrm, nullptr: not data-aware
  // Relative to the container, not to the form. The page lines hold four zeros, because
  // CreateControls never sets bounds on a page.
  int Left, Top, Width, Height;
  unsigned Flags;
  // Three lines carry 1 (ZPField1, ZPFNumIrec and ZPFNumIntr); the others carry 0.
  int Tag;
};

// Creates the control of the member's class, names it, stores it in the member and binds it
// to dtsFrm when the line names a field.
template <auto Member>
TControl* Make(TfrmNmIncap& form, const TCtlSpec& spec) {
  using T = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Member)>>;
  // T comes from the member itself: form.*Member has type TDBEdit*&, so the reference is stripped
  // first and the pointer next, leaving TDBEdit. The form becomes the owner, and the name given
  // here is the one that later lines use to find this control as their container.
  T* control = NewComponent<T>(&form, spec.Name);
  // The member is a plain pointer to a control that the form owns, so it must not be deleted
  // through the member.
  form.*Member = control;
  if (spec.Field) {
    // The test is made per class at compile time. Without it, Make could not be instantiated for
    // classes such as TLabel or TPanel that have no data binding, even though their lines name no
    // field.
    if constexpr (requires { control->SetDataField(std::string()); }) {
      // dtsFrm comes from the base form and must already exist when the table is walked. Binding
      // reads no data at this point; the set-up later points dtsFrm at the incapacity dataset.
      control->SetDataSource(form.dtsFrm);
      control->SetDataField(spec.Field);
    } else {
      // A field on a class that cannot be bound still compiles, and shows up only when the form is
      // constructed. The control's name in the message leads to the faulty line.
      throw EComponentError(std::string("Control without data binding: ") + spec.Name);
    }
  }
  // Applied here and not with the other flags because ReadOnly needs the concrete class, while
  // CreateControls sees just a TControl. As with the field, a class without the property is
  // refused at run time and the flag is not silently dropped.
  if (spec.Flags & kReadOnly) {
    if constexpr (requires { control->SetReadOnly(true); })
      control->SetReadOnly(true);
    else
      throw EComponentError(std::string("Control without ReadOnly: ") + spec.Name);
  }
  // From here on the control is handled through its base class, which is enough for parent,
  // bounds, caption, visibility, enabling and tag.
  return control;
}

// One token supplies both the member and the component name, so the two cannot drift apart.
// CTL(DBECodEmpl, "PnlEmple", nullptr, "cod_empl", 8, 20, 110, 21, 0, 0) becomes {
// &Make<&TfrmNmIncap::DBECodEmpl>, "DBECodEmpl", "PnlEmple", nullptr, "cod_empl", 8, 20, 110, 21,
// 0, 0 }. The remaining arguments must follow the member order of TCtlSpec, starting at Parent.
#define CTL(member, ...) \
  { &Make<&TfrmNmIncap::member>, #member, __VA_ARGS__ }

// clang-format off
const TCtlSpec kControls[] = {
  // Employee panel.
  CTL(PnlEmple,        "ScBFrm",   nullptr, nullptr, 0, 0, 600, 76, 0, 0),
  CTL(LblCodEmpl,      "PnlEmple", "Identificación", nullptr, 8, 4, 80, 13, 0, 0),
  CTL(DBECodEmpl,      "PnlEmple", nullptr, "cod_empl", 8, 20, 110, 21, 0, 0),
  CTL(ZPField1,        "PnlEmple", nullptr, nullptr, 120, 20, 23, 21, 0, 1),
  CTL(LblNroCont,      "PnlEmple", "Contrato", nullptr, 148, 4, 60, 13, 0, 0),
  CTL(DBEdtNroCont,    "PnlEmple", nullptr, "nro_cont", 148, 20, 90, 21, 0, 0),
  CTL(DBEdit14,        "PnlEmple", nullptr, "DtfNomEmpl", 242, 20, 170, 21, 0, 0),
  CTL(DBEdit15,        "PnlEmple", nullptr, "DtfApeEmpl", 416, 20, 170, 21, 0, 0),
  CTL(DBEdit16,        "PnlEmple", nullptr, "DtfCodInte", 8, 48, 110, 21, 0, 0),
  CTL(LblCodPare,      "PnlEmple", "Parámetro Específico", nullptr, 124, 52, 110, 13, 0, 0),
  CTL(DBEdit3,         "PnlEmple", nullptr, "DtfCodPare", 242, 48, 60, 21, kDisabled, 0),
  CTL(DBEdit4,         "PnlEmple", nullptr, "DtfNomPare", 306, 48, 260, 21, kDisabled, 0),
  CTL(ZNotas1,         "PnlEmple", nullptr, nullptr, 570, 48, 23, 21, 0, 0),

  // General data.
  CTL(gbxNumReso,      "ScBFrm",     "Datos generales", nullptr, 605, 0, 440, 76, 0, 0),
  CTL(DBEnum_reso,     "gbxNumReso", nullptr, "num_reso", 8, 20, 120, 21, 0, 0),
  CTL(DBECOD_DIAR,     "gbxNumReso", nullptr, "COD_DIAR", 134, 20, 90, 21, 0, 0),
  CTL(ZPField2,        "gbxNumReso", nullptr, nullptr, 226, 20, 23, 21, 0, 0),
  CTL(DBEGrupEn,       "gbxNumReso", nullptr, "GRU_ENFE", 254, 20, 90, 21, kReadOnly, 0),
  CTL(DBEnum_inpr,     "gbxNumReso", nullptr, "num_inpr", 8, 46, 120, 21, kDisabled | kReadOnly, 0),
  CTL(ZPNumPror,       "gbxNumReso", nullptr, nullptr, 130, 46, 23, 21, 0, 0),
  CTL(ZNotas2,         "gbxNumReso", nullptr, nullptr, 410, 46, 23, 21, 0, 0),

  // Duration.
  CTL(gbxNumDias,      "ScBFrm",     " &Duración ", nullptr, 0, 80, 600, 62, 0, 0),
  CTL(Label7,          "gbxNumDias", "Fecha Desde", nullptr, 8, 16, 70, 13, 0, 0),
  CTL(DBEfec_desd,     "gbxNumDias", nullptr, "fec_desd", 8, 32, 80, 21, 0, 0),
  CTL(ZsFecha1,        "gbxNumDias", nullptr, nullptr, 90, 32, 23, 21, 0, 0),
  CTL(Label8,          "gbxNumDias", "Fecha Hasta", nullptr, 118, 16, 70, 13, 0, 0),
  CTL(DBEfec_hast,     "gbxNumDias", nullptr, "fec_hast", 118, 32, 80, 21, 0, 0),
  CTL(ZsFecha2,        "gbxNumDias", nullptr, nullptr, 200, 32, 23, 21, 0, 0),
  CTL(Label11,         "gbxNumDias", "Días", nullptr, 228, 16, 40, 13, 0, 0),
  CTL(DBEnum_dias,     "gbxNumDias", nullptr, "num_dias", 228, 32, 45, 21, 0, 0),
  CTL(DBEfec_inic,     "gbxNumDias", nullptr, "fec_inic", 278, 32, 80, 21, 0, 0),
  CTL(ZsFecha3,        "gbxNumDias", nullptr, nullptr, 360, 32, 23, 21, 0, 0),
  CTL(LblFecFlac,      "gbxNumDias", "Fecha Final de Lactancia", nullptr, 388, 16, 120, 13, kHidden, 0),
  CTL(DBEFec_Flac,     "gbxNumDias", nullptr, "FEC_FLAC", 388, 32, 80, 21, kHidden, 0),
  CTL(ZsFecFlac,       "gbxNumDias", nullptr, nullptr, 470, 32, 23, 21, kHidden, 0),
  CTL(ChbValAusFecPago, "gbxNumDias", "Validar Ausentismos con Fecha Pago", nullptr, 388, 12, 205, 17, 0, 0),

  // Concept, state and type.
  CTL(gbxCodConc,      "ScBFrm",     "  Concepto  ", nullptr, 605, 80, 300, 62, 0, 0),
  CTL(Label22,         "gbxCodConc", "Concepto", nullptr, 8, 16, 60, 13, 0, 0),
  CTL(DBEcod_conc,     "gbxCodConc", nullptr, "cod_conc", 8, 32, 50, 21, 0, 0),
  CTL(ZPFldCod_conc,   "gbxCodConc", nullptr, nullptr, 60, 32, 23, 21, 0, 0),
  CTL(DBEDtfNmbConce,  "gbxCodConc", nullptr, "DtfNmbConce", 88, 32, 204, 21, kReadOnly, 0),
  CTL(GroupBox3,       "ScBFrm",     "  Estado del Proceso  ", nullptr, 910, 80, 150, 62, 0, 0),
  CTL(DBCmbEstInca,    "GroupBox3",  nullptr, "EST_INCA", 8, 28, 134, 21, 0, 0),
  CTL(GroupBox4,       "ScBFrm",     " Tipo de Incapacidad ", nullptr, 1065, 80, 250, 62, 0, 0),
  CTL(DBCmbTipInca,    "GroupBox4",  nullptr, "tip_inca", 8, 28, 234, 21, 0, 0),

  // Entity, reclassification, days, milestones, values, filing.
  CTL(gbxEntidad,      "ScBFrm",     "  Entidad  ", nullptr, 0, 146, 403, 62, 0, 0),
  CTL(Label30,         "gbxEntidad", "Entidad", nullptr, 8, 14, 50, 13, 0, 0),
  CTL(DBEcod_enti,     "gbxEntidad", nullptr, "cod_enti", 8, 30, 45, 21, 0, 0),
  CTL(ZPFldcod_enti,   "gbxEntidad", nullptr, nullptr, 55, 30, 23, 21, 0, 0),
  CTL(DBEDtfNmbEntidad, "gbxEntidad", nullptr, "DtfNmbEntidad", 80, 30, 150, 21, kReadOnly, 0),
  CTL(DBECOD_DIAG,     "gbxEntidad", nullptr, "COD_DIAG", 80, 30, 40, 21, kHidden, 0),
  CTL(DBEdtcod_coip,   "gbxEntidad", nullptr, "COD_COIP", 236, 30, 60, 21, 0, 0),
  CTL(ZPFldCodCoip,    "gbxEntidad", nullptr, nullptr, 298, 30, 23, 21, 0, 0),
  CTL(DBEdtDtfNmbIPS,  "gbxEntidad", nullptr, "DtfNmbIPS", 324, 30, 72, 21, kReadOnly, 0),
  CTL(DBChckEntPart,   "gbxEntidad", "Particular", "ENT_PART", 236, 10, 80, 17, 0, 0),
  CTL(gbxReclasifica,  "ScBFrm",     "Reclasificación", nullptr, 405, 146, 200, 62, 0, 0),
  CTL(DBChkIndIrec,    "gbxReclasifica", "Incapacidad reclasificada", "IND_IREC", 8, 14, 180, 17, 0, 0),
  CTL(DBEdtNumIrec,    "gbxReclasifica", nullptr, "NUM_IREC", 8, 32, 150, 21, kReadOnly, 0),
  CTL(ZPFNumIrec,      "gbxReclasifica", nullptr, nullptr, 160, 32, 23, 21, 0, 1),
  CTL(gbxDias,         "ScBFrm",     nullptr, nullptr, 608, 146, 100, 62, 0, 0),
  CTL(Label9,          "gbxDias",    "Días Totales", nullptr, 8, 14, 80, 13, 0, 0),
  CTL(DBEnum_diat,     "gbxDias",    nullptr, "num_diat", 8, 30, 40, 21, kReadOnly, 0),
  CTL(DBEdtDtfDiasAno, "gbxDias",    nullptr, "DtfDiasAno", 52, 30, 40, 21, kReadOnly, 0),
  CTL(GroupBox1,       "ScBFrm",     nullptr, nullptr, 709, 146, 122, 62, 0, 0),
  CTL(LblFecCum2,      "GroupBox1",  "Fecha Cumplimiento", nullptr, 8, 6, 100, 13, 0, 0),
  CTL(DBEdtFEC_CUMP,   "GroupBox1",  nullptr, "FEC_CUMP", 8, 18, 106, 19, kReadOnly, 0),
  CTL(LbFecCumpli,     "GroupBox1",  "Fecha inc. 180 días", nullptr, 8, 38, 100, 13, 0, 0),
  CTL(DBEdtFecD180,    "GroupBox1",  nullptr, "FEC_D180", 8, 40, 106, 19, kReadOnly, 0),
  CTL(gbxValores,      "ScBFrm",     "  Valores  ", nullptr, 833, 146, 145, 62, 0, 0),
  CTL(DBEbas_liqu,     "gbxValores", nullptr, "bas_liqu", 8, 16, 105, 19, 0, 0),
  CTL(SpBCalculaBase,  "gbxValores", nullptr, nullptr, 115, 16, 23, 19, 0, 0),
  CTL(DBEval_inca,     "gbxValores", nullptr, "val_inca", 8, 38, 105, 19, 0, 0),
  CTL(SpB6,            "gbxValores", nullptr, nullptr, 115, 38, 23, 19, 0, 0),
  CTL(gbxRadicacion,   "ScBFrm",     nullptr, nullptr, 980, 146, 190, 62, 0, 0),
  CTL(DBEnum_radi,     "gbxRadicacion", nullptr, "num_radi", 8, 30, 80, 21, 0, 0),
  CTL(DBEfec_radi,     "gbxRadicacion", nullptr, "fec_radi", 92, 30, 70, 21, 0, 0),
  CTL(ZsFecha4,        "gbxRadicacion", nullptr, nullptr, 164, 30, 23, 21, 0, 0),

  // Indicators, arrears, correction, ReTHUS.
  CTL(pnlInds,         "ScBFrm",  nullptr, nullptr, 0, 212, 197, 176, 0, 0),
  CTL(DBChckBxind_prga, "pnlInds", "Indicador Prorroga", "ind_prga", 6, 4, 185, 17, 0, 0),
  CTL(DBChckBxliq_100p, "pnlInds", "Liquidar 100%", "liq_100p", 6, 22, 185, 17, 0, 0),
  CTL(DBChckBxdes_di31, "pnlInds", "Descartar Dia 31", "des_di31", 6, 40, 185, 17, kDisabled, 0),
  CTL(DBChckBxind_pago, "pnlInds", "Indicador de Pago", "ind_pago", 6, 58, 185, 17, 0, 0),
  CTL(DBChckBxSus_Patr, "pnlInds", "Sustitución Patronal", "SUS_PATR", 6, 76, 185, 17, 0, 0),
  CTL(DBChckBxcam_grue, "pnlInds", "Cambia grupo enfermedad", "CAM_GRUE", 6, 94, 185, 17, 0, 0),
  CTL(DBCheckBox1,      "pnlInds", "Pendiente por Transcripción ", "TRA_CRIP", 6, 112, 185, 17, 0, 0),
  CTL(DBCheckBox2,      "pnlInds", "Requiere Hospitalización", "REQ_HOSP", 6, 130, 185, 17, 0, 0),
  CTL(ChkCamTipInca,    "pnlInds", "Cambiar Tipo Incapacidad", nullptr, 6, 150, 185, 17, 0, 0),
  CTL(gbxAtrasados,    "ScBFrm",       nullptr, nullptr, 199, 212, 180, 56, 0, 0),
  CTL(DBEdtDiaAtra,    "gbxAtrasados", nullptr, "DIA_ATRA", 8, 24, 50, 21, kReadOnly, 0),
  CTL(DBEdtValAtra,    "gbxAtrasados", nullptr, "VAL_ATRA", 62, 24, 110, 21, kReadOnly, 0),
  CTL(GrbCorrecion,    "ScBFrm",       nullptr, nullptr, 382, 212, 445, 56, kDisabled, 0),
  CTL(DBEdtBAS_LIQC,   "GrbCorrecion", nullptr, "BAS_LIQC", 8, 24, 90, 21, 0, 0),
  CTL(SpBBaseCorrecion, "GrbCorrecion", nullptr, nullptr, 100, 24, 23, 21, 0, 0),
  CTL(DBEdtVAL_CORR,   "GrbCorrecion", nullptr, "VAL_CORR", 128, 24, 90, 21, 0, 0),
  CTL(SpBValorCorrecion, "GrbCorrecion", nullptr, nullptr, 220, 24, 23, 21, 0, 0),
  CTL(DBEdtDIF_BALI,   "GrbCorrecion", nullptr, "DIF_BALI", 248, 24, 90, 21, kReadOnly, 0),
  CTL(DBEdtDIF_VALI,   "GrbCorrecion", nullptr, "DIF_VALI", 344, 24, 90, 21, kReadOnly, 0),
  CTL(DbCkbIND_CORR,   "ScBFrm",       "Correción", "IND_CORR", 392, 208, 80, 17, 0, 0),
  CTL(grpReTHUS,       "ScBFrm",       nullptr, nullptr, 834, 212, 140, 56, 0, 0),
  CTL(lblReTHUS,       "grpReTHUS",    "ReTHUS", nullptr, 8, 10, 60, 13, 0, 0),
  CTL(DBEdit6,         "grpReTHUS",    nullptr, "RET_HUSS", 8, 26, 124, 21, 0, 0),

  // Transcription, ATEP, resolution, parental leave.
  CTL(GrbNroIntr,      "ScBFrm",     "Incapacidad Transcrita", nullptr, 199, 272, 180, 56, 0, 0),
  CTL(EdtNumIntr,      "GrbNroIntr", nullptr, "NRO_INTR", 8, 24, 140, 21, kReadOnly, 0),
  CTL(ZPFNumIntr,      "GrbNroIntr", nullptr, nullptr, 150, 24, 23, 21, 0, 1),
  CTL(gbxATEP,         "ScBFrm",     " Registro ATEP ", nullptr, 382, 272, 300, 56, 0, 0),
  CTL(LblRmtAcci,      "gbxATEP",    "Formulario", nullptr, 8, 10, 60, 13, 0, 0),
  CTL(DBEdtDtfNumForm, "gbxATEP",    nullptr, "DtfNumForm", 8, 26, 130, 21, kReadOnly, 0),
  CTL(DBEdtDtfFecAtep, "gbxATEP",    nullptr, "DtfFecAtep", 142, 26, 100, 21, kReadOnly, 0),
  CTL(ZPFldAtep,       "gbxATEP",    nullptr, nullptr, 244, 26, 23, 21, kDisabled, 0),
  CTL(DBEDtfRmtAcci,   "gbxATEP",    nullptr, "DtfRmtAcci", 270, 26, 24, 21, kHidden, 0),
  CTL(GroupBox2,       "ScBFrm",     "Resolución", nullptr, 685, 272, 250, 56, 0, 0),
  CTL(DBEdit1,         "GroupBox2",  nullptr, "FEC_RESO", 8, 24, 80, 21, 0, 0),
  CTL(ZsFecha5,        "GroupBox2",  nullptr, nullptr, 90, 24, 23, 21, 0, 0),
  CTL(DBEdit2,         "GroupBox2",  nullptr, "NRO_RESO", 118, 24, 124, 21, 0, 0),
  CTL(DbRgpTiplicp,    "ScBFrm",     "Licencia Parental", "TIP_LICP", 940, 272, 150, 56, kDisabled, 0),
  CTL(DbRgpNumLicp,    "ScBFrm",     nullptr, nullptr, 1095, 272, 120, 56, 0, 0),
  CTL(DbEdtNumLicp,    "DbRgpNumLicp", nullptr, "NUM_LICP", 8, 24, 104, 21, kDisabled, 0),

  // Observations pages.
  CTL(PcObservaciones, "ScBFrm",          nullptr, nullptr, 199, 332, 600, 100, 0, 0),
  CTL(TabConTing,      "PcObservaciones", "Contingencia", nullptr, 0, 0, 0, 0, 0, 0),
  CTL(DBCmbConTing,    "TabConTing",      nullptr, "CON_TING", 8, 8, 250, 21, 0, 0),
  CTL(TabTipAmed,      "PcObservaciones", " Tipo de Atención Médica ", nullptr, 0, 0, 0, 0, 0, 0),
  CTL(DBCmbTipAmed,    "TabTipAmed",      nullptr, "TIP_AMED", 8, 8, 250, 21, 0, 0),
  CTL(TabCentroAsistencial, "PcObservaciones", "Centro Asistencial", nullptr, 0, 0, 0, 0, 0, 0),
  CTL(lblRucCasi,      "TabCentroAsistencial", "RUC Centro Asistencial", nullptr, 8, 8, 120, 13, 0, 0),
  CTL(DBERucCasi,      "TabCentroAsistencial", nullptr, "RUC_CASI", 8, 24, 150, 21, 0, 0),
  CTL(lblDesCasi,      "TabCentroAsistencial", "Centro Asistencial", nullptr, 164, 8, 120, 13, 0, 0),
  CTL(DBEDesCasi,      "TabCentroAsistencial", nullptr, "DES_CASI", 164, 24, 420, 21, 0, 0),
  CTL(TabColMepe,      "PcObservaciones", "Colegiatura Médica", nullptr, 0, 0, 0, 0, 0, 0),
  CTL(DBEColMepe,      "TabColMepe",      nullptr, "COL_MEPE", 8, 8, 150, 21, 0, 0),
  CTL(TsObsErva,       "PcObservaciones", "Observaciones", nullptr, 0, 0, 0, 0, 0, 0),
  CTL(DBEobs_erva,     "TsObsErva",       nullptr, "obs_erva", 8, 8, 580, 21, 0, 0),
  CTL(TabSheet2,       "PcObservaciones", "Observaciones de Solicitudes", nullptr, 0, 0, 0, 0, 0, 0),
  CTL(DBEdit5,         "TabSheet2",       nullptr, "OBS_SOLI", 8, 8, 580, 21, 0, 0),

  // Medical rest, attachments, recovery claims.
  CTL(GrpDescansoMedico, "ScBFrm",          nullptr, nullptr, 805, 332, 150, 56, 0, 0),
  CTL(DBEFecEmid,        "GrpDescansoMedico", nullptr, "FEC_EMID", 8, 24, 100, 21, 0, 0),
  CTL(ZsFecEmid,         "GrpDescansoMedico", nullptr, nullptr, 110, 24, 23, 21, 0, 0),
  CTL(gbxCargArchi,      "ScBFrm",          " Cargue de Archivos ", nullptr, 960, 332, 150, 56, 0, 0),
  CTL(SpeedButtonDctos,  "gbxCargArchi",    nullptr, nullptr, 8, 22, 28, 26, kHidden, 0),
  CTL(AdjButton1,        "gbxCargArchi",    nullptr, nullptr, 40, 22, 100, 26, 0, 0),
  CTL(ZPFNmRecin,        "ScBFrm",          "&Recobro de Incapacidades", nullptr, 1115, 340, 150, 25, 0, 0),

  // Test buttons and the function group, never shown.
  CTL(BitBtn1,      "ScBFrm", "AgregarRegistro", nullptr, 1115, 212, 120, 25, kHidden, 0),
  CTL(BitBtn2,      "ScBFrm", "CancelarRegistro", nullptr, 1115, 240, 120, 25, kHidden, 0),
  CTL(BitBtn3,      "ScBFrm", "ModificarTranscrito", nullptr, 1240, 212, 120, 25, kHidden, 0),
  CTL(BitBtn4,      "ScBFrm", "CancelarTranscrito", nullptr, 1240, 240, 120, 25, kHidden, 0),
  CTL(grpFunciones, "ScBFrm", "Probar función", nullptr, 1115, 400, 250, 90, kHidden, 0),
  CTL(CmbFunciones, "grpFunciones", nullptr, nullptr, 8, 18, 234, 21, 0, 0),
  CTL(BtnFuncion,   "grpFunciones", "Llamar Funcion", nullptr, 8, 42, 120, 25, 0, 0),
  CTL(Label19,      "grpFunciones", "Solo para depuración de las funciones remotas", nullptr, 8, 70, 234, 13, 0, 0),

  // The picker on the grid panel.
  CTL(ZPField3, "PnlGrid", nullptr, nullptr, 0, 0, 23, 21, 0, 0),
};
// clang-format on

#undef CTL

}  // namespace

// One pass over the table, top to bottom, followed by the steps that need the finished tree. The
// base form's ScBFrm, PnlGrid, dtsFrm and DCOMCnction have to exist before the call. It is meant
// to run once per form: a second pass would create every control again and redirect the members to
// the new set. An exception from any line ends the construction.
void TfrmNmIncap::CreateControls() {
  for (const TCtlSpec& spec : kControls) {
    // The control is created and stored in its member before its container is looked up, so at
    // this moment it has an owner but no parent.
    TControl* control = spec.Make(*this, spec);
    // The search covers the base form's containers as well as those created by earlier lines. A
    // misspelt name, or a line placed above its container, gives a null pointer and stops here
    // with the container's name, before the control can be left without a parent.
    auto* parent = FindComponentAs<TWinControl>(spec.Parent);
    if (!parent) throw EComponentError(std::string("No container ") + spec.Parent);
    // Pages join their page control through SetPageControl and get no bounds of their own. They
    // are attached in table order, from TabConTing to TabSheet2, so moving a page's line changes
    // the order of attachment.
    if (auto* page = dynamic_cast<TTabSheet*>(control)) {
      // A page placed in a panel or group box is refused, although those are valid containers for
      // the other controls.
      auto* pc = dynamic_cast<TPageControl*>(parent);
      if (!pc) throw EComponentError(std::string("A page needs a page control: ") + spec.Name);
      page->SetPageControl(pc);
    } else {
      control->SetParent(parent);
      // Positions add up through the containers: DBEcod_conc at 8, 32 inside gbxCodConc at 605, 80
      // falls at 613, 112 of the scroll box. Moving a group's line therefore moves its contents
      // with it.
      control->SetBounds(spec.Left, spec.Top, spec.Width, spec.Height);
    }
    // A null caption means that SetCaption is not called, which is different from setting an empty
    // text.
    if (spec.Caption) control->SetCaption(spec.Caption);
    // Hiding a container hides what is inside it: CmbFunciones has no flag and is still unseen
    // because grpFunciones is hidden. Some hidden controls share their place with a visible one,
    // such as DBECOD_DIAG and DBEDtfNmbEntidad, both at 80, 30 in gbxEntidad, so code that shows
    // one has to consider the other.
    if (spec.Flags & kHidden) control->SetVisible(false);
    // Disabling a container leaves its children's own Enabled value alone. GrbCorrecion starts
    // disabled while its edits carry no kDisabled, so enabling the group is enough to open them.
    // DbCkbIND_CORR sits on ScBFrm and not in that group, which keeps it usable meanwhile.
    if (spec.Flags & kDisabled) control->SetEnabled(false);
    control->SetTag(spec.Tag);
  }
  // Runs after the loop because it fills the combos, the radio group and the check boxes through
  // their members, which are null until their lines have been processed.
  SetupItems();
  // TsObsErva is the fifth page line, so it is selected explicitly, and only once the loop has
  // attached it to PcObservaciones.
  PcObservaciones->SetActivePage(TsObsErva);

  // Non-visual components stay out of the table, whose lines must yield a TControl with a
  // container. NewComponent still gives them the form as owner.
  ZInfoAyuda = NewComponent<TZInfoAyuda>(this, "ZInfoAyuda");
  SaveDialog1 = NewComponent<TSaveDialog>(this, "SaveDialog1");
  // This dataset is owned by the unique_ptr and not through NewComponent. CdsTemporal2 is a
  // borrowed view of the same object: it must not be deleted, and it would dangle if
  // cds_temporal2_ were reset.
  cds_temporal2_ = std::make_unique<SClientDataSet>();
  CdsTemporal2 = cds_temporal2_.get();
  // The name has to be set by hand, since make_unique receives neither an owner nor a name.
  CdsTemporal2->SetName("CdsTemporal2");
  CdsTemporal2->SetProviderName("DtsPTemporal2");
  // The provider name selects the data provider reached over this connection. The dataset is only
  // configured here; it is not opened.
  CdsTemporal2->SetRemoteServer(DCOMCnction);
}

}  // namespace zn

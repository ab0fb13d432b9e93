// TfrmNmIncap's list-of-values buttons and date buttons: the queries each picker lists, the
// lookup dialog runs (picker_runner.h), and what the extension, transcription, ATEP and
// recovery-claim pickers do with the chosen row.
//
// Statement texts are built from constant pieces only; every value a query compares with (the
// company, the user, the employee, the contract, a date, a code) is a bound parameter handed to
// the runner with the picker.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/client_dataset.h"
#include "platform/data/data_source.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/host/zs_db_qbe.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "records/dtm_nm_incap.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"
#include "screens/captura.h"
#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"
#include "screens/picker_runner.h"

namespace zn {

namespace {

constexpr const char* kSinEmpleado = "Primero debe seleccionar el empleado.";
constexpr const char* kSinTipo = "Tipo de Incapacidad no ha sido seleccionada!!!";
// Raised twice by ZPFNumIntrClick: before editing starts, when the current record already exists,
// and again when Edit did not end in an insert.
constexpr const char* kSoloNuevo = "La transcripción solo se copia en un registro nuevo.";
constexpr const char* kFuenteAusente = "La incapacidad a transcribir ya no existe.";
constexpr const char* kRecobroEnEdicion =
    "Debe Aplicar el Registro para Relacionar el Recobro de la Incapacidad!!!";
// Serves two checks of ZPFNmRecinClick: no current incapacity at all, and an incapacity with one
// of its required fields null.
constexpr const char* kRecobroSinDatos = "Debe Ingresar Primero los Datos de la Incapacidad!!!";
constexpr const char* kRecobroFechas =
    "La Fecha del Registro de Recobro de Incapacidades no Coincide con la Fecha de la "
    "Incapacidad Registrada!!!";
// Used as a prefix: ZPFNmRecinClick puts it in front of the message of a failure raised from the
// dialog onwards, separated by a carriage return.
constexpr const char* kRecobroError = "Error Asociando Recobro de Incapacidad!!!";

// The module's text for a required field, with the field's label in single quotes.
std::string ValorValido(const std::string& label) {
  // The label is the field's DisplayLabel, so a field labelled Diagnóstico ends the message with
  // 'Diagnóstico'.
  return "Debe establecer un valor válido para el campo '" + label + "'";
}

// Replaces the whole content of the list. The click handlers rebuild their SQL through it each
// time, so a second click does not append to the statement of the first.
void Lineas(TStringList& list, std::initializer_list<const char*> lines) {
  list.Clear();
  for (const char* l : lines) list.Add(l);
}

// The company condition of a statement: every company (> 0) for company 0, else the bound one.
std::string CondicionEmpresa(const char* column, int empresa) {
  // Company 12 with column B.COD_EMPR gives "B.COD_EMPR = :PCOD_EMPR"; company 0 gives "B.COD_EMPR
  // > 0", which has no placeholder. Callers therefore add the PCOD_EMPR value under the same test.
  // The column is concatenated as it comes, so it must stay a constant of the code.
  return empresa == 0 ? std::string(column) + " > 0" : std::string(column) + " = :PCOD_EMPR";
}

// The query by example's excluded fields of one run; emptied again on every path.
class TExclusionesCaptura {
 public:
  // Needs a named local that lives until the dialog returns: a temporary would empty the list
  // again before the dialog opens. Without a Captura form qbe_ stays null and both ends do
  // nothing.
  explicit TExclusionesCaptura(std::initializer_list<const char*> campos) {
    if (!Captura) return;
    qbe_ = Captura->ZSDBQbe1;
    qbe_->ExcluirCampos.Clear();
    for (const char* c : campos) qbe_->ExcluirCampos.Add(c);
  }
  // Empties the list instead of restoring earlier content, so two of these must not overlap.
  // Captura is tested again because qbe_ belongs to that form and must not be touched once the
  // form is gone.
  ~TExclusionesCaptura() {
    if (qbe_ && Captura) qbe_->ExcluirCampos.Clear();
  }
  TExclusionesCaptura(const TExclusionesCaptura&) = delete;
  TExclusionesCaptura& operator=(const TExclusionesCaptura&) = delete;

 private:
  TZSDBQbe* qbe_ = nullptr;
};

// Field rules detached for the transcription copy: whatever handler each field holds when the
// copy starts is put back when it ends, on every path.
class TReglasSuspendidas {
 public:
  // Moves each handler out and leaves the field with none, so writing these three fields runs no
  // rule until the destructor. The object keeps references, so the fields must outlive it.
  TReglasSuspendidas(TField& numReso, TField& fecRadi, TField& desDi31)
      : num_reso_(numReso), fec_radi_(fecRadi), des_di31_(desDi31) {
    validate_num_reso_ = std::exchange(num_reso_.OnValidate, nullptr);
    validate_fec_radi_ = std::exchange(fec_radi_.OnValidate, nullptr);
    change_des_di31_ = std::exchange(des_di31_.OnChange, nullptr);
  }
  ~TReglasSuspendidas() {
    num_reso_.OnValidate = std::move(validate_num_reso_);
    fec_radi_.OnValidate = std::move(validate_fec_radi_);
    des_di31_.OnChange = std::move(change_des_di31_);
  }
  TReglasSuspendidas(const TReglasSuspendidas&) = delete;
  TReglasSuspendidas& operator=(const TReglasSuspendidas&) = delete;

 private:
  TField& num_reso_;
  TField& fec_radi_;
  TField& des_di31_;
  // The types are taken from TField itself, so the saved handlers keep matching the events if
  // their signature changes.
  decltype(TField::OnValidate) validate_num_reso_, validate_fec_radi_;
  decltype(TField::OnChange) change_des_di31_;
};

// The transcription copy, in its order: target field of the record, source field of the stored
// incapacity, how the value reads and when it is copied.
enum class TTipoCopia { Entero, Texto, Numero, Fecha, Cero, No };
// The two conditional cases leave the target as the new record already has it. With a null source,
// NUM_DIAT (SiHay) keeps its current value, while NUM_DIAS (Siempre) is overwritten with 0.
enum class TCondicion {
  Siempre,  // as it reads (a null number 0, a null text empty, a null date null)
  SiHay,    // only when the stored field is not null
  SiFecha,  // only when the stored date is not null and above the zero date
};
// One row of the copy table. Origen is null for Cero and No, which write a fixed value; the other
// kinds must name a source field.
struct TLineaCopia {
  const char* Destino;
  const char* Origen;
  TTipoCopia Tipo;
  TCondicion Cuando;
};
// clang-format off
const TLineaCopia kCopia[] = {
    {"rmt_inca", nullptr, TTipoCopia::Cero, TCondicion::Siempre},
    {"rmt_dias", "RMT_DIAS", TTipoCopia::Entero, TCondicion::Siempre},
    {"IND_PRGA", "IND_PRGA", TTipoCopia::Texto, TCondicion::Siempre},
    {"ind_pago", "IND_PAGO", TTipoCopia::Texto, TCondicion::Siempre},
    {"num_reso", "NUM_RESO", TTipoCopia::Texto, TCondicion::Siempre},
    {"NUM_INPR", "NUM_INPR", TTipoCopia::Texto, TCondicion::Siempre},
    {"num_dias", "NUM_DIAS", TTipoCopia::Numero, TCondicion::Siempre},
    {"NUM_DIAT", "NUM_DIAT", TTipoCopia::Numero, TCondicion::SiHay},
    {"tip_inca", "TIP_INCA", TTipoCopia::Texto, TCondicion::Siempre},
    {"FEC_DESD", "FEC_DESD", TTipoCopia::Fecha, TCondicion::Siempre},
    {"fec_hast", "FEC_HAST", TTipoCopia::Fecha, TCondicion::Siempre},
    {"BAS_LIQU", "BAS_LIQU", TTipoCopia::Numero, TCondicion::Siempre},
    {"val_inca", "VAL_INCA", TTipoCopia::Numero, TCondicion::Siempre},
    {"cod_enti", "COD_ENTI", TTipoCopia::Entero, TCondicion::Siempre},
    {"cod_diag", "COD_DIAG", TTipoCopia::Entero, TCondicion::Siempre},
    {"fec_inic", "FEC_INIC", TTipoCopia::Fecha, TCondicion::SiFecha},
    {"fec_radi", "FEC_RADI", TTipoCopia::Fecha, TCondicion::SiFecha},
    {"num_radi", "NUM_RADI", TTipoCopia::Texto, TCondicion::SiHay},
    {"des_di31", "DES_DI31", TTipoCopia::Texto, TCondicion::SiHay},
    {"liq_100p", "LIQ_100P", TTipoCopia::Texto, TCondicion::SiHay},
    {"obs_erva", "OBS_ERVA", TTipoCopia::Texto, TCondicion::Siempre},
    {"IND_IREC", "IND_IREC", TTipoCopia::Texto, TCondicion::SiHay},
    {"NUM_IREC", "NUM_IREC", TTipoCopia::Texto, TCondicion::SiHay},
    {"GRU_ENFE", "GRU_ENFE", TTipoCopia::Texto, TCondicion::Siempre},
    {"SUS_PATR", "SUS_PATR", TTipoCopia::Texto, TCondicion::Siempre},
    {"COD_COIP", "COD_COIP", TTipoCopia::Texto, TCondicion::SiHay},
    {"CAS_CONT", "CAS_CONT", TTipoCopia::Entero, TCondicion::SiHay},
    {"EST_INCA", "EST_INCA", TTipoCopia::Texto, TCondicion::Siempre},
    {"DIA_ATRA", "DIA_ATRA", TTipoCopia::Numero, TCondicion::Siempre},
    {"VAL_ATRA", "VAL_ATRA", TTipoCopia::Numero, TCondicion::Siempre},
    {"BAS_LIQC", "BAS_LIQC", TTipoCopia::Numero, TCondicion::SiHay},
    {"IND_CORR", "IND_CORR", TTipoCopia::Texto, TCondicion::Siempre},
    {"VAL_CORR", "VAL_CORR", TTipoCopia::Numero, TCondicion::SiHay},
    {"DIF_BALI", "DIF_BALI", TTipoCopia::Numero, TCondicion::SiHay},
    {"DIF_VALI", "DIF_VALI", TTipoCopia::Numero, TCondicion::SiHay},
    {"FEC_FLAC", "FEC_FLAC", TTipoCopia::Fecha, TCondicion::SiFecha},
    {"FEC_D180", "FEC_D180", TTipoCopia::Fecha, TCondicion::SiFecha},
    {"FEC_CUMP", "FEC_CUMP", TTipoCopia::Fecha, TCondicion::SiFecha},
    {"ADJ_GUID", "ADJ_GUID", TTipoCopia::Texto, TCondicion::SiHay},
    {"FEC_RESO", "FEC_RESO", TTipoCopia::Fecha, TCondicion::SiFecha},
    {"NRO_RESO", "NRO_RESO", TTipoCopia::Texto, TCondicion::SiHay},
    {"CAM_GRUE", "CAM_GRUE", TTipoCopia::Texto, TCondicion::Siempre},
    {"TRA_CRIP", nullptr, TTipoCopia::No, TCondicion::Siempre},
    {"REQ_HOSP", "REQ_HOSP", TTipoCopia::Texto, TCondicion::Siempre},
};
// clang-format on

void CopiarLinea(const TLineaCopia& l, TDataSet& origen, TDataSet& destino) {
  // The target is looked up by name for each row, so a name the record does not have fails here,
  // with the rows before it already written.
  TField& d = destino.FieldByName(l.Destino);
  // The two fixed kinds have to return before the source lookup below, because their Origen is a
  // null pointer.
  if (l.Tipo == TTipoCopia::Cero) return d.SetAsInteger(0);
  if (l.Tipo == TTipoCopia::No) return d.SetAsString("N");
  TField& o = origen.FieldByName(l.Origen);
  // Leaving without writing is different from writing empty: whatever the new record holds in the
  // target stays.
  if (l.Cuando == TCondicion::SiHay && o.IsNull()) return;
  // The null test comes first, so the date is read only when there is one. A stored zero date
  // counts as missing, like a null.
  if (l.Cuando == TCondicion::SiFecha && (o.IsNull() || o.AsDateTime() <= 0)) return;
  switch (l.Tipo) {
    case TTipoCopia::Entero:
      return d.SetAsInteger(o.AsInteger());
    case TTipoCopia::Texto:
      return d.SetAsString(o.AsString());
    case TTipoCopia::Numero:
      return d.SetAsFloat(o.AsFloat());
    case TTipoCopia::Fecha:
      // Reached with a null only by rows marked Siempre, such as FEC_DESD. The target is cleared
      // because reading a null as a date would store the zero date instead.
      if (o.IsNull()) return d.Clear();
      return d.SetAsDateTime(o.AsDateTime());
    // Cero and No have already returned above, so only a kind added later without its own case
    // would end here, copying nothing.
    default:
      return;
  }
}

}  // namespace

// ---- Binding --------------------------------------------------------------------------------

void TfrmNmIncap::BindPickers() {
  // Takes any TControl, so list buttons and date buttons share it. The closure keeps the raw form
  // pointer, so the controls must not fire a click after the form is destroyed.
  auto bind = [this](TControl* c, void (TfrmNmIncap::*h)(TComponent*)) {
    c->OnClick = [this, h](TComponent* s) { (this->*h)(s); };
  };
  bind(ZPField1, &TfrmNmIncap::ZPField1Click);
  bind(ZPField2, &TfrmNmIncap::ZPField2Click);
  bind(ZPFldCod_conc, &TfrmNmIncap::ZPFldCod_concClick);
  bind(ZPFldcod_enti, &TfrmNmIncap::ZPFldcod_entiClick);
  bind(ZPFNumIrec, &TfrmNmIncap::ZPFNumIrecClick);
  bind(ZPFldAtep, &TfrmNmIncap::ZPFldAtepClick);
  bind(ZPFldCodCoip, &TfrmNmIncap::ZPFldCodCoipClick);
  bind(ZPNumPror, &TfrmNmIncap::ZPNumProrClick);
  bind(ZPFNumIntr, &TfrmNmIncap::ZPFNumIntrClick);
  bind(ZPFNmRecin, &TfrmNmIncap::ZPFNmRecinClick);
  bind(ZsFecha1, &TfrmNmIncap::ZsFecha1Click);
  bind(ZsFecha2, &TfrmNmIncap::ZsFecha2Click);
  bind(ZsFecha3, &TfrmNmIncap::ZsFecha3Click);
  bind(ZsFecha4, &TfrmNmIncap::ZsFecha4Click);
  bind(ZsFecFlac, &TfrmNmIncap::ZsFecFlacClick);
  bind(ZsFecEmid, &TfrmNmIncap::ZsFecEmidClick);

  // The column titles of the extension and transcription lists.
  Lineas(ZPNumPror->Titulos,
         {"Nro Incapacidad", "Num Prorroga", "Num Días", "Desde", "Hasta", "Tip Incapa",
          "Grupo Enfermedad", "Base", "Num Incap Inicial", "Secuencial", "Ind Prorroga"});
  // The extension list's lines. The chosen row's sequence (RMT_INCA, read after the three) has no
  // destination field: ZPNumProrClick hands it to the extension rule in gInRmtInca.
  Lineas(ZPNumPror->Variables, {"NUM_RESO", "BAS_LIQU", "IND_PRGA", "RMT_INCA"});
  // Variables and Destino pair by position. ZPNumProrClick reads the sequence at index
  // Destino.Count(), here 3, so a new destination needs its variable inserted before RMT_INCA;
  // otherwise another column would be taken as the sequence.
  Lineas(ZPNumPror->Destino, {"NUM_INPR", "BAS_LIQU", "IND_PRGA"});
  // A date button's dialog is titled with its field's label.
  if (DtmNmIncap)
    for (TZsFecha* b : {ZsFecha1, ZsFecha2, ZsFecha3, ZsFecha4, ZsFecFlac, ZsFecEmid, ZsFecha5})
      if (TField* f = DtmNmIncap->QryNmIncap->FindField(b->DataField()))
        if (b->Hint().empty()) b->SetHint(f->DisplayLabel());
  Lineas(ZPFNumIntr->Titulos,
         {"Secuencial", "Concepto", "Diagnóstico", "Número Incapacidad", "Número Días",
          "Fecha Desde", "Fecha Hasta", "Fecha Inicio/Pago", "Entidad"});
}

// ---- Helpers --------------------------------------------------------------------------------

void TfrmNmIncap::AsegurarEdicion(TDataSet& DataSet) {
  // A record already being edited or inserted is left as it is, so a picker can be clicked in the
  // middle of an entry without disturbing it.
  if (DataSet.State() != dsEdit && DataSet.State() != dsInsert) DataSet.Edit();
}

// Reads the state kept by the data module, not the dataset's own. Pickers call it after
// AsegurarEdicion and leave without opening the dialog if the module is in neither editing state.
bool TfrmNmIncap::EstadoEditable() const {
  return Dtm().FState == dsEdit || Dtm().FState == dsInsert;
}

// An empty or non-numeric company code becomes 0, the value for which CondicionEmpresa lists every
// company.
int TfrmNmIncap::EmpresaSesion() const {
  return StrToIntDef(Trim(gStCodiEmpr), 0);
}

namespace {

// A button with no dataset raises an error naming the button instead of dereferencing a null
// pointer.
TDataSet& DataSetDe(TZPField& picker) {
  if (!picker.DataSet) throw Exception("El botón " + picker.Name() + " no tiene conjunto de datos");
  return *picker.DataSet;
}

}  // namespace

// ---- Pickers of the record ------------------------------------------------------------------

void TfrmNmIncap::ZPField1Click(TComponent* /*Sender*/) {
  AsegurarEdicion(DataSetDe(*ZPField1));
  if (!EstadoEditable()) return;
  const int empresa = EmpresaSesion();
  Lineas(ZPField1->SQL,
         {"SELECT C.NRO_CONT, B.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, B.COD_INTE", "FROM BI_EMPLE B",
          "INNER JOIN NM_CONTR C ON C.COD_EMPR = B.COD_EMPR AND C.COD_EMPL = B.COD_EMPL"});
  // COALESCE keeps contracts whose IND_ACTI is null: the null reads as ' ', which differs from
  // 'I'. Compared directly, a null would be neither equal nor different and the row would drop
  // out.
  ZPField1->SQL.Add("WHERE " + CondicionEmpresa("B.COD_EMPR", empresa) +
                    " AND COALESCE(C.IND_ACTI, ' ') <> 'I'");
  TParametrosCaptura valores;
  // The value goes along only when the statement has its placeholder, which is the case for any
  // company but 0.
  if (empresa != 0) valores.emplace_back("PCOD_EMPR", Variant(empresa));
  AbrirCaptura(*ZPField1, valores);
}

void TfrmNmIncap::ZPField2Click(TComponent* /*Sender*/) {
  AsegurarEdicion(DataSetDe(*ZPField2));
  if (!EstadoEditable()) return;
  const int empresa = EmpresaSesion();
  Lineas(ZPField2->SQL, {"SELECT COD_DIAG, NOM_DIAG FROM SO_CODIA"});
  // Codes beginning with 0 are left out of the list, whatever follows the zero.
  ZPField2->SQL.Add("WHERE " + CondicionEmpresa("COD_EMPR", empresa) +
                    " AND COD_DIAG NOT LIKE '0%'");
  TParametrosCaptura valores;
  if (empresa != 0) valores.emplace_back("PCOD_EMPR", Variant(empresa));
  AbrirCaptura(*ZPField2, valores);
}

// Builds the statement and its values as a pair. Both outlive the click, since ZPFldCod_concClick
// may reuse them without rebuilding, so a change to one must always be made together with the
// other.
void TfrmNmIncap::ArmarSqlLupaConceptos() {
  TDtmNmIncap& dtm = Dtm();
  const int empresa = EmpresaSesion();
  TStringList& sql = ZPFldCod_conc->SQL;
  TParametrosCaptura& valores = lupa_conceptos_valores_;
  sql.Clear();
  valores.clear();
  valores.emplace_back("PCOD_EMPR", Variant(empresa));

  sql.Add("SELECT C.COD_CONC, C.NOM_CONC, P.TIP_INCA");
  sql.Add("FROM NM_CONCE C");
  sql.Add("INNER JOIN NM_PAINC P ON P.COD_EMPR = C.COD_EMPR AND P.COD_CONC = C.COD_CONC");
  // A user row with tip_usua 'D' sees the concepts without the per-user join. The order of the
  // tests matters: the field is read only once the query is known to be open and to have a row. A
  // closed or empty user query counts as a restricted user.
  const bool todos = dtm.QryGnUsuar->Active() && !dtm.QryGnUsuar->IsEmpty() &&
                     Trim(dtm.QryGnUsuar->FieldByName("tip_usua").AsString()) == "D";
  if (!todos) {
    sql.Add("INNER JOIN NM_UCONC U ON U.COD_EMPR = C.COD_EMPR AND U.COD_CONC = C.COD_CONC");
    sql.Add("  AND U.COD_USUA = :PCOD_USUA");
    valores.emplace_back("PCOD_USUA", Variant(gStCodiUsua));
  }
  sql.Add("WHERE " + CondicionEmpresa("C.COD_EMPR", empresa));
  // With payroll-type concepts the list has two halves: concepts not marked 'S' come from the
  // first, and those marked 'S' from the second, through the payroll types they are tied to. UNION
  // also removes the repeats that several NM_DCONN rows for one concept would give.
  if (gStTipNomi == "S") {
    sql.Add("  AND COALESCE(P.TIP_NOMI, 'N') <> 'S'");
    sql.Add("UNION");
    sql.Add("SELECT C2.COD_CONC, C2.NOM_CONC, P2.TIP_INCA");
    sql.Add("FROM NM_CONCE C2");
    sql.Add("INNER JOIN NM_PAINC P2 ON P2.COD_EMPR = C2.COD_EMPR AND P2.COD_CONC = C2.COD_CONC");
    sql.Add("INNER JOIN NM_CONCN N2 ON N2.COD_EMPR = P2.COD_EMPR AND N2.COD_CONC = P2.COD_CONC");
    sql.Add("INNER JOIN NM_DCONN D2 ON D2.COD_EMPR = N2.COD_EMPR AND D2.COD_CONC = N2.COD_CONC");
    sql.Add("WHERE C2.COD_EMPR = :PCOD_EMPR AND P2.TIP_NOMI = 'S'");
    // With the contract query open, the second half is limited to the contract's payroll type;
    // with it closed, the half is not limited by type.
    if (dtm.QryNmContr->Active()) {
      sql.Add("  AND D2.COD_TNOM = :PCOD_TNOM");
      // An open but empty contract query binds null. An equality with null matches nothing, so the
      // second half then adds no concepts.
      Variant tnom = dtm.QryNmContr->IsEmpty() ? Variant::Null()
                                               : dtm.QryNmContr->FieldByName("cod_tnom").Value();
      valores.emplace_back("PCOD_TNOM", tnom);
    }
  }
}

void TfrmNmIncap::ZPFldCod_concClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  AbrirConEmpresa(*dtm.QryNmConcTipNom);
  // Must be set before the list is built, because ArmarSqlLupaConceptos reads it to decide whether
  // to add the second half.
  gStTipNomi = dtm.QryNmConcTipNom->IsEmpty() ? "N" : "S";
  // A company without payroll-type concepts keeps the list of the last company change (built
  // here when there is none yet).
  if (gStTipNomi == "S" || ZPFldCod_conc->SQL.IsEmpty()) ArmarSqlLupaConceptos();
  AsegurarEdicion(DataSetDe(*ZPFldCod_conc));
  AbrirCaptura(*ZPFldCod_conc, lupa_conceptos_valores_);
}

void TfrmNmIncap::ZPFldcod_entiClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  AsegurarEdicion(DataSetDe(*ZPFldcod_enti));
  TField& tipo = dtm.IncapField("tip_inca");
  // The type decides which kind of entity is listed, so without one there is nothing to query.
  if (tipo.IsNull()) throw Exception(kSinTipo);
  const int empresa = EmpresaSesion();
  // The company row is fetched only if its query is not open yet; later clicks reuse it.
  if (!dtm.Qry_GnEmpre->Active()) Libre().ReConsultar(*dtm.Qry_GnEmpre, {Variant(empresa)});
  // Without a company row the country is 0, so the special case for country 2 below does not
  // apply.
  const int pais =
      dtm.Qry_GnEmpre->IsEmpty() ? 0 : dtm.Qry_GnEmpre->FieldByName("pai_empr").AsInteger();
  // Normalised before comparing, so a stored " ige" is treated as IGE.
  const std::string t = UpperCase(Trim(tipo.AsString()));
  std::string clase;
  // The order of the branches decides ATR: in country 2 it is caught here and lists EPS entities,
  // while in country 1 it falls to the next branch and lists ARP ones.
  if (t == "IGE" || t == "IGH" || t == "LMA" || (pais == 2 && t == "ATR"))
    clase = "EPS";
  else if (t == "EPR" || t == "ATR")
    clase = "ARP";
  // Another type lists no entity (no kind matches an empty one).
  Lineas(ZPFldcod_enti->SQL,
         {"SELECT COD_ENTI, NOM_ENTI FROM NM_ENTID",
          "WHERE TIP_ENTI = :PTIP_ENTI AND COD_SUCU = 0 AND COD_EMPR = :PCOD_EMPR"});
  AbrirCaptura(*ZPFldcod_enti, {{"PTIP_ENTI", Variant(clase)}, {"PCOD_EMPR", Variant(empresa)}});
}

void TfrmNmIncap::ZPFNumIrecClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  AsegurarEdicion(DataSetDe(*ZPFNumIrec));
  TField& contrato = dtm.IncapField("nro_cont");
  TField& empleado = dtm.IncapField("cod_empl");
  // Both values are bound in the query below, and a null in either would make its comparison match
  // no row, so the user gets a message instead of an empty list.
  if (contrato.IsNull() || empleado.IsNull()) throw Exception(kSinEmpleado);
  TField& diagnostico = dtm.IncapField("COD_DIAR");
  // The diagnosis is required only while gZ0000008 is set. It does not filter the list; it is only
  // a precondition for opening it.
  if (dtm.gZ0000008 && diagnostico.IsNull())
    throw Exception(ValorValido(diagnostico.DisplayLabel()));
  // Stays in scope until the handler ends, so COD_ENTI is excluded during the whole dialog run and
  // the list is emptied even if the dialog throws.
  TExclusionesCaptura exclusiones({"COD_ENTI"});
  Lineas(ZPFNumIrec->SQL,
         {"SELECT NUM_RESO, NUM_DIAS, FEC_DESD, FEC_HAST, FEC_INIC, COD_ENTI FROM NM_INCAP",
          "WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL AND NRO_CONT = :PNRO_CONT"});
  // While gZ0000224 is set only incapacities in state 'A' are offered; the extension picker
  // applies the same condition.
  if (dtm.gZ0000224) ZPFNumIrec->SQL.Add("  AND EST_INCA = 'A'");
  AbrirCaptura(*ZPFNumIrec, {{"PCOD_EMPR", Variant(EmpresaSesion())},
                             {"PCOD_EMPL", empleado.Value()},
                             {"PNRO_CONT", contrato.Value()}});
}

void TfrmNmIncap::ZPFldAtepClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  AsegurarEdicion(DataSetDe(*ZPFldAtep));
  if (!EstadoEditable()) return;
  Lineas(ZPFldAtep->SQL,
         {"SELECT E.RMT_ACCI, E.NUM_FORM, E.FEC_ATEP, B.COD_EMPL, B.NOM_EMPL, B.APE_EMPL,",
          "  E.NRO_CONT", "FROM SO_EPACT E",
          "INNER JOIN BI_EMPLE B ON B.COD_EMPR = E.COD_EMPR AND B.COD_EMPL = E.COD_EMPL",
          "WHERE E.COD_EMPR = :PCOD_EMPR AND E.COD_EMPL = :PCOD_EMPL AND E.EST_REGI = 'A'"});
  // This picker writes the record itself from the chosen values, so on a cancelled dialog the
  // accident fields and the module's copies keep what they had.
  if (!AbrirCapturaValores(*ZPFldAtep, {{"PCOD_EMPR", Variant(EmpresaSesion())},
                                        {"PCOD_EMPL", dtm.IncapField("cod_empl").Value()}}))
    return;
  const TStringList& v = ZPFldAtep->Valores;
  // The values are read by position: accident sequence, form number, date. A shorter row is
  // ignored before anything is written.
  if (v.Count() < 3) return;
  dtm.gInRmtAcci = StrToIntDef(v[0], 0);
  dtm.gStNroForm = v[1];
  dtm.IncapField("DtfRmtAcci").SetAsInteger(StrToIntDef(v[0], 0));
  dtm.IncapField("DtfNumForm").SetAsString(v[1]);
  TDateTime fecha;
  // A date that does not parse clears the field, so the date of an earlier choice cannot remain
  // beside the new accident number.
  if (TryStrToDate(v[2], fecha))
    dtm.IncapField("DtfFecAtep").SetAsDateTime(fecha);
  else
    dtm.IncapField("DtfFecAtep").Clear();
}

void TfrmNmIncap::ZPFldCodCoipClick(TComponent* /*Sender*/) {
  AsegurarEdicion(DataSetDe(*ZPFldCodCoip));
  if (!EstadoEditable()) return;
  const int empresa = EmpresaSesion();
  Lineas(ZPFldCodCoip->SQL, {"SELECT COD_COIP, NOM_COIP FROM NM_COIPS"});
  ZPFldCodCoip->SQL.Add("WHERE " + CondicionEmpresa("COD_EMPR", empresa));
  TParametrosCaptura valores;
  if (empresa != 0) valores.emplace_back("PCOD_EMPR", Variant(empresa));
  AbrirCaptura(*ZPFldCodCoip, valores);
}

void TfrmNmIncap::ZPFNumIntrAssignSQL(TComponent* /*Sender*/) {
  // Without a dialog form there is no column to hide, and the call does nothing.
  if (Captura) Captura->OcultarColumna(1);
}

// ---- Extension and transcription ------------------------------------------------------------

void TfrmNmIncap::ZPNumProrClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  AsegurarEdicion(DataSetDe(*ZPNumPror));
  TField& numIrec = dtm.IncapField("NUM_IREC");
  // Only the first letter counts, in either case: "S" and "si" both mark the record as
  // reclassified, an empty value does not.
  const bool reclasificada =
      StartsText("S", UpperCase(Trim(dtm.IncapField("IND_IREC").AsString())));
  const std::string numeroReclasificado = Trim(numIrec.AsString());
  // A reclassified record must name the incapacity it refers to, because that number is used below
  // to keep it out of the list. The check comes before gBoLupaProrroga is set, so this error does
  // not change the flag.
  if (reclasificada && numeroReclasificado.empty())
    throw Exception(ValorValido(numIrec.DisplayLabel()));
  if (!EstadoEditable()) return;
  dtm.gBoLupaProrroga = true;

  TStringList& sql = ZPNumPror->SQL;
  sql.Clear();
  // The eleven columns follow the order of the titles set in BindPickers; adding or moving one
  // means changing both.
  sql.Add("SELECT NUM_RESO, NUM_INPR, NUM_DIAS, FEC_DESD, FEC_HAST, TIP_INCA, GRU_ENFE, BAS_LIQU,");
  sql.Add("  COALESCE(NUM_INPR, NUM_RESO) AS NRO_INCA, RMT_INCA,");
  sql.Add(DbRgpTiplicp->ItemIndex() < 0 ? "  'S' AS IND_PRGA" : "  'N' AS IND_PRGA");
  sql.Add("FROM NM_INCAP");
  sql.Add("WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL AND NRO_CONT = :PNRO_CONT");
  // A predecessor may start on the same day as this record or earlier, never later.
  sql.Add("  AND FEC_DESD <= :PFEC_DESD");
  TParametrosCaptura valores = {{"PCOD_EMPR", Variant(Application().Tag())},
                                {"PCOD_EMPL", dtm.IncapField("cod_empl").Value()},
                                {"PNRO_CONT", dtm.IncapField("nro_cont").Value()},
                                {"PFEC_DESD", dtm.IncapField("FEC_DESD").Value()}};
  const std::string grupo = Trim(dtm.IncapField("GRU_ENFE").AsString());
  const std::string cambioGrupo = Trim(dtm.IncapField("CAM_GRUE").AsString());
  // The type condition is dropped only when all three hold: a group is set, CAM_GRUE is 'S' and
  // the box is checked. With group "A", CAM_GRUE 'S' and the box checked, neither type nor group
  // restricts the list.
  if (grupo.empty() || cambioGrupo != "S" || !ChkCamTipInca->Checked()) {
    sql.Add("  AND TIP_INCA = :PTIP_INCA");
    valores.emplace_back("PTIP_INCA", dtm.IncapField("tip_inca").Value());
  }
  // Without a disease group the diagnosis takes its place as the link between both incapacities.
  // With group "A" and CAM_GRUE 'N' the group must match instead; with a group and any other
  // CAM_GRUE, neither condition is added.
  if (grupo.empty()) {
    sql.Add("  AND COD_DIAR = :PCOD_DIAR");
    valores.emplace_back("PCOD_DIAR", dtm.IncapField("COD_DIAR").Value());
  } else if (cambioGrupo == "N") {
    sql.Add("  AND GRU_ENFE = :PGRU_ENFE");
    valores.emplace_back("PGRU_ENFE", Variant(grupo));
  }
  // Keeps the reclassified incapacity from being offered as its own predecessor.
  if (reclasificada && !numeroReclasificado.empty()) {
    sql.Add("  AND NUM_RESO <> :PNUM_IREC");
    valores.emplace_back("PNUM_IREC", Variant(numeroReclasificado));
  }
  if (dtm.gZ0000224) sql.Add("  AND EST_INCA = 'A'");
  // The extension rule of IND_PRGA looks the predecessor up by gInRmtInca while gBoLupaProrroga
  // is set, so the sequence must be there before IND_PRGA is written: the dialog only chooses,
  // and the three destination fields are written here, in their order, once it is known. A
  // cancelled choice leaves no sequence of an earlier pick behind.
  dtm.gInRmtInca = 0;
  if (!AbrirCapturaValores(*ZPNumPror, valores)) return;
  const TStringList& elegidos = ZPNumPror->Valores;
  const int destinos = ZPNumPror->Destino.Count();
  // The sequence sits one place after the destinations, so three destinations need at least four
  // values; with fewer, nothing is written.
  if (elegidos.Count() <= destinos) return;
  // Values "1001", "50000", "N", "77" give sequence 77 here, and the loop below then writes 1001,
  // 50000 and N. Text that is not a number raises before any field has changed.
  dtm.gInRmtInca = StrToInt(Trim(elegidos[destinos]));
  TDataSet& incap = DataSetDe(*ZPNumPror);
  // Tested again after the dialog: if the record is no longer being edited, the choice is not
  // written.
  if (incap.State() != dsEdit && incap.State() != dsInsert) return;
  for (int i = 0; i < destinos; ++i)
    incap.FieldByName(Trim(ZPNumPror->Destino[i])).SetAsString(elegidos[i]);
}

void TfrmNmIncap::ZPFNumIntrClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  TDataSet& incap = DataSetDe(*ZPFNumIntr);
  // The copy writes a whole incapacity, its sequence included: only a new record takes it (on an
  // empty list, Edit starts one).
  if (incap.State() == dsEdit || (incap.State() == dsBrowse && !incap.IsEmpty()))
    throw Exception(kSoloNuevo);
  AsegurarEdicion(incap);
  // A second test after Edit: only a dataset that really ended up inserting goes on to the copy.
  if (incap.State() != dsInsert) throw Exception(kSoloNuevo);
  TField& contrato = dtm.IncapField("nro_cont");
  TField& empleado = dtm.IncapField("cod_empl");
  if (contrato.IsNull() || empleado.IsNull()) throw Exception(kSinEmpleado);

  // These columns are still selected, since RMT_INCA identifies the chosen row afterwards; they
  // are only kept out of the query by example.
  TExclusionesCaptura exclusiones({"RMT_INCA", "COD_CONC", "COD_DIAR", "COD_ENTI"});
  if (Captura) Captura->OcultarColumna(0);
  Lineas(ZPFNumIntr->SQL,
         {"SELECT RMT_INCA, COD_CONC, COD_DIAR, NUM_RESO, NUM_DIAS, FEC_DESD, FEC_HAST, FEC_INIC,",
          "  COD_ENTI", "FROM NM_INCAP",
          "WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL AND NRO_CONT = :PNRO_CONT",
          "  AND TRA_CRIP = 'S'"});
  // Employee and contract are read once, before the dialog, so the later fetch uses the same pair
  // that filtered the list, even if the record changes meanwhile.
  const Variant codEmpl = empleado.Value();
  const Variant nroCont = contrato.Value();
  if (!AbrirCaptura(*ZPFNumIntr, {{"PCOD_EMPR", Variant(EmpresaSesion())},
                                  {"PCOD_EMPL", codEmpl},
                                  {"PNRO_CONT", nroCont}}))
    return;
  // An accepted dialog may still bring no values; there is then no sequence to fetch.
  if (ZPFNumIntr->Valores.IsEmpty()) return;

  SClientDataSet& stored = *dtm.QryNmIncapC;
  // The list carries nine columns and the copy needs many more, so the full row is fetched again
  // by its sequence, employee and contract. The values are passed by position, so their order must
  // stay that of the query's parameters.
  Libre().ReConsultar(stored, {Variant(Application().Tag()),
                               Variant(StrToIntDef(ZPFNumIntr->Valores[0], 0)), codEmpl, nroCont});
  // Covers a row that disappeared between listing it and fetching it; the check comes before any
  // field of the new record is copied.
  if (stored.IsEmpty()) throw Exception(kFuenteAusente);
  // Created only once the source row is known to exist, and destroyed after the loop or when a
  // field raises. Without it, the stored values of these three fields would trigger their own
  // handlers in the middle of the copy.
  TReglasSuspendidas suspendidas(dtm.IncapField("num_reso"), dtm.IncapField("fec_radi"),
                                 dtm.IncapField("des_di31"));
  for (const TLineaCopia& l : kCopia) CopiarLinea(l, stored, incap);
}

// ---- Recovery claim -------------------------------------------------------------------------

void TfrmNmIncap::ZPFNmRecinClick(TComponent* /*Sender*/) {
  TDtmNmIncap& dtm = Dtm();
  SClientDataSet& incap = *dtm.QryNmIncap;
  // The server works from the key values sent below, so pending changes on screen must be applied
  // first. Unlike the other list buttons, this one never starts an edit.
  if (incap.State() == dsEdit || incap.State() == dsInsert) throw Exception(kRecobroEnEdicion);
  if (!incap.Active() || incap.IsEmpty()) throw Exception(kRecobroSinDatos);
  // All these fields must have a value before the dialog opens, including ones not sent to the
  // server; the first null found stops the association.
  for (const char* f : {"cod_empl", "nro_cont", "cod_conc", "IND_PRGA", "num_reso", "num_dias",
                        "cod_enti", "FEC_DESD", "fec_hast", "BAS_LIQU", "val_inca", "EST_INCA"})
    if (dtm.IncapField(f).IsNull()) throw Exception(kRecobroSinDatos);

  const int empresa = Application().Tag();
  // Offers the claims of this employee and contract that are not marked as associated and have no
  // detail row with EST_INCA 'A' and IND_INCA 'C'.
  Lineas(ZPFNmRecin->SQL,
         {"SELECT R.RMT_RECI, R.NUM_DIAS, R.FEC_INIC, R.FEC_FINA, R.FEC_NOTI, R.COD_EMRE,",
          "  B.NOM_EMPL, B.APE_EMPL", "FROM NM_RECIN R",
          "INNER JOIN BI_EMPLE B ON B.COD_EMPR = R.COD_EMPR AND B.COD_EMPL = R.COD_EMRE",
          "WHERE R.COD_EMPR = :PCOD_EMPR AND R.COD_EMPL = :PCOD_EMPL AND R.NRO_CONT = :PNRO_CONT",
          "  AND R.INC_ASOC <> 'S'",
          "  AND NOT EXISTS (SELECT 1 FROM NM_DETIN D WHERE D.COD_EMPR = R.COD_EMPR",
          "    AND D.RMT_RECI = R.RMT_RECI AND D.EST_INCA = 'A' AND D.IND_INCA = 'C')"});
  // Everything from the dialog to the server call is inside, so its errors reach the user with the
  // same prefix. A cancelled dialog simply returns and shows no message.
  try {
    if (!AbrirCapturaValores(*ZPFNmRecin, {{"PCOD_EMPR", Variant(empresa)},
                                           {"PCOD_EMPL", dtm.IncapField("cod_empl").Value()},
                                           {"PNRO_CONT", dtm.IncapField("nro_cont").Value()}}))
      return;
    const TStringList& v = ZPFNmRecin->Valores;
    // Position 0 is read as the claim number, 1 as its start date and 2 as its end date, so fewer
    // than three values cannot be checked.
    if (v.Count() < 3) throw Exception("El registro de recobro elegido no trae sus fechas");
    // Both ends must match exactly. A claim from 1 to 10 March against an incapacity from 1 to 12
    // March passes the first comparison, fails the second and is refused before the server is
    // called.
    if (StrToDate(v[1]) != dtm.IncapField("FEC_DESD").AsDateTime() ||
        StrToDate(v[2]) != dtm.IncapField("fec_hast").AsDateTime())
      throw Exception(kRecobroFechas);
    const int reclamo = StrToInt(Trim(v[0]));
    // The claim, its incapacity and recovery details and the movement are written by the server
    // in one transaction, which checks the claim again.
    Variant entradas =
        VarArrayOf({Variant(empresa), dtm.IncapField("rmt_inca").Value(),
                    dtm.IncapField("cod_empl").Value(), dtm.IncapField("nro_cont").Value(),
                    Variant(reclamo), Variant(AuEps180Autorizado), Variant::Date(Now())});
    Variant salidas;
    std::string error;
    // Any result other than 0 is a failure; the error text filled in by the call becomes the
    // message and is given the prefix below.
    if (ExecRemoteFunction("AsociarRecobroIncapacidad", entradas, salidas, error) != 0)
      throw Exception(error);
  } catch (const EAbort&) {
    // EAbort is the silent exception and derives from Exception, so it needs its own handler
    // placed first; otherwise it would be wrapped below and shown as an error.
    throw;
  } catch (const Exception& e) {
    throw Exception(std::string(kRecobroError) + "\r" + e.Message());
  }
  // Reached only when the server call returned 0.
  ShowMessage("Registro de Recobro de Incapacidades Asociado!!!");
}

// ---- Date buttons ---------------------------------------------------------------------------

namespace {

// Returns null for a button without a data source, or whose source has no dataset; the date
// handlers then skip the edit.
TDataSet* DataSetDeFecha(TZsFecha& b) {
  return b.GetDataSource() ? b.GetDataSource()->DataSet() : nullptr;
}

}  // namespace

// Differs from the other date buttons: the exit rule of the start-date edit runs after the record
// is put in edit mode, and it runs even when the button has no dataset.
void TfrmNmIncap::ZsFecha1Click(TComponent* Sender) {
  if (TDataSet* ds = DataSetDeFecha(*ZsFecha1)) AsegurarEdicion(*ds);
  // As leaving the start-date edit: the extension rules run again for a checked box without a
  // number.
  DBEfec_desdExit(Sender);
}

// Like the handlers below, it only makes sure the record can be modified; no date is written here.
void TfrmNmIncap::ZsFecha2Click(TComponent* /*Sender*/) {
  if (TDataSet* ds = DataSetDeFecha(*ZsFecha2)) AsegurarEdicion(*ds);
}

void TfrmNmIncap::ZsFecha3Click(TComponent* /*Sender*/) {
  if (TDataSet* ds = DataSetDeFecha(*ZsFecha3)) AsegurarEdicion(*ds);
}

void TfrmNmIncap::ZsFecha4Click(TComponent* /*Sender*/) {
  if (TDataSet* ds = DataSetDeFecha(*ZsFecha4)) AsegurarEdicion(*ds);
}

void TfrmNmIncap::ZsFecFlacClick(TComponent* /*Sender*/) {
  if (TDataSet* ds = DataSetDeFecha(*ZsFecFlac)) AsegurarEdicion(*ds);
}

void TfrmNmIncap::ZsFecEmidClick(TComponent* /*Sender*/) {
  if (TDataSet* ds = DataSetDeFecha(*ZsFecEmid)) AsegurarEdicion(*ds);
}

}  // namespace zn

// Lists of TfrmNmIncap's controls: code combo texts and codes, the radio group's items and
// values, the test functions, and the streamed settings of the pickers.
#include <initializer_list>
#include <string>

#include "platform/host/pickers.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"

namespace zn {

namespace {

// Clears the list before adding, so a second call replaces the lines instead of doubling them; an
// empty `lines`, as for the Titulos of ZPNumPror, leaves the list empty.
void Fill(TStringList& list, std::initializer_list<const char*> lines) {
  list.Clear();
  for (const char* line : lines) list.Add(line);
}

// One row of the table below. Member is a pointer to member, so the table can be a constant that
// names no form instance and is applied to one with this->*. The initializer lists only refer to
// their elements, which here live as long as kPickers; copying a row does not copy them.
struct TPickerSpec {
  TZPField* TfrmNmIncap::*Member;
  const char* Titulo;
  std::initializer_list<const char*> Variables;
  // Lined up with Variables by position: ZPFNumIrec has NUM_RESO first in Variables and NUM_IREC
  // first here, so inserting or moving a name in one list needs the same change in the other.
  // Empty for a picker without destination fields, such as ZPFldAtep.
  std::initializer_list<const char*> Destino;
  // Counted apart from Variables: ZPFldCod_conc has one variable and three titles.
  std::initializer_list<const char*> Titulos;
};

// clang-format off
const TPickerSpec kPickers[] = {
  {&TfrmNmIncap::ZPField1, " Listado de Empleados",
   {"nro_cont", "cod_empl", "ape_empl", "nom_empl", "cod_inte"},
   {"nro_cont", "cod_empl", "DtfApeEmpl", "DtfNomEmpl", "DtfCodInte"},
   {"Contrato", "Identificación", "Apellidos", "Nombres", "Código Interno"}},
  {&TfrmNmIncap::ZPField2, "Códigos de Diagnóstico",
   {"COD_DIAG", "NOM_DIAG"}, {"COD_DIAR", "DtfNmbDiagnostico"},
   {"Código", "Nombre de Diagnóstico"}},
  {&TfrmNmIncap::ZPFldCod_conc, " Lista de Valores",
   {"cod_conc"}, {"cod_conc"}, {"Concepto", "Descripción", "Tipo "}},
  {&TfrmNmIncap::ZPFldcod_enti, " Lista de Valores",
   {"cod_enti"}, {"cod_enti"}, {"Entidad", "Nombre Entidad"}},
  {&TfrmNmIncap::ZPFNumIrec, " Listado de Incapacidades",
   {"NUM_RESO", "NUM_DIAS", "FEC_DESD", "FEC_HAST", "FEC_INIC"},
   {"NUM_IREC", "NUM_DIAS", "FEC_DESD", "FEC_HAST", "FEC_INIC"},
   {"Número Incapacidad", "Número Días", "Fecha Desde", "Fecha Hasta", "Fecha Inicio/Pago",
    "Entidad"}},
  {&TfrmNmIncap::ZPFldAtep, " Lista de Registro ATEP",
   {"RMT_ACCI", "NUM_FORM", "FEC_ATEP"}, {},
   {"Consecutivo ATEP", "Formulario", "Fecha ATEP", "Identificación", "Nombres", "Apellidos",
    "Nro. Contrato"}},
  {&TfrmNmIncap::ZPFldCodCoip, " Lista de Valores",
   {"cod_coip"}, {"cod_coip"}, {"Código", "Nombre"}},
  {&TfrmNmIncap::ZPNumPror, " Lista de Valores ",
   {"NUM_RESO", "BAS_LIQU", "IND_PRGA"}, {"NUM_INPR", "BAS_LIQU", "IND_PRGA"}, {}},
  {&TfrmNmIncap::ZPFNumIntr, " Listado de Incapacidades",
   {"RMT_INCA", "COD_CONC", "COD_DIAR", "NUM_RESO", "NUM_DIAS", "FEC_DESD", "FEC_HAST",
    "FEC_INIC", "COD_ENTI"},
   {"RMT_INCA", "COD_CONC", "COD_DIAR", "NRO_INTR", "NUM_DIAS", "FEC_DESD", "FEC_HAST",
    "FEC_INIC", "COD_ENTI"}, {}},
  {&TfrmNmIncap::ZPFNmRecin, " Lista de Registros de Recobro de Incapacidades ",
   {"RMT_RECI", "FEC_INIC", "FEC_FINA"}, {},
   {"Secuencial Recobro", "Número Días", "Fecha Inicio", "Fecha Final", "Fecha Notificación",
    "Empleado Registra", "Nombres", "Apellidos"}},
};
// clang-format on

// Date buttons and the fields they write.
const struct {
  TZsFecha* TfrmNmIncap::*Member;
  const char* Field;
} kDateButtons[] = {
    {&TfrmNmIncap::ZsFecha1, "fec_desd"},  {&TfrmNmIncap::ZsFecha2, "fec_hast"},
    {&TfrmNmIncap::ZsFecha3, "fec_inic"},  {&TfrmNmIncap::ZsFecha4, "fec_radi"},
    {&TfrmNmIncap::ZsFecFlac, "FEC_FLAC"}, {&TfrmNmIncap::ZsFecEmid, "FEC_EMID"},
    {&TfrmNmIncap::ZsFecha5, "FEC_RESO"},
};

}  // namespace

// Writes through the control pointers without testing them, so the controls must have been created
// before the call.
void TfrmNmIncap::SetupItems() {
  Fill(DBCmbConTing->Items(),
       {"EC - Enfermedad común", "AC - Accidente común", "AT - Accidente de trabajo",
        "MA - Maternidad", "AR - Accidente de tránsito", "EM - Salud mental"});
  // Must keep the order of the items above: index 2 is "AT - Accidente de trabajo" there and "AT"
  // here.
  Fill(DBCmbConTing->Codigos, {"EC", "AC", "AT", "MA", "AR", "EM"});
  Fill(DBCmbTipAmed->Items(), {"N - No Aplica", "C - Consulta Externa", "E - Emergencia",
                               "H - Hospitalización", "I - Intervención Quirúrgica"});
  Fill(DBCmbTipAmed->Codigos, {"N", "C", "E", "H", "I"});
  Fill(DBCmbEstInca->Items(), {"Pendiente", "Aprobada", "No Aprobada", "Cancelada"});
  // These captions do not show their code, so position alone ties them: index 2 is "No Aprobada"
  // and N, index 3 is "Cancelada" and C.
  Fill(DBCmbEstInca->Codigos, {"P", "A", "N", "C"});
  // The incapacity types depend on the country: the company change fills them.

  Fill(DbRgpTiplicp->Items(), {"Flexible", "Compartida"});
  Fill(DbRgpTiplicp->Values(), {"F", "C"});

  Fill(CmbFunciones->Items(), {"gestionarFlujo / aprobacion", "gestionarFlujo / no aprobacion",
                               "AgregarRegistro / flujo", "Actualizar Registro"});

  // Without the data module the pickers get a null DataSet and so no destination, which is why the
  // module has to exist before this call.
  TDataSet* incap = DtmNmIncap ? DtmNmIncap->QryNmIncap : nullptr;
  for (const TPickerSpec& p : kPickers) {
    TZPField& picker = *(this->*p.Member);
    picker.Titulo = p.Titulo;
    Fill(picker.Variables, p.Variables);
    Fill(picker.Destino, p.Destino);
    Fill(picker.Titulos, p.Titulos);
    // Set even when Destino is empty: for a picker without a Servidor, the runner takes the remote
    // server from this dataset if it is a client dataset.
    picker.DataSet = incap;
  }
  // The one picker given a server here; it takes precedence over the server of DataSet.
  ZPFldAtep->Servidor = DCOMCnction;

  for (const auto& d : kDateButtons) {
    (this->*d.Member)->SetDataSource(dtsFrm);
    (this->*d.Member)->SetDataField(d.Field);
  }
}

}  // namespace zn

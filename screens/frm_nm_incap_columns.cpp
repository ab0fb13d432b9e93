// The 56 columns of TfrmNmIncap's list grid DBGFrm, by index.
#include <initializer_list>

#include "screens/frm_nm_incap.h"
#include "screens/frm_nm_incap_widgets.h"

namespace zn {

namespace {

// The flags are separate bits, joined with | and tested with &. ind_prga carries 1 | 2 = 3, so it
// is read-only and grey, while nro_cont carries 1 and keeps clInfoBk. The values belong to this
// table alone: kReadOnly is 1 here and 4 in the controls table.
enum : unsigned {
  kReadOnly = 1,
  kBtnFace = 2,   // colour clBtnFace instead of clInfoBk
  kEllipsis = 4,  // an ellipsis button (the server calculations)
};

struct TColumnSpec {
  const char* Field;
  unsigned Flags;
  // An initializer_list only points at its items, so copying a TColumnSpec shares the array behind
  // the table entry and does not duplicate it.
  std::initializer_list<const char*> PickList;
  const char* Title = nullptr;  // nullptr: the field's display label
  int Width = 0;                // 0: the field's display width
};

// clang-format off
const TColumnSpec kColumns[] = {
  /*  0 */ {"nro_cont", kReadOnly, {}},
  /*  1 */ {"cod_empl", 0, {}},
  /*  2 */ {"DtfNomEmpl", 0, {}},
  /*  3 */ {"DtfApeEmpl", 0, {}},
  /*  4 */ {"DtfCodInte", 0, {}},
  /*  5 */ {"cod_conc", 0, {}},
  /*  6 */ {"DtfNmbConce", 0, {}},
  /*  7 */ {"ind_prga", kReadOnly | kBtnFace, {"SI", "NO"}},
  /*  8 */ {"ind_pago", 0, {}},
  /*  9 */ {"num_reso", 0, {}},
  /* 10 */ {"num_inpr", 0, {}},
  /* 11 */ {"num_dias", 0, {}},
  /* 12 */ {"num_diat", kReadOnly | kBtnFace, {}},
  /* 13 */ {"tip_inca", 0, {}},
  /* 14 */ {"fec_desd", kEllipsis, {}},
  /* 15 */ {"fec_hast", kEllipsis, {}},
  /* 16 */ {"bas_liqu", kEllipsis, {}},
  /* 17 */ {"val_inca", kEllipsis, {}},
  /* 18 */ {"cod_diag", 0, {}},
  /* 19 */ {"DtfNmbEntidad", 0, {}},
  /* 20 */ {"cod_enti", 0, {}},
  /* 21 */ {"fec_inic", kEllipsis, {}},
  /* 22 */ {"fec_radi", kEllipsis, {}},
  /* 23 */ {"num_radi", 0, {}},
  /* 24 */ {"obs_erva", 0, {}},
  /* 25 */ {"SUS_PATR", 0, {"N - No", "S - Si"}},
  /* 26 */ {"GRU_ENFE", 0, {}},
  /* 27 */ {"DtfDiasAno", 0, {}},
  /* 28 */ {"COD_COIP", 0, {}},
  /* 29 */ {"DtfNmbIPS", 0, {}},
  /* 30 */ {"IND_CORR", 0, {}},
  /* 31 */ {"BAS_LIQC", 0, {}},
  /* 32 */ {"VAL_CORR", 0, {}},
  /* 33 */ {"DIF_BALI", 0, {}},
  /* 34 */ {"DIF_VALI", 0, {}},
  /* 35 */ {"FEC_D180", kReadOnly, {}},
  /* 36 */ {"FEC_CUMP", 0, {}},
  /* 37 */ {"FEC_RESO", 0, {}},
  /* 38 */ {"NRO_RESO", 0, {}},
  /* 39 */ {"CAM_GRUE", 0, {}},
  /* 40 */ {"TRA_CRIP", 0, {}},
  /* 41 */ {"DtfCodPare", 0, {}},
  /* 42 */ {"DtfNomPare", 0, {}, "Nombre Parámetro Específico"},
  /* 43 */ {"REQ_HOSP", 0, {"S", "N"}},
  /* 44 */ {"TIP_LICP", 0, {}},
  /* 45 */ {"NUM_LICP", 0, {}},
  /* 46 */ {"OBS_SOLI", 0, {}},
  /* 47 */ {"NRO_INTR", 0, {}},
  /* 48 */ {"CON_TING", 0, {"EC - Enfermedad común", "AC - Accidente común",
                            "AT - Accidente de trabajo", "MA - Maternidad",
                            "AR - Accidente de tránsito", "EM - Salud mental"}},
  /* 49 */ {"TIP_AMED", 0, {"N - No Aplica", "C - Consulta Externa", "E - Emergencia",
                            "H - Hospitalización", "I - Intervención Quirúrgica"}},
  /* 50 */ {"FEC_EMID", kEllipsis, {}},
  /* 51 */ {"ENT_PART", 0, {"Si", "No"}},
  /* 52 */ {"RUC_CASI", 0, {}},
  /* 53 */ {"DES_CASI", 0, {}, nullptr, 200},
  /* 54 */ {"COL_MEPE", 0, {}},
  /* 55 */ {"RET_HUSS", 0, {}},
};
// clang-format on

static_assert(std::size(kColumns) == 56);

}  // namespace

// Columns are appended in table order, so a row's place in kColumns is the index that NumCol
// returns. A row inserted in the middle shifts every later index, and a second call would append
// the whole set again.
void TfrmNmIncap::CreateColumns() {
  for (const TColumnSpec& spec : kColumns) {
    TColumn& col = *DBGFrm->Columns().Add();
    // NumCol compares this name case-sensitively, so the mixed spelling of the table matters:
    // "SUS_PATR" is found and "sus_patr" raises.
    col.SetFieldName(spec.Field);
    // This is only the starting colour. The state code later recolours the identity columns,
    // bas_liqu and val_inca.
    col.SetColor((spec.Flags & kBtnFace) ? clBtnFace : clInfoBk);
    col.SetReadOnly(spec.Flags & kReadOnly);
    for (const char* item : spec.PickList) col.PickList().Add(item);
    if (spec.Flags & kEllipsis) col.SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    if (spec.Title) col.Title().SetCaption(spec.Title);
    // Only DES_CASI sets a width, 200; a zero skips the call so that the field's display width
    // stays in force.
    if (spec.Width) col.SetWidth(spec.Width);
  }
}

}  // namespace zn

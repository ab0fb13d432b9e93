// The day milestones of a general-illness incapacity: when a save makes the chain's accumulated
// days cross 60, 120, 180 (184 in country 5), 360 or 541 days (340 in country 6), the user is told
// the date the milestone is reached and the record keeps it as its compliance date.
#include <string>

#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/date_time.h"
#include "rtl/sys_utils.h"

namespace zn {

void TDtmNmIncap::AsignarFechaCumplimiento(const std::string& pStCaption, double pFlDias) {
  const TDateTime fecha = IncapField("fec_hast").AsDateTime() - pFlDias;
  IncapField("FEC_CUMP").SetAsDateTime(fecha);
  if (auto* label = dynamic_cast<TLabel*>(rules::FormControl(*this, "LblFecCum2")))
    label->SetCaption(StringReplace(pStCaption, "180", IntToStr(gInNumDiaX180), rfReplaceAll));
  if (pStCaption == "Cumplimiento 180 días") IncapField("FEC_D180").SetAsDateTime(fecha);
}

void TDtmNmIncap::ValidarHitosIncapacidad() {
  // Without an end date there is no day to count back from.
  if (IncapField("fec_hast").IsNull()) return;
  const double t = IncapField("num_diat").AsFloat();
  const double n = IncapField("num_dias").AsFloat();
  const double x = gInNumDiaX180;
  const TDateTime hasta = IncapField("fec_hast").AsDateTime();
  auto fecha = [&](double dias) { return DateToStr(hasta - dias); };
  auto preguntar = [](const std::string& text) {
    return MessageDlg(text, TMsgDlgType::mtInformation, {mbYes, mbNo}) == mrYes;
  };

  if (gSmPaiEmpr == 6) {
    if (t < 340) return;
    const double d = t - 340;
    rules::PutServerFlag(*this, "AuEps180", true);
    if (preguntar("Se cumplen 11 meses y 10 días de incapacidad - 340 días " + fecha(d) +
                  " !!!Essalud dejará de abonar.  ¿Suspende pagos?"))
      rules::PutServerFlag(*this, "AuEps180", false);
    AsignarFechaCumplimiento("Fecha Cumplimiento", d);
    return;
  }

  // The first case whose range holds T; it acts only when this incapacity crossed it.
  double d = 0;
  std::string pregunta, caption;
  auto sesenta = [&](double dias) {
    d = dias;
    pregunta = "Se cumplen 60 días de Incapacidad - " + fecha(d) +
               " !!!. Desea Guardar la Fecha de Cumplimiento?";
    caption = "Cumplimiento 60 días";
  };
  if (t == 0) {
    if (n < 60) return;
    sesenta(n - 60);
  } else if (t >= 60 && t < 120) {
    if (t - n >= 60) return;
    sesenta(t - 60);
  } else if (t >= 120 && t < x) {
    if (t - n >= 120) return;
    d = t - 120;
    pregunta = "Se cumplen 120 días de Incapacidad - " + fecha(d) + " !!! Por parte de la " +
               gStNomEPS +
               " generar Concepto de Rehabilitación !!!. Desea Guardar la Fecha de Cumplimiento?";
    caption = "Cumplimiento 120 días";
  } else if (t >= x && t < 360) {
    if (t - n >= x) return;
    d = t - x;
    pregunta = "Los días Totales de la Incapacidad son iguales o mayores a " +
               IntToStr(gInNumDiaX180) + " dias, Desea guardar fecha de cumplimiento?";
    caption = "Cumplimiento 180 días";
  } else if (t >= 360 && t < 541) {
    if (t - n >= 360) return;
    d = t - 360;
    pregunta = "Se cumplen 360 días de Incapacidad - " + fecha(d) +
               " Verificar pérdida de Capacidad Laboral !!!. Desea Guardar la Fecha de "
               "Cumplimiento?";
    caption = "Cumplimiento 360 días";
  } else if (t >= 541) {
    d = t - 541;
    pregunta = "Cobro ante la " + gStNomEPS +
               "  desea volver a reanudar el pago según Decreto 1333 de 27 de Julio del 2018 - "
               "se reconocerá al 50% !!!. Desea Guardar la Fecha de Cumplimiento?";
    caption = "Cumplimiento 541 días";
  } else {
    return;
  }
  const bool guardar = gZ0000224 || preguntar(pregunta);
  if (guardar) AsignarFechaCumplimiento(caption, d);
}

}  // namespace zn

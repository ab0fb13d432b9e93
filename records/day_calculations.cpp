// Auxiliary day and date calculations of the incapacity data module: walks over the company
// calendar, day-31 tests on liquidated periods, the latest value of a fixed concept, incapacity
// novelties, the incapacity value by type and the two-month periods of a liquidation date.
// No rule of the module calls them; they are public operations for the module's callers.
#include <string>

#include "platform/host/gn_libre.h"
#include "platform/ui/application.h"
#include "records/dtm_nm_incap.h"
#include "records/rule_support.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

// Raised before a walk starts: the contract's group cannot be located, or the calendar query
// yields no rows.
constexpr const char* kSinCalendario = "No Existe Calendario Definido para esta Empresa!!!";
// Raised during a walk, when the calendar has rows but they run out before the requested end is
// reached.
constexpr const char* kCalendarioCorto =
    "No Existe Calendario Definido para Calculo de Días Habiles!!!";

// Trimming lets a padded flag match. A blank or any other text, lower-case "s" included, counts as
// not set.
bool IsS(const TField& f) {
  return Trim(f.AsString()) == "S";
}

}  // namespace

// Returns the larger of two amounts for the paid days: the legal minimum and the entity's
// percentage of the base, each taken as a thirtieth of the monthly figure per day. With a minimum
// of 900, a base of 3000, 60 percent and 3 days, the minimum gives 90 and the entity 180, so 180
// is returned; at 20 percent the entity gives 60 and the 90 wins. The percentage comes from the
// row QryNmPainc stands on, which the caller must have positioned.
double TDtmNmIncap::CalDias(const std::string& TipInca, long double SalMiniLeg,
                            long double NumDiasInc, long double NumDiasEmpl, double ValBase) {
  if (!Qry_GnEmpre->Active())
    rules::Reopen(*Qry_GnEmpre, {{"P_COD_EMPR", Variant(int32_t(Application().Tag()))}});
  // The override replaces the caller's ValBase only when it is positive; at zero the passed base
  // stays in force.
  if (Qry_GnEmpre->FieldByName("pai_empr").AsInteger() == 5 && gDoValBasMex > 0)
    ValBase = gDoValBasMex;
  // The first four types leave out the days borne by the employer, while LMA pays the full length.
  // A type outside this list is worth 0, without the minimum being applied.
  long double days = 0;
  if (TipInca == "IGE" || TipInca == "IGH" || TipInca == "ATR" || TipInca == "EPR")
    days = NumDiasInc - NumDiasEmpl;
  else if (TipInca == "LMA")
    days = NumDiasInc;
  else
    return 0;
  const long double minimum = SalMiniLeg / 30 * days;
  const long double entity =
      (QryNmPainc->FieldByName("por_enti").AsFloat() / 100.0L) * (ValBase / 30.0L * days);
  return double(minimum > entity ? minimum : entity);
}

// Opens the calendar for one type and start date, and throws rather than hand an empty dataset to
// a walk. The filter is replaced before the query is reopened so that the emptiness test sees the
// rows of the type just asked for.
void TDtmNmIncap::AbrirCalendario(int tipc, const std::string& initial, TDateTime from) {
  // SumarDiasHabiles leaves a filter of its own calendar on the dataset; the other walks go back
  // to the streamed one, or they would find no row of another calendar type.
  QryGnCalen->SetFilter("cod_tipc > 0");
  QryGnCalen->SetFiltered(true);
  rules::Reopen(*QryGnCalen, {{"PSM_COD_EMPR", Variant(int32_t(Application().Tag()))},
                              {"PSM_COD_TIPC", Variant(int32_t(tipc))},
                              {"PDT_FEC_CALE", Variant::Date(from)},
                              {"PST_INI_TIPC", Variant(initial)}});
  if (QryGnCalen->IsEmpty()) throw Exception(kSinCalendario);
}

// Positions QryNmGprot on the contract's prototype group. A contract whose group the company
// does not have has no calendar either (the walk never reads another group's row).
static void UbicarGrupo(TDtmNmIncap& dtm) {
  // Opened only when closed, so repeated calls reuse the loaded groups and just move the cursor.
  if (!dtm.QryNmGprot->Active())
    rules::Reopen(*dtm.QryNmGprot, {{"pcodempr", Variant(int32_t(Application().Tag()))}});
  const Variant group = dtm.QryNmContr->FieldByName("cod_gpro").Value();
  if (group.IsNullOrEmpty() || !dtm.QryNmGprot->Locate("cod_gpro", group))
    throw Exception(kSinCalendario);
}

// Counts the working rows up to pDtFecFina and converts them to hours by the contract's pay type.
// The loop compares dates row by row and stops at the first later one, so it relies on the rows
// coming in date order.
void TDtmNmIncap::CalcularDiasReales(TDateTime pDtFecInic, TDateTime pDtFecFina,
                                     int16_t& pSmDiaHabil, long double& pExNumHora) {
  // Both results are cleared first, so they hold zero rather than the caller's old values if the
  // group or calendar lookup throws.
  pSmDiaHabil = 0;
  pExNumHora = 0;
  UbicarGrupo(*this);
  const int tipc = QryNmGprot->FieldByName(gActVacadia ? "cal_vaca" : "cal_norm").AsInteger();
  AbrirCalendario(tipc, QryNmGprot->FieldByName("ini_caln").AsString(), pDtFecInic);
  // The special company counts every calendar day.
  const bool todos = !gStNIT.empty() && gStNIT == gStNitEspecial;
  TField& fecha = QryGnCalen->FieldByName("fec_cale");
  TField& labor = QryGnCalen->FieldByName("ind_labo");
  QryGnCalen->First();
  // Testing Eof in the condition sends an exhausted calendar into the body, where it throws; a
  // plain stop at Eof would return a short count as if it were complete. The normal exit is
  // therefore a row dated after pDtFecFina.
  while (QryGnCalen->Eof() || fecha.AsDateTime() <= pDtFecFina) {
    if (QryGnCalen->Eof()) throw Exception(kCalendarioCorto);
    const std::string ind = Trim(labor.AsString());
    if (ind == "S" || (ind == "N" && todos)) ++pSmDiaHabil;
    QryGnCalen->Next();
  }
  // For 5 days, "C" gives 40 hours, "M" or "P" gives 20, and a numeric text such as "6" is read as
  // hours per day and gives 30. Blank or non-numeric text leaves the hours at 0.
  const std::string remu = Trim(QryNmContr->FieldByName("tip_remu").AsString());
  if (remu == "C") {
    pExNumHora = pSmDiaHabil * 8.0L;
  } else if (remu == "M" || remu == "P") {
    pExNumHora = pSmDiaHabil * 4.0L;
  } else if (!remu.empty()) {
    double hours = 0;
    if (TryStrToFloat(remu, hours)) pExNumHora = pSmDiaHabil * static_cast<long double>(hours);
  }
}

// Finds the date on which the given number of working days is completed, and how many calendar
// rows that takes. With rows from a Friday, a weekend marked as not working and 3 days asked,
// Friday, Monday and Tuesday count: the end is Tuesday and pSmNumDias is 5.
void TDtmNmIncap::CalcularFecha(TDateTime pDtFecInic, int16_t pSmDiaHabil,
                                TDateTime& pDtFecFina, int16_t& pSmNumDias) {
  UbicarGrupo(*this);
  const int tipc = QryNmGprot->FieldByName(gActVacadia ? "cal_vaca" : "cal_norm").AsInteger();
  AbrirCalendario(tipc, QryNmGprot->FieldByName("ini_caln").AsString(), pDtFecInic);
  int counter = 1;
  int days = 0;
  TField& fecha = QryGnCalen->FieldByName("fec_cale");
  TField& labor = QryGnCalen->FieldByName("ind_labo");
  // The counter starts at 1 and passes pSmDiaHabil on the last working row needed. With zero or
  // fewer days no row is read: pDtFecFina keeps the caller's value and pSmNumDias becomes 0.
  for (QryGnCalen->First(); counter <= pSmDiaHabil; QryGnCalen->Next()) {
    if (QryGnCalen->Eof()) throw Exception(kCalendarioCorto);
    if (IsS(labor)) ++counter;
    ++days;
    pDtFecFina = fecha.AsDateTime();
  }
  pSmNumDias = int16_t(days);
}

// Same walk as CalcularFecha, but each row counts whether working or not, and the normal calendar
// is used whatever gActVacadia says. On success with a positive request, pSmNumDias equals
// pSmDiaHabil.
void TDtmNmIncap::CalcularFechaAusen(TDateTime pDtFecInic, int16_t pSmDiaHabil,
                                     TDateTime& pDtFecFina, int16_t& pSmNumDias) {
  UbicarGrupo(*this);
  AbrirCalendario(QryNmGprot->FieldByName("cal_norm").AsInteger(),
                  QryNmGprot->FieldByName("ini_caln").AsString(), pDtFecInic);
  int counter = 1;
  int days = 0;
  TField& fecha = QryGnCalen->FieldByName("fec_cale");
  for (QryGnCalen->First(); counter <= pSmDiaHabil; QryGnCalen->Next()) {
    if (QryGnCalen->Eof()) throw Exception(kCalendarioCorto);
    ++counter;
    ++days;
    pDtFecFina = fecha.AsDateTime();
  }
  pSmNumDias = int16_t(days);
}

// Returns the date of the Nth working row of the vacation calendar. The start date itself can be
// the first: one day from a working date gives that same date, and one day from a Saturday marked
// as not working gives the next working row. A count of zero or less returns the zero date.
TDateTime TDtmNmIncap::SumarDiasHabiles(TDateTime pDtFecCalc, int16_t pSmNumDias) {
  TDateTime result = 0;
  UbicarGrupo(*this);
  const int tipc = QryNmGprot->FieldByName("cal_vaca").AsInteger();
  const std::string initial = QryNmGprot->FieldByName("ini_calv").AsString();
  rules::Reopen(*QryGnCalen, {{"PSM_COD_EMPR", Variant(int32_t(Application().Tag()))},
                              {"PSM_COD_TIPC", Variant(int32_t(tipc))},
                              {"PDT_FEC_CALE", Variant::Date(pDtFecCalc)},
                              {"PST_INI_TIPC", Variant(initial)}});
  // The rows of the vacation calendar from the date on; the filter stays for later walks.
  QryGnCalen->SetFilter("cod_tipc = " + std::to_string(tipc) + " and fec_cale >= " +
                        QuotedStr(FormatDateTime("yyyy-mm-dd", pDtFecCalc)) +
                        " and ini_tipc = " + QuotedStr(initial));
  QryGnCalen->SetFiltered(true);
  if (QryGnCalen->IsEmpty()) throw Exception(kSinCalendario);
  TField& fecha = QryGnCalen->FieldByName("FEC_CALE");
  TField& labor = QryGnCalen->FieldByName("ind_labo");
  for (QryGnCalen->First(); pSmNumDias > 0; QryGnCalen->Next()) {
    if (QryGnCalen->Eof()) throw Exception(kCalendarioCorto);
    if (IsS(labor)) {
      result = fecha.AsDateTime();
      --pSmNumDias;
    }
  }
  return result;
}

// Looks for a row dated exactly pDtFecha with either novelty column marked. QryTemporal is shared
// by several methods here, so it is closed before its text changes and again once the answer is
// taken.
bool TDtmNmIncap::ExisteNovedadIncapacidad(long double pExCodEmpl, TDateTime pDtFecha) {
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT IGE_NOVE, IMA_NOVE FROM NM_AUTOL WHERE COD_EMPR = :cod_empr AND COD_EMPL = "
      ":cod_empl AND FEC_PROC = :fecproc AND TIP_PLAN IN ('C', 'N') AND (IGE_NOVE = 'X' OR "
      "IMA_NOVE = 'X')");
  rules::Reopen(*QryTemporal, {{"cod_empr", Variant(int32_t(rules::SessionCompany(*this)))},
                               {"cod_empl", Variant(double(pExCodEmpl))},
                               {"fecproc", Variant::Date(pDtFecha)}});
  const bool found = !QryTemporal->IsEmpty();
  QryTemporal->Close();
  return found;
}

// Checks two dates: the end of the month in which the period starts, and the period's own end.
// From 16 January to 15 February the 31st of January lies inside, so the result is true; from 1 to
// 30 January it falls after the end, so it is false.
bool TDtmNmIncap::ExisteDia31enFechas(TDateTime pFecInic, TDateTime pFecFina) {
  if (!QryNmEparc->Active())
    rules::Reopen(*QryNmEparc, {{"CODEMPR", Variant(int32_t(Application().Tag()))}});
  // This setting switches the day-31 rule for the two liquidated-period tests below as well:
  // unless it is "S", they return false whatever the dates.
  if (!IsS(QryNmEparc->FieldByName("INC_D31N"))) return false;
  const TDtmGnLibre& libre = GnLibre();
  const TDateTime last = libre.UltimoDiaDelMes(pFecInic);
  return (libre.Day(last) == 31 && last <= pFecFina) || libre.Day(pFecFina) == 31;
}

// Tests the liquidated period that ends exactly on pDtFecInic; with no such period the result is
// false.
bool TDtmNmIncap::VerificaContinuidadEnDias(int16_t pSmCodEmpr, long double pExCodEmpl,
                                            const std::string& pStNroCont,
                                            TDateTime pDtFecInic) {
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT * FROM NM_DIASN WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND "
      "NRO_CONT = :P_NRO_CONT AND FEC_HAST = :P_FEC_INIC");
  rules::Reopen(*QryTemporal, {{"P_COD_EMPR", Variant(int32_t(pSmCodEmpr))},
                               {"P_COD_EMPL", Variant(double(pExCodEmpl))},
                               {"P_NRO_CONT", Variant(pStNroCont)},
                               {"P_FEC_INIC", Variant::Date(pDtFecInic)}});
  bool result = false;
  if (!QryTemporal->IsEmpty()) {
    QryTemporal->First();
    const TDateTime desde = QryTemporal->FieldByName("FEC_DESD").AsDateTime();
    const TDateTime hasta = QryTemporal->FieldByName("FEC_HAST").AsDateTime();
    // The dates were copied out first, and ExisteDia31enFechas works on other datasets, so
    // QryTemporal can stay open across the call.
    result = ExisteDia31enFechas(desde, hasta);
  }
  QryTemporal->Close();
  return result;
}

// Walks back through liquidated periods while each ends the day before the newer one starts, and
// stops at the first with a day 31. The latest period only supplies its start date and is not
// tested. With 16-30 April, 1-15 April and 16-31 March, the second has none and the third gives
// true; a gap between them would have ended the walk with false.
bool TDtmNmIncap::ExisteDesplazamientoDia31(int16_t pSmCodEmpr, long double pExCodEmpl,
                                            const std::string& pStNroCont,
                                            TDateTime pDtFecInic) {
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT COD_EMPL, NRO_CONT, FEC_DESD, FEC_HAST FROM NM_DIASN WHERE COD_EMPR = :P_COD_EMPR "
      "AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT AND FEC_HAST <= :P_FEC_INIC "
      "ORDER BY FEC_HAST DESC");
  rules::Reopen(*QryTemporal, {{"P_COD_EMPR", Variant(int32_t(pSmCodEmpr))},
                               {"P_COD_EMPL", Variant(double(pExCodEmpl))},
                               {"P_NRO_CONT", Variant(pStNroCont)},
                               {"P_FEC_INIC", Variant::Date(pDtFecInic)}});
  bool result = false;
  if (!QryTemporal->IsEmpty()) {
    // Periods that follow each other without a gap, from the latest back.
    TField& desde = QryTemporal->FieldByName("FEC_DESD");
    TField& hasta = QryTemporal->FieldByName("FEC_HAST");
    QryTemporal->First();
    while (true) {
      // Must be read before Next, because the field objects follow the cursor and would then give
      // the older period's start.
      const TDateTime newerStart = desde.AsDateTime();
      QryTemporal->Next();
      if (QryTemporal->Eof() || hasta.AsDateTime() + 1.0 != newerStart) break;
      if (ExisteDia31enFechas(desde.AsDateTime(), hasta.AsDateTime())) {
        result = true;
        break;
      }
    }
  }
  QryTemporal->Close();
  return result;
}

// Takes the value from the latest novelty dated on or before pDtFecPago, for the employee and
// contract of the current incapacity record. A result of 0 can mean either no such novelty or a
// stored zero.
double TDtmNmIncap::ValorOtroConceptoFijo(int16_t pSmNumConc, TDateTime pDtFecPago) {
  QryTemporal->Close();
  QryTemporal->SetCommandText(
      "SELECT VAL_CONC FROM NM_HOCOF WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL "
      "AND NRO_CONT = :P_NRO_CONT AND NUM_CONC = :P_NUM_CONC AND FEC_NOVE = (SELECT "
      "MAX(FEC_NOVE) FROM NM_HOCOF WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND "
      "NRO_CONT = :P_NRO_CONT AND NUM_CONC = :P_NUM_CONC AND FEC_NOVE <= :PDTFEC_NOVE)");
  rules::Reopen(*QryTemporal, {{"P_COD_EMPR", Variant(int32_t(rules::SessionCompany(*this)))},
                               {"P_COD_EMPL", IncapField("cod_empl").Value()},
                               {"P_NRO_CONT", IncapField("nro_cont").Value()},
                               {"P_NUM_CONC", Variant(int32_t(pSmNumConc))},
                               {"PDTFEC_NOVE", Variant::Date(pDtFecPago)}});
  double value = 0;
  if (!QryTemporal->IsEmpty()) {
    QryTemporal->First();
    value = QryTemporal->FieldByName("VAL_CONC").AsFloat();
  }
  QryTemporal->Close();
  return value;
}

// Gives two periods: pDtFecInic and pDtFecFina bound the previous pair of months, pDtFecInba and
// pDtFecFiba the pair containing the liquidation date. For 10 June 2024 the current pair runs from
// 1 May to 30 June and the previous one from 1 March to 30 April.
void TDtmNmIncap::FechasBimestreMexico(TDateTime pDtFecLiqu, TDateTime& pDtFecInic,
                                       TDateTime& pDtFecFina, TDateTime& pDtFecInba,
                                       TDateTime& pDtFecFiba) {
  const TDtmGnLibre& libre = GnLibre();
  const int m = libre.Month(pDtFecLiqu);
  const int y = libre.Year(pDtFecLiqu);
  // The current two-month period starts in the odd month of m's pair.
  const int first = m % 2 == 1 ? m : m - 1;
  auto lastDay = [&](int year, int month) {
    return libre.UltimoDiaDelMes(EncodeDate(year, month, month == 2 ? 28 : 1));
  };
  // The starting month is odd and at most 11, so the month after it stays within the same year.
  pDtFecInba = EncodeDate(y, first, 1);
  pDtFecFiba = lastDay(y, first + 1);
  // January and February have their previous pair in the year before: 10 February 2024 gives 1
  // November to 31 December 2023, where subtracting two months would give month -1.
  if (first == 1) {
    pDtFecInic = EncodeDate(y - 1, 11, 1);
    pDtFecFina = EncodeDate(y - 1, 12, 31);
  } else {
    pDtFecInic = EncodeDate(y, first - 2, 1);
    pDtFecFina = lastDay(y, first - 1);
  }
}

}  // namespace zn

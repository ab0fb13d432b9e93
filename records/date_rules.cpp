// Dates and day counts of the incapacity record.
#include <string>

#include "records/dtm_nm_incap.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

bool TDtmNmIncap::EsFechaAcumulada(TDateTime pDate) {
  // The period up to the last accumulated payroll of the record's contract (QryNmContr's row):
  // the date kept in the contract's observations as AAAAMMDD, or the hiring date while the
  // contract is still in its first month.
  const TField& obs = QryNmContr->FieldByName("obs_erva");
  int year = 0, month = 0, day = 0, cYear = 0, cMonth = 0, cDay = 0;
  DecodeDate(pDate, year, month, day);
  DecodeDate(QryNmContr->FieldByName("fec_cont").AsDateTime(), cYear, cMonth, cDay);
  const bool inMonth = year == cYear && month == cMonth;
  const std::string stored = obs.AsString();
  TDateTime limit = 0;
  if (obs.IsNull() || Trim(stored).empty()) {
    if (!inMonth)
      throw Exception(
          "El campo Observación de Contratos es nulo, y se requiere fecha del último acumulado en "
          "formato AAAAMMDD.");
    limit = QryNmContr->FieldByName("fec_ingr").AsDateTime();
  } else {
    const std::string text = stored + std::string(8 > stored.size() ? 8 - stored.size() : 0, ' ');
    limit = EncodeDate(StrToInt(text.substr(0, 4)), StrToInt(text.substr(4, 2)),
                       StrToInt(text.substr(6, 2)));
  }
  return pDate <= limit;
}

}  // namespace zn

// The statement behind the incapacity list of the main form.
#pragma once

#include <string>

namespace zn {

// The SELECT over NM_INCAP (alias I) that the main form's list shows: the record's 64 columns,
// the display columns of the employee, concept, specific parameter, IPS, entity, company,
// diagnosis, contract, ATEP, cost centre and risk area rows, joined by company. Employee,
// concept parameters (NM_PAINC) and company are inner joins, so an incapacity without any of
// them is not listed; every other join is outer and leaves its columns empty when the row is
// missing. Lines are joined by CR LF; the text is a constant (no value is spliced in), without
// WHERE and ORDER BY, so callers may append a condition.
std::string ArmarSqlIncapacidades();

}  // namespace zn

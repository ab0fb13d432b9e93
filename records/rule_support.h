// Small helpers the incapacity rules share: the server behind the record's connection, the main
// form's controls and grid columns as the rules touch them, the session user, the record's
// company and named reopening of a dataset.
//
// The rules run with or without a linked main form (a host without screen, the data-module
// tests): every helper that reaches into the form does nothing (or answers nullptr) when there
// is none, so a rule's data work never depends on the screen being there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/control.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

namespace zn {

class SDCOMConnection;
class TAppServerDispatch;
class TClientDataSet;
class TColumn;
class TDataSet;
class TDtmNmIncap;

// Raised when a movement has to be checked and the main form has no permission checker yet
// (before its first company change): the movement is refused, never let through unchecked.
inline constexpr const char* kSinControlPermisos =
    "No se han cargado los permisos del usuario para la empresa; seleccione la empresa e intente "
    "de nuevo.";

namespace rules {

// The connection of the incapacity record (the main form's DCOMCnction once it is linked).
// EDatabaseError "No remote server" when the record has none.
SDCOMConnection& Connection(const TDtmNmIncap& dtm);
// Its dispatch interface (connects a closed connection).
TAppServerDispatch& AppServer(const TDtmNmIncap& dtm);
// Puts a Boolean property of the application server (CambioDatos, Modificar, AuEps180 ...).
void PutServerFlag(const TDtmNmIncap& dtm, const char* name, bool value);

// The session user's code: the main form's gStCodUsua when a form is linked, else the host
// session's gStCodiUsua.
std::string UserCode(const TDtmNmIncap& dtm);
// The company the record belongs to: its cod_empr when set, else the current company (the
// application object's Tag). A new record takes cod_empr from the current company and the list
// holds only the current company's rows, so both are the same while the screen runs.
int16_t RecordCompany(const TDtmNmIncap& dtm);
// The session's company: the main form's company text (gStCodEmpr) when a form is linked and the
// text is set, else the application object's Tag.
int16_t SessionCompany(const TDtmNmIncap& dtm);

// A control of the linked main form by name, nullptr without a form or such a control.
TControl* FormControl(const TDtmNmIncap& dtm, std::string_view name);
// Enables or disables a form control and, when `color` is not clLeaveAsIs, colours it.
void SetControl(const TDtmNmIncap& dtm, std::string_view name, bool enabled,
                TColor color = clLeaveAsIs);
// The column of the main form's list grid bound to `fieldName` (the host's NumeroColumna,
// case-insensitive), nullptr without a form or such a column.
TColumn* GridColumn(const TDtmNmIncap& dtm, std::string_view fieldName);
// A grid column made editable (or read-only) and coloured; nothing when there is no column.
void SetColumn(const TDtmNmIncap& dtm, std::string_view fieldName, bool editable, TColor color);

// Closes `dataSet`, gives the named parameters their values and opens it (the rules' form of
// the host's ReConsultar, by name so that a statement's parameter order does not matter).
void Reopen(TClientDataSet& dataSet, const std::vector<std::pair<const char*, Variant>>& values);

// The movement-permission check of the main form's checker on `dataSet` (before every edit,
// delete and employee validation). Without a linked main form there is no session screen to
// check for and the call returns; with a form that has no checker yet it raises Exception
// kSinControlPermisos.
void ValidarPermisoMovi(TDtmNmIncap& dtm, TDataSet& dataSet, const std::string& fieldName,
                        bool allRows);

}  // namespace rules
}  // namespace zn

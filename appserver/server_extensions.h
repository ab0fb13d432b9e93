// How the server's members and remote functions are added: each file of the module's
// calculations and remote functions registers its own here (RegisterEmbeddedServers calls them).
//
// Registration is process-wide and takes effect for every connection, also open ones; a later
// registration of a name replaces the earlier one (names are case-insensitive). Register before
// connections are used from several threads.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "appserver/database.h"
#include "rtl/variant.h"

namespace zn::appserver {

// What a member sees of the connection it runs on.
class TServerContext {
 public:
  virtual ~TServerContext() = default;
  virtual TDatabase& Db() = 0;
  // The logged-in user.
  virtual const std::string& User() const = 0;
  // The Boolean properties (CambioDatos, Modificar, AuEps180, LiqProrro100, Dia31Pagos) as the
  // client last put them; EDatabaseError for another name.
  virtual bool BoolProperty(const std::string& name) const = 0;
  // The five request flags of the last data request of "DtsPNmIncap", in their order (all false
  // before the first).
  virtual const std::array<bool, 5>& RequestFlags() const = 0;
};

// A dispatch member: its arguments by reference (it may rewrite any), its result.
using TServerMember = std::function<Variant(TServerContext& Context, std::vector<Variant>& Args)>;
// A remote function (through ExecRemoteFunction and Generic): 0 on success with the outputs,
// anything else with the error text. An exception it raises becomes 1 with its message.
using TRemoteFunction = std::function<int(TServerContext& Context, const Variant& Inputs,
                                          Variant& Outputs, std::string& Error)>;

// A named value bound to a member's statement; its type comes from the value.
inline TParamValue Param(std::string Name, Variant Value) {
  return {std::move(Name), TFieldType::ftUnknown, std::move(Value)};
}

void RegisterServerMember(const std::string& Name, TServerMember Member);
void RegisterRemoteFunction(const std::string& Name, TRemoteFunction Function);

// The liquidation base and value of an incapacity (CalculoBase, CalculoValor).
void RegisterCalculationMembers();
// The approval-flow functions (AgregarRegistro, CancelarRegistro, ModificarTranscrita,
// CancelarTranscrita, gestionarFlujo, ActualizarRegistroP).
void RegisterApprovalFunctions();

// The registered member or function of that name; an empty function when there is none.
TServerMember FindServerMember(const std::string& Name);
TRemoteFunction FindRemoteFunction(const std::string& Name);

// The members of the company change (company_members.cpp): BuscarPathProgramaArreglo, the help
// paths of programs kept in GN_AYUDA, and AsignarEmpresaInc. RegisterEmbeddedServers calls it.
void RegisterCompanyMembers();
// "BorrarRegistro" (deletion_functions.cpp). RegisterEmbeddedServers calls it.
void RegisterDeletionFunctions();
// The extension chain's remote functions (chain_functions.cpp):
//   "DiasProrroga" [base, predecessor's num_inpr, num_diat, num_dias, this num_dias, predecessor's
//     num_reso, ind_irec] -> [chain total, initial number]: the predecessor's chain total (its
//     days when it extends nothing) plus this incapacity's days; the predecessor's num_inpr, or
//     its num_reso when it extends nothing.
//   "CalcularDiasTotalesPeru" [company, employee, contract, start, type, days] -> [yearly
//     total, initial number]: the stored days of the employee's incapacities that start in the
//     start's year plus `days`; the number of the year's first incapacity that starts before
//     `start` ("" for none). Only for companies of country 6.
// Bad inputs answer non-zero with the reason. Registered by RegisterEmbeddedServers.
void RegisterChainFunctions();
// The recovery association's remote function "AsociarRecobroIncapacidad"
// (recovery_functions.cpp). RegisterEmbeddedServers calls it.
void RegisterRecoveryFunctions();

}  // namespace zn::appserver

#include "screens/val_usuario.h"

#include <utility>

namespace zn {

TZValUsuario::TZValUsuario(SDCOMConnection* connection, int16_t codEmpr, std::string codUsua)
    : connection_(connection), cod_empr_(codEmpr), cod_usua_(std::move(codUsua)) {}

TZValUsuario::~TZValUsuario() = default;

}  // namespace zn

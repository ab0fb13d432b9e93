#include "rtl/exceptions.h"

namespace zn {

void Abort() { throw EAbort(); }

}  // namespace zn

// Window handles of forms on this platform: an opaque non-zero number that a host gets from the
// module's load and turns back into the form.
//
// A handle is a number handed out by RegisterFormHandle (1, 2, 3 ...; never reused within the
// process), not an address, so a stale handle finds nothing instead of a freed object.
#pragma once

#include <cstdint>

namespace zn {

class TForm;

// Gives `form` a new handle. The caller unregisters it before the form dies.
uint64_t RegisterFormHandle(TForm* form);
void UnregisterFormHandle(uint64_t handle);
// The form of a live handle; nullptr for 0, an unknown or an unregistered handle.
TForm* FindFormByHandle(uint64_t handle);

}  // namespace zn

/*
 * Maps handle numbers to form pointers through one process-wide table that registration fills,
 * unregistration erases from and lookup reads; the table does not own the forms.
 */
#include "platform/host/form_handle.h"

#include <unordered_map>

namespace zn {

namespace {
// One logic thread (see architecture.md): no lock.
std::unordered_map<uint64_t, TForm*>& Table() {
  static std::unordered_map<uint64_t, TForm*> table;
  return table;
}
// Starts at 1, which leaves 0 free to mean no handle.
uint64_t next_handle = 1;
}  // namespace

uint64_t RegisterFormHandle(TForm* form) {
  uint64_t h = next_handle++;
  Table()[h] = form;
  return h;
}

void UnregisterFormHandle(uint64_t handle) {
  Table().erase(handle);
}

TForm* FindFormByHandle(uint64_t handle) {
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : it->second;
}

}  // namespace zn

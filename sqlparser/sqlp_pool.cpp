#include "sqlparser/sqlp_pool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace zn::sqlp {

namespace {

constexpr size_t kSlabBytes = 64 * 1024;

// Every slab ever carved, whichever thread carved it: the memory stays reachable to the end.
struct TSlabRegistry {
  std::mutex mutex;
  std::vector<void*> slabs;
};

TSlabRegistry& Registry() {
  static TSlabRegistry* registry = new TSlabRegistry();  // never destroyed: blocks may be in use
  return *registry;
}

}  // namespace

TPoolThreadLists& PoolLists() noexcept {
  thread_local TPoolThreadLists lists;
  return lists;
}

void* PoolRefill(size_t cls) {
  const size_t block = (cls + 1) * kPoolGranule;
  void* slab = std::aligned_alloc(kPoolGranule, kSlabBytes);
  if (!slab) throw std::bad_alloc();
  {
    TSlabRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    try {
      registry.slabs.push_back(slab);
    } catch (...) {
      std::free(slab);
      throw;
    }
  }
  // The first block goes to the caller; the rest are chained in address order.
  char* base = static_cast<char*>(slab);
  const size_t count = kSlabBytes / block;
  TPoolThreadLists& lists = PoolLists();
  TPoolFreeBlock* head = lists.heads[cls];
  for (size_t i = count; i-- > 1;) {
    auto* b = reinterpret_cast<TPoolFreeBlock*>(base + i * block);
    b->next = head;
    head = b;
  }
  lists.heads[cls] = head;
  return base;
}

}  // namespace zn::sqlp

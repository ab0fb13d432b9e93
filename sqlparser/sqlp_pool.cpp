#include "sqlparser/sqlp_pool.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zn::sqlp {

namespace {

// Blocks start after the header, on a cache line.
constexpr size_t kSlabFirstBlock = 64;
static_assert(sizeof(TPoolSlabHeader) <= kSlabFirstBlock);
static_assert(kSlabFirstBlock % kPoolGranule == 0);

struct TPoolThread : TPoolThreadLists {
  std::vector<char*> slabs;  // carved by this thread, in carving order
  size_t nextSlab = 0;       // slabs[nextSlab..] are not carved since the last restart
  // Blocks of this pool freed on other threads, waiting to be taken over.
  std::mutex handedBackMutex;
  TPoolFreeBlock* handedBack[kPoolLanes] = {};
  std::atomic<bool> anyHandedBack{false};
};

// Every pool and slab ever made: the memory stays reachable to the end (a pool outlives its
// thread, since other threads may still hold and free its blocks).
struct TPoolRegistry {
  std::mutex mutex;
  std::vector<TPoolThread*> pools;
};

TPoolRegistry& Registry() {
  static TPoolRegistry* registry = new TPoolRegistry();  // never destroyed: blocks may be in use
  return *registry;
}

TPoolThread& Full(TPoolThreadLists& lists) { return static_cast<TPoolThread&>(lists); }

char* NewSlab(TPoolThread& pool) {
  if (pool.nextSlab < pool.slabs.size()) return pool.slabs[pool.nextSlab++];
  pool.slabs.reserve(pool.slabs.size() + 1);
  auto* slab = static_cast<char*>(std::aligned_alloc(kPoolSlabBytes, kPoolSlabBytes));
  if (!slab) throw std::bad_alloc();
  reinterpret_cast<TPoolSlabHeader*>(slab)->owner = &pool;
  pool.slabs.push_back(slab);
  pool.nextSlab = pool.slabs.size();
  return slab;
}

// Takes over the blocks other threads handed back; false when there were none.
bool TakeHandedBack(TPoolThread& pool) {
  if (!pool.anyHandedBack.load(std::memory_order_acquire)) return false;
  TPoolFreeBlock* taken[kPoolLanes];
  {
    std::lock_guard<std::mutex> lock(pool.handedBackMutex);
    for (size_t c = 0; c < kPoolLanes; ++c) {
      taken[c] = pool.handedBack[c];
      pool.handedBack[c] = nullptr;
    }
    pool.anyHandedBack.store(false, std::memory_order_relaxed);
  }
  for (size_t c = 0; c < kPoolLanes; ++c) {
    while (TPoolFreeBlock* b = taken[c]) {
      taken[c] = b->next;
      b->next = pool.heads[c];
      pool.heads[c] = b;
      --pool.live;
    }
  }
  if (pool.live == 0) PoolRestart(pool);
  return true;
}

}  // namespace

constinit thread_local TPoolThreadLists* tPoolOfThread = nullptr;

TPoolThreadLists& MakePoolOfThread() {
  auto* pool = new TPoolThread();
  {
    TPoolRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    try {
      registry.pools.push_back(pool);
    } catch (...) {
      delete pool;
      throw;
    }
  }
  tPoolOfThread = pool;
  return *pool;
}

void* PoolRefill(TPoolThreadLists& lists, size_t cls) {
  TPoolThread& pool = Full(lists);
  if (TakeHandedBack(pool)) {
    if (TPoolFreeBlock* block = pool.heads[cls]) {
      pool.heads[cls] = block->next;
      ++pool.live;
      return block;
    }
  }
  const size_t block = PoolBlockBytes(cls);
  char* next = pool.bumpNext[cls];
  if (!next || size_t(pool.bumpEnd[cls] - next) < block) {
    char* slab = NewSlab(pool);
    next = slab + kSlabFirstBlock;
    pool.bumpEnd[cls] = slab + kPoolSlabBytes;
  }
  pool.bumpNext[cls] = next + block;
  ++pool.live;
  return next;
}

void PoolRestart(TPoolThreadLists& lists) noexcept {
  TPoolThread& pool = Full(lists);
  for (size_t c = 0; c < kPoolLanes; ++c) {
    pool.heads[c] = nullptr;
    pool.bumpNext[c] = nullptr;
    pool.bumpEnd[c] = nullptr;
  }
  pool.nextSlab = 0;
}

void PoolHandBack(TPoolThreadLists& lists, void* p, size_t cls) noexcept {
  TPoolThread& owner = Full(lists);
  auto* block = static_cast<TPoolFreeBlock*>(p);
  std::lock_guard<std::mutex> lock(owner.handedBackMutex);
  block->next = owner.handedBack[cls];
  owner.handedBack[cls] = block;
  owner.anyHandedBack.store(true, std::memory_order_release);
}

}  // namespace zn::sqlp

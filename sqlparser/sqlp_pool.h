// Small-object pool of the parser's object model.
//
// A parsed statement is made of many small objects (a chain node and a token per token, watcher
// records, windows, bookmarks, parts) that live exactly as long as the statement. Taking each of
// them from the general heap made the heap's bookkeeping (and its periodic merging of freed
// chunks) the largest single cost of a parse. These classes take their memory from per-thread
// free lists of fixed size classes instead, carved from 64 KiB slabs:
//   - allocation and release are a few instructions and touch only the block itself;
//   - a block freed on another thread than the one that took it joins that thread's lists;
//   - slabs are never given back, so a thread keeps the memory of its largest statement for
//     reuse (the slabs stay reachable from one process-wide registry).
// Blocks larger than kPoolMaxBlock come from the general heap. Builds with AddressSanitizer take
// every block from the general heap, so that use-after-free and leaks stay visible.
#pragma once

#include <cstddef>
#include <new>

namespace zn::sqlp {

#if defined(__SANITIZE_ADDRESS__)
#define ZN_SQLP_POOL_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZN_SQLP_POOL_PASSTHROUGH 1
#endif
#endif

inline constexpr size_t kPoolGranule = 16;
inline constexpr size_t kPoolMaxBlock = 512;
inline constexpr size_t kPoolClasses = kPoolMaxBlock / kPoolGranule;

struct TPoolFreeBlock {
  TPoolFreeBlock* next;
};

struct TPoolThreadLists {
  TPoolFreeBlock* heads[kPoolClasses] = {};
};

// The calling thread's free lists.
TPoolThreadLists& PoolLists() noexcept;
// Carves a new slab into blocks of class `cls` and returns one of them.
void* PoolRefill(size_t cls);

inline void* PoolAllocate(size_t size) {
#ifdef ZN_SQLP_POOL_PASSTHROUGH
  return ::operator new(size);
#else
  if (size > kPoolMaxBlock || size == 0) return ::operator new(size);
  const size_t cls = (size - 1) / kPoolGranule;
  TPoolThreadLists& lists = PoolLists();
  TPoolFreeBlock* block = lists.heads[cls];
  if (!block) return PoolRefill(cls);
  lists.heads[cls] = block->next;
  return block;
#endif
}

inline void PoolRelease(void* p, size_t size) noexcept {
#ifdef ZN_SQLP_POOL_PASSTHROUGH
  ::operator delete(p);
  (void)size;
#else
  if (!p) return;
  if (size > kPoolMaxBlock || size == 0) {
    ::operator delete(p);
    return;
  }
  const size_t cls = (size - 1) / kPoolGranule;
  TPoolThreadLists& lists = PoolLists();
  auto* block = static_cast<TPoolFreeBlock*>(p);
  block->next = lists.heads[cls];
  lists.heads[cls] = block;
#endif
}

// Base giving a class (and every class derived from it) pooled memory. Deleting through a base
// pointer needs a virtual destructor, which passes the most derived class's size.
struct TPooled {
  static void* operator new(size_t size) { return PoolAllocate(size); }
  static void operator delete(void* p, size_t size) noexcept { PoolRelease(p, size); }
};

}  // namespace zn::sqlp

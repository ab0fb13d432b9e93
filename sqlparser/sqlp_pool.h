// Small-object pool of the parser's object model.
//
// A parsed statement is made of many small objects (a chain node and a token per token, watcher
// records, windows, bookmarks, parts) that live about as long as the statement. Taking each of
// them from the general heap made the heap's bookkeeping the largest single cost of a parse, and
// scattered a statement over memory freed by earlier ones. These classes take their memory from
// a per-thread pool instead:
//   - 64 KiB slabs, each carved for one size class (16-byte steps up to kPoolMaxBlock) or one
//     lane (a kind of block walked in chain order, kept apart from other blocks of its size) by
//     bumping a pointer, so the objects of one statement lie in allocation order;
//   - a freed block goes onto its class's or lane's free list and is taken again first;
//   - when every block of a thread's slabs is free again (a statement parsed and released with
//     nothing else alive), the free lists are dropped and the slabs are carved afresh from their
//     start, so the next statement is laid out in order again instead of over the previous one's
//     freed blocks;
//   - a block freed on another thread than its slab's is handed back to that slab's thread (under
//     a lock, the rare path) and counted free when that thread next runs short;
//   - slabs are never given back: a thread keeps the memory of its largest statement for reuse
//     (every slab stays reachable from one process-wide registry).
// Blocks larger than kPoolMaxBlock come from the general heap. Builds with AddressSanitizer take
// every block from the general heap, so that use-after-free and leaks stay visible.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Lanes past the size classes, each for one kind of block that is walked in chain order (its
// blocks lie side by side, in allocation order, without other objects of its size between them).
inline constexpr size_t kPoolLaneChainNode = kPoolClasses;
// Token objects: a write-back walks them in chain order.
inline constexpr size_t kPoolLaneToken = kPoolClasses + 1;
// The records of node watchers and data users (40 bytes, between two size classes).
inline constexpr size_t kPoolLaneWatcherRecord = kPoolClasses + 2;
inline constexpr size_t kPoolLanes = kPoolClasses + 3;
inline constexpr size_t kPoolLaneBlock[kPoolLanes - kPoolClasses] = {48, 48, 40};
// Block size of a size class or lane.
constexpr size_t PoolBlockBytes(size_t lane) {
  return lane < kPoolClasses ? (lane + 1) * kPoolGranule : kPoolLaneBlock[lane - kPoolClasses];
}
inline constexpr size_t kPoolSlabBytes = 64 * 1024;  // also the slabs' alignment

struct TPoolFreeBlock {
  TPoolFreeBlock* next;
};

// One thread's pool; its hot part (the rest is private to sqlp_pool.cpp).
struct TPoolThreadLists {
  TPoolFreeBlock* heads[kPoolLanes] = {};
  // The part of each class's current slab not carved yet.
  char* bumpNext[kPoolLanes] = {};
  char* bumpEnd[kPoolLanes] = {};
  // Blocks of this pool's slabs not on its free lists (in use, or handed back by other threads
  // and not yet taken over).
  int64_t live = 0;
};

// What a slab holds in front of its blocks.
struct TPoolSlabHeader {
  TPoolThreadLists* owner;
};

// constinit: no initialisation check on every access.
extern constinit thread_local TPoolThreadLists* tPoolOfThread;
// Makes the calling thread's pool.
TPoolThreadLists& MakePoolOfThread();
// The calling thread's pool.
inline TPoolThreadLists& PoolOfThread() {
  TPoolThreadLists* pool = tPoolOfThread;
  return pool ? *pool : MakePoolOfThread();
}
// A block of class `cls` when its free list is empty and its slab is carved to the end.
void* PoolRefill(TPoolThreadLists& pool, size_t cls);
// Every block is free: start carving the slabs again from their start.
void PoolRestart(TPoolThreadLists& pool) noexcept;
// A block of another thread's slab freed on this one.
void PoolHandBack(TPoolThreadLists& owner, void* p, size_t cls) noexcept;

inline TPoolThreadLists* SlabOwnerOf(void* p) noexcept {
  auto* header = reinterpret_cast<TPoolSlabHeader*>(reinterpret_cast<uintptr_t>(p) &
                                                    ~uintptr_t(kPoolSlabBytes - 1));
  return header->owner;
}

// A block of size class or lane `lane` from the calling thread's pool.
inline void* PoolAllocateIn(size_t lane) {
  TPoolThreadLists& lists = PoolOfThread();
  TPoolFreeBlock* block = lists.heads[lane];
  if (block) {
    lists.heads[lane] = block->next;
    ++lists.live;
    return block;
  }
  char* next = lists.bumpNext[lane];
  const size_t bytes = PoolBlockBytes(lane);
  if (next && size_t(lists.bumpEnd[lane] - next) >= bytes) {
    lists.bumpNext[lane] = next + bytes;
    ++lists.live;
    return next;
  }
  return PoolRefill(lists, lane);
}

inline void PoolReleaseIn(void* p, size_t lane) noexcept {
  TPoolThreadLists& lists = PoolOfThread();
  TPoolThreadLists* owner = SlabOwnerOf(p);
  if (owner != &lists) {
    PoolHandBack(*owner, p, lane);
    return;
  }
  auto* block = static_cast<TPoolFreeBlock*>(p);
  block->next = lists.heads[lane];
  lists.heads[lane] = block;
  if (--lists.live == 0) PoolRestart(lists);
}

inline void* PoolAllocate(size_t size) {
#ifdef ZN_SQLP_POOL_PASSTHROUGH
  return ::operator new(size);
#else
  if (size > kPoolMaxBlock || size == 0) return ::operator new(size);
  return PoolAllocateIn((size - 1) / kPoolGranule);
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
  PoolReleaseIn(p, (size - 1) / kPoolGranule);
#endif
}

// Base giving a class (and every class derived from it) pooled memory. Deleting through a base
// pointer needs a virtual destructor, which passes the most derived class's size.
struct TPooled {
  static void* operator new(size_t size) { return PoolAllocate(size); }
  static void operator delete(void* p, size_t size) noexcept { PoolRelease(p, size); }
};

// The same, from a lane of its own: `Lane` holds only this class's blocks.
template <size_t Lane>
struct TPooledInLane {
  static void* operator new(size_t size) {
#ifdef ZN_SQLP_POOL_PASSTHROUGH
    return ::operator new(size);
#else
    if (size > PoolBlockBytes(Lane)) return PoolAllocate(size);  // a larger derived class
    return PoolAllocateIn(Lane);
#endif
  }
  static void operator delete(void* p, size_t size) noexcept {
#ifdef ZN_SQLP_POOL_PASSTHROUGH
    ::operator delete(p);
    (void)size;
#else
    if (!p) return;
    if (size > PoolBlockBytes(Lane)) return PoolRelease(p, size);
    PoolReleaseIn(p, Lane);
#endif
  }
};

}  // namespace zn::sqlp

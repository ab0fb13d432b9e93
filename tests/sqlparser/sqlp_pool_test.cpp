// The parser's small-object pool: blocks are reused, a released statement's memory is laid out
// afresh for the next one, and blocks freed on another thread go back to their own pool.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "sqlparser/sqlp_pool.h"

using namespace zn::sqlp;

#ifndef ZN_SQLP_POOL_PASSTHROUGH

namespace {

struct TBlock : TPooled {
  char bytes[40];
};

}  // namespace

TEST(SqlpPool, ReleasingEverythingLaysTheNextRoundOutInOrderAgain) {
  // Each round runs on a thread of its own, whose pool starts empty.
  std::thread([] {
    std::vector<TBlock*> first;
    for (int i = 0; i < 5000; ++i) first.push_back(new TBlock());  // several slabs
    // In allocation order within a slab.
    EXPECT_EQ(reinterpret_cast<char*>(first[1]) - reinterpret_cast<char*>(first[0]), 48);
    // Freed in a scrambled order: with something still alive the blocks come back from the
    // free list, newest first.
    TBlock* keep = first[0];
    for (size_t i = first.size(); i-- > 1;) delete first[(i * 7919) % (first.size() - 1) + 1];
    TBlock* reused = new TBlock();
    EXPECT_NE(reused, first[1]);
    delete reused;
    delete keep;
    // Nothing alive: the next statement starts again at the first slab's start.
    std::vector<TBlock*> second;
    for (int i = 0; i < 5000; ++i) second.push_back(new TBlock());
    EXPECT_EQ(second, first);
    for (TBlock* b : second) delete b;
  }).join();
}

TEST(SqlpPool, BlocksFreedOnAnotherThreadReturnToTheirPool) {
  std::thread([] {
    std::vector<TBlock*> mine;
    for (int i = 0; i < 3000; ++i) mine.push_back(new TBlock());
    TPoolThreadLists* self = &PoolOfThread();
    std::thread([&] {
      for (TBlock* b : mine) delete b;  // freed here, handed back to the first thread's pool
    }).join();
    for (TBlock* b : mine) EXPECT_EQ(SlabOwnerOf(b), self);
    // The first thread takes them over once its current slab is carved to the end, and gives
    // each of them out again, once.
    std::set<TBlock*> seen;
    std::vector<TBlock*> again;
    for (int i = 0; i < 6000; ++i) {
      again.push_back(new TBlock());
      EXPECT_TRUE(seen.insert(again.back()).second);
      EXPECT_EQ(SlabOwnerOf(again.back()), self);
    }
    for (TBlock* b : mine) EXPECT_EQ(seen.count(b), 1u);
    for (TBlock* b : again) delete b;
  }).join();
}

TEST(SqlpPool, ALaneKeepsItsBlocksSideBySide) {
  // Chain nodes are walked in chain order: blocks of the same size taken in between (records,
  // bookmarks) must not spread them apart. Their lane is restarted and handed back with the rest.
  struct TNode : TPooledInLane<kPoolLaneChainNode> {
    char bytes[PoolBlockBytes(kPoolLaneChainNode)];
  };
  std::thread([] {
    std::vector<TNode*> nodes;
    std::vector<TBlock*> others;
    for (int i = 0; i < 3000; ++i) {  // several slabs of each
      nodes.push_back(new TNode());
      others.push_back(new TBlock());
    }
    size_t adjacent = 0;
    for (size_t i = 1; i < nodes.size(); ++i) {
      adjacent += reinterpret_cast<char*>(nodes[i]) - reinterpret_cast<char*>(nodes[i - 1]) ==
                  ptrdiff_t(sizeof(TNode));
    }
    EXPECT_GE(adjacent, nodes.size() - 5);  // a step only where a new slab starts
    // Freed on another thread, in scrambled order: handed back into the lane, not a size class.
    std::thread([&] {
      for (size_t i = 0; i < nodes.size(); ++i) delete nodes[(i * 7919) % nodes.size()];
    }).join();
    for (TBlock* b : others) delete b;
    std::set<TNode*> freed(nodes.begin(), nodes.end());
    std::vector<TBlock*> blocks;
    for (int i = 0; i < 6000; ++i) {
      blocks.push_back(new TBlock());
      EXPECT_EQ(freed.count(reinterpret_cast<TNode*>(blocks.back())), 0u);
    }
    std::set<TNode*> seen;
    std::vector<TNode*> again;
    for (int i = 0; i < 6000; ++i) {
      again.push_back(new TNode());
      EXPECT_TRUE(seen.insert(again.back()).second);
    }
    for (TNode* n : nodes) EXPECT_EQ(seen.count(n), 1u);
    for (TNode* n : again) delete n;
    for (TBlock* b : blocks) delete b;
  }).join();
}

TEST(SqlpPool, LargeBlocksComeFromTheHeap) {
  struct TBig : TPooled {
    char bytes[kPoolMaxBlock + 1];
  };
  auto* big = new TBig();
  big->bytes[kPoolMaxBlock] = 1;
  delete big;  // would corrupt a free list if it had been taken from a slab
  SUCCEED();
}

#endif

#include "sqlparser/link_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zn::sqlp {
namespace {

// Items are addresses of these ints; lists never own them.
int v[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
void* I(int i) { return &v[i]; }

// The window's items, walked with a bookmark so that the cursor stays where it is.
std::vector<int> Items(TDoubleList& list) {
  std::vector<int> out;
  for (PdllNode n = list.Head()->dllnNext; n && n != list.Tail(); n = n->dllnNext) {
    out.push_back(n->dllnData ? *static_cast<int*>(n->dllnData) : -1);
  }
  return out;
}

int Cur(TDoubleList& list) { return *static_cast<int*>(list.CurrentItem()); }

struct ListFixture : ::testing::Test {
  Owned<TSharedDoubleList> owner = Make<TSharedDoubleList>();
  void Fill(int n) {
    for (int i = 1; i <= n; ++i) owner->Add(I(i));
  }
  // Owner cursor on item i (0: Bof).
  void At(int i) {
    owner->First();
    for (int k = 1; k < i; ++k) owner->Next();
    if (i == 0) owner->CursorObj()->Reset();
  }
  // A window holding items first..last (inclusive), with the given strict flags.
  Owned<TSharedDoubleList> Window(int first, int last, bool strictStart, bool strictEnd) {
    auto w = Make<TSharedDoubleList>(static_cast<TDoubleList*>(owner.get()));
    At(first);
    w->SetStartPos(owner.get(), strictStart);
    At(last);
    w->SetEndPos(owner.get(), strictEnd);
    return w;
  }
};

TEST_F(ListFixture, NewListsAndCursorEnds) {
  EXPECT_EQ(owner->Count(), 0);
  EXPECT_TRUE(owner->Bof());
  EXPECT_TRUE(owner->IsEmpty());
  owner->First();
  EXPECT_TRUE(owner->Eof());
  owner->Last();
  EXPECT_TRUE(owner->Bof());
  Fill(3);
  EXPECT_EQ(owner->Count(), 3);
  auto mirror = Make<TSharedDoubleList>(static_cast<TDoubleList*>(owner.get()));
  EXPECT_EQ(mirror->Count(), -1);
  EXPECT_EQ(Items(*mirror), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(mirror->IsDataOwner());
  EXPECT_EQ(mirror->DataOwner(), owner.get());
}

TEST_F(ListFixture, AddThroughAWindowAndStrictEnds) {
  Fill(3);
  auto w1 = Window(2, 2, false, true);
  auto strict = Window(2, 2, false, true);
  auto loose = Window(2, 2, false, false);
  w1->Add(I(7));  // before w1's tail (node 3), inside w1 although its end is strict
  EXPECT_EQ(Items(*w1), (std::vector<int>{2, 7}));
  EXPECT_EQ(Items(*strict), (std::vector<int>{2}));
  EXPECT_EQ(Items(*loose), (std::vector<int>{2, 7}));
  EXPECT_EQ(Items(*owner), (std::vector<int>{1, 2, 7, 3}));
  EXPECT_EQ(owner->Count(), 4);
}

TEST_F(ListFixture, StrictEndsKeepOutInsertionsAfterTheirFlagsChangeOrAreCopied) {
  Fill(3);
  auto w = Window(2, 2, false, false);  // tail: node 3, loose
  At(2);
  w->SetEndPos(owner.get(), true);  // strict in place
  owner->InsertAfterCurrent(I(7), false);
  EXPECT_EQ(Items(*w), (std::vector<int>{2}));  // w's tail moved onto 7
  auto copy = Make<TSharedDoubleList>(static_cast<TDoubleList*>(w.get()));  // strict end copied
  ASSERT_TRUE(copy->StrictEndPos());
  w.reset();  // the copy still ends strictly at 7
  At(2);
  owner->InsertAfterCurrent(I(8), false);
  EXPECT_EQ(Items(*copy), (std::vector<int>{2}));
  At(2);
  copy->SetEndPos(owner.get(), false);  // loose again: the next insertion before its tail is in
  owner->InsertAfterCurrent(I(9), false);
  EXPECT_EQ(Items(*copy), (std::vector<int>{2, 9}));
  EXPECT_EQ(Items(*owner), (std::vector<int>{1, 2, 9, 8, 7, 3}));
}

TEST_F(ListFixture, InsertAfterHeadWithStrictStart) {
  Fill(3);
  auto nonEmpty = Window(2, 2, true, false);
  At(1);
  owner->InsertAfterCurrent(I(8), false);
  EXPECT_EQ(Items(*nonEmpty), (std::vector<int>{2}));  // stays before the window
  // An empty window (head node 1, tail node 8) with a loose end takes the new item.
  auto empty = Make<TSharedDoubleList>(static_cast<TDoubleList*>(owner.get()));
  At(2);
  empty->SetStartPos(owner.get(), true);  // head: node 1
  At(1);
  empty->SetEndPos(owner.get(), false);  // tail: node 8
  ASSERT_TRUE(empty->IsEmpty());
  owner->InsertAfterCurrent(I(9), false);
  EXPECT_EQ(Items(*empty), (std::vector<int>{9}));
}

TEST_F(ListFixture, DeletesMoveBoundsAndCursors) {
  Fill(5);
  auto w = Window(2, 4, false, false);
  w->First();
  w->Next();  // on 3
  auto bm = owner->GetBookmark();  // owner cursor is on 4 (from Window)
  At(1);
  owner->DeleteCurrent();  // w's head node
  EXPECT_EQ(Items(*w), (std::vector<int>{2, 3, 4}));
  At(4);  // list is 2 3 4 5; item 5 is w's tail
  owner->DeleteCurrent();
  EXPECT_EQ(Items(*w), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Items(*owner), (std::vector<int>{2, 3, 4}));
  // Deleting the node under w's cursor moves it to the next node.
  w->DeleteCurrent();
  EXPECT_EQ(Cur(*w), 4);
  // Deleting the node under a bookmark moves the bookmark too.
  EXPECT_EQ(*static_cast<int*>(bm->Item()), 4);
  w->DeleteCurrent();  // w's last item: its cursor goes to the tail, that is Eof
  EXPECT_TRUE(w->Eof());
  EXPECT_EQ(bm->Cursor(), owner->Tail());
  EXPECT_EQ(Items(*w), (std::vector<int>{2}));
  EXPECT_EQ(owner->Count(), 1);
}

TEST_F(ListFixture, ReleasingOneOfSeveralWatchersOfANodeLeavesTheOthersWatching) {
  Fill(5);
  // Three windows share their bounds (nodes 1 and 5), three bookmarks their node (3).
  auto w1 = Window(2, 4, false, false);
  auto w2 = Window(2, 4, false, false);
  auto w3 = Window(2, 4, false, false);
  At(3);
  auto b1 = owner->GetBookmark();
  auto b2 = owner->GetBookmark();
  auto b3 = owner->GetBookmark();
  // The middle registrations of each node go.
  w2.reset();
  b2.reset();
  At(1);
  owner->DeleteCurrent();  // the windows' head node
  At(4);
  owner->DeleteCurrent();  // the windows' tail node (item 5)
  EXPECT_EQ(Items(*w1), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Items(*w3), (std::vector<int>{2, 3, 4}));
  At(2);
  owner->DeleteCurrent();  // the bookmarks' node
  EXPECT_EQ(*static_cast<int*>(b1->Item()), 4);
  EXPECT_EQ(*static_cast<int*>(b3->Item()), 4);
  // The oldest and the newest go too: only w3 still watches the owner's head.
  w1.reset();
  b3.reset();
  w3->Clear();
  EXPECT_EQ(b1->Cursor(), owner->Tail());
  ASSERT_NE(owner->Head()->dllnNotifiers, nullptr);
  EXPECT_EQ(owner->Head()->dllnNotifiers->Requester(), w3.get());
  EXPECT_EQ(owner->Head()->dllnNotifiers->dllNextNotifier, nullptr);
}

TEST_F(ListFixture, DeletingAWindowsTailUnderItsCursorGoesToEof) {
  Fill(4);
  auto outer = Window(2, 3, false, false);  // tail is node 4
  auto inner = Window(2, 2, false, false);  // tail is node 3
  inner->Last();
  At(3);
  auto innerBm = inner->GetBookmark();
  owner->DeleteCurrent();  // node 3: inner's tail, outer's item
  EXPECT_EQ(Items(*inner), (std::vector<int>{2}));
  EXPECT_EQ(Items(*outer), (std::vector<int>{2}));
  EXPECT_EQ(Cur(*inner), 2);
  EXPECT_EQ(Items(*owner), (std::vector<int>{1, 2, 4}));
}

TEST_F(ListFixture, ClearOnAWindowAndOnTheOwner) {
  Fill(5);
  auto w = Window(2, 3, false, false);
  auto other = Window(1, 4, false, false);
  w->Clear();
  EXPECT_EQ(Items(*owner), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(Items(*other), (std::vector<int>{1, 4}));
  EXPECT_TRUE(w->IsEmpty());
  EXPECT_EQ(owner->Count(), 3);
  auto bm = other->GetBookmark();
  owner->Clear();
  EXPECT_EQ(owner->Count(), 0);
  EXPECT_EQ(other->Head(), owner->Head());
  EXPECT_EQ(other->Tail(), owner->Tail());
  EXPECT_TRUE(bm->Bof());
  EXPECT_TRUE(other->Bof());
  other->Add(I(6));  // the window works on after the clear
  EXPECT_EQ(Items(*owner), (std::vector<int>{6}));
}

TEST_F(ListFixture, SetStartAndEndPositions) {
  Fill(5);
  auto w = Window(2, 2, false, false);
  At(4);
  w->SetStartPos(owner.get(), false);  // past the end: a one-item window
  EXPECT_EQ(Items(*w), (std::vector<int>{4}));
  auto w2 = Window(2, 4, false, false);
  w2->Last();
  At(2);
  w2->SetEndPos(owner.get(), false);  // leaves w2's cursor outside
  EXPECT_EQ(Items(*w2), (std::vector<int>{2}));
  EXPECT_TRUE(w2->Bof());
  At(0);
  w2->SetStartPos(owner.get(), false);  // owner at Bof: from the first item
  EXPECT_EQ(Items(*w2), (std::vector<int>{1, 2}));
}

// A start moved from every item to every item, with the end at every item or open: the new
// head lies near the tail, far from it (more nodes than a short look ahead covers), at it or
// past it.
TEST_F(ListFixture, StartMovedNearOrFarFromTheEndKeepsTheWindow) {
  Fill(9);
  for (int end = 1; end <= 10; ++end) {  // 10: no end set (the owner's tail)
    for (int from = 1; from <= std::min(end + 1, 9); ++from) {  // an ordered window first
      for (int to = 0; to <= 9; ++to) {
        SCOPED_TRACE(::testing::Message() << end << " " << from << " " << to);
        auto w = Make<TSharedDoubleList>(static_cast<TDoubleList*>(owner.get()));
        At(from);
        w->SetStartPos(owner.get(), false);
        if (end <= 9) {
          At(end);
          w->SetEndPos(owner.get(), false);
        }
        At(to);
        w->SetStartPos(owner.get(), false);
        // The head goes onto the item before `to`, the tail stays after `end` unless the head
        // passed it: a start just after the end leaves the window empty, one further on moves
        // the end after the new start.
        std::vector<int> expected;
        if (to <= end + 1) {
          for (int i = std::max(to, 1); i <= std::min(end, 9); ++i) expected.push_back(i);
        } else {
          expected.push_back(to);
        }
        EXPECT_EQ(Items(*w), expected);
      }
    }
  }
}

TEST_F(ListFixture, MovingABoundAgainAndAgainKeepsTheOrderChecks) {
  Fill(8);
  using V = std::vector<int>;
  auto endAt = [&](TSharedDoubleList& l, int i) {
    At(i);
    l.SetEndPos(owner.get(), false);
    return Items(l);
  };
  auto startAt = [&](TSharedDoubleList& l, int i) {
    At(i);
    l.SetStartPos(owner.get(), false);
    return Items(l);
  };
  auto w = Window(3, 5, false, false);
  EXPECT_EQ(endAt(*w, 7), (V{3, 4, 5, 6, 7}));
  EXPECT_EQ(endAt(*w, 4), (V{3, 4}));
  EXPECT_EQ(endAt(*w, 2), V{});                  // the tail just after the head
  EXPECT_THROW(endAt(*w, 1), EAssertionFailed);  // the tail onto the head
  auto s = Window(3, 5, false, false);
  EXPECT_EQ(startAt(*s, 1), (V{1, 2, 3, 4, 5}));
  EXPECT_EQ(startAt(*s, 4), (V{4, 5}));
  EXPECT_EQ(startAt(*s, 7), V{7});  // past the tail: the end follows

  // Bounds moved by a deletion and by a strict insertion are still checked right.
  auto d = Window(3, 5, true, false);
  At(2);
  owner->DeleteCurrent();  // d's head node: the head moves to item 1
  At(1);
  owner->InsertAfterCurrent(I(9), false);  // just after d's head: the head moves onto it
  At(0);
  owner->InsertAfterCurrent(I(0), false);  // the list is 0 1 9 3 4 5 6 7 8
  EXPECT_EQ(Items(*d), (V{3, 4, 5}));
  EXPECT_EQ(endAt(*d, 8), (V{3, 4, 5, 6, 7}));
  EXPECT_THROW(endAt(*d, 2), EAssertionFailed);  // item 1, before d's head (item 9)
}

TEST_F(ListFixture, ErrorsOfTheListLayer) {
  auto plain = Make<TDoubleList>();
  EXPECT_THROW(plain->DeleteNode(plain->Head()), ELinkListError);
  EXPECT_THROW(plain->CurrentItem(), ELinkListError);
  EXPECT_THROW(plain->DeleteCurrent(), ELinkListError);
  EXPECT_THROW(plain->FirstItem(), ELinkListError);
  EXPECT_THROW(plain->SetLastItem(I(1)), ELinkListError);
  // Writing the current item at Bof is an assertion, not the Bof/Eof error.
  EXPECT_THROW(plain->SetCurrentItem(I(1)), EAssertionFailed);
  EXPECT_THROW(owner->SetStartPos(owner.get(), true), ELinkListError);
  try {
    owner->SetEndPos(owner.get(), true);
  } catch (const ELinkListError& e) {
    EXPECT_EQ(e.Message(), "List is not a mirroring list: Can't set the start or end postions");
  }
  Fill(2);
  auto otherOwner = Make<TSharedDoubleList>();
  otherOwner->Add(I(3));
  auto w = Make<TSharedDoubleList>(static_cast<TDoubleList*>(owner.get()));
  try {
    w->SetStartPos(otherOwner.get(), true);
    FAIL();
  } catch (const ELinkListError& e) {
    EXPECT_EQ(e.Message(), "Lists do not share data: Can't set the start or end postions");
  }
  EXPECT_THROW(w->AddDataUser(owner.get(), npFirstPass), ELinkListError);
  EXPECT_THROW(owner->CursorObj()->SetCursor(otherOwner->Head()->dllnNext), ELinkListError);
  otherOwner->First();
  auto foreign = otherOwner->GetBookmark();
  EXPECT_THROW(owner->GotoBookmark(foreign.get()), ELinkListError);
  EXPECT_THROW(owner->SetHead(nullptr), EAssertionFailed);
  auto invalid = Make<TDoubleListBookmark>(static_cast<TSimpleDoubleList*>(owner.get()), nullptr);
  try {
    invalid->Item();
    FAIL();
  } catch (const EListBookmarkError& e) {
    EXPECT_EQ(e.Message(), "Invalid bookmark: Can't get the item");
  }
}

TEST_F(ListFixture, BookmarksOfWindowsAreUsableOnTheSameChain) {
  Fill(5);
  auto w = Window(2, 3, false, false);
  At(3);
  auto bm = owner->GetBookmark();
  w->GotoBookmark(bm.get());
  EXPECT_EQ(Cur(*w), 3);
  At(5);
  auto outside = owner->GetBookmark();
  EXPECT_FALSE(outside->IsUsableFor(w.get()));
  EXPECT_THROW(w->GotoBookmark(outside.get()), ELinkListError);
}

TEST_F(ListFixture, ItemOperations) {
  Fill(3);
  EXPECT_TRUE(owner->Locate(I(2)));
  EXPECT_EQ(Cur(*owner), 2);
  EXPECT_FALSE(owner->Locate(I(9)));
  EXPECT_EQ(Cur(*owner), 2);
  owner->SetCurrentItem(nullptr);
  owner->SetFirstItem(nullptr);
  owner->Pack();
  EXPECT_EQ(Items(*owner), (std::vector<int>{3}));
  owner->Remove(I(3));
  owner->Remove(I(3));
  EXPECT_TRUE(owner->IsEmpty());
  auto src = Make<TDoubleList>();
  src->Add(I(4));
  src->Add(I(5));
  owner->CopyListContest(src.get());
  EXPECT_EQ(Items(*owner), (std::vector<int>{4, 5}));
  EXPECT_TRUE(src->Eof());
}

// A bookmark whose node is deleted reads as the node that followed it, however many deletions
// and insertions came in between; the deleted node lives on, unlinked, while bookmarks refer to
// it, and holds its successor.
TEST_F(ListFixture, BookmarksOnDeletedNodesReadTheirSuccessor) {
  Fill(6);
  PdllNode n4 = owner->Head()->dllnNext->dllnNext->dllnNext->dllnNext;
  At(2);
  auto on2 = owner->GetBookmark();
  auto alsoOn2 = owner->GetBookmark();
  At(3);
  auto on3 = owner->GetBookmark();
  auto w = Window(2, 4, false, false);
  w->First();  // w's cursor on 2 as well
  At(2);
  owner->DeleteCurrent();
  EXPECT_EQ(Cur(*owner), 3);
  // Now 3, the node the deleted one points to.
  At(2);
  owner->DeleteCurrent();
  At(1);
  owner->InsertAfterCurrent(I(9), false);  // 1 9 4 5 6: not where the bookmarks go
  EXPECT_EQ(Items(*owner), (std::vector<int>{1, 9, 4, 5, 6}));
  EXPECT_EQ(n4->dllnRefs, 1u);  // the deleted node 3 (which the deleted node 2 holds)
  EXPECT_EQ(*static_cast<int*>(on2->Item()), 4);
  EXPECT_EQ(*static_cast<int*>(on3->Item()), 4);
  EXPECT_EQ(Cur(*w), 4);
  EXPECT_EQ(Items(*w), (std::vector<int>{9, 4}));
  // The moves start from the live node.
  alsoOn2->Previous();
  EXPECT_EQ(*static_cast<int*>(alsoOn2->Item()), 9);
  on3->Next();
  EXPECT_EQ(*static_cast<int*>(on3->Item()), 5);
  EXPECT_TRUE(on2->IsUsableFor(w.get()));
  owner->GotoBookmark(on2.get());
  EXPECT_EQ(Cur(*owner), 4);
  // Every deleted node has been left: 4 is held by on2, w's cursor and the owner's only.
  EXPECT_EQ(n4->dllnRefs, 3u);
}

TEST_F(ListFixture, ADeletedNodeIsFreedWhenItsLastBookmarkLeaves) {
  Fill(4);
  PdllNode n3 = owner->Head()->dllnNext->dllnNext->dllnNext;
  At(2);
  auto a = owner->GetBookmark();
  auto b = owner->GetBookmark();
  owner->DeleteCurrent();  // node 2; the owner's cursor moves to 3
  owner->Last();
  EXPECT_EQ(n3->dllnRefs, 1u);  // the deleted node 2
  a.reset();
  EXPECT_EQ(n3->dllnRefs, 1u);  // b still holds node 2, node 2 holds 3
  b->Last();                    // b leaves node 2 without reading it: node 2 goes
  EXPECT_EQ(n3->dllnRefs, 0u);
  // A chain of deleted nodes goes at once when its only bookmark leaves the first of them.
  At(1);
  auto c = owner->GetBookmark();
  owner->DeleteCurrent();  // node 1
  owner->DeleteCurrent();  // node 3
  owner->Last();
  PdllNode n4 = owner->Head()->dllnNext;
  EXPECT_EQ(n4->dllnRefs, 3u);  // b, the owner's cursor and the deleted node 3
  c.reset();
  EXPECT_EQ(n4->dllnRefs, 2u);
  EXPECT_EQ(Items(*owner), (std::vector<int>{4}));
}

TEST_F(ListFixture, ClearsAndDestructionWithBookmarksOnDeletedNodes) {
  Fill(5);
  auto w = Window(2, 3, false, false);
  w->First();
  auto wbm = w->GetBookmark();  // on 2
  At(2);
  owner->DeleteCurrent();
  // The window's clear deletes 3, the node the deleted 2 points to: wbm goes on to the
  // window's tail (4).
  w->Clear();
  EXPECT_TRUE(wbm->Eof());
  EXPECT_EQ(*static_cast<int*>(wbm->Item()), 4);
  At(3);
  auto bm = owner->GetBookmark();  // on 5, whose successor is the owner's tail
  owner->DeleteCurrent();
  owner->Clear();  // bookmarks on deleted nodes reset like the others
  EXPECT_TRUE(bm->Bof());
  EXPECT_TRUE(wbm->Bof());
  EXPECT_EQ(owner->Head()->dllnRefs, 4u);  // the owner's cursor, w's, bm and wbm
  Fill(2);
  At(1);
  auto last = owner->GetBookmark();
  auto w2 = Window(1, 2, false, false);
  w2->First();
  At(1);
  owner->DeleteCurrent();
  owner.reset();  // frees the deleted node with the chain, not under the bookmarks
  EXPECT_FALSE(last->IsValid());
  EXPECT_EQ(last->Cursor(), nullptr);
  EXPECT_EQ(w2->CurrentNode(), nullptr);
}

// Records which items a list is told about.
class RecordingList : public TSharedDoubleList {
 public:
  using TSharedDoubleList::TSharedDoubleList;
  std::vector<std::pair<int, int>>* log = nullptr;
  void DataNotify(void* item, int event) override {
    if (IsDataOwner() && log) log->push_back({*static_cast<int*>(item), event});
    TSharedDoubleList::DataNotify(item, event);
  }
};

TEST(LinkList, DestroyingTheOwnerReleasesItemsAndLeavesWindowsInert) {
  std::vector<std::pair<int, int>> log;
  auto owner = Make<RecordingList>();
  owner->log = &log;
  owner->Add(I(1));
  owner->Add(I(2));
  auto w = Make<TSharedDoubleList>(static_cast<TDoubleList*>(owner.get()));
  w->First();
  auto bm = w->GetBookmark();
  auto wbm = Make<TDoubleListBookmark>(static_cast<TSimpleDoubleList*>(owner.get()),
                                       owner->Head()->dllnNext);
  w->Remove(I(1));  // through the window: the owner is told the item left
  owner.reset();    // its destructor clears through the derived DataNotify
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{
                     {1, deEntered}, {2, deEntered}, {1, deReleased}, {2, deReleased}}));
  EXPECT_EQ(w->Head(), nullptr);
  EXPECT_EQ(w->Tail(), nullptr);
  EXPECT_FALSE(bm->IsValid());
  EXPECT_FALSE(wbm->IsValid());
  EXPECT_EQ(w->DataOwner(), nullptr);
  bm.reset();
  wbm.reset();
  w.reset();  // touches nothing
}

}  // namespace
}  // namespace zn::sqlp

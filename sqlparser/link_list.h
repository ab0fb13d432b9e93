// Doubly linked lists, mirror windows and bookmarks: the container of the whole parser.
//
// A list is a chain of nodes between two sentinel nodes; each node holds one untyped item
// pointer. A list keeps a cursor (a bookmark on one node). A *mirror* (TSharedDoubleList made
// with a list to mirror) owns no node: it is a window on a stretch of another list's chain,
// bounded by two nodes of that chain used as exclusive bounds. Every token list, statement part
// and part list of the parser is such a window over the one token chain of a statement, so an
// insertion or deletion made through any window (or the list owning the nodes) keeps every other
// window's bounds and every bookmark's position consistent.
//
// How that is kept: windows register on their two bound nodes (first pass); both windows and
// bookmarks register as data users of the list they depend on (a mirror forwards these
// registrations to its data owner). An insertion or deletion tells the watchers of the changed
// node, of its next node and of its previous node, first-pass watchers before second-pass ones.
// Nothing is ever found by scanning for watchers; nodes never move in memory.
//
// Bookmarks do not watch their node: a bookmark holds a reference on it (TdllNode::dllnRefs). A
// node deleted while referenced is not freed but becomes a tombstone: out of the chain, marked
// dead, keeping the neighbour pointers it had when it was deleted and holding a reference on its
// next node. A bookmark reading its position follows the next pointers from a tombstone to the
// first live node (and moves its reference there); a tombstone is freed when its last reference
// goes, which releases its reference on its next node in turn.
//
// Window reactions (TSharedDoubleList::NodeNotify of a mirror):
//  - a node linked right after the head of a non-empty window with StrictStartPos stays before
//    the window (the head moves onto it); a node linked right before the tail of a window with
//    StrictEndPos stays after it (the tail moves onto it); otherwise a node linked between the
//    bounds belongs to the window. An insertion made through the window itself (Add,
//    InsertAfterCurrent) never pushes that window aside.
//  - deleting the head node moves the head to the deleted node's previous node; deleting the
//    tail node moves the tail to the deleted node's next node.
//  - clearing the data owner moves the bounds back to the owner's sentinels.
// Bookmark reactions: the deleted cursor node moves the bookmark to the node that followed it,
// as found when the bookmark is next read (a node deleted later is skipped the same way); a
// clear resets it to the list's head (Bof). (There is no special case at the end of a list: a
// deleted node is never the tail of a bookmark's list once the deletion has been told, as a
// window moves its tail off a deleted node at once and a data owner's tail is a sentinel.)
//
// Ownership: a list never frees its item pointers; derived lists decide in DataNotify. A list
// owns its nodes (a data owner) or none (a mirror). GetBookmark hands an owned bookmark to the
// caller. Destroying a data owner leaves its mirrors with nil bounds (they may then only be
// destroyed) and its bookmarks invalid.
//
// Errors: ELinkListError / EListBookmarkError with the texts of sql_parser_consts.h; broken
// invariants fail ZN_SQLP_ASSERT (EAssertionFailed).
//
// Cost: insertion and deletion are constant work plus the watchers of three nodes. A watcher
// joins or leaves a node in constant work, however many others watch it. Cursor moves (First,
// Last, Next, Previous, moves onto a node the list is known to contain) are constant; a
// bookmark's first read after its node was deleted walks the tombstones once.
// FindNode, Locate, Remove and ContainsNode are walks over the list's stretch. SetStartPos and
// SetEndPos check the order of the bounds by walking from the bound they move, so their cost is
// the distance moved, not the window's length.
#pragma once

#include <cstdint>

#include "sqlparser/sqlp_object.h"
#include "sqlparser/sqlp_pool.h"

namespace zn::sqlp {

class ELinkListError : public zn::Exception {
 public:
  using zn::Exception::Exception;
};
class EListBookmarkError : public zn::Exception {
 public:
  using zn::Exception::Exception;
};

enum TNotificationPass { npFirstPass, npSecondPass };

// Node events given to NotifyNode / NodeNotify.
enum : int { neInserted = 0, neDeleted = 1, neCleared = 2 };
// Relation of the notified node to the changed node.
enum : int { nrSelf = 0, nrNext = 1, nrPrev = 2 };
// Item events given to DataNotify.
enum : int { deEntered = 0, deReleased = 2 };

class TListBaseObject;
class TSimpleDoubleList;

struct TdllNode;

// The requester of a watcher or data-user record and its pass in one word (the pass in the
// pointer's low bit): with it, both records are 40 bytes, in a pool lane of that size.
struct TRequesterWithPass {
  TListBaseObject* Requester() const {
    return reinterpret_cast<TListBaseObject*>(requesterAndPass_ & ~uintptr_t(1));
  }
  TNotificationPass Pass() const { return TNotificationPass(requesterAndPass_ & 1); }
  void SetRequester(TListBaseObject* requester, TNotificationPass pass) {
    requesterAndPass_ = reinterpret_cast<uintptr_t>(requester) | uintptr_t(pass);
  }
  void SetPass(TNotificationPass pass) {
    requesterAndPass_ = (requesterAndPass_ & ~uintptr_t(1)) | uintptr_t(pass);
  }

 private:
  static_assert(npFirstPass == 0 && npSecondPass == 1, "a pass takes one bit");
  uintptr_t requesterAndPass_ = 0;
};

// A watcher of one node: doubly linked in the node's chain (newest first) and, so that it can
// leave in constant time however many others watch the node, singly linked in its requester's
// registrations (a window has two, a bookmark one).
struct TdllNotifyRecord : TPooledInLane<kPoolLaneWatcherRecord>, TRequesterWithPass {
  TdllNotifyRecord* dllNextNotifier = nullptr;
  TdllNotifyRecord* dllPrevNotifier = nullptr;
  TdllNode* dllNode = nullptr;
  TdllNotifyRecord* nextOfRequester = nullptr;
};
static_assert(sizeof(TdllNotifyRecord) <= PoolBlockBytes(kPoolLaneWatcherRecord),
              "a watcher record outgrew its lane");
using PdllNotifyRecord = TdllNotifyRecord*;

struct TdllNode : TPooledInLane<kPoolLaneChainNode> {
  TdllNode* dllnNext = nullptr;
  TdllNode* dllnPrev = nullptr;
  void* dllnData = nullptr;  // nil in sentinels and tombstones
  TdllNotifyRecord* dllnNotifiers = nullptr;
  // Bookmarks on the node, plus tombstones whose kept next pointer is the node.
  uint32_t dllnRefs = 0;
  // Deleted while referenced: a tombstone (see the file comment).
  bool dllnDead = false;
  // Some watcher other than a window's bound has been on the node (never cleared).
  bool dllnOtherWatchers = false;
  // Windows whose tail is the node with StrictEndPos. With no other watcher ever, these are the
  // only ones an insertion just before the node can concern.
  uint32_t dllnStrictEnds = 0;
};
static_assert(sizeof(TdllNode) <= PoolBlockBytes(kPoolLaneChainNode),
              "a chain node outgrew its lane");
using PdllNode = TdllNode*;

// A data user of one list: doubly linked in the list's chain (newest first) and, so that it
// can leave in constant time, singly linked in its requester's registrations.
struct TdllDataUserRecord : TPooledInLane<kPoolLaneWatcherRecord>, TRequesterWithPass {
  TdllDataUserRecord* next = nullptr;
  TdllDataUserRecord* prev = nullptr;
  TSimpleDoubleList* list = nullptr;
  TdllDataUserRecord* nextOfRequester = nullptr;
};
static_assert(sizeof(TdllDataUserRecord) <= PoolBlockBytes(kPoolLaneWatcherRecord),
              "a data-user record outgrew its lane");

class TListBaseObject : public TSqlpObject {
 public:
  using TSqlpObject::TSqlpObject;
  ~TListBaseObject() override;
  ZN_SQLP_CLASS_NAME(TListBaseObject)

  // The list this object depends on is being destroyed; the object must deregister from it
  // before returning.
  virtual void OwnerListDestroyed() {}
  // A watched node was concerned by an event (neInserted, neDeleted, neCleared) in the given
  // relation (nrSelf, nrNext, nrPrev). On neCleared the node is nil.
  virtual void NodeNotify(PdllNode /*node*/, int /*event*/, int /*relation*/) {}

 protected:
  // Takes every node registration of this requester off its node and frees it.
  void DropNodeRegistrations();
  // The object's first lines after the one Free has read, and its first registrations.
  void PrefetchForRelease() const override;
  // Set by classes whose NodeNotify does nothing on neInserted: insertions are then not
  // delivered to them at all (a derived class that reacts to insertions must clear it).
  bool ignoresInsertions_ = false;
  // Set by TSharedDoubleList, whose reaction to an insertion DeliverToNode tests inline (a
  // derived class that reacts to insertions otherwise must clear it).
  bool sharedListInsertions_ = false;

 private:
  friend class TSimpleDoubleList;
  TdllDataUserRecord* dataUserRegs_ = nullptr;
  TdllNotifyRecord* notifyRegs_ = nullptr;
};

static_assert(alignof(TListBaseObject) >= 2,
              "TdllNotifyRecord keeps its pass in a requester's low bit");

class TListBookmark : public TListBaseObject {
 public:
  using TListBaseObject::TListBaseObject;
  ZN_SQLP_CLASS_NAME(TListBookmark)

  virtual bool IsValid() const = 0;
  virtual void* Item() const = 0;
  virtual void SetItem(void* item) = 0;
  virtual bool Bof() const = 0;
  virtual bool Eof() const = 0;  // (EOF is a C macro)
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
};

class TDoubleListBookmark : public TListBookmark {
 public:
  // A bookmark of `ownerList` on `node` (nil: an invalid bookmark). The node must lie in the
  // list, else ELinkListError "New cursor is not part of the list" is raised.
  // (Until AfterConstruction, FCursor holds the initial node without a reference on it.)
  TDoubleListBookmark(TMakeKey key, TSimpleDoubleList* ownerList, PdllNode node)
      : TListBookmark(key), FCursor(node), FOwnerList(ownerList) {
    ignoresInsertions_ = true;
  }
  // Used by the lists themselves for a node they know to lie in the list (no walk).
  TDoubleListBookmark(TMakeKey key, TSimpleDoubleList* ownerList, PdllNode node, bool knownInList)
      : TListBookmark(key), FCursor(node), FOwnerList(ownerList), trusted_(knownInList) {
    ignoresInsertions_ = true;
  }
  // A list's own cursor: not a data user of any list; the list tells it itself of a clear and
  // of the end of the list it depends on (two registrations less for every window). It starts
  // on no node (StartAsListCursor places it).
  struct TListCursor {};
  TDoubleListBookmark(TMakeKey key, TSimpleDoubleList* ownerList, TListCursor)
      : TListBookmark(key), FOwnerList(ownerList), trusted_(true), listCursor_(true) {
    ignoresInsertions_ = true;
  }
  ZN_SQLP_CLASS_NAME(TDoubleListBookmark)

  bool IsValid() const override { return FIsValid; }
  // The cursor node's item (a data owner's sentinel gives nil). Invalid bookmark:
  // EListBookmarkError "Invalid bookmark: Can't get the item".
  void* Item() const override;
  // SetNodeData on the list. Invalid bookmark: EListBookmarkError.
  void SetItem(void* item) override;
  bool Bof() const override;
  bool Eof() const override;
  void First() override;
  void Last() override;
  void Next() override;
  void Previous() override;

  // For its own list: IsValid. For another list: the two lists share data (same data owner, or
  // one is the other's data owner) and the other list contains the cursor node.
  virtual bool IsUsableFor(TSimpleDoubleList* list) const;

  // Cursor to the list's head (Bof).
  void Reset();
  // Moves onto `bookmark`'s node; raises ELinkListError "Invalid bookmark: ..." when that
  // bookmark is not usable for this bookmark's list.
  void Syncronize(TDoubleListBookmark* bookmark);
  // Moves onto `node`, which must lie in the list (nil: no cursor).
  void SetCursor(PdllNode node);

  // The cursor node; a deleted one reads as the first live node that followed it.
  PdllNode Cursor() const {
    PdllNode n = FCursor;
    if (n && n->dllnDead) [[unlikely]] {
      n = const_cast<TDoubleListBookmark*>(this)->ResolveCursor();
    }
    return n;
  }
  TSimpleDoubleList* OwnerList() const { return FOwnerList; }

  void OwnerListDestroyed() override;
  void NodeNotify(PdllNode node, int event, int relation) override;

 protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  friend class TDoubleList;
  friend class TSharedDoubleList;
  inline void SetCursorUnchecked(PdllNode node);
  // A list's own cursor lives inside the list, not made by Make: these are its set-up and
  // release (what AfterConstruction and BeforeDestruction do for a cursor).
  void StartAsListCursor(PdllNode node, bool valid) {
    SetCursorUnchecked(node);
    FIsValid = valid;
  }
  void EndAsListCursor() {
    if (FOwnerList) {
      SetCursorUnchecked(nullptr);
      FOwnerList = nullptr;
    }
  }
  // Moves the cursor from its tombstone onto the first live node after it.
  PdllNode ResolveCursor();

  // Read only through Cursor(): it may be a tombstone.
  PdllNode FCursor = nullptr;
  TSimpleDoubleList* FOwnerList = nullptr;
  // The flags together after the pointers: 56 bytes (a list's own cursor lives in every list).
  bool FIsValid = false;
  bool trusted_ = false;
  bool listCursor_ = false;
  // A list's own cursor between the list's set-up and release (see TDoubleList::CursorObj).
  bool listCursorLive_ = false;
};

class TSharedDoubleList;

class TSimpleDoubleList : public TListBaseObject {
 public:
  using TListBaseObject::TListBaseObject;
  ZN_SQLP_CLASS_NAME(TSimpleDoubleList)

  // This list as a shared list (window or shared data owner); nil for the other kinds. (Asked
  // on every window set-up and bound move, where a dynamic_cast was a large share of the work.)
  virtual TSharedDoubleList* AsSharedList() { return nullptr; }
  const TSharedDoubleList* AsSharedList() const {
    return const_cast<TSimpleDoubleList*>(this)->AsSharedList();
  }

  // Registers `requester` as depending on the whole list (told of clears and of the list's
  // destruction). A list may not be its own data user.
  virtual void AddDataUser(TListBaseObject* requester, TNotificationPass pass);
  // Removes the requester's registration; absent is no error.
  virtual void RemoveDataUser(TListBaseObject* requester);
  // Registers `requester` as a watcher of `node` (nil node: ignored).
  virtual void AddNodeNotifier(PdllNode node, TListBaseObject* requester, TNotificationPass pass);
  // Removes the watcher; it must be registered on the node.
  virtual void RemoveNodeNotifier(PdllNode node, TListBaseObject* requester);
  // RemoveNodeNotifier(from, requester), then AddNodeNotifier(to, requester, pass), reusing the
  // registration (nil nodes are skipped as there).
  virtual void MoveNodeNotifier(PdllNode from, PdllNode to, TListBaseObject* requester,
                                TNotificationPass pass);
  // An item entered the list (deEntered) or left it (deReleased). Empty here.
  virtual void DataNotify(void* /*item*/, int /*event*/) {}
  // Delivers a node event (see the file comment).
  virtual void NotifyNode(PdllNode node, int event);
  // Not allowed on a list that owns its nodes (assertion).
  virtual void SetHead(PdllNode node);
  virtual void SetTail(PdllNode node);
  // Tells the data users (neCleared), then frees every item node, giving each non-nil item to
  // DataNotify(item, deReleased).
  virtual void Clear();

  // Links a new node holding `item` after `node` (before the tail when `node` is the tail),
  // tells the watchers, then DataNotify(item, deEntered) for a non-nil item.
  PdllNode InsertNodeAfter(void* item, PdllNode node);
  // Unlinks and frees the node (not the list's own head or tail: ELinkListError), then
  // DataNotify(item, deReleased).
  void DeleteNode(PdllNode node);
  // First node after the head holding `item`; nil when none. No head: ELinkListError.
  PdllNode FindNode(void* item) const;
  // Whether the node lies from the head to the tail, both included.
  bool ContainsNode(PdllNode node) const;
  // Replaces the node's item (node strictly inside the list: assertions).
  void SetNodeData(PdllNode node, void* item);

  PdllNode Head() const { return FHead; }
  PdllNode Tail() const { return FTail; }

  // Whether registrations made through this list reach the nodes: false only for a mirror
  // without data owner (not yet set up, or its data owner is gone).
  bool WatchesNodes() const { return !watchersOff_; }
  // The work of AddNodeNotifier / RemoveNodeNotifier / MoveNodeNotifier itself: a watcher's
  // record lives on the node and in its requester's registrations, whatever list it came
  // through, so the lists' own moves (cursors, window bounds) call these directly.
  static void LinkWatcher(PdllNode node, TListBaseObject* requester, TNotificationPass pass);
  static void UnlinkWatcher(PdllNode node, TListBaseObject* requester);
  static void MoveWatcher(PdllNode from, PdllNode to, TListBaseObject* requester,
                          TNotificationPass pass);
  // MoveWatcher for a requester whose newest or second newest registration is the one on `from`
  // (a window's two bounds): no search.
  static inline void MoveNewestWatcher(PdllNode from, PdllNode to, TListBaseObject* requester,
                                       TNotificationPass pass);
  // Moves the record from the watchers of `from` to the front of those of `to`.
  static inline void RelinkWatcher(TdllNotifyRecord* r, PdllNode from, PdllNode to,
                                   TNotificationPass pass);
  // Marks the node when the watcher is not a window's bound (see TdllNode::dllnOtherWatchers).
  static void NoteWatcherKind(PdllNode node, const TListBaseObject* requester,
                              TNotificationPass pass) {
    if (pass != npFirstPass || !requester->sharedListInsertions_) node->dllnOtherWatchers = true;
  }
  // A reference on the node (a bookmark's); dropping the last one of a tombstone frees it.
  static void RefNode(PdllNode node) { ++node->dllnRefs; }
  static void UnrefNode(PdllNode node) {
    if (--node->dllnRefs == 0 && node->dllnDead) [[unlikely]] FreeTombstones(node);
  }

 protected:
  // Creates the two sentinels.
  virtual void InitHeadTail();
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void FreeNode(PdllNode node);
  // A node just unlinked and told of: freed, or a tombstone while it is referenced.
  static void ReleaseDeletedNode(PdllNode node);
  // Tells every data user OwnerListDestroyed; each must deregister.
  void TellDataUsersDestroyed();
  static bool Reachable(PdllNode from, PdllNode to);

  TdllDataUserRecord* FDataUserList = nullptr;
  PdllNode FHead = nullptr;
  PdllNode FTail = nullptr;
  bool ownsSentinels_ = false;
  bool watchersOff_ = false;

 private:
  void DeliverToNode(PdllNode node, int event, int relation);
  static void UnlinkFromRequester(TdllNotifyRecord* record);
  // Frees the unreferenced tombstone and the tombstones after it that only it referenced.
  static void FreeTombstones(PdllNode node);
};

class TDoubleList : public TSimpleDoubleList {
 public:
  explicit TDoubleList(TMakeKey key)
      : TSimpleDoubleList(key),
        cursor_(key, static_cast<TSimpleDoubleList*>(this), TDoubleListBookmark::TListCursor()) {}
  ZN_SQLP_CLASS_NAME(TDoubleList)

  // The cursor's item; at Bof or Eof ELinkListError "Either Bof or Eof is true ...".
  virtual void* CurrentItem() const;
  virtual bool IsEmpty() const;
  // Replaces the cursor's item (at Bof or Eof an assertion fails).
  virtual void SetCurrentItem(void* item);
  // Appends at the end of the list (of the window, for a mirror).
  virtual void Add(void* item) { AddNode(item); }
  // Clear, then Add every item of `copyList` (walked with its cursor, left at Eof).
  virtual void CopyListContest(TDoubleList* copyList);
  // A new bookmark at the cursor; the caller owns it.
  virtual Owned<TDoubleListBookmark> GetBookmark();
  // Inserts after the cursor (before the tail when at Eof); optionally moves onto the new item.
  virtual void InsertAfterCurrent(void* item, bool moveCursorToNewItem) {
    InsertNodeAfterCurrent(item, moveCursorToNewItem);
  }

  // Deletes the cursor's node (Bof/Eof: ELinkListError); the cursor moves to the next node.
  void DeleteCurrent();
  void First();
  void Last();
  void Next();
  void Previous();
  void GotoBookmark(TDoubleListBookmark* bookmark);
  // Cursor onto the first node holding `item`; false (cursor unchanged) when absent.
  bool Locate(void* item);
  // Deletes every node whose item is nil.
  void Pack();
  // Deletes the first node holding `item`; nothing when absent.
  void Remove(void* item);

  inline bool Bof() const;
  inline bool Eof() const;
  // Number of items of a data owner; -1 for a mirror.
  int Count() const { return FCount; }
  // Item after the head / before the tail; an empty list raises "There is no items in the list".
  void* FirstItem() const;
  void* LastItem() const;
  void SetFirstItem(void* item);
  void SetLastItem(void* item);

  // The cursor bookmark and its node (head at Bof, tail at Eof).
  TDoubleListBookmark* CursorObj() const { return cursor_.listCursorLive_ ? &cursor_ : nullptr; }
  // (The cursor holds no node before the set-up or after the release.)
  PdllNode CurrentNode() const { return cursor_.Cursor(); }
  // Moves the cursor onto a node the caller knows to lie in this list (no check).
  void GotoNode(PdllNode node) { cursor_.SetCursorUnchecked(node); }

  void NotifyNode(PdllNode node, int event) override;

 protected:
  // Add and InsertAfterCurrent returning the new node.
  virtual PdllNode AddNode(void* item);
  virtual PdllNode InsertNodeAfterCurrent(void* item, bool moveCursorToNewItem);
  void InitHeadTail() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // The cursor's set-up (the end of TDoubleList's): onto `node`, valid when the list has a head.
  void StartCursor(PdllNode node);

  int FCount = 0;

 private:
  // The cursor, kept in the list itself rather than allocated apart: one allocation and release
  // less for every window, which makes and frees its cursor with it. CursorObj() gives it from
  // the set-up to the release, nil before and after. (Mutable: a const list hands out its cursor
  // as it did when it held a pointer to it.)
  mutable TDoubleListBookmark cursor_;
};

class TSharedDoubleList : public TDoubleList {
 public:
  // mirroredList nil: a list that owns its nodes and is its own data owner. Otherwise a mirror
  // (window) on `mirroredList`'s stretch: its data owner is mirroredList's data owner (when
  // mirroredList is a shared list, whose strict flags are copied) or mirroredList itself; the
  // cursor starts on mirroredList's cursor node.
  explicit TSharedDoubleList(TMakeKey key, TDoubleList* mirroredList = nullptr)
      : TDoubleList(key), mirrored_(mirroredList) {
    watchersOff_ = mirroredList != nullptr;  // until the data owner is known
    sharedListInsertions_ = true;
  }
  ZN_SQLP_CLASS_NAME(TSharedDoubleList)

  TSharedDoubleList* AsSharedList() override { return this; }
  TDoubleList* DataOwner() const { return FDataOwner; }
  bool IsDataOwner() const { return FIsDataOwner; }
  bool StrictEndPos() const { return FStrictEndPos; }
  bool StrictStartPos() const { return FStrictStartPos; }

  // Mirrors only (a data owner: ELinkListError "List is not a mirroring list: ..."; a shared
  // list of another data owner: "Lists do not share data: ..."). The window begins with the
  // positioned list's current item (with its first item when that list is at Bof); when the end
  // is then no longer reachable, SetEndPos(positionedList, StrictEndPos()) follows.
  void SetStartPos(TDoubleList* positionedList, bool strictStartPos);
  // The window ends with the positioned list's current item (at its end when at Eof).
  void SetEndPos(TDoubleList* positionedList, bool strictEndPos);

  void AddDataUser(TListBaseObject* requester, TNotificationPass pass) override;
  void RemoveDataUser(TListBaseObject* requester) override;
  void AddNodeNotifier(PdllNode node, TListBaseObject* requester, TNotificationPass pass) override;
  void RemoveNodeNotifier(PdllNode node, TListBaseObject* requester) override;
  void MoveNodeNotifier(PdllNode from, PdllNode to, TListBaseObject* requester,
                        TNotificationPass pass) override;
  void DataNotify(void* item, int event) override;
  void NotifyNode(PdllNode node, int event) override;
  // (final: the window's own bound moves call them directly.)
  void SetHead(PdllNode node) final;
  void SetTail(PdllNode node) final;
  // A mirror deletes the nodes between its bounds from the shared chain.
  void Clear() override;
  void OwnerListDestroyed() override;
  void NodeNotify(PdllNode node, int event, int relation) override;
  // Whether NodeNotify(node, neInserted, relation) would do anything.
  bool InsertionMoves(PdllNode node, int relation) const {
    if (FIsDataOwner || FChangeInThisList) return false;
    return (FStrictStartPos && node == FHead && relation == nrPrev) ||
           (FStrictEndPos && node == FTail && relation == nrNext);
  }

 protected:
  PdllNode AddNode(void* item) override;
  PdllNode InsertNodeAfterCurrent(void* item, bool moveCursorToNewItem) override;
  void InitHeadTail() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The list given to mirror (nil for a data owner), as the constructor received it.
  TDoubleList* MirroredList() const { return mirrored_; }

  TDoubleList* FDataOwner = nullptr;
  bool FChangeInThisList = false;
  bool FIsDataOwner = true;
  bool FStrictEndPos = false;
  bool FStrictStartPos = false;

 private:
  // Raises when the window may not be positioned by the list (see SetStartPos); inline for a
  // window positioned by itself or its data owner.
  void CheckPositionedList(TDoubleList* positionedList) const {
    if (FIsDataOwner || (positionedList != this && positionedList != FDataOwner)) {
      CheckOtherPositionedList(positionedList);
    }
  }
  void CheckOtherPositionedList(TDoubleList* positionedList) const;
  void SetEndPosInternal(TDoubleList* positionedList, bool strictEndPos);
  // Whether the node lies between the bounds, both included, the bounds being ordered.
  bool ContainsNodeOrdered(PdllNode node) const;
  // The head is known to precede the tail: set once a bound move has been checked, kept by the
  // moves that cannot reorder the bounds, dropped by any other. (Beside the protected flags, so
  // that the flags share one word.)
  bool boundsOrdered_ = false;
  TDoubleList* mirrored_ = nullptr;

  // Keeps TdllNode::dllnStrictEnds of the tail node.
  void SetStrictEnd(bool strict) {
    if (strict == FStrictEndPos) return;
    if (FTail) {
      if (strict) {
        ++FTail->dllnStrictEnds;
      } else {
        --FTail->dllnStrictEnds;
      }
    }
    FStrictEndPos = strict;
  }
};

inline void TSimpleDoubleList::MoveNewestWatcher(PdllNode from, PdllNode to,
                                                 TListBaseObject* requester,
                                                 TNotificationPass pass) {
  TdllNotifyRecord* r = requester->notifyRegs_;
  if (from && to && r) {
    if (r->dllNode == from) {
      RelinkWatcher(r, from, to, pass);
      return;
    }
    // A window's other bound: the second registration, which MoveWatcher would find and put in
    // front of the requester's registrations.
    TdllNotifyRecord* second = r->nextOfRequester;
    if (second && second->dllNode == from) {
      r->nextOfRequester = second->nextOfRequester;
      RelinkWatcher(second, from, to, pass);
      second->nextOfRequester = r;
      requester->notifyRegs_ = second;
      return;
    }
  }
  MoveWatcher(from, to, requester, pass);
}

inline void TSimpleDoubleList::RelinkWatcher(TdllNotifyRecord* r, PdllNode from, PdllNode to,
                                             TNotificationPass pass) {
  // Out of the old node's chain, in again at the front of the new node's.
  if (r->dllPrevNotifier) {
    r->dllPrevNotifier->dllNextNotifier = r->dllNextNotifier;
  } else {
    from->dllnNotifiers = r->dllNextNotifier;
  }
  if (r->dllNextNotifier) r->dllNextNotifier->dllPrevNotifier = r->dllPrevNotifier;
  r->SetPass(pass);
  r->dllNode = to;
  NoteWatcherKind(to, r->Requester(), pass);
  r->dllPrevNotifier = nullptr;
  r->dllNextNotifier = to->dllnNotifiers;
  if (to->dllnNotifiers) to->dllnNotifiers->dllPrevNotifier = r;
  to->dllnNotifiers = r;
}

// The moves every list makes all the time, inline.

[[gnu::always_inline]] inline void TDoubleListBookmark::SetCursorUnchecked(PdllNode node) {
  if (node == FCursor) return;
  PdllNode old = FCursor;
  FCursor = node;
  if (node) TSimpleDoubleList::RefNode(node);
  if (old) TSimpleDoubleList::UnrefNode(old);
}

inline bool TDoubleList::Bof() const {
  const TDoubleListBookmark* c = &cursor_;
  ZN_SQLP_ASSERT(c->FIsValid, "Bookmark is not valid");
  return c->Cursor() == c->FOwnerList->Head();
}

inline bool TDoubleList::Eof() const {
  const TDoubleListBookmark* c = &cursor_;
  ZN_SQLP_ASSERT(c->FIsValid, "Bookmark is not valid");
  return c->Cursor() == c->FOwnerList->Tail();
}

}  // namespace zn::sqlp

#include "sqlparser/link_list.h"

#include <utility>

#include "rtl/format.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

// ---------------------------------------------------------------------------------------------
// TDoubleListBookmark

void TDoubleListBookmark::AfterConstruction() {
  // The constructor left the initial node in FCursor, unreferenced: take it out before anything
  // can raise, so that the release finds no cursor to drop.
  const PdllNode initialNode = FCursor;
  FCursor = nullptr;
  TListBookmark::AfterConstruction();
  if (!listCursor_) FOwnerList->AddDataUser(this, npSecondPass);
  if (trusted_) {
    SetCursorUnchecked(initialNode);
  } else {
    SetCursor(initialNode);
  }
  FIsValid = initialNode != nullptr;
}

void TDoubleListBookmark::BeforeDestruction() {
  if (FOwnerList) {
    SetCursorUnchecked(nullptr);
    if (!listCursor_) FOwnerList->RemoveDataUser(this);
    FOwnerList = nullptr;
  }
  TListBookmark::BeforeDestruction();
}

PdllNode TDoubleListBookmark::ResolveCursor() {
  PdllNode n = FCursor;
  while (n->dllnDead) n = n->dllnNext;
  SetCursorUnchecked(n);
  return n;
}

void TDoubleListBookmark::SetCursor(PdllNode node) {
  if (node == Cursor()) return;
  if (node && !FOwnerList->ContainsNode(node)) throw ELinkListError(kCursorNotInList);
  SetCursorUnchecked(node);
}

void* TDoubleListBookmark::Item() const {
  if (!FIsValid) throw EListBookmarkError(Format(kInvalidBookmark, {kCantGetItem}));
  PdllNode n = Cursor();
  return n ? n->dllnData : nullptr;
}

void TDoubleListBookmark::SetItem(void* item) {
  if (!FIsValid) throw EListBookmarkError(Format(kInvalidBookmark, {kCantSetItem}));
  FOwnerList->SetNodeData(Cursor(), item);
}

bool TDoubleListBookmark::Bof() const {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  return Cursor() == FOwnerList->Head();
}

bool TDoubleListBookmark::Eof() const {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  return Cursor() == FOwnerList->Tail();
}

void TDoubleListBookmark::First() {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  SetCursorUnchecked(FOwnerList->Head()->dllnNext);
}

void TDoubleListBookmark::Last() {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  SetCursorUnchecked(FOwnerList->Tail()->dllnPrev);
}

void TDoubleListBookmark::Next() {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  if (!Eof()) SetCursorUnchecked(Cursor()->dllnNext);
}

void TDoubleListBookmark::Previous() {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  if (!Bof()) SetCursorUnchecked(Cursor()->dllnPrev);
}

static bool ListsShareData(const TSimpleDoubleList* own, const TSimpleDoubleList* other) {
  auto* ownShared = own->AsSharedList();
  auto* otherShared = other->AsSharedList();
  if (ownShared && otherShared && ownShared->DataOwner() == otherShared->DataOwner()) return true;
  if (otherShared && otherShared->DataOwner() == own) return true;
  if (ownShared && ownShared->DataOwner() == other) return true;
  return false;
}

bool TDoubleListBookmark::IsUsableFor(TSimpleDoubleList* list) const {
  if (list == FOwnerList) return FIsValid;
  if (!FIsValid || !list) return false;
  return ListsShareData(FOwnerList, list) && list->ContainsNode(Cursor());
}

void TDoubleListBookmark::Reset() {
  if (FOwnerList) SetCursorUnchecked(FOwnerList->Head());
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid after Reset");
}

void TDoubleListBookmark::Syncronize(TDoubleListBookmark* bookmark) {
  ZN_SQLP_ASSERT(FIsValid, "Bookmark is not valid");
  ZN_SQLP_ASSERT(bookmark != nullptr, "Syncronize with a nil bookmark");
  if (!bookmark->IsUsableFor(FOwnerList)) {
    throw ELinkListError(Format(kInvalidBookmark, {kBookmarkNotUsable}));
  }
  // IsUsableFor has established that the node lies in this bookmark's list.
  SetCursorUnchecked(bookmark->Cursor());
}

void TDoubleListBookmark::OwnerListDestroyed() {
  SetCursorUnchecked(nullptr);
  FIsValid = false;
  if (FOwnerList && !listCursor_) FOwnerList->RemoveDataUser(this);
  FOwnerList = nullptr;
}

void TDoubleListBookmark::NodeNotify(PdllNode /*node*/, int event, int /*relation*/) {
  // Deletions reach a bookmark through its reference (the node becomes a tombstone), never as
  // an event: it watches no node.
  if (event == neCleared) Reset();
}

// ---------------------------------------------------------------------------------------------
// TSimpleDoubleList

void TSimpleDoubleList::AfterConstruction() {
  TListBaseObject::AfterConstruction();
  InitHeadTail();
}

void TSimpleDoubleList::InitHeadTail() {
  FHead = new TdllNode();
  FTail = new TdllNode();
  FHead->dllnNext = FTail;
  FTail->dllnPrev = FHead;
  ownsSentinels_ = true;
}

void TSimpleDoubleList::BeforeDestruction() {
  TellDataUsersDestroyed();
  Clear();
  if (ownsSentinels_) {
    FreeNode(FHead);
    FreeNode(FTail);
    ownsSentinels_ = false;
  }
  FHead = nullptr;
  FTail = nullptr;
  TListBaseObject::BeforeDestruction();
}

void TSimpleDoubleList::TellDataUsersDestroyed() {
  // Each data user must leave the chain when told; the front record is taken every time
  // because telling a mirror also removes the records of its own bookmarks.
  while (FDataUserList) {
    TdllDataUserRecord* front = FDataUserList;
    ZN_SQLP_ASSERT(front->Requester() != this, "List registered as its own data user");
    front->Requester()->OwnerListDestroyed();
    ZN_SQLP_ASSERT(FDataUserList != front, "Data user did not deregister on list destruction");
  }
}

// Takes the record out of its requester's registrations (a short chain).
void TSimpleDoubleList::UnlinkFromRequester(TdllNotifyRecord* r) {
  if (!r->Requester()) return;
  TdllNotifyRecord** link = &r->Requester()->notifyRegs_;
  while (*link && *link != r) link = &(*link)->nextOfRequester;
  if (*link) *link = r->nextOfRequester;
}

void TListBaseObject::PrefetchForRelease() const {
  // A window or part spans up to four lines; a bookmark two.
  const char* self = reinterpret_cast<const char*>(this);
  for (int line = 1; line < 4; ++line) __builtin_prefetch(self + 64 * line, 1);
  if (dataUserRegs_) __builtin_prefetch(dataUserRegs_, 1);
  if (notifyRegs_) __builtin_prefetch(notifyRegs_, 1);
}

TListBaseObject::~TListBaseObject() {
  // Registrations left by a requester that goes must not stay on the nodes.
  DropNodeRegistrations();
}

void TListBaseObject::DropNodeRegistrations() {
  while (TdllNotifyRecord* r = notifyRegs_) {
    notifyRegs_ = r->nextOfRequester;
    if (r->dllPrevNotifier) {
      r->dllPrevNotifier->dllNextNotifier = r->dllNextNotifier;
    } else {
      r->dllNode->dllnNotifiers = r->dllNextNotifier;
    }
    if (r->dllNextNotifier) r->dllNextNotifier->dllPrevNotifier = r->dllPrevNotifier;
    delete r;
  }
}

void TSimpleDoubleList::FreeNode(PdllNode node) {
  ZN_SQLP_ASSERT(node->dllnRefs == 0, "Freeing a node a bookmark or tombstone refers to");
  // A node should have no watcher left when it goes; drop any record defensively.
  for (TdllNotifyRecord* r = node->dllnNotifiers; r;) {
    TdllNotifyRecord* next = r->dllNextNotifier;
    UnlinkFromRequester(r);
    delete r;
    r = next;
  }
  delete node;
}

void TSimpleDoubleList::ReleaseDeletedNode(PdllNode node) {
  if (node->dllnRefs == 0) {
    FreeNode(node);
    return;
  }
  // Its bookmarks read it as its next node: keep it, and that node, until they leave.
  node->dllnDead = true;
  node->dllnData = nullptr;
  RefNode(node->dllnNext);
}

void TSimpleDoubleList::FreeTombstones(PdllNode node) {
  while (node->dllnRefs == 0 && node->dllnDead) {
    PdllNode next = node->dllnNext;
    FreeNode(node);
    if (--next->dllnRefs != 0) return;
    node = next;
  }
}

// Whether `to` follows `from` (strictly) along the next links.
bool TSimpleDoubleList::Reachable(PdllNode from, PdllNode to) {
  if (!from) return false;
  PdllNode n = from->dllnNext;
  while (n && n != to) n = n->dllnNext;
  return n != nullptr && n == to;
}

void TSimpleDoubleList::AddDataUser(TListBaseObject* requester, TNotificationPass pass) {
  ZN_SQLP_ASSERT(requester != this, "A list cannot be its own data user");
  ZN_SQLP_ASSERT(requester != nullptr, "Nil data user");
  auto* r = new TdllDataUserRecord();
  r->SetRequester(requester, pass);
  r->list = this;
  r->next = FDataUserList;
  if (FDataUserList) FDataUserList->prev = r;
  FDataUserList = r;
  r->nextOfRequester = requester->dataUserRegs_;
  requester->dataUserRegs_ = r;
}

void TSimpleDoubleList::RemoveDataUser(TListBaseObject* requester) {
  if (!requester) return;
  TdllDataUserRecord** link = &requester->dataUserRegs_;
  while (*link && (*link)->list != this) link = &(*link)->nextOfRequester;
  TdllDataUserRecord* r = *link;
  if (!r) return;
  *link = r->nextOfRequester;
  if (r->prev) {
    r->prev->next = r->next;
  } else {
    FDataUserList = r->next;
  }
  if (r->next) r->next->prev = r->prev;
  delete r;
}

void TSimpleDoubleList::AddNodeNotifier(PdllNode node, TListBaseObject* requester,
                                        TNotificationPass pass) {
  LinkWatcher(node, requester, pass);
}

void TSimpleDoubleList::RemoveNodeNotifier(PdllNode node, TListBaseObject* requester) {
  UnlinkWatcher(node, requester);
}

void TSimpleDoubleList::MoveNodeNotifier(PdllNode from, PdllNode to, TListBaseObject* requester,
                                         TNotificationPass pass) {
  MoveWatcher(from, to, requester, pass);
}

void TSimpleDoubleList::LinkWatcher(PdllNode node, TListBaseObject* requester,
                                    TNotificationPass pass) {
  if (!node) return;
  ZN_SQLP_ASSERT(requester != nullptr, "Nil requester for a node notifier");
  auto* r = new TdllNotifyRecord();
  r->SetRequester(requester, pass);
  r->dllNode = node;
  r->dllNextNotifier = node->dllnNotifiers;
  if (node->dllnNotifiers) node->dllnNotifiers->dllPrevNotifier = r;
  node->dllnNotifiers = r;
  r->nextOfRequester = requester->notifyRegs_;
  requester->notifyRegs_ = r;
  NoteWatcherKind(node, requester, pass);
}

void TSimpleDoubleList::UnlinkWatcher(PdllNode node, TListBaseObject* requester) {
  if (!node) return;
  ZN_SQLP_ASSERT(requester != nullptr, "Nil requester for a node notifier");
  ZN_SQLP_ASSERT(node->dllnNotifiers != nullptr, "Node has no notifiers");
  // The requester's newest registration on the node, found among its own few registrations.
  TdllNotifyRecord** link = &requester->notifyRegs_;
  while (*link && (*link)->dllNode != node) link = &(*link)->nextOfRequester;
  ZN_SQLP_ASSERT(*link != nullptr, "Node notifier is not registered");
  TdllNotifyRecord* r = *link;
  *link = r->nextOfRequester;
  if (r->dllPrevNotifier) {
    r->dllPrevNotifier->dllNextNotifier = r->dllNextNotifier;
  } else {
    node->dllnNotifiers = r->dllNextNotifier;
  }
  if (r->dllNextNotifier) r->dllNextNotifier->dllPrevNotifier = r->dllPrevNotifier;
  delete r;
}

void TSimpleDoubleList::MoveWatcher(PdllNode from, PdllNode to, TListBaseObject* requester,
                                    TNotificationPass pass) {
  if (!from || !to) {
    UnlinkWatcher(from, requester);
    LinkWatcher(to, requester, pass);
    return;
  }
  ZN_SQLP_ASSERT(requester != nullptr, "Nil requester for a node notifier");
  ZN_SQLP_ASSERT(from->dllnNotifiers != nullptr, "Node has no notifiers");
  TdllNotifyRecord** link = &requester->notifyRegs_;
  while (*link && (*link)->dllNode != from) link = &(*link)->nextOfRequester;
  ZN_SQLP_ASSERT(*link != nullptr, "Node notifier is not registered");
  TdllNotifyRecord* r = *link;
  // Out of both chains, then in again at their fronts, as a new registration would be.
  *link = r->nextOfRequester;
  RelinkWatcher(r, from, to, pass);
  r->nextOfRequester = requester->notifyRegs_;
  requester->notifyRegs_ = r;
}

void TSimpleDoubleList::DeliverToNode(PdllNode node, int event, int relation) {
  const bool insertion = event == neInserted;
  // On an insertion, most watchers have nothing to do: when nobody was told in the first pass
  // (so nothing could have changed the node's watchers) and no second-pass watcher reacts to
  // insertions, the second walk is skipped.
  bool toldAny = false;
  bool secondPassReacts = !insertion;
  for (TdllNotifyRecord* r = node->dllnNotifiers; r;) {
    // Read the next record first: the requester may leave the chain while it is told.
    TdllNotifyRecord* next = r->dllNextNotifier;
    TListBaseObject* who = r->Requester();
    if (r->Pass() != npFirstPass) {
      if (!who->ignoresInsertions_) secondPassReacts = true;
    } else if (!insertion) {
      who->NodeNotify(node, event, relation);
    } else if (who->sharedListInsertions_) {
      // Most windows have nothing to do with an insertion next to their bounds.
      auto* window = static_cast<TSharedDoubleList*>(who);
      if (window->InsertionMoves(node, relation)) {
        toldAny = true;
        window->NodeNotify(node, event, relation);
      }
    } else if (!who->ignoresInsertions_) {
      toldAny = true;
      who->NodeNotify(node, event, relation);
    }
    r = next;
  }
  if (!toldAny && !secondPassReacts) return;
  for (TdllNotifyRecord* r = node->dllnNotifiers; r;) {
    TdllNotifyRecord* next = r->dllNextNotifier;
    TListBaseObject* who = r->Requester();
    if (r->Pass() == npSecondPass && !(insertion && who->ignoresInsertions_)) {
      who->NodeNotify(node, event, relation);
    }
    r = next;
  }
}

void TSimpleDoubleList::NotifyNode(PdllNode node, int event) {
  if (event == neCleared) {
    for (TNotificationPass pass : {npFirstPass, npSecondPass}) {
      TdllDataUserRecord* r = FDataUserList;
      while (r) {
        TdllDataUserRecord* next = r->next;
        if (r->Pass() == pass) r->Requester()->NodeNotify(node, neCleared, nrSelf);
        r = next;
      }
    }
    return;
  }
  ZN_SQLP_ASSERT(node != nullptr, "Notified node is nil");
  PdllNode next = node->dllnNext;
  PdllNode prev = node->dllnPrev;
  // Most of these nodes have no watcher at all (bookmarks do not watch): no call for them. Each
  // is looked at when its turn comes, as the earlier deliveries may move bounds onto it.
  for (auto [n, relation] : {std::pair{node, nrSelf}, {next, nrNext}, {prev, nrPrev}}) {
    ZN_SQLP_ASSERT(n != nullptr, "Notified node is nil");
    if (!n->dllnNotifiers) continue;
    // An insertion just before a node concerns only windows with a strict end there, when no
    // other kind of watcher has been on the node.
    if (event == neInserted && relation == nrNext && n->dllnStrictEnds == 0 &&
        !n->dllnOtherWatchers) {
      continue;
    }
    DeliverToNode(n, event, relation);
  }
}

void TSimpleDoubleList::SetHead(PdllNode /*node*/) {
  ZN_SQLP_ASSERT(false, kChangingHeadNotAllowed);
}

void TSimpleDoubleList::SetTail(PdllNode /*node*/) {
  ZN_SQLP_ASSERT(false, kChangingTailNotAllowed);
}

void TSimpleDoubleList::Clear() {
  if (!FHead) return;
  NotifyNode(nullptr, neCleared);
  // Unlink the whole stretch before releasing any item, so that a DataNotify that looks at this
  // list sees it empty.
  PdllNode n = FHead->dllnNext;
  FHead->dllnNext = FTail;
  FTail->dllnPrev = FHead;
  // The items lie wherever they were made: each is asked for a few nodes before its turn, and
  // the node after that one when its address is known (the nodes of a list other than a
  // statement's chain lie far apart), so that no load waits on the one before it.
  constexpr int kItemsAhead = 4;
  PdllNode ahead = nullptr;
  if (tReleaseAhead) {
    ahead = n;
    for (int i = 0; i < kItemsAhead && ahead && ahead != FTail; ++i) ahead = ahead->dllnNext;
  }
  while (n && n != FTail) {
    if (ahead && ahead != FTail) {
      PrefetchObjectLines(ahead->dllnData);
      ahead = ahead->dllnNext;
      __builtin_prefetch(ahead);
      // A statement's chain: its next nodes most likely follow in memory.
      __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 256);
    }
    PdllNode next = n->dllnNext;
    void* item = n->dllnData;
    FreeNode(n);
    if (item) DataNotify(item, deReleased);
    n = next;
  }
}

PdllNode TSimpleDoubleList::InsertNodeAfter(void* item, PdllNode node) {
  ZN_SQLP_ASSERT(node != nullptr, "Insert after a nil node");
  if (node == FTail) node = FTail->dllnPrev;
  auto* n = new TdllNode();
  n->dllnData = item;
  n->dllnPrev = node;
  n->dllnNext = node->dllnNext;
  node->dllnNext->dllnPrev = n;
  node->dllnNext = n;
  NotifyNode(n, neInserted);
  if (item) DataNotify(item, deEntered);
  return n;
}

void TSimpleDoubleList::DeleteNode(PdllNode node) {
  if (node == FHead || node == FTail) throw ELinkListError(kCantDeleteHeadOrTail);
  ZN_SQLP_ASSERT(node != nullptr && node->dllnPrev && node->dllnNext, "Deleting a nil node");
  node->dllnPrev->dllnNext = node->dllnNext;
  node->dllnNext->dllnPrev = node->dllnPrev;
  NotifyNode(node, neDeleted);
  void* item = node->dllnData;
  ReleaseDeletedNode(node);
  if (item) DataNotify(item, deReleased);
}

PdllNode TSimpleDoubleList::FindNode(void* item) const {
  if (!FHead) throw ELinkListError(kNoHeadNode);
  for (PdllNode n = FHead->dllnNext; n && n != FTail; n = n->dllnNext) {
    if (n->dllnData == item) return n;
  }
  return nullptr;
}

bool TSimpleDoubleList::ContainsNode(PdllNode node) const {
  if (!node || !FHead) return false;
  for (PdllNode n = FHead; n; n = n->dllnNext) {
    if (n == node) return true;
    if (n == FTail) break;
  }
  return false;
}

void TSimpleDoubleList::SetNodeData(PdllNode node, void* item) {
  ZN_SQLP_ASSERT(node != FHead && node != FTail, "Can't set the item of a head or tail node");
  ZN_SQLP_ASSERT(ContainsNode(node), "Node is not part of the list");
  void* old = node->dllnData;
  if (old == item) return;
  node->dllnData = item;
  if (old) DataNotify(old, deReleased);
  if (item) DataNotify(item, deEntered);
}

// ---------------------------------------------------------------------------------------------
// TDoubleList

void TDoubleList::InitHeadTail() {
  TSimpleDoubleList::InitHeadTail();
  FCount = 0;
}

void TDoubleList::AfterConstruction() {
  TSimpleDoubleList::AfterConstruction();
  StartCursor(FHead);
}

void TDoubleList::StartCursor(PdllNode node) {
  cursor_.StartAsListCursor(node, FHead != nullptr);
  cursor_.listCursorLive_ = true;
}

void TDoubleList::BeforeDestruction() {
  if (CursorObj()) {
    cursor_.listCursorLive_ = false;
    cursor_.EndAsListCursor();
  }
  TSimpleDoubleList::BeforeDestruction();
}

void TDoubleList::NotifyNode(PdllNode node, int event) {
  TSimpleDoubleList::NotifyNode(node, event);
  if (event == neInserted) {
    ++FCount;
  } else if (event == neDeleted) {
    --FCount;
  } else if (event == neCleared) {
    FCount = 0;
    // After every data user, as the bookmarks are told.
    if (CursorObj()) CursorObj()->Reset();
  }
}

void* TDoubleList::CurrentItem() const {
  if (Eof() || Bof()) throw ELinkListError(kNoCurrentItem);
  return CurrentNode()->dllnData;
}

bool TDoubleList::IsEmpty() const { return FHead->dllnNext == FTail; }

void TDoubleList::SetCurrentItem(void* item) { cursor_.SetItem(item); }

PdllNode TDoubleList::AddNode(void* item) { return InsertNodeAfter(item, FTail); }

PdllNode TDoubleList::InsertNodeAfterCurrent(void* item, bool moveCursorToNewItem) {
  PdllNode n = InsertNodeAfter(item, CurrentNode());
  if (moveCursorToNewItem) GotoNode(n);
  return n;
}

void TDoubleList::CopyListContest(TDoubleList* copyList) {
  Clear();
  copyList->First();
  while (!copyList->Eof()) {
    Add(copyList->CurrentItem());
    copyList->Next();
  }
}

Owned<TDoubleListBookmark> TDoubleList::GetBookmark() {
  return Make<TDoubleListBookmark>(static_cast<TSimpleDoubleList*>(this), CurrentNode(), true);
}

void TDoubleList::DeleteCurrent() {
  if (Eof() || Bof()) throw ELinkListError(kNoCurrentItem);
  DeleteNode(CurrentNode());
}

void TDoubleList::First() { cursor_.First(); }
void TDoubleList::Last() { cursor_.Last(); }
void TDoubleList::Next() { cursor_.Next(); }
void TDoubleList::Previous() { cursor_.Previous(); }

void TDoubleList::GotoBookmark(TDoubleListBookmark* bookmark) { cursor_.Syncronize(bookmark); }

bool TDoubleList::Locate(void* item) {
  PdllNode n = FindNode(item);
  if (!n) return false;
  GotoNode(n);
  return true;
}

void TDoubleList::Pack() {
  PdllNode n = FHead->dllnNext;
  while (n && n != FTail) {
    PdllNode next = n->dllnNext;
    if (!n->dllnData) DeleteNode(n);
    n = next;
  }
}

void TDoubleList::Remove(void* item) {
  if (PdllNode n = FindNode(item)) DeleteNode(n);
}

void* TDoubleList::FirstItem() const {
  if (IsEmpty()) throw ELinkListError(kNoItemsInList);
  return FHead->dllnNext->dllnData;
}

void* TDoubleList::LastItem() const {
  if (IsEmpty()) throw ELinkListError(kNoItemsInList);
  return FTail->dllnPrev->dllnData;
}

void TDoubleList::SetFirstItem(void* item) {
  if (IsEmpty()) throw ELinkListError(kNoItemsInList);
  SetNodeData(FHead->dllnNext, item);
}

void TDoubleList::SetLastItem(void* item) {
  if (IsEmpty()) throw ELinkListError(kNoItemsInList);
  SetNodeData(FTail->dllnPrev, item);
}

// ---------------------------------------------------------------------------------------------
// TSharedDoubleList

void TSharedDoubleList::AfterConstruction() {
  if (!mirrored_) {
    FDataOwner = this;
    FIsDataOwner = true;
    TDoubleList::AfterConstruction();
    return;
  }
  FIsDataOwner = false;
  if (auto* shared = mirrored_->AsSharedList()) {
    FDataOwner = shared->DataOwner();
    FStrictEndPos = shared->StrictEndPos();
    FStrictStartPos = shared->StrictStartPos();
  } else {
    FDataOwner = mirrored_;
  }
  ZN_SQLP_ASSERT(FDataOwner != nullptr, "Mirrored list has no data owner");
  watchersOff_ = false;
  FDataOwner->AddDataUser(this, npFirstPass);
  // The bounds of the mirrored list, registered as SetHead and SetTail would from nil bounds.
  if (PdllNode head = mirrored_->Head()) {
    FHead = head;
    LinkWatcher(head, this, npFirstPass);
  }
  if (PdllNode tail = mirrored_->Tail()) {
    FTail = tail;
    if (FStrictEndPos) ++tail->dllnStrictEnds;
    LinkWatcher(tail, this, npFirstPass);
  }
  // TDoubleList's set-up, with the cursor on the mirrored list's cursor node, which lies between
  // the bounds just copied from it.
  TSimpleDoubleList::AfterConstruction();
  StartCursor(mirrored_->CurrentNode());
}

void TSharedDoubleList::InitHeadTail() {
  if (FIsDataOwner) {
    TDoubleList::InitHeadTail();
  } else {
    FCount = -1;
  }
}

void TSharedDoubleList::BeforeDestruction() {
  if (!FIsDataOwner) {
    TellDataUsersDestroyed();
    if (CursorObj()) CursorObj()->OwnerListDestroyed();
    if (FDataOwner) {
      FDataOwner->RemoveDataUser(this);
      // Both bounds at once, without looking the records up.
      DropNodeRegistrations();
      if (FStrictEndPos && FTail) --FTail->dllnStrictEnds;
      FHead = nullptr;
      FTail = nullptr;
      boundsOrdered_ = false;
    }
    FDataOwner = nullptr;
    watchersOff_ = true;
  }
  TDoubleList::BeforeDestruction();
}

void TSharedDoubleList::OwnerListDestroyed() {
  if (FIsDataOwner) return;
  TellDataUsersDestroyed();
  if (CursorObj()) CursorObj()->OwnerListDestroyed();
  SetHead(nullptr);
  SetTail(nullptr);
  FStrictStartPos = false;
  SetStrictEnd(false);
  if (FDataOwner) FDataOwner->RemoveDataUser(this);
  FDataOwner = nullptr;
  watchersOff_ = true;
}

void TSharedDoubleList::AddDataUser(TListBaseObject* requester, TNotificationPass pass) {
  if (requester == FDataOwner) throw ELinkListError(kCantAddMasterList);
  TDoubleList::AddDataUser(requester, pass);
  if (!FIsDataOwner && FDataOwner) FDataOwner->AddDataUser(requester, pass);
}

void TSharedDoubleList::RemoveDataUser(TListBaseObject* requester) {
  TDoubleList::RemoveDataUser(requester);
  if (!FIsDataOwner && FDataOwner) FDataOwner->RemoveDataUser(requester);
}

void TSharedDoubleList::AddNodeNotifier(PdllNode node, TListBaseObject* requester,
                                        TNotificationPass pass) {
  if (FIsDataOwner) {
    TDoubleList::AddNodeNotifier(node, requester, pass);
  } else if (FDataOwner) {
    FDataOwner->AddNodeNotifier(node, requester, pass);
  }
}

void TSharedDoubleList::RemoveNodeNotifier(PdllNode node, TListBaseObject* requester) {
  if (FIsDataOwner) {
    TDoubleList::RemoveNodeNotifier(node, requester);
  } else if (FDataOwner) {
    FDataOwner->RemoveNodeNotifier(node, requester);
  }
}

void TSharedDoubleList::MoveNodeNotifier(PdllNode from, PdllNode to, TListBaseObject* requester,
                                         TNotificationPass pass) {
  if (FIsDataOwner) {
    TDoubleList::MoveNodeNotifier(from, to, requester, pass);
  } else if (FDataOwner) {
    FDataOwner->MoveNodeNotifier(from, to, requester, pass);
  }
}

void TSharedDoubleList::DataNotify(void* item, int event) {
  if (FIsDataOwner) {
    TDoubleList::DataNotify(item, event);
  } else if (FDataOwner) {
    FDataOwner->DataNotify(item, event);
  }
}

void TSharedDoubleList::NotifyNode(PdllNode node, int event) {
  if (FIsDataOwner) {
    TDoubleList::NotifyNode(node, event);
  } else if (FDataOwner) {
    FDataOwner->NotifyNode(node, event);
  }
}

void TSharedDoubleList::SetHead(PdllNode node) {
  if (FIsDataOwner) {
    TDoubleList::SetHead(node);
    return;
  }
  if (node == FHead) return;
  ZN_SQLP_ASSERT(FDataOwner != nullptr, "Mirror changes a bound without data owner");
  boundsOrdered_ = false;
  PdllNode old = FHead;
  FHead = node;
  MoveNewestWatcher(old, node, this, npFirstPass);
}

void TSharedDoubleList::SetTail(PdllNode node) {
  if (FIsDataOwner) {
    TDoubleList::SetTail(node);
    return;
  }
  if (node == FTail) return;
  ZN_SQLP_ASSERT(FDataOwner != nullptr, "Mirror changes a bound without data owner");
  boundsOrdered_ = false;
  PdllNode old = FTail;
  FTail = node;
  if (FStrictEndPos) {
    if (old) --old->dllnStrictEnds;
    if (node) ++node->dllnStrictEnds;
  }
  MoveNewestWatcher(old, node, this, npFirstPass);
}

namespace {
// Marks an insertion made through the window itself for the duration of the call.
class TChangeInThisList {
 public:
  explicit TChangeInThisList(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~TChangeInThisList() { flag_ = saved_; }

 private:
  bool& flag_;
  bool saved_;
};
}  // namespace

PdllNode TSharedDoubleList::AddNode(void* item) {
  TChangeInThisList guard(FChangeInThisList);
  return TDoubleList::AddNode(item);
}

PdllNode TSharedDoubleList::InsertNodeAfterCurrent(void* item, bool moveCursorToNewItem) {
  TChangeInThisList guard(FChangeInThisList);
  return TDoubleList::InsertNodeAfterCurrent(item, moveCursorToNewItem);
}

void TSharedDoubleList::Clear() {
  if (FIsDataOwner) {
    TDoubleList::Clear();
    return;
  }
  if (!FHead) return;
  while (FHead->dllnNext != FTail) {
    PdllNode n = FHead->dllnNext;
    ZN_SQLP_ASSERT(n && n->dllnNext, "Tail of the window is not reachable from its head");
    n->dllnPrev->dllnNext = n->dllnNext;
    n->dllnNext->dllnPrev = n->dllnPrev;
    NotifyNode(n, neDeleted);
    void* item = n->dllnData;
    ReleaseDeletedNode(n);
    if (item) DataNotify(item, deReleased);
  }
  ZN_SQLP_ASSERT(FHead->dllnNext == FTail && FTail->dllnPrev == FHead,
                 "Window not empty after Clear");
}

void TSharedDoubleList::NodeNotify(PdllNode node, int event, int relation) {
  if (FIsDataOwner) return;
  // A bound moving onto a node linked just inside it, or onto the neighbour of a deleted bound,
  // keeps the head before the tail.
  const bool ordered = boundsOrdered_;
  if (event == neInserted) {
    if (FChangeInThisList) return;
    if (FStrictStartPos && node == FHead && relation == nrPrev &&
        node->dllnNext->dllnNext != FTail) {
      SetHead(node->dllnNext);
      boundsOrdered_ = ordered;
    } else if (FStrictEndPos && node == FTail && relation == nrNext) {
      SetTail(node->dllnPrev);
      boundsOrdered_ = ordered;
    }
  } else if (event == neDeleted) {
    if (relation != nrSelf) return;
    if (node == FHead) {
      SetHead(node->dllnPrev);
      boundsOrdered_ = ordered;
    } else if (node == FTail) {
      SetTail(node->dllnNext);
      boundsOrdered_ = ordered;
    }
  } else if (event == neCleared) {
    if (FDataOwner) {
      SetHead(FDataOwner->Head());
      SetTail(FDataOwner->Tail());
    }
    if (CursorObj()) CursorObj()->Reset();
  }
}

void TSharedDoubleList::CheckOtherPositionedList(TDoubleList* positionedList) const {
  if (FIsDataOwner) throw ELinkListError(Format(kNotMirroringList, {kCantSetStartEnd}));
  if (positionedList != FDataOwner) {
    auto* shared = positionedList->AsSharedList();
    if (shared && shared->DataOwner() != FDataOwner) {
      throw ELinkListError(Format(kListsDoNotShareData, {kCantSetStartEnd}));
    }
  }
}

namespace {
// Order of `target` against two ordered nodes `low` (before) and `high` (after) when `from` lies
// between them, both included: walks outwards from `from` one step each way in turn and stops at
// the first decisive node, so the cost is the distance from `from` to `target` (or to the bound
// that shows the target beyond it). Returns -1 when target lies before or at `low`, 0 when it
// lies strictly between them, 1 when at or after `high`, 2 when it was met on neither side.
int PlaceBetween(PdllNode from, PdllNode target, PdllNode low, PdllNode high) {
  if (target == from) return from == low ? -1 : from == high ? 1 : 0;
  PdllNode fwd = from == high ? nullptr : from->dllnNext;
  PdllNode back = from == low ? nullptr : from->dllnPrev;
  const bool afterHigh = from == high;
  const bool beforeLow = from == low;
  PdllNode fwdFar = afterHigh ? from->dllnNext : nullptr;  // past high: any node is after it
  PdllNode backFar = beforeLow ? from->dllnPrev : nullptr;
  while (fwd || back || fwdFar || backFar) {
    if (fwd) {
      if (fwd == target) return fwd == high ? 1 : 0;
      if (fwd == high) {
        fwdFar = fwd->dllnNext;
        fwd = nullptr;
      } else {
        fwd = fwd->dllnNext;
      }
    } else if (fwdFar) {
      if (fwdFar == target) return 1;
      fwdFar = fwdFar->dllnNext;
    }
    if (back) {
      if (back == target) return back == low ? -1 : 0;
      if (back == low) {
        backFar = back->dllnPrev;
        back = nullptr;
      } else {
        back = back->dllnPrev;
      }
    } else if (backFar) {
      if (backFar == target) return -1;
      backFar = backFar->dllnPrev;
    }
  }
  return 2;
}

// Whether `to` follows `from` (strictly) within `steps` next links: 1 it does, 0 it does not (the
// end of the chain came first), -1 not known after that many steps.
int ReachableWithin(PdllNode from, PdllNode to, int steps) {
  PdllNode n = from->dllnNext;
  for (int i = 0; i < steps; ++i) {
    if (!n) return 0;
    if (n == to) return 1;
    n = n->dllnNext;
  }
  return -1;
}

// How far SetStartPos looks forward from a new head before it places it against the old one.
constexpr int kNearTailSteps = 8;
}  // namespace

bool TSharedDoubleList::ContainsNodeOrdered(PdllNode node) const {
  if (node && (node == FHead || node == FTail || node == FHead->dllnNext ||
               node == FTail->dllnPrev)) {
    return true;
  }
  return ContainsNode(node);
}

void TSharedDoubleList::SetStartPos(TDoubleList* positionedList, bool strictStartPos) {
  CheckPositionedList(positionedList);
  PdllNode cursor = positionedList->CurrentNode();
  PdllNode newHead = positionedList->Bof() ? cursor : cursor->dllnPrev;
  const bool wasOrdered = boundsOrdered_;
  PdllNode oldHead = FHead;
  SetHead(newHead);
  bool reachable;
  if (wasOrdered && FHead && oldHead) {
    // A head usually moves forward onto a token just parsed, a few nodes before the tail, while
    // the old head may lie far back among nodes not read for long (a list made at the start of
    // a statement starts at its last clause): look a few nodes forward from the new head first.
    const int near = FHead == oldHead ? 1 : ReachableWithin(FHead, FTail, kNearTailSteps);
    if (near >= 0) {
      reachable = near == 1;
    } else {
      // The old head preceded the tail: place the new head against the old head and the tail.
      const int place = PlaceBetween(oldHead, FHead, oldHead, FTail);
      reachable = place == 2 ? Reachable(FHead, FTail) : place <= 0;
    }
  } else {
    reachable = Reachable(FHead, FTail);
  }
  if (!reachable) SetEndPosInternal(positionedList, FStrictEndPos);
  // Here the head precedes the tail (SetEndPosInternal has asserted it otherwise).
  if (!ContainsNodeOrdered(CurrentNode())) CursorObj()->Reset();
  FStrictStartPos = strictStartPos;
  boundsOrdered_ = true;
}

void TSharedDoubleList::SetEndPos(TDoubleList* positionedList, bool strictEndPos) {
  CheckPositionedList(positionedList);
  SetEndPosInternal(positionedList, strictEndPos);
}

void TSharedDoubleList::SetEndPosInternal(TDoubleList* positionedList, bool strictEndPos) {
  PdllNode cursor = positionedList->CurrentNode();
  PdllNode newTail = positionedList->Eof() ? cursor : cursor->dllnNext;
  const bool wasOrdered = boundsOrdered_;
  PdllNode oldTail = FTail;
  SetTail(newTail);
  bool reachable;
  if (wasOrdered && FTail && oldTail && FHead) {
    // The head preceded the old tail: place the new tail against the head and the old tail.
    const int place = PlaceBetween(oldTail, FTail, FHead, oldTail);
    reachable = place == 2 ? Reachable(FHead, FTail) : place >= 0;
  } else {
    reachable = Reachable(FHead, FTail);
  }
  if (!(reachable ? ContainsNodeOrdered(CurrentNode()) : ContainsNode(CurrentNode()))) {
    CursorObj()->Reset();
  }
  SetStrictEnd(strictEndPos);
  ZN_SQLP_ASSERT(reachable, "Tail is not reachable from head");
  boundsOrdered_ = true;
}

}  // namespace zn::sqlp

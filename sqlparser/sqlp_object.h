// Root of the parser's object model: two-step construction and destruction, class names,
// always-on assertions and the visitor hook.
//
// Lists, windows, bookmarks, statement parts and statements do work in their set-up and
// release that must reach the most derived class (a part's set-up runs its InitializeParse, a
// list's release clears through its DataNotify, a part's release deregisters it through its
// ReleaseParseResults). C++ constructors and destructors do not dispatch virtually, so these
// objects are built in two steps:
//
//   Owned<T> p = Make<T>(args...);   // runs T's constructor, then the virtual AfterConstruction
//   p.reset();                       // runs the virtual BeforeDestruction, then deletes
//   Owned<Base> b = Make<Derived>(); // converts like std::unique_ptr (same deleter)
//
// C++ constructors of these classes only store their arguments; the set-up lives in
// AfterConstruction (each override calls its base's at the point where the base's set-up must
// run). The release lives in BeforeDestruction (each override does its own work, then calls
// its base's). When AfterConstruction raises, the object is released at once (BeforeDestruction
// must therefore cope with a partly set-up object, as every override here does) and the
// exception passes on. An object released from inside a list notification is released through
// Free(); Free() on an object that is already being released does nothing.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "rtl/exceptions.h"
#include "sqlparser/sqlp_pool.h"

namespace zn::sqlp {

class TSqlpObject;
class TParserVisitorBase;

// Raised by the internal-consistency checks (ZN_SQLP_ASSERT). Such a failure is a programming
// error, never the result of user input; the message names the check, the source file and line.
class EAssertionFailed : public zn::Exception {
 public:
  using zn::Exception::Exception;
};

[[noreturn]] void AssertionFailed(const char* message, const char* file, int line);

// Always on, also in release builds.
#define ZN_SQLP_ASSERT(cond, message)                                  \
  do {                                                                 \
    if (!(cond)) ::zn::sqlp::AssertionFailed((message), __FILE__, __LINE__); \
  } while (0)

// Deleter of Owned<T>: runs the release step, then deletes.
struct TFree {
  void operator()(TSqlpObject* object) const;
};
template <class T>
using Owned = std::unique_ptr<T, TFree>;

// Only Make<T> can build one, so objects of these classes never skip AfterConstruction.
class TMakeKey {
  template <class T, class... A>
  friend Owned<T> Make(A&&... args);
  TMakeKey() = default;
};

class TSqlpObject : public TPooled {
 public:
  explicit TSqlpObject(TMakeKey) {}
  TSqlpObject(const TSqlpObject&) = delete;
  TSqlpObject& operator=(const TSqlpObject&) = delete;
  virtual ~TSqlpObject() = default;

  // The class name as error messages embed it ("TSQLStatementPart", ...).
  virtual const char* ClassName() const { return "TSqlpObject"; }

  // Releases and deletes the object (what Owned<T> does). Does nothing when the object is
  // already being released; never call it on an object that an Owned<T> still holds.
  void Free();
  bool Destroying() const { return destroying_; }

  // Asks for the memory the release will touch: called by Free before the release starts (in a
  // large release, see tReleaseAhead), so that the loads of the object's other lines and
  // registrations overlap with each other and with the release of the objects it owns instead
  // of stalling one after the other.
  virtual void PrefetchForRelease() const {}

  // Visitor entry (double dispatch): calls visitor->Visit(*this). A null visitor fails the
  // assertion "Incorrect parser visitor class %s". Nothing in the parser calls it.
  virtual void AcceptParserVisitor(TParserVisitorBase* visitor);

 protected:
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

 private:
  template <class T, class... A>
  friend Owned<T> Make(A&&... args);
  bool destroying_ = false;
};

// Whether the release going on is that of a statement too large for the caches: only then do
// releases ask for memory ahead of use (the memory of a small statement is in the cache
// already, where asking costs more than it saves). Set by TReleaseAheadScope.
extern constinit thread_local bool tReleaseAhead;
class TReleaseAheadScope {
 public:
  explicit TReleaseAheadScope(bool on) : saved_(tReleaseAhead) { tReleaseAhead = saved_ || on; }
  ~TReleaseAheadScope() { tReleaseAhead = saved_; }
  TReleaseAheadScope(const TReleaseAheadScope&) = delete;
  TReleaseAheadScope& operator=(const TReleaseAheadScope&) = delete;

 private:
  bool saved_;
};

// Asks for the lines of an object about to be released (the parser's parts span up to four).
// Nil asks for nothing (a prefetch would not fault, but would still look up the page).
inline void PrefetchObjectLines(const void* object) {
  if (!object) return;
  const char* p = static_cast<const char*>(object);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(p + 64 * line, 1);
}
// The same for each owned object about to be released, in a large release, so that their loads
// overlap.
template <class... P>
inline void PrefetchForFree(const P&... owned) {
  if (tReleaseAhead) (PrefetchObjectLines(owned.get()), ...);
}

// Builds a T (its constructor takes TMakeKey first), then runs its AfterConstruction.
template <class T, class... A>
Owned<T> Make(A&&... args) {
  Owned<T> object(new T(TMakeKey(), std::forward<A>(args)...));
  static_cast<TSqlpObject*>(object.get())->AfterConstruction();
  return object;
}

// Base of visitors. A visitor tells the node classes apart itself (dynamic_cast).
class TParserVisitorBase {
 public:
  virtual ~TParserVisitorBase() = default;
  virtual const char* ClassName() const { return "TParserVisitorBase"; }
  virtual void Visit(TSqlpObject& node) = 0;
};

// Declares the class name of a class of this model.
#define ZN_SQLP_CLASS_NAME(Name)                                  \
  static constexpr const char* kClassName = #Name;                \
  const char* ClassName() const override { return kClassName; }

}  // namespace zn::sqlp

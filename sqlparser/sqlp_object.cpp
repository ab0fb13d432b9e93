/*
 * Turns a release request into one virtual clean-up followed by deletion, and holds the assertion
 * and visitor entry points.
 */
#include "sqlparser/sqlp_object.h"

#include <cstring>

#include "rtl/format.h"
#include "sqlparser/sql_parser_consts.h"

namespace zn::sqlp {

void AssertionFailed(const char* message, const char* file, int line) {
  const char* base = std::strrchr(file, '/');
  // Keeps only the file name: "a/b.cpp" gives "b.cpp", and a path without '/' stays whole.
  base = base ? base + 1 : file;
  throw EAssertionFailed(std::string(message) + " (" + base + ", line " + std::to_string(line) +
                         ")");
}

constinit thread_local bool tReleaseAhead = false;

void TFree::operator()(TSqlpObject* object) const {
  // A release that raises still deletes the object; an owning pointer cannot pass the error on.
  if (!object) return;
  try {
    object->Free();
  } catch (...) {
  }
}

void TSqlpObject::Free() {
  if (destroying_) return;
  // Set before BeforeDestruction runs, so a nested Free during the clean-up returns early instead
  // of deleting twice.
  destroying_ = true;
  if (tReleaseAhead) PrefetchForRelease();
  try {
    BeforeDestruction();
  } catch (...) {
    delete this;
    // The error reaches a direct caller of Free, while TFree swallows it.
    throw;
  }
  delete this;
}

void TSqlpObject::AcceptParserVisitor(TParserVisitorBase* visitor) {
  if (!visitor) {
    AssertionFailed(Format(kIncorrectParserVisitorClass, {"nil"}).c_str(), __FILE__, __LINE__);
  }
  visitor->Visit(*this);
}

}  // namespace zn::sqlp

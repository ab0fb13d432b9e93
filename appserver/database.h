// The server's narrow view of a relational database: statements with bound named parameters,
// typed result rows, transactions. Two drivers stand behind it: SQLite (a file, the embedded
// default) and PostgreSQL (libpq). Nothing above this interface knows which one it talks to,
// except through the few dialect questions answered here.
//
// Statements use ":NAME" placeholders (see param_binder.h); every value travels as a bound
// parameter. Every failure raises EDatabaseError whose message carries the server's own text.
// One object is one connection and serves one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/app_server.h"
#include "rtl/exceptions.h"

namespace zn::appserver {

// The rows a query returned, with typed columns. Rows hold Null for SQL NULL, and integers,
// doubles, texts and dates (TDateTime) as the column types say.
// A statement broke a constraint of the schema (duplicate key, not null, check). The message is
// the server's text.
class EDbConstraintError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

struct TDbResult {
  std::vector<TFieldDescriptor> Fields;
  std::vector<std::vector<Variant>> Rows;
  int64_t RowsAffected = 0;  // rows changed, for a statement that returns no rows
};

class TDatabase {
 public:
  virtual ~TDatabase() = default;
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // "SQLite" or "PostgreSQL".
  virtual std::string DriverName() const = 0;

  // Runs one or more statements without parameters (schema text). Raises on the first failure.
  virtual void ExecScript(const std::string& Sql) = 0;
  // Runs one statement and returns its rows; a statement that returns none answers no fields and
  // the rows it changed. Text after the first statement is refused.
  // A placeholder without a value in Params raises EDatabaseError naming it.
  virtual TDbResult Query(const std::string& Sql, const std::vector<TParamValue>& Params) = 0;
  // Runs one statement that returns no rows; answers the number of rows it changed.
  virtual int64_t Execute(const std::string& Sql, const std::vector<TParamValue>& Params) = 0;

  // With QueriesOnly on, a statement run outside a transaction may only read: one that would
  // write raises EDatabaseError (and SQLite attaches no other database file). Writes then go
  // through Begin ... Commit. Off by default.
  virtual void SetQueriesOnly(bool On) = 0;

  // Transactions do not nest. Begin takes the write lock at once on SQLite (two writers never
  // deadlock on lock upgrade); Rollback outside a transaction does nothing.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Serialises, until the transaction ends, every caller that takes the same (Key1, Key2):
  // used around "max + 1" sequence numbers. SQLite holds the write lock already.
  virtual void LockKey(int32_t Key1, int32_t Key2) = 0;

 protected:
  TDatabase() = default;
};

// Opens (creating when missing) a SQLite database file.
std::unique_ptr<TDatabase> OpenSqliteDatabase(const std::string& FileName);
// Connects with a libpq connection string; PostgreSQL's notices are silenced.
std::unique_ptr<TDatabase> OpenPostgresDatabase(const std::string& ConnInfo);

// The key of a text for LockKey (a 32-bit FNV-1a hash): writers that lock the same text wait
// for each other.
int32_t LockHash(const std::string& Text);

// Rolls back on scope exit unless committed.
class TTransaction {
 public:
  explicit TTransaction(TDatabase& Db) : db_(Db) { db_.Begin(); }
  ~TTransaction() {
    if (db_.InTransaction()) {
      try {
        db_.Rollback();
      } catch (...) {
      }
    }
  }
  void Commit() { db_.Commit(); }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

 private:
  TDatabase& db_;
};

// Texts of dates as the SQLite driver stores them: always "yyyy-mm-dd hh:nn:ss" so that text
// order is date order.
std::string DateToDbText(TDateTime Value);
// True when Text is exactly of that form (and a valid date); stores the value.
bool TryDbTextToDate(const std::string& Text, TDateTime& Value);

}  // namespace zn::appserver

// The SQLite driver. Dates are stored as text "yyyy-mm-dd hh:nn:ss"; the declared column types of
// the schema (sqlite3_column_decltype) give the result columns their kinds, so a date column
// reads back as a date. Columns without a declared type (expressions) take the kind of their
// values.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "appserver/database.h"
#include "appserver/param_binder.h"
#include "appserver/schema.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// Keywords are searched for anywhere in the upper-cased declaration, so "VARCHAR(40)" gives
// ftString with Size 40, while "TEXT" has no length and gives ftMemo. A declaration that matches
// no branch stays ftUnknown, and RunQuery then infers the kind as it does for an expression.
TFieldDescriptor FieldFromDecltype(const char* name, const char* decl) {
  TFieldDescriptor f;
  f.Name = name ? name : "";
  if (decl == nullptr) return f;  // ftUnknown: decided from the values
  std::string d = UpperCase(decl);
  int size = 0;
  size_t open = d.find('(');
  // atoi stops at the first non-digit, so "NUMERIC(12,2)" yields 12; the character branch alone
  // uses the number.
  if (open != std::string::npos) size = std::atoi(d.c_str() + open + 1);
  // SMALLINT and BIGINT must be tested before INT, since both names contain it.
  if (d.find("SMALLINT") != std::string::npos) {
    f.DataType = TFieldType::ftSmallint;
  } else if (d.find("BIGINT") != std::string::npos) {
    f.DataType = TFieldType::ftLargeint;
  } else if (d.find("INT") != std::string::npos) {
    f.DataType = TFieldType::ftInteger;
  } else if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos ||
             d.find("CLOB") != std::string::npos) {
    f.DataType = size > 0 ? TFieldType::ftString : TFieldType::ftMemo;
    f.Size = size;
  } else if (d.find("TIMESTAMP") != std::string::npos || d.find("DATE") != std::string::npos) {
    f.DataType = TFieldType::ftDateTime;
  } else if (d.find("BOOL") != std::string::npos) {
    f.DataType = TFieldType::ftBoolean;
  } else if (d.find("DOUB") != std::string::npos || d.find("FLOA") != std::string::npos ||
             d.find("REAL") != std::string::npos || d.find("NUMERIC") != std::string::npos ||
             d.find("DECIMAL") != std::string::npos) {
    f.DataType = TFieldType::ftFloat;
  } else if (d.find("BLOB") != std::string::npos) {
    f.DataType = TFieldType::ftBlob;
  }
  return f;
}

// True when what follows a statement is only blanks, semicolons and comments.
bool OnlyTrailer(const char* p) {
  // A null pointer or an empty tail counts as a trailer. For "; -- end" the loop skips the
  // semicolon and the blank, then the comment up to the end of the text.
  while (p && *p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') {
      ++p;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* e = std::strstr(p + 2, "*/");
      // An unclosed block comment runs to the end of the text, which is how SQLite reads it too,
      // so no second statement can follow.
      if (e == nullptr) return true;
      p = e + 2;
    } else {
      return false;
    }
  }
  return true;
}

// One SQLite connection together with the prepared statements it owns. Query, CatalogQuery and
// Execute bind their parameters, fetch a statement through Prepare and step it to the end, while
// ExecScript runs raw text and caches nothing. The flags at the end of the class are what
// Authorize and Prepare consult to decide whether a statement may run.
class TSqliteDatabase final : public TDatabase {
 public:
  explicit TSqliteDatabase(const std::string& fileName) {
    // A new database file is readable by its owner only (SQLite gives its journal and WAL
    // files the same mode), as the password file beside the demo database.
    if (int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
      ::close(fd);
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use this
    // object at the same time.
    int rc =
        sqlite3_open_v2(fileName.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      // The destructor does not run when a constructor throws, so the handle is closed here.
      // SQLite can hand back a handle even when opening fails, and closing a null one does
      // nothing.
      sqlite3_close(db_);
      db_ = nullptr;
      throw EDatabaseError("No se pudo abrir la base de datos '" + fileName + "' (" + msg + ")");
    }
    // Extended codes carry the primary code in their low byte, which is why Fail masks with 0xff.
    sqlite3_extended_result_codes(db_, 1);
    // A statement that meets another connection's lock retries for up to 15 seconds before it
    // fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 15000);
    // WAL lets readers go on while one connection writes; foreign keys are not used. The
    // first statement is where a damaged or foreign file shows: its name goes with the error.
    try {
      ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    } catch (const EDatabaseError& e) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw EDatabaseError("No se pudo abrir la base de datos '" + fileName + "': " + e.Message());
    }
  }
  // Statements go before the connection: sqlite3_close refuses to close while any of them is still
  // alive.
  ~TSqliteDatabase() override {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    for (auto& [sql, stmt] : catalog_cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  std::string DriverName() const override { return "SQLite"; }

  void ExecScript(const std::string& Sql) override {
    char* err = nullptr;
    if (sqlite3_exec(db_, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errmsg(db_);
      // The message belongs to SQLite and is freed here, after the copy into msg, because Fail
      // does not return.
      sqlite3_free(err);
      Fail(msg);
    }
  }

  TDbResult Query(const std::string& Sql, const std::vector<TParamValue>& Params) override {
    return RunQuery(Sql, Params, cache_);
  }

  TDbResult CatalogQuery(const std::string& Sql, const std::vector<TParamValue>& Params) override {
    // The guard lets the catalogue's pragma functions through while this runs (a statement may
    // be compiled again as it steps), and only for statements kept apart from the clients'.
    catalog_read_ = true;
    struct TReset {
      bool& flag;
      ~TReset() { flag = false; }
    } reset{catalog_read_};
    return RunQuery(Sql, Params, catalog_cache_);
  }

  // Column kinds come from the declarations first, then the rows are read using those kinds, and
  // columns still unknown are settled at the end. The cache argument keeps the server's catalogue
  // statements apart from the clients'.
  TDbResult RunQuery(const std::string& Sql, const std::vector<TParamValue>& Params,
                     std::map<std::string, sqlite3_stmt*>& cache) {
    TBoundStatement b = BindParameters(Sql, Params, TPlaceholderStyle::psSqlite);
    sqlite3_stmt* stmt = Prepare(b, cache);
    TDbResult result;
    int n = sqlite3_column_count(stmt);
    result.Fields.reserve(n);
    for (int i = 0; i < n; ++i) {
      result.Fields.push_back(
          FieldFromDecltype(sqlite3_column_name(stmt, i), sqlite3_column_decltype(stmt, i)));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<Variant> row;
      row.reserve(n);
      for (int i = 0; i < n; ++i) row.push_back(ReadValue(stmt, i, result.Fields[i].DataType));
      result.Rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) Fail(sqlite3_errmsg(db_), stmt);
    // The statement stays in the cache, so without this reset it could keep its read transaction
    // open after the result has been returned.
    sqlite3_reset(stmt);
    // No result columns means the statement was not a query. One that does return columns, such as
    // an INSERT with RETURNING, leaves RowsAffected as it was.
    if (n == 0) result.RowsAffected = sqlite3_changes64(db_);
    // Inference has to wait for the last row, since a single late value can change the kind of the
    // whole column.
    for (int i = 0; i < n; ++i) {
      if (result.Fields[i].DataType == TFieldType::ftUnknown) InferColumn(result, i);
    }
    return result;
  }

  int64_t Execute(const std::string& Sql, const std::vector<TParamValue>& Params) override {
    TBoundStatement b = BindParameters(Sql, Params, TPlaceholderStyle::psSqlite);
    sqlite3_stmt* stmt = Prepare(b);
    int rc;
    // Rows are thrown away, but stepping goes on until SQLite reports the statement as done or
    // failed.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(sqlite3_errmsg(db_), stmt);
    sqlite3_reset(stmt);
    return sqlite3_changes64(db_);
  }

  void Begin() override {
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
    // halfway through the transaction. The flag is set afterwards, so a failed BEGIN leaves inTx_
    // false.
    OwnTransaction("BEGIN IMMEDIATE");
    inTx_ = true;
  }
  void Commit() override {
    // If COMMIT throws, inTx_ stays true and the caller can still call Rollback.
    OwnTransaction("COMMIT");
    inTx_ = false;
  }
  void Rollback() override {
    // SQLite rolls back by itself after some errors, such as a full disk. Autocommit is then on
    // again, and a ROLLBACK would fail for want of a transaction.
    if (sqlite3_get_autocommit(db_) == 0) OwnTransaction("ROLLBACK");
    inTx_ = false;
  }
  bool InTransaction() const override { return inTx_; }
  // SQLite admits one writer per database and Begin already takes that place, so there is no
  // separate lock per key.
  void LockKey(int32_t, int32_t) override {}
  void GuardClientStatements() override {
    // Statements prepared before (the login's own read of the credentials) must not be reused.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
    // The callback is static, so it receives this object as its first argument to read the
    // transaction and catalogue flags.
    sqlite3_set_authorizer(db_, &TSqliteDatabase::Authorize, this);
  }
  void SetQueriesOnly(bool On) override {
    queriesOnly_ = On;
    // With a limit of zero ATTACH fails even where no authorizer is installed. The flag itself is
    // enforced in Prepare.
    if (On) sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  }

 private:
  // The guard of a connection that runs clients' statements (see GuardClientStatements). Called
  // by SQLite while it prepares a statement, for every table and column it touches, views and
  // triggers included.
  static int Authorize(void* self, int action, const char* a1, const char* a2, const char*,
                       const char*) {
    // SQLite table names ignore case, so the comparison must as well.
    auto credentials = [](const char* table) {
      return table != nullptr && sqlite3_stricmp(table, kCredentialsTable) == 0;
    };
    // This is an allow list: an action without a case of its own is refused.
    switch (action) {
      case SQLITE_READ:
      case SQLITE_INSERT:
      case SQLITE_UPDATE:
      case SQLITE_DELETE:
        // DENY makes the whole statement fail to compile; SQLITE_IGNORE would instead let a read
        // go on with NULL in place of the column.
        return credentials(a1) ? SQLITE_DENY : SQLITE_OK;
      // These actions name no table; the columns a SELECT uses are reported separately as
      // SQLITE_READ.
      case SQLITE_SELECT:
      case SQLITE_RECURSIVE:
        return SQLITE_OK;
      case SQLITE_TRANSACTION:
      case SQLITE_SAVEPOINT:
        // Only the server begins and ends transactions: a client's BEGIN would hold the lock.
        return static_cast<TSqliteDatabase*>(self)->own_transaction_ ? SQLITE_OK : SQLITE_DENY;
      case SQLITE_PRAGMA:
        // The server's own reads of a table's columns and keys (CatalogQuery).
        return static_cast<TSqliteDatabase*>(self)->catalog_read_ && a1 != nullptr &&
                       (sqlite3_stricmp(a1, "table_info") == 0 ||
                        sqlite3_stricmp(a1, "foreign_key_list") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
      // For this action SQLite passes the function's name in the second argument and leaves the
      // first one null.
      case SQLITE_FUNCTION:
        return a2 != nullptr && sqlite3_stricmp(a2, "load_extension") == 0 ? SQLITE_DENY
                                                                             : SQLITE_OK;
      default:
        // PRAGMA, ATTACH, DETACH, CREATE, DROP, ALTER, ANALYZE, REINDEX and the rest.
        return SQLITE_DENY;
    }
  }

  // sqlite3_exec compiles the text within this call, so Authorize sees the flag set. The flag is
  // cleared on failure too, otherwise a client's BEGIN would pass afterwards. Going through
  // ExecScript also keeps these statements out of cache_, where a client could reuse one without
  // the authorizer being asked again.
  void OwnTransaction(const char* sql) {
    own_transaction_ = true;
    try {
      ExecScript(sql);
    } catch (...) {
      own_transaction_ = false;
      throw;
    }
    own_transaction_ = false;
  }

  // The person reads the Spanish text; SQLite's own follows in brackets as the detail.
  [[noreturn]] void Fail(const std::string& msg, sqlite3_stmt* stmt = nullptr) {
    // The code is read before the reset, which may change the connection's error state; msg is
    // already a copy.
    int code = sqlite3_extended_errcode(db_);
    if (stmt) sqlite3_reset(stmt);
    const std::string text = SqliteErrorText(code & 0xff) + " (" + msg + ")";
    // A duplicate key reports 2067 (SQLITE_CONSTRAINT_UNIQUE), and 2067 & 0xff is 19,
    // SQLITE_CONSTRAINT. The separate exception type lets callers tell a broken constraint from
    // other failures.
    if ((code & 0xff) == SQLITE_CONSTRAINT) throw EDbConstraintError(text);
    throw EDatabaseError(text);
  }

  static std::string SqliteErrorText(int primary) {
    switch (primary) {
      case SQLITE_CORRUPT:
        return "El archivo de la base de datos está dañado";
      case SQLITE_NOTADB:
        return "El archivo no es una base de datos";
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return "La base de datos está ocupada por otro proceso";
      case SQLITE_READONLY:
        return "La base de datos no admite escritura";
      case SQLITE_CANTOPEN:
        return "No se pudo abrir el archivo de la base de datos";
      case SQLITE_FULL:
        return "No queda espacio en el disco para la base de datos";
      case SQLITE_IOERR:
        return "Error de lectura o escritura de la base de datos";
      case SQLITE_CONSTRAINT:
        return "El registro no cumple una restricción de la base de datos";
      // SQLITE_AUTH is also what a statement refused by Authorize ends with.
      case SQLITE_PERM:
      case SQLITE_AUTH:
        return "No hay permiso para usar la base de datos";
      case SQLITE_INTERRUPT:
        return "La operación de la base de datos se interrumpió";
      case SQLITE_TOOBIG:
        return "El valor es demasiado grande para la base de datos";
      case SQLITE_MISMATCH:
      case SQLITE_RANGE:
        return "Un valor no corresponde a la columna o al parámetro";
      default:
        return "Error de la base de datos";
    }
  }

  sqlite3_stmt* Prepare(const TBoundStatement& b) { return Prepare(b, cache_); }

  // The key is the SQL with its placeholders, so calls that differ in their values alone share one
  // compiled statement. The cache owns what is returned, and callers reset it but must not
  // finalize it.
  sqlite3_stmt* Prepare(const TBoundStatement& b, std::map<std::string, sqlite3_stmt*>& cache) {
    sqlite3_stmt* stmt = nullptr;
    auto it = cache.find(b.Sql);
    if (it != cache.end()) {
      stmt = it->second;
      // SQLite refuses to bind to a statement in mid-run, so the reset comes first. A reset keeps
      // the old values, hence the separate clearing.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    } else {
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(db_, b.Sql.c_str(), static_cast<int>(b.Sql.size()), &stmt, &tail) !=
          SQLITE_OK) {
        Fail(sqlite3_errmsg(db_));
      }
      // SQLite reports success with a null statement when the text holds nothing but blanks or
      // comments.
      if (stmt == nullptr) throw EDatabaseError("La sentencia está vacía");
      // SQLite compiles just the first statement and points tail at the rest. "SELECT 1; DELETE
      // FROM T" is refused here, where otherwise its second half would be silently dropped.
      if (!OnlyTrailer(tail)) {
        sqlite3_finalize(stmt);
        throw EDatabaseError("Se admite una sola sentencia por llamada");
      }
      // When 201 statements are held, the next new one empties the cache. That new statement is
      // not in it yet, so it survives.
      if (cache.size() > 200) {
        for (auto& [sql, s] : cache) sqlite3_finalize(s);
        cache.clear();
      }
      cache.emplace(b.Sql, stmt);
    }
    // Checked on cached statements too, because both flags can change between uses. A refused
    // statement stays cached and may still run later inside a transaction.
    if (queriesOnly_ && !inTx_ && !sqlite3_stmt_readonly(stmt))
      throw EDatabaseError("Solo se admiten consultas: la sentencia modifica la base de datos");
    // SQLite numbers parameters from 1, so Values[0] goes to parameter 1.
    for (size_t i = 0; i < b.Values.size(); ++i) Bind(stmt, static_cast<int>(i + 1), b.Values[i]);
    return stmt;
  }

  void Bind(sqlite3_stmt* stmt, int i, const TParamValue& p) {
    const Variant& v = p.Value;
    int rc = SQLITE_OK;
    try {
      if (v.IsNullOrEmpty()) {
        rc = sqlite3_bind_null(stmt, i);
      } else if (p.DataType == TFieldType::ftDateTime || v.VarType() == TVarType::varDate) {
        // A parameter declared as a date is converted even if its value is of another kind, so it
        // compares correctly with the stored text.
        std::string t = DateToDbText(v.AsDateTime());
        rc = sqlite3_bind_text(stmt, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      } else {
        switch (v.VarType()) {
          case TVarType::varBoolean:
            rc = sqlite3_bind_int(stmt, i, v.AsBoolean() ? 1 : 0);
            break;
          case TVarType::varInteger:
          case TVarType::varInt64:
            rc = sqlite3_bind_int64(stmt, i, v.AsInt64());
            break;
          case TVarType::varDouble:
            rc = sqlite3_bind_double(stmt, i, v.AsFloat());
            break;
          case TVarType::varString: {
            const std::string& s = v.AsString();
            // The explicit length keeps any zero bytes inside the text. SQLITE_TRANSIENT makes
            // SQLite copy it, since the cached statement outlives the caller's value.
            rc =
                sqlite3_bind_text(stmt, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
          }
          default:
            throw EDatabaseError("tipo de valor no admitido");
        }
      }
    } catch (const Exception& e) {
      // Conversion errors thrown above gain the parameter's name here, and the statement is left
      // ready for its next use.
      sqlite3_reset(stmt);
      throw EDatabaseError("Valor no válido para el parámetro '" + p.Name + "': " + e.Message());
    }
    if (rc != SQLITE_OK) Fail(sqlite3_errmsg(db_), stmt);
  }

  // SQLite stores a type with each value, not strictly per column, so the stored type leads and
  // the declared kind only adjusts the result.
  static Variant ReadValue(sqlite3_stmt* stmt, int i, TFieldType type) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_NULL:
        return Variant::Null();
      case SQLITE_INTEGER: {
        int64_t v = sqlite3_column_int64(stmt, i);
        // A whole number in a NUMERIC column may be stored as an integer; 5 becomes 5.0 so that it
        // matches its column's kind.
        if (type == TFieldType::ftFloat || type == TFieldType::ftCurrency)
          return Variant(static_cast<double>(v));
        if (type == TFieldType::ftBoolean) return Variant(v != 0);
        // In an undeclared column 7 becomes an int, while 3000000000 exceeds INT32_MAX and stays
        // 64-bit, which InferColumn then notices. A BIGINT column keeps 64 bits even for 7.
        if (v >= INT32_MIN && v <= INT32_MAX && type != TFieldType::ftLargeint)
          return Variant(static_cast<int>(v));
        return Variant(v);
      }
      case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt, i));
      default: {
        // Text and blobs both arrive here. The text is fetched before its length because the
        // conversion can change the byte count.
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        std::string s(t ? t : "", sqlite3_column_bytes(stmt, i));
        if (type == TFieldType::ftDateTime) {
          TDateTime d;
          // Text that does not parse as a date is returned as it is, so one odd value does not
          // make the row unreadable.
          if (TryIsoToDateTime(s, d)) return Variant::Date(d);
        }
        return Variant(std::move(s));
      }
    }
  }

  // A column without a declared type: integers, doubles, dates in the stored form, or text.
  static void InferColumn(TDbResult& r, int col) {
    // The first pass only collects which kinds occur, with nulls ignored; the second converts the
    // values so that they agree with the chosen kind.
    bool anyInt = false, anyFloat = false, anyText = false, allDates = true, big = false;
    size_t width = 1;
    for (auto& row : r.Rows) {
      const Variant& v = row[col];
      switch (v.VarType()) {
        case TVarType::varNull:
          break;
        case TVarType::varInteger:
          anyInt = true;
          break;
        case TVarType::varInt64:
          anyInt = big = true;
          break;
        case TVarType::varDouble:
          anyFloat = true;
          break;
        default: {
          anyText = true;
          const std::string& s = v.AsString();
          // Counted in bytes, starting at 1, so a column of empty texts still gets a Size of 1.
          width = std::max(width, s.size());
          TDateTime d;
          if (!TryDbTextToDate(s, d)) allDates = false;
        }
      }
    }
    TFieldDescriptor& f = r.Fields[col];
    if (anyText) {
      // One number or one text that is not a date makes the whole column text.
      if (allDates && !anyInt && !anyFloat) {
        f.DataType = TFieldType::ftDateTime;
        for (auto& row : r.Rows) {
          if (!row[col].IsNull()) row[col] = Variant::Date(IsoToDateTime(row[col].AsString()));
        }
      } else {
        f.DataType = TFieldType::ftString;
        f.Size = static_cast<int>(width);
        for (auto& row : r.Rows) {
          // A number among texts becomes the text SQLite itself would give, whatever the
          // display settings.
          if (!row[col].IsNull() && row[col].VarType() == TVarType::varDouble)
            row[col] = Variant(FloatToStrInvariant(row[col].AsFloat()));
          else if (!row[col].IsNull() && row[col].VarType() != TVarType::varString)
            row[col] = Variant(row[col].AsString());
        }
      }
    } else if (anyFloat) {
      // Integers mixed with doubles are widened: 1 and 2.5 become 1.0 and 2.5.
      f.DataType = TFieldType::ftFloat;
      for (auto& row : r.Rows) {
        if (!row[col].IsNull()) row[col] = Variant(row[col].AsFloat());
      }
    } else if (anyInt) {
      // One 64-bit value is enough to make the column ftLargeint, though its smaller values keep
      // their int form.
      f.DataType = big ? TFieldType::ftLargeint : TFieldType::ftInteger;
    } else {
      f.DataType = TFieldType::ftString;  // no value at all
      f.Size = 1;
    }
  }

  sqlite3* db_ = nullptr;
  // Set by Begin, and cleared by a COMMIT that succeeds or by Rollback.
  bool inTx_ = false;
  bool queriesOnly_ = false;
  bool own_transaction_ = false;
  bool catalog_read_ = false;  // a CatalogQuery of the server is running
  std::map<std::string, sqlite3_stmt*> catalog_cache_;  // the server's own BEGIN, COMMIT or ROLLBACK is being prepared
  // Owns its statements: they are finalized when the cache overflows, when the guard is installed
  // and in the destructor.
  std::map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

// Throws EDatabaseError when the file cannot be opened or is not a database, so a returned pointer
// is never null.
std::unique_ptr<TDatabase> OpenSqliteDatabase(const std::string& FileName) {
  return std::make_unique<TSqliteDatabase>(FileName);
}

}  // namespace zn::appserver

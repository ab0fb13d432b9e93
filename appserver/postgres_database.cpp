// The PostgreSQL driver (libpq). Values go to the server as text parameters of unspecified type,
// so the server takes each parameter's type from the column it is compared with or assigned to;
// results come back as text and are read by their column type.
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "appserver/database.h"
#include "appserver/credentials.h"
#include "appserver/param_binder.h"
#include "appserver/schema.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// Type identifiers of the built-in types (pg_type.oid), stable across versions.
enum : Oid {
  // Field and ReadValue both switch on these; a type without a case there, kText included, travels
  // as a string. A new numeric or date type needs a case in both, or the descriptor and the values
  // disagree.
  kBool = 16,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700,
};

// libpq prints notices to stderr by default; with this processor installed they are dropped.
void SilenceNotices(void*, const char*) {}

// Owns one result and frees it on every exit path. Null is allowed, as PQclear ignores it; copying
// is disabled because two owners would free the same result twice.
class TPgResult {
 public:
  explicit TPgResult(PGresult* r) : r_(r) {}
  ~TPgResult() { PQclear(r_); }
  PGresult* get() const { return r_; }
  TPgResult(const TPgResult&) = delete;
  TPgResult& operator=(const TPgResult&) = delete;

 private:
  PGresult* r_;
};

// Holds one libpq connection for its whole life. Query and Execute go through Run, which binds,
// applies the queries-only rule and checks; ExecScript sends its text directly and is not subject
// to that rule, so Begin, Commit and Rollback work in either mode.
class TPostgresDatabase final : public TDatabase {
 public:
  explicit TPostgresDatabase(const std::string& connInfo) {
    conn_ = PQconnectdb(connInfo.c_str());
    // PQconnectdb returns null only when memory runs out; a failed connection still yields an
    // object that must be finished. That happens here because the destructor does not run when a
    // constructor throws.
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = conn_ ? Trim(PQerrorMessage(conn_)) : "sin memoria";
      PQfinish(conn_);
      conn_ = nullptr;
      // The connection string may hold a password: it is not repeated in the message.
      throw EDatabaseError("No se pudo conectar con PostgreSQL: " + msg);
    }
    PQsetNoticeProcessor(conn_, SilenceNotices, nullptr);
    // ReadValue parses dates as ISO text, so the session must not follow the server's own
    // DateStyle. Set outside an explicit transaction, both settings outlive later rollbacks.
    ExecScript("SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'");
  }
  ~TPostgresDatabase() override { PQfinish(conn_); }

  std::string DriverName() const override { return "PostgreSQL"; }

  // PQexec accepts several statements separated by semicolons and runs them as one implicit
  // transaction unless the text holds its own BEGIN or COMMIT. There is no binding here: whatever
  // is joined into Sql must already be quoted.
  void ExecScript(const std::string& Sql) override {
    TPgResult r(PQexec(conn_, Sql.c_str()));
    Check(r.get());
  }

  TDbResult Query(const std::string& Sql, const std::vector<TParamValue>& Params) override {
    TPgResult r(Run(Sql, Params));
    TDbResult out;
    PGresult* res = r.get();
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
      // A statement without a row set returns no Fields, just the count. PQcmdTuples gives an
      // empty string for commands that count nothing, which becomes 0.
      const char* n = PQcmdTuples(res);
      out.RowsAffected = n && *n ? std::strtoll(n, nullptr, 10) : 0;
      return out;
    }
    int cols = PQnfields(res), rows = PQntuples(res);
    std::vector<Oid> types(cols);
    for (int c = 0; c < cols; ++c) {
      types[c] = PQftype(res, c);
      out.Fields.push_back(Field(res, c, types[c]));
    }
    out.Rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
      std::vector<Variant> row;
      row.reserve(cols);
      for (int c = 0; c < cols; ++c) {
        if (PQgetisnull(res, i, c)) {
          row.push_back(Variant::Null());
        } else {
          row.push_back(ReadValue(PQgetvalue(res, i, c), PQgetlength(res, i, c), types[c]));
        }
      }
      out.Rows.push_back(std::move(row));
    }
    // Texts without a declared length take the widest value as their size.
    for (int c = 0; c < cols; ++c) {
      // The width is in bytes of UTF-8: a text column holding "ab" and "año" gets Size 4. It
      // starts at 1, so an empty or all-null column does not end with size 0.
      TFieldDescriptor& f = out.Fields[c];
      if (f.DataType == TFieldType::ftString && f.Size == 0) {
        size_t w = 1;
        for (auto& row : out.Rows) {
          if (!row[c].IsNull()) w = std::max(w, row[c].AsString().size());
        }
        f.Size = static_cast<int>(w);
      }
    }
    return out;
  }

  int64_t Execute(const std::string& Sql, const std::vector<TParamValue>& Params) override {
    TPgResult r(Run(Sql, Params));
    const char* n = PQcmdTuples(r.get());
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  // The mode is spelled out so that a session default of read-only transactions does not apply to
  // this one.
  void Begin() override { ExecScript("BEGIN READ WRITE"); }
  void SetQueriesOnly(bool On) override { queries_only_ = On; }
  void Commit() override { ExecScript("COMMIT"); }
  // Does nothing when no transaction is open, so error handling may call it without knowing how
  // far the work got.
  void Rollback() override {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) ExecScript("ROLLBACK");
  }
  // A failed statement leaves the transaction open in error state, where the server refuses
  // further work until it is rolled back; that still counts as being inside.
  bool InTransaction() const override {
    PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
  }
  // Waits until the pair of keys is free. The server releases the lock at commit or rollback, so
  // call it after Begin; otherwise it ends with this very statement. The casts settle which
  // overload is meant, since parameters are sent without a type.
  void LockKey(int32_t Key1, int32_t Key2) override {
    Query("SELECT pg_advisory_xact_lock(CAST(:K1 AS INTEGER), CAST(:K2 AS INTEGER))",
          {{"K1", TFieldType::ftInteger, Key1}, {"K2", TFieldType::ftInteger, Key2}});
  }

 private:
  static std::string ValueText(const TParamValue& p) {
    const Variant& v = p.Value;
    try {
      // Tested first so that a value declared as a date is written as date text even when its
      // Variant holds another kind.
      if (p.DataType == TFieldType::ftDateTime || v.VarType() == TVarType::varDate)
        return DateToDbText(v.AsDateTime());
      switch (v.VarType()) {
        case TVarType::varBoolean:
          // PostgreSQL reads "1" and "0" as input for boolean and for numeric columns alike, which
          // "true" would not allow.
          return v.AsBoolean() ? "1" : "0";
        case TVarType::varInteger:
        case TVarType::varInt64:
          return std::to_string(v.AsInt64());
        case TVarType::varDouble: {
          char buf[40];
          // Seventeen significant digits bring any finite double back unchanged: 0.1 goes out as
          // 0.10000000000000001.
          std::snprintf(buf, sizeof buf, "%.17g", v.AsFloat());
          return buf;
        }
        case TVarType::varString:
          return v.AsString();
        default:
          throw EDatabaseError("tipo de valor no admitido");
      }
    } catch (const Exception& e) {
      throw EDatabaseError("Valor no válido para el parámetro '" + p.Name + "': " + e.Message());
    }
  }

  // Runs one bound statement and returns a result that has passed Check. The caller owns it and
  // must clear it, which Query and Execute do through TPgResult.
  PGresult* Run(const std::string& Sql, const std::vector<TParamValue>& Params) {
    TBoundStatement b = BindParameters(Sql, Params, TPlaceholderStyle::psPostgres);
    // Sized in full before any pointer is taken: values points into these strings, and growing the
    // vector could move them. Both must live until PQexecParams returns.
    std::vector<std::string> texts(b.Values.size());
    std::vector<const char*> values(b.Values.size(), nullptr);
    for (size_t i = 0; i < b.Values.size(); ++i) {
      // The pointer stays null, which libpq sends as SQL NULL.
      if (b.Values[i].Value.IsNullOrEmpty()) continue;
      texts[i] = ValueText(b.Values[i]);
      values[i] = texts[i].c_str();
    }
    // Outside a transaction of the server, a statement may only read: it runs in a read-only
    // transaction that is rolled back after it, so nothing it sets outlives it.
    const bool readOnly = queries_only_ && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (readOnly) ExecScript("BEGIN READ ONLY");
    // No types are given, so the server infers them, and the final 0 asks for text results. This
    // call accepts a single statement; a text with two is rejected by the server.
    PGresult* r = PQexecParams(conn_, b.Sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    if (readOnly) {
      // Read before the ROLLBACK below, which would make the status idle in any case. After
      // "SELECT 1" the transaction is still open; after a failure it is in error state and Check
      // reports it; after a "COMMIT" it is idle, and the statement is refused.
      const bool ended = PQtransactionStatus(conn_) == PQTRANS_IDLE;
      PQclear(PQexec(conn_, "ROLLBACK"));
      if (ended) {
        PQclear(r);
        throw EDatabaseError("Solo se admiten consultas: la sentencia terminó la transacción");
      }
    }
    // The result is still a bare pointer here, so it is freed by hand if Check throws.
    try {
      Check(r);
    } catch (...) {
      PQclear(r);
      throw;
    }
    return r;
  }

  // Returns quietly for commands, row sets and blank statements, and throws for other states. A
  // null result counts as fatal; its message is then taken from the connection.
  void Check(PGresult* r) {
    ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY) return;
    std::string msg = Trim(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    if (msg.empty()) msg = Trim(PQerrorMessage(conn_));
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    // The person reads the Spanish text; the server's own follows in brackets as the detail.
    const std::string text = ErrorText(state ? state : "") + " (" + msg + ")";
    // Class 23 covers integrity violations, for instance 23505 for a duplicate key; the separate
    // exception type lets callers tell them from other failures.
    if (state && state[0] == '2' && state[1] == '3') throw EDbConstraintError(text);
    throw EDatabaseError(text);
  }

  // By SQLSTATE class (the first two characters), a few by the whole code.
  static std::string ErrorText(const std::string& state) {
    // Serialization failure and deadlock: the statement itself was valid, so repeating the work
    // can succeed. An empty state matches no test and reaches the general text at the end.
    if (state == "40001" || state == "40P01")
      return "Otro usuario modificaba los mismos datos: repita la operación";
    if (state == "42501") return "No hay permiso para usar la base de datos";
    const std::string cls = state.substr(0, std::min<size_t>(2, state.size()));
    if (cls == "23") return "El registro no cumple una restricción de la base de datos";
    if (cls == "22") return "Un valor no es válido para la base de datos";
    if (cls == "08") return "Se perdió la conexión con la base de datos";
    if (cls == "53") return "El servidor de la base de datos no tiene recursos suficientes";
    if (cls == "57") return "El servidor de la base de datos canceló la operación";
    if (cls == "XX") return "Error interno del servidor de la base de datos";
    return "Error de la base de datos";
  }

  static TFieldDescriptor Field(PGresult* res, int c, Oid type) {
    TFieldDescriptor f;
    f.Name = PQfname(res, c);
    switch (type) {
      case kBool:
        f.DataType = TFieldType::ftBoolean;
        break;
      case kInt2:
        f.DataType = TFieldType::ftSmallint;
        break;
      case kInt4:
      case kOid:
        f.DataType = TFieldType::ftInteger;
        break;
      case kInt8:
        f.DataType = TFieldType::ftLargeint;
        break;
      case kFloat4:
      case kFloat8:
      case kNumeric:
        f.DataType = TFieldType::ftFloat;
        break;
      case kDate:
      case kTimestamp:
      case kTimestampTz:
        f.DataType = TFieldType::ftDateTime;
        break;
      case kBpchar:
      case kVarchar: {
        // For these types the modifier is the declared length plus 4: varchar(20) reports 24 and
        // gives 20. Without a declared length it is -1, so Size stays 0 and Query measures the
        // values.
        int mod = PQfmod(res, c);
        f.DataType = TFieldType::ftString;
        f.Size = mod > 4 ? mod - 4 : 0;
        break;
      }
      default:
        f.DataType = TFieldType::ftString;
        break;
    }
    return f;
  }

  // Takes a value already known not to be null, as Query tests PQgetisnull first. The kinds
  // produced must match the DataType that Field announces.
  static Variant ReadValue(const char* text, int len, Oid type) {
    switch (type) {
      case kBool:
        return Variant(text[0] == 't');
      case kInt2:
      case kInt4:
      case kOid:
        return Variant(static_cast<int>(std::strtol(text, nullptr, 10)));
      case kInt8:
        return Variant(static_cast<int64_t>(std::strtoll(text, nullptr, 10)));
      case kFloat4:
      case kFloat8:
      case kNumeric:
        return Variant(std::strtod(text, nullptr));
      case kDate:
      case kTimestamp:
      case kTimestampTz: {
        std::string s(text, len);
        // Cuts the zone offset, leaving the time as shown in the session's zone: "2024-05-03
        // 10:20:30-05" becomes "2024-05-03 10:20:30". The search starts at 19 to pass over the
        // hyphens of the date.
        if (type == kTimestampTz && s.size() > 19) {
          size_t z = s.find_first_of("+-", 19);
          if (z != std::string::npos) s.erase(z);
        }
        TDateTime d;
        if (TryIsoToDateTime(s, d)) return Variant::Date(d);
        // A date text that does not parse, such as "infinity", is handed over as a string instead
        // of failing the whole query.
        return Variant(std::string(text, len));
      }
      default:
        return Variant(std::string(text, len));
    }
  }

  // The function needs the owner's conn_ for the libpq calls that quote the schema name and hash
  // the password.
  friend std::unique_ptr<TDatabase> zn::appserver::OpenPostgresClientDatabase(
      TDatabase& Owner, const std::string& ConnInfo);

  PGconn* conn_ = nullptr;
  bool queries_only_ = false;
};

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string HashHex(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  // The bytes are taken as unsigned, so those above 127 are not sign-extended, and the product
  // wraps at 64 bits. Role names derive from this value: changing the calculation would make new
  // roles beside the existing ones.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

std::unique_ptr<TDatabase> OpenPostgresDatabase(const std::string& ConnInfo) {
  return std::make_unique<TPostgresDatabase>(ConnInfo);
}

// Opens a second connection under a restricted role that Owner creates or updates first. Owner
// needs the right to manage roles and grants, and should have no transaction open: the new login
// can see the role and its password only once they are committed.
std::unique_ptr<TDatabase> OpenPostgresClientDatabase(TDatabase& Owner,
                                                      const std::string& ConnInfo) {
  auto* owner = dynamic_cast<TPostgresDatabase*>(&Owner);
  if (owner == nullptr) throw EDatabaseError("La conexión no es de PostgreSQL");
  TDbResult where = owner->Query("SELECT current_database(), current_schema()", {});
  // current_schema() is null when no schema of the search path exists.
  if (where.Rows.empty() || where.Rows[0][1].IsNull())
    throw EDatabaseError("La base de datos no tiene esquema actual");
  const std::string schema = where.Rows[0][1].AsString();
  // One role per database and schema; its name holds only letters and digits.
  const std::string role = "zn_cliente_" + HashHex(where.Rows[0][0].AsString() + "/" + schema);
  char* quoted = PQescapeIdentifier(owner->conn_, schema.c_str(), schema.size());
  if (quoted == nullptr) throw EDatabaseError("Nombre de esquema no válido");
  const std::string schemaName = quoted;
  PQfreemem(quoted);

  std::vector<std::string> tables;
  TDbResult existing = owner->Query(
      "SELECT tablename FROM pg_tables WHERE schemaname = current_schema()", {});
  for (const auto& row : existing.Rows) {
    // Grants cover just the tables that exist here, are in the schema definition and are not
    // hidden.
    const TTableDef* t = FindTable(row[0].AsString());
    if (t != nullptr && !t->Hidden) tables.push_back(t->Name);
  }

  // A fresh password for this login only; logins of the same role wait for each other until
  // theirs has connected, so none changes the password under another.
  const std::string secret = GenerateSecret(32);
  // Hashed on this side, so the clear password never appears in the ALTER ROLE text. The null
  // algorithm makes libpq ask the server for its password_encryption setting.
  char* hashed = PQencryptPasswordConn(owner->conn_, secret.c_str(), role.c_str(), nullptr);
  if (hashed == nullptr)
    throw EDatabaseError("No se pudo preparar la clave del rol de cliente: " +
                         Trim(PQerrorMessage(owner->conn_)));
  const std::string verifier = hashed;  // "SCRAM-SHA-256$..." or "md5...": no quote inside
  PQfreemem(hashed);
  // The verifier is placed inside a quoted literal, which either character could end or alter.
  if (verifier.find('\'') != std::string::npos || verifier.find('\\') != std::string::npos)
    throw EDatabaseError("No se pudo preparar la clave del rol de cliente");

  // Utility statements take no parameters: the role, the schema and the verifier are made
  // here (letters and digits, a quoted identifier, the verifier libpq built).
  const std::string lock =
      "SELECT pg_advisory_lock(CAST(:K1 AS INTEGER), CAST(:K2 AS INTEGER))";
  const std::vector<TParamValue> keys = {{"K1", TFieldType::ftInteger, 0x7a6e636c},
                                         {"K2", TFieldType::ftInteger, 1}};
  owner->Query(lock, keys);
  try {
    // CREATE ROLE has no IF NOT EXISTS, hence the block.
    owner->ExecScript(
        "DO $zn$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + role +
        "') THEN CREATE ROLE " + role + " LOGIN NOINHERIT; END IF; END $zn$");
    owner->ExecScript("ALTER ROLE " + role + " LOGIN PASSWORD '" + verifier + "'");
    std::string grants = "GRANT USAGE ON SCHEMA " + schemaName + " TO " + role + "; ";
    // With no tables the GRANT would have an empty list, which is a syntax error.
    if (!tables.empty()) {
      grants += "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE ";
      for (size_t i = 0; i < tables.size(); ++i) grants += (i ? ", " : "") + tables[i];
      grants += " TO " + role + "; ";
    }
    // PUBLIC is named too, since a privilege granted to it reaches every role. Sent as one script,
    // grants and revoke take effect together or not at all.
    grants += std::string("REVOKE ALL ON TABLE ") + kCredentialsTable + " FROM PUBLIC, " + role;
    owner->ExecScript(grants);
  } catch (const EDatabaseError& e) {
    // An error does not free a session lock; kept, it would block later logins until Owner
    // disconnects.
    owner->Query("SELECT pg_advisory_unlock(CAST(:K1 AS INTEGER), CAST(:K2 AS INTEGER))", keys);
    throw EDatabaseError("No se pudo preparar el rol de cliente de PostgreSQL: " + e.Message());
  }
  std::unique_ptr<TDatabase> client;
  try {
    // In a keyword connection string a later setting replaces an earlier one, so host and database
    // stay while user and password become the role's.
    client = std::make_unique<TPostgresDatabase>(ConnInfo + " user='" + role + "' password='" +
                                                 secret + "'");
  } catch (const EDatabaseError& e) {
    owner->Query("SELECT pg_advisory_unlock(CAST(:K1 AS INTEGER), CAST(:K2 AS INTEGER))", keys);
    throw EDatabaseError("El rol de cliente no pudo conectarse: " + e.Message());
  }
  // Released only now that the login is done: another login may change the password, which does
  // not disturb a session already open.
  owner->Query("SELECT pg_advisory_unlock(CAST(:K1 AS INTEGER), CAST(:K2 AS INTEGER))", keys);
  return client;
}

}  // namespace zn::appserver

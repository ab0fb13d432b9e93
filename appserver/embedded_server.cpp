#include "appserver/embedded_server.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "appserver/credentials.h"
#include "appserver/database.h"
#include "appserver/providers.h"
#include "appserver/schema.h"
#include "appserver/server_extensions.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// Reported when a row's statement touches no row, which for an update or delete means that its old
// values match nothing now.
constexpr const char* kRowChanged = "El registro fue modificado o eliminado por otro usuario.";
constexpr const char* kLoginRefused = "Usuario o contraseña no válidos";

// The mutex and the clock are function-local statics, built on first use, so that static
// initialisers elsewhere can set the clock before this unit's globals exist.
std::mutex& ClockLock() {
  static std::mutex m;
  return m;
}
// Hold ClockLock while using the returned reference. An empty function stands for the system
// clock.
TServerClock& ClockFunction() {
  static TServerClock clock;
  return clock;
}

// A stable 32-bit key for advisory locks (FNV-1a).
std::string Key(const std::string& name) {
  return UpperCase(name);
}

std::unique_ptr<TDatabase> OpenDatabase(const std::string& protocol, const std::string& target,
                                        bool create) {
  if (SameText(protocol, "sqlite")) {
    if (Trim(target).empty()) throw EDatabaseError("Falta el archivo de la base de datos");
    if (!create) {
      // Opening must not leave an empty database file behind a mistyped alias.
      FILE* f = std::fopen(target.c_str(), "rb");
      if (f == nullptr) {
        const int err = errno;
        if (err == ENOENT) throw EDatabaseError("No existe la base de datos '" + target + "'");
        throw EDatabaseError("No se puede leer la base de datos '" + target +
                             "': " + std::strerror(err));
      }
      std::fclose(f);
    }
    return OpenSqliteDatabase(target);
  }
  if (SameText(protocol, "postgres") || SameText(protocol, "postgresql")) {
    return OpenPostgresDatabase(target);
  }
  throw EDatabaseError("Protocolo de base de datos desconocido: '" + protocol + "'");
}

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "contraseña" is
// 11 bytes but gives 10.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A value to be written into a column, in the column's kind. Both drivers then store the same
// thing: SQLite would otherwise keep a text in a number column or a text longer than declared,
// where PostgreSQL refuses them. A value that does not fit raises EDatabaseError naming the
// column.
Variant ColumnValue(const TTableDef& table, const TColumnDef& c, const Variant& v) {
  if (v.IsNullOrEmpty()) return Variant::Null();
  // Declared to return a Variant so that callers can write "return refuse(...)", although it
  // throws in every case.
  auto refuse = [&](const std::string& why) -> Variant {
    throw EDatabaseError("Valor no válido para " + table.Name + "." + c.Name + ": " + why);
  };
  try {
    switch (c.Type) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger: {
        // Going through double lets "12" and 12.0 both become 12, while 12.5 fails the floor test
        // below. NaN fails it as well, since it is unequal to itself.
        double d =
            v.VarType() == TVarType::varString ? StrToFloat(Trim(v.AsString())) : v.AsFloat();
        if (d != std::floor(d)) return refuse("'" + v.AsString() + "' no es un número entero");
        double limit = c.Type == TFieldType::ftSmallint ? 32767 : 2147483647;
        // The lower bound is one further from zero than the upper: for a smallint -32768 passes
        // and -32769 is refused, as is 32768. The check has to come before the cast, because
        // converting an out-of-range double to int is undefined.
        if (d > limit || d < -limit - 1) return refuse(v.AsString() + " está fuera de rango");
        return Variant(static_cast<int>(d));
      }
      case TFieldType::ftFloat:
        return Variant(v.VarType() == TVarType::varString ? StrToFloat(Trim(v.AsString()))
                                                          : v.AsFloat());
      case TFieldType::ftDateTime:
        return Variant::Date(v.AsDateTime());
      case TFieldType::ftString: {
        std::string s = v.AsString();
        // A Size of 0 or less means that no length is enforced here.
        if (c.Size > 0 && Utf8Length(s) > static_cast<size_t>(c.Size))
          return refuse("el texto excede " + std::to_string(c.Size) + " caracteres");
        return Variant(std::move(s));
      }
      default:
        return v;
    }
  } catch (const EConvertError& e) {
    // Conversion failures raised by the calls above get the table and column name added, like the
    // explicit refusals.
    return refuse(e.Message());
  }
}

// The table a provider writes to when the delta names none: "DtsPNmIncap" -> NM_INCAP,
// "DtsQryNmIncapC" -> NM_INCAP. Empty when the name gives no table of the schema.
std::string ProviderTable(const std::string& provider) {
  std::string rest;
  if (StartsText("DtsQry", provider)) {
    rest = provider.substr(6);
  } else if (StartsText("DtsP", provider)) {
    rest = provider.substr(4);
  }
  // The name needs two letters for the prefix and five for the rest; without this check the second
  // substr could come out short. Characters after the seventh are ignored, which is how a suffix
  // such as "C" drops out.
  if (rest.size() < 7) return "";
  std::string name = UpperCase(rest.substr(0, 2)) + "_" + UpperCase(rest.substr(2, 5));
  return FindTable(name) ? name : "";
}

class TEmbeddedServer final : public IAppServer, public TServerContext {
 public:
  TEmbeddedServer(std::unique_ptr<TDatabase> db, const std::string& user) : db_(std::move(db)) {
    user_ = user;
    // This list fixes which properties exist: SetProperty and BoolProperty raise an error for a
    // name that is not in the map.
    for (const char* p : {"CambioDatos", "Modificar", "AuEps180", "LiqProrro100", "Dia31Pagos"})
      properties_[Key(p)] = false;
  }

  TDataPacket AS_GetRecords(const std::string& ProviderName, const std::string& CommandText,
                            const std::vector<TParamValue>& Params) override {
    std::string sql;
    // Copied because unnamed values are given names below and the caller's list is const.
    std::vector<TParamValue> params = Params;
    if (const TProviderDef* p = FindServerProvider(ProviderName)) {
      sql = p->Sql;
      // Values sent without names follow the order the dataset declares.
      size_t next = 0;
      for (TParamValue& v : params) {
        // With declared names A, B, C and unnamed values 10 and 20, A gets 10 and B gets 20. A
        // value that already has a name does not advance the position, and unnamed values beyond
        // the declared ones stay unnamed.
        if (v.Name.empty() && next < p->Params.size()) v.Name = p->Params[next++];
      }
    } else if (IsClientTextProvider(ProviderName)) {
      if (Trim(CommandText).empty())
        throw EDatabaseError("El proveedor '" + ProviderName + "' no recibió sentencia");
      // Applies to text sent by the client; a statement held by the provider definition does not
      // pass through this check.
      if (NamesCredentialsTable(CommandText))
        throw EDatabaseError("La sentencia hace referencia a una tabla reservada del servidor");
      sql = CommandText;
    } else {
      throw EDatabaseError("Proveedor desconocido: '" + ProviderName + "'");
    }
    try {
      TDbResult r = db_->Query(sql, params);
      TDataPacket packet;
      packet.Fields = std::move(r.Fields);
      packet.Rows = std::move(r.Rows);
      return packet;
    } catch (const EDatabaseError& e) {
      // Adds the provider name, since the driver's text alone would not tell the caller which
      // dataset failed.
      throw EDatabaseError("Error al abrir '" + ProviderName + "': " + e.Message());
    }
  }

  TApplyResult AS_ApplyUpdates(const std::string& ProviderName, const TDelta& Delta) override {
    // The provider must be known even when the delta names its own table. This check, the table
    // lookup and the row checks below all run before Begin, so an error raised by them leaves no
    // transaction open.
    if (!FindServerProvider(ProviderName) && !IsClientTextProvider(ProviderName))
      throw EDatabaseError("Proveedor desconocido: '" + ProviderName + "'");
    const TTableDef* table =
        FindTable(Trim(Delta.TableName).empty() ? ProviderTable(ProviderName) : Delta.TableName);
    if (table == nullptr || table->Hidden)
      throw EDatabaseError("Tabla desconocida para actualizar: '" + Delta.TableName +
                           "' (proveedor '" + ProviderName + "')");
    const size_t nf = Delta.Fields.size();
    // Runs parallel to Delta.Fields. A null entry marks a field that is no column of the table,
    // and the helpers that build SQL must skip it.
    std::vector<const TColumnDef*> cols(nf, nullptr);
    for (size_t i = 0; i < nf; ++i) cols[i] = table->FindColumn(Delta.Fields[i].Name);
    for (size_t r = 0; r < Delta.Rows.size(); ++r) {
      const TDeltaRow& row = Delta.Rows[r];
      // An insert needs no old values and a delete needs no new ones; an update needs both. The
      // helpers index these vectors by field position without checking bounds, so they depend on
      // this.
      bool oldOk = row.Kind == TUpdateKind::ukInsert || row.OldValues.size() == nf;
      bool newOk = row.Kind == TUpdateKind::ukDelete || row.NewValues.size() == nf;
      if (!oldOk || !newOk)
        throw EDatabaseError("Cambios mal formados en la fila " + std::to_string(r + 1) +
                             ": el número de valores no coincide con el de campos");
    }

    TApplyResult result;
    // One slot per delta row, at the same index, so the caller can match generated numbers to its
    // rows.
    result.Assigned.resize(Delta.Rows.size());
    db_->Begin();
    for (size_t r = 0; r < Delta.Rows.size(); ++r) {
      const TDeltaRow& row = Delta.Rows[r];
      std::string error;
      try {
        int64_t n = ApplyRow(*table, Delta, cols, row, result.Assigned[r]);
        if (n == 0) {
          error = kRowChanged;
        } else if (n > 1) {
          // The statement has already run by the time the count is known; the rollback below is
          // what undoes a change to several rows.
          error = "Los valores del registro no lo identifican: el cambio afectaría " +
                  std::to_string(n) + " registros.";
        }
      } catch (const Exception& e) {
        error = e.Message();  // the server's text, or a value that does not convert
      } catch (...) {
        // For exceptions outside the Exception hierarchy, such as std::bad_alloc: the transaction
        // must be closed before they leave, or the next Begin would find it still open.
        db_->Rollback();
        throw;
      }
      if (!error.empty()) {
        // Roll back before reading the current row: PostgreSQL refuses further queries in a
        // transaction that has failed, and the read should not see this delta's own changes.
        db_->Rollback();
        TReconcileError re;
        // Zero-based, unlike the row number in the malformed-delta message above, which starts at
        // 1.
        re.RowIndex = r;
        re.Message = error;
        try {
          re.CurrentValues = CurrentValues(*table, Delta, cols, row);
        } catch (const EDatabaseError&) {
          // The error itself is what matters; the current row is a courtesy.
        }
        result.Errors.push_back(std::move(re));
        // Numbers handed out to earlier rows were rolled back with them, so they must not reach
        // the caller. The slots themselves stay, and processing ends here, which leaves a single
        // entry in Errors.
        for (auto& a : result.Assigned) a.clear();
        return result;
      }
    }
    try {
      db_->Commit();
    } catch (const EDatabaseError& e) {
      // A failed commit belongs to no particular row, so it is raised rather than returned as a
      // reconcile error. The rollback is needed because SQLite can leave the transaction open when
      // a commit fails, for example while the file is busy.
      db_->Rollback();
      throw EDatabaseError("No se pudieron guardar los cambios: " + e.Message());
    }
    return result;
  }

  Variant AS_DataRequest(const std::string& ProviderName, const Variant& Data) override {
    // An unsuitable provider raises an exception, whereas a malformed request to the right
    // provider is answered with an error text as the result.
    if (!SameText(ProviderName, "DtsPNmIncap")) {
      if (!FindServerProvider(ProviderName) && !IsClientTextProvider(ProviderName))
        throw EDatabaseError("Proveedor desconocido: '" + ProviderName + "'");
      throw EDatabaseError("El proveedor '" + ProviderName + "' no atiende solicitudes");
    }
    if (!Data.IsArray() || Data.ArrayLength() != 5)
      return Variant("Solicitud no válida: se esperaban cinco indicadores");
    // Collected in a local array and stored once all five are valid, so a bad fourth entry leaves
    // the connection's earlier flags untouched.
    std::array<bool, 5> flags{};
    for (size_t i = 0; i < 5; ++i) {
      const Variant& v = Data[i];
      if (v.VarType() == TVarType::varBoolean) {
        flags[i] = v.AsBoolean();
      } else if (v.VarType() == TVarType::varInteger || v.VarType() == TVarType::varInt64) {
        // Integers count as true when non-zero. Other kinds, including texts and floats, are
        // refused rather than converted.
        flags[i] = v.AsInt64() != 0;
      } else {
        return Variant("Solicitud no válida: el indicador " + std::to_string(i + 1) +
                       " no es un valor lógico");
      }
    }
    requestFlags_ = flags;
    return Variant("");
  }

  Variant Invoke(const std::string& Member, std::vector<Variant>& Args) override {
    // The lookup result tests false for an unregistered name. Arguments go by reference, so a
    // member can write its outputs into Args.
    TServerMember member = FindServerMember(Member);
    if (!member) throw EDatabaseError("El servidor no tiene el miembro '" + Member + "'");
    return member(*this, Args);
  }

  Variant GetProperty(const std::string& Name) override { return Variant(BoolProperty(Name)); }

  void SetProperty(const std::string& Name, const Variant& Value) override {
    auto it = properties_.find(Key(Name));
    if (it == properties_.end())
      throw EDatabaseError("El servidor no tiene la propiedad '" + Name + "'");
    try {
      it->second = Value.AsBoolean();
    } catch (const Exception& e) {
      throw EDatabaseError("Valor no válido para la propiedad '" + Name + "': " + e.Message());
    }
  }

  // --- TServerContext ---
  TDatabase& Db() override { return *db_; }
  const std::string& User() const override { return user_; }
  bool BoolProperty(const std::string& Name) const override {
    auto it = properties_.find(Key(Name));
    if (it == properties_.end())
      throw EDatabaseError("El servidor no tiene la propiedad '" + Name + "'");
    return it->second;
  }
  const std::array<bool, 5>& RequestFlags() const override { return requestFlags_; }

 private:
  // Runs one delta row; answers the number of rows it touched.
  int64_t ApplyRow(const TTableDef& table, const TDelta& delta,
                   const std::vector<const TColumnDef*>& cols, const TDeltaRow& row,
                   std::vector<std::pair<std::string, Variant>>& assigned) {
    const size_t nf = delta.Fields.size();
    std::vector<TParamValue> params;
    auto param = [&](const std::string& name, const TColumnDef* c, const Variant& v) {
      params.push_back({name, c->Type, ColumnValue(table, *c, v)});
      return ":" + name;
    };

    if (row.Kind == TUpdateKind::ukInsert) {
      std::string names, values;
      bool seqDone = false;
      for (size_t i = 0; i < nf; ++i) {
        const TColumnDef* c = cols[i];
        if (c == nullptr || !delta.Fields[i].InUpdate) continue;
        Variant v = row.NewValues[i];
        if (!table.SequenceColumn.empty() && SameText(c->Name, table.SequenceColumn)) {
          if (v.IsNullOrEmpty() || (v.IsNumeric() && v.AsFloat() == 0) ||
              (v.VarType() == TVarType::varString && Trim(v.AsString()) == "0")) {
            v = NextSequence(table, delta, cols, row);
            assigned.emplace_back(delta.Fields[i].Name, v);
          }
          seqDone = true;
        } else if (v.IsEmpty()) {
          continue;
        }
        names += (names.empty() ? "" : ", ") + c->Name;
        values += (values.empty() ? "" : ", ") + param("N" + std::to_string(i), c, v);
      }
      if (!table.SequenceColumn.empty() && !seqDone) {
        const TColumnDef* c = table.FindColumn(table.SequenceColumn);
        Variant v = NextSequence(table, delta, cols, row);
        assigned.emplace_back(c->Name, v);
        names += (names.empty() ? "" : ", ") + c->Name;
        values += (values.empty() ? "" : ", ") + param("NSEQ", c, v);
      }
      if (names.empty()) throw EDatabaseError("El registro nuevo no trae valores");
      return db_->Execute("INSERT INTO " + table.Name + " (" + names + ") VALUES (" + values + ")",
                          params);
    }

    std::string where = WhereClause(table, delta, cols, row.OldValues, params,
                                    row.Kind == TUpdateKind::ukModify ? &row.NewValues : nullptr);
    if (row.Kind == TUpdateKind::ukDelete)
      return db_->Execute("DELETE FROM " + table.Name + " WHERE " + where, params);

    std::string sets;
    for (size_t i = 0; i < nf; ++i) {
      const TColumnDef* c = cols[i];
      if (c == nullptr || !delta.Fields[i].InUpdate || row.NewValues[i].IsEmpty()) continue;
      sets += (sets.empty() ? "" : ", ") + c->Name + " = " +
              param("N" + std::to_string(i), c, row.NewValues[i]);
    }
    if (sets.empty()) {
      // Nothing to write; the row must still be there as it was read.
      TDbResult r = db_->Query("SELECT COUNT(*) FROM " + table.Name + " WHERE " + where, params);
      return r.Rows.empty() ? 0 : r.Rows[0][0].AsInt64();
    }
    return db_->Execute("UPDATE " + table.Name + " SET " + sets + " WHERE " + where, params);
  }

  // A null-safe comparison of a column with a value read before: "COL IS NULL" for a null,
  // else "COL = :name" (which, unlike PostgreSQL's IS NOT DISTINCT FROM, can use an index).
  static std::string Equals(const TColumnDef* c, const std::string& name, const Variant& v,
                            std::vector<TParamValue>& params) {
    // No parameter is queued for a null, since "COL = NULL" is not true for any row.
    if (v.IsNullOrEmpty()) return c->Name + " IS NULL";
    // The value is bound as it was received, without passing through ColumnValue.
    params.push_back({name, c->Type, v});
    return c->Name + " = :" + name;
  }

  // The row as it was read: the where-fields (else the key), and for a modification also every
  // field it writes (`changed`: the new values, empty where unchanged), so that a change that
  // someone else stored meanwhile is never overwritten unseen.
  std::string WhereClause(const TTableDef& table, const TDelta& delta,
                          const std::vector<const TColumnDef*>& cols,
                          const std::vector<Variant>& old, std::vector<TParamValue>& params,
                          const std::vector<Variant>* changed = nullptr) {
    std::string where;
    std::vector<bool> used(delta.Fields.size(), false);
    auto add = [&](size_t i) {
      if (used[i]) return;
      used[i] = true;
      where +=
          (where.empty() ? "" : " AND ") + Equals(cols[i], "O" + std::to_string(i), old[i], params);
    };
    for (size_t i = 0; i < delta.Fields.size(); ++i) {
      if (cols[i] && delta.Fields[i].InWhere) add(i);
    }
    if (where.empty()) {
      for (size_t i : KeyFields(table, delta, cols)) add(i);
    }
    if (changed != nullptr && !where.empty()) {
      for (size_t i = 0; i < delta.Fields.size(); ++i) {
        if (cols[i] && delta.Fields[i].InUpdate && !(*changed)[i].IsEmpty()) add(i);
      }
    }
    if (where.empty())
      throw EDatabaseError("Los cambios no traen campos para encontrar el registro en " +
                           table.Name);
    return where;
  }

  // The delta fields that make the row's key: those marked InKey, else the table's key columns.
  static std::vector<size_t> KeyFields(const TTableDef& table, const TDelta& delta,
                                       const std::vector<const TColumnDef*>& cols) {
    std::vector<size_t> keys;
    for (size_t i = 0; i < delta.Fields.size(); ++i) {
      if (cols[i] && delta.Fields[i].InKey) keys.push_back(i);
    }
    if (keys.empty()) {
      for (const std::string& k : table.Key) {
        // Follows the order of the table's key and takes the first matching field. A key column
        // absent from the delta is left out of the result.
        for (size_t i = 0; i < delta.Fields.size(); ++i) {
          if (cols[i] && SameText(cols[i]->Name, k)) {
            keys.push_back(i);
            break;
          }
        }
      }
    }
    return keys;
  }

  // Gives the highest number in the row's group plus one: 42 after 41, or 1 for a group without
  // rows. It must run inside the apply's transaction, where a second new row of the same group
  // sees the first one and gets 43.
  Variant NextSequence(const TTableDef& table, const TDelta& delta,
                       const std::vector<const TColumnDef*>& cols, const TDeltaRow& row) {
    std::vector<TParamValue> params;
    std::string where, lockText = table.Name;
    for (const std::string& g : table.SequenceGroup) {
      Variant v;
      for (size_t i = 0; i < delta.Fields.size(); ++i) {
        // Group values come from the row being inserted, whether or not the field is marked
        // InUpdate.
        if (cols[i] && SameText(cols[i]->Name, g)) v = row.NewValues[i];
      }
      if (v.IsNullOrEmpty())
        throw EDatabaseError("Falta " + g + " para numerar el registro nuevo de " + table.Name);
      std::string name = "G" + std::to_string(params.size());
      params.push_back({name, table.FindColumn(g)->Type, v});
      where += (where.empty() ? " WHERE " : " AND ") + g + " = :" + name;
      // The group values become part of the lock text, for example "TABLE|5", so writers numbering
      // different groups normally do not block each other.
      lockText += "|" + v.AsString();
    }
    // Two writers of the same group wait for each other until the first commits.
    db_->LockKey(LockHash(table.Name), LockHash(lockText));
    TDbResult r =
        db_->Query("SELECT MAX(" + table.SequenceColumn + ") FROM " + table.Name + where, params);
    // MAX over no rows returns one row holding NULL, hence the null test besides the one for an
    // empty result.
    int64_t last = r.Rows.empty() || r.Rows[0][0].IsNull() ? 0 : r.Rows[0][0].AsInt64();
    return Variant(static_cast<int>(last + 1));
  }

  // Reads the row as it stands after the rollback, located by key alone, because the other old
  // values may be the very ones that changed. Returns an empty vector when there is no key to
  // search by or the row is gone.
  std::vector<Variant> CurrentValues(const TTableDef& table, const TDelta& delta,
                                     const std::vector<const TColumnDef*>& cols,
                                     const TDeltaRow& row) {
    std::vector<size_t> keys = KeyFields(table, delta, cols);
    if (keys.empty()) return {};
    // An insert has no old values; searching by its new key finds the existing row it may have
    // collided with.
    const std::vector<Variant>& src =
        row.Kind == TUpdateKind::ukInsert ? row.NewValues : row.OldValues;
    std::vector<TParamValue> params;
    std::string where;
    for (size_t i : keys)
      where +=
          (where.empty() ? "" : " AND ") + Equals(cols[i], "K" + std::to_string(i), src[i], params);
    std::string select;
    std::vector<size_t> present;
    for (size_t i = 0; i < delta.Fields.size(); ++i) {
      if (!cols[i]) continue;
      select += (select.empty() ? "" : ", ") + cols[i]->Name;
      // Remembers which delta field each selected column belongs to, since fields that are no
      // column are missing from the SELECT.
      present.push_back(i);
    }
    TDbResult r =
        db_->Query("SELECT " + select + " FROM " + table.Name + " WHERE " + where, params);
    if (r.Rows.empty()) return {};
    // The result lines up with Delta.Fields: if fields 0 and 2 are columns and 1 is not, the two
    // selected values land at 0 and 2, and 1 stays null.
    std::vector<Variant> values(delta.Fields.size(), Variant::Null());
    for (size_t k = 0; k < present.size(); ++k) values[present[k]] = r.Rows[0][k];
    return values;
  }

  std::unique_ptr<TDatabase> db_;
  std::string user_;
  std::map<std::string, bool> properties_;
  std::array<bool, 5> requestFlags_{};
};

// The comma operator runs the registration while the program's statics are initialised; the stored
// value itself carries no information.
const bool kRegisteredAtStart = (RegisterEmbeddedServers(), true);

}  // namespace

void RegisterEmbeddedServers() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterAppServerFactory("sqlite",
                             [](const TConnectionParams& p) { return OpenEmbeddedServer(p); });
    RegisterAppServerFactory("postgres",
                             [](const TConnectionParams& p) { return OpenEmbeddedServer(p); });
    RegisterCalculationMembers();
    RegisterApprovalFunctions();
    RegisterCompanyMembers();
    RegisterDeletionFunctions();
    RegisterChainFunctions();
    RegisterRecoveryFunctions();
  });
  (void)kRegisteredAtStart;
}

std::unique_ptr<IAppServer> OpenEmbeddedServer(const TConnectionParams& Params) {
  bool sqlite = SameText(Params.Protocol, "sqlite");
  std::string target = sqlite || Params.Server.empty() ? Params.Alias : Params.Server;
  std::unique_ptr<TDatabase> db = OpenDatabase(Params.Protocol, target, false);
  bool ok = false;
  try {
    ok = CheckUserPassword(*db, Params.User, Params.Password);
  } catch (const EDatabaseError& e) {
    throw EDatabaseError("La base de datos no está preparada para el servidor: " + e.Message());
  }
  if (!ok) throw EDatabaseError(kLoginRefused);
  // Clients' statements run where the database itself keeps them from the credentials: on
  // PostgreSQL a connection of the client role, on SQLite this one under its authorizer.
  if (!sqlite) {
    std::unique_ptr<TDatabase> client = OpenPostgresClientDatabase(*db, target);
    db = std::move(client);
  }
  db->GuardClientStatements();
  // Providers read; writes go through an apply or EjecutarSQL, each in its transaction.
  db->SetQueriesOnly(true);
  return std::make_unique<TEmbeddedServer>(std::move(db), Params.User);
}

void SetServerClock(TServerClock Clock) {
  std::lock_guard<std::mutex> g(ClockLock());
  ClockFunction() = std::move(Clock);
}

TDateTime ServerNow() {
  TServerClock clock;
  {
    std::lock_guard<std::mutex> g(ClockLock());
    // The clock is copied under the lock and called after its release, so a slow clock does not
    // block others, and one that calls SetServerClock itself does not deadlock.
    clock = ClockFunction();
  }
  return clock ? clock() : Now();
}

void CreateServerDatabase(const std::string& Protocol, const std::string& Target,
                          const std::string& User, const std::string& Password) {
  // Passing true skips the test for an existing file. The two steps below are not wrapped in a
  // common transaction here, so if storing the password fails, the error reaches the caller after
  // the schema step has finished.
  std::unique_ptr<TDatabase> db = OpenDatabase(Protocol, Target, true);
  CreateSchema(*db);
  SetUserPassword(*db, User, Password);
}

}  // namespace zn::appserver

// The server's dispatch members and remote functions: the registry and the members it holds from
// the start; the module's calculations and remote functions register from their own files.
#include <map>
#include <mutex>

#include "appserver/embedded_server.h"
#include "appserver/param_binder.h"
#include "appserver/providers.h"
#include "appserver/schema.h"
#include "appserver/server_extensions.h"
#include "appserver/table_catalog.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

void CheckArgs(const std::vector<Variant>& args, size_t n, const char* member) {
  if (args.size() != n)
    throw EDatabaseError(std::string(member) + " espera " + std::to_string(n) +
                         " argumentos y recibió " + std::to_string(args.size()));
}

// Shared by ExecRemoteFunction and Generic, so both report an unknown name or a raised Exception
// the same way: result 1 and a text in error.
int RunRemote(TServerContext& ctx, const std::string& name, const Variant& in, Variant& out,
              std::string& error) {
  // A copy, taken while the registry was locked. The call itself runs without the lock, so a
  // remote function may look up or register others.
  TRemoteFunction fn = FindRemoteFunction(name);
  if (!fn) {
    error = "Función remota desconocida: '" + name + "'";
    return 1;
  }
  try {
    return fn(ctx, in, out, error);
  } catch (const Exception& e) {
    error = e.Message();
    return 1;
  }
}

// EjecutarSQL: element 0 the statement, then the values of its placeholders in the order they
// first appear. A query answers its rows (each an array); any other statement the number of rows
// it changed, as [n]. Runs in a transaction of its own.
int EjecutarSQL(TServerContext& ctx, const Variant& statement, Variant& result,
                std::string& error) {
  TDatabase& db = ctx.Db();
  try {
    if (!statement.IsArray() || statement.ArrayLength() == 0)
      throw EDatabaseError("Se esperaba una lista con la sentencia y sus valores");
    std::string sql = statement[0].AsString();
    if (Trim(sql).empty()) throw EDatabaseError("La sentencia está vacía");
    if (NamesCredentialsTable(sql))
      throw EDatabaseError("La sentencia hace referencia a una tabla reservada del servidor");
    std::vector<TParamValue> params;
    // One less than the list, because element 0 is the statement; value i goes to slot i - 1.
    params.resize(statement.ArrayLength() - 1);  // unnamed: bound in placeholder order
    for (size_t i = 1; i < statement.ArrayLength(); ++i) params[i - 1].Value = statement[i];
    // Distinct names are counted, not occurrences: "A = :X OR B = :X" expects one value.
    // BindParameters ignores surplus values, so without this check a list that is too long would
    // go unnoticed.
    size_t expected = ParameterNames(sql).size();
    if (params.size() != expected)
      throw EDatabaseError("La sentencia tiene " + std::to_string(expected) +
                           " parámetros y se recibieron " + std::to_string(params.size()) +
                           " valores");
    TTransaction tx(db);
    TDbResult r = db.Query(sql, params);
    std::vector<Variant> rows;
    // Fields, not Rows, decides: a SELECT that finds nothing answers an empty list, while an
    // UPDATE of three rows answers [3].
    if (r.Fields.empty()) rows.emplace_back(r.RowsAffected);
    for (auto& row : r.Rows) rows.push_back(Variant::Array(std::move(row)));
    tx.Commit();
    // Set only after the commit has succeeded, so on any failure the caller's result is left as it
    // was.
    result = Variant::Array(std::move(rows));
    error.clear();
    return 0;
  } catch (const Exception& e) {
    error = e.Message();
    return 1;
  }
}

std::map<std::string, TServerMember> BuiltInMembers() {
  std::map<std::string, TServerMember> m;
  m["BUSCARFECHASERVIDOR"] = [](TServerContext&, std::vector<Variant>&) {
    return Variant::Date(ServerNow());
  };
  m["DRIVERDB"] = [](TServerContext& c, std::vector<Variant>&) {
    return Variant(c.Db().DriverName());
  };
  m["EJECUTARSQL"] = [](TServerContext& c, std::vector<Variant>& a) {
    CheckArgs(a, 3, "EjecutarSQL");
    std::string error;
    int rc = EjecutarSQL(c, a[0], a[1], error);
    a[2] = Variant(error);
    return Variant(rc);
  };
  // ExecRemoteFunction(name, inputs, var outputs, var error text) -> 0 on success.
  m["EXECREMOTEFUNCTION"] = [](TServerContext& c, std::vector<Variant>& a) {
    CheckArgs(a, 4, "ExecRemoteFunction");
    std::string error;
    Variant out = Variant::Array({});
    int rc = RunRemote(c, a[0].AsString(), a[1], out, error);
    a[2] = out;
    a[3] = Variant(error);
    return Variant(rc);
  };
  // Generic(var [name, inputs...], var answer) -> the function's result; the answer is an
  // array: the error text (empty on success), then the function's outputs.
  m["GENERIC"] = [](TServerContext& c, std::vector<Variant>& a) {
    CheckArgs(a, 2, "Generic");
    if (!a[0].IsArray() || a[0].ArrayLength() == 0) {
      a[1] = VarArrayOf({"Se esperaba el nombre de la función remota"});
      return Variant(1);
    }
    std::vector<Variant> inputs(a[0].ArrayItems().begin() + 1, a[0].ArrayItems().end());
    std::string error;
    Variant out = Variant::Array({});
    int rc = RunRemote(c, a[0][0].AsString(), Variant::Array(std::move(inputs)), out, error);
    std::vector<Variant> answer{Variant(error)};
    if (out.IsArray()) {
      answer.insert(answer.end(), out.ArrayItems().begin(), out.ArrayItems().end());
    } else if (!out.IsEmpty()) {
      answer.push_back(out);
    }
    a[1] = Variant::Array(std::move(answer));
    return Variant(rc);
  };
  // The parameter names a provider that holds its own statement declares, in order.
  m["PROVIDERPARAMS"] = [](TServerContext&, std::vector<Variant>& a) {
    CheckArgs(a, 1, "ProviderParams");
    std::vector<Variant> names;
    if (const TProviderDef* p = FindServerProvider(a[0].AsString())) {
      for (const char* n : p->Params) names.push_back(Variant(n));
    }
    return Variant::Array(std::move(names));
  };
  return m;
}

std::map<std::string, TRemoteFunction> BuiltInRemoteFunctions() {
  std::map<std::string, TRemoteFunction> m;
  // The columns of a table as the database's catalogue lists them, for the join analyser's
  // dictionary: [table] -> [[names]]. The server's reserved tables are not shown.
  m["CAMPOSTABLA"] = [](TServerContext& c, const Variant& in, Variant& out, std::string& error) {
    if (in.ArrayLength() < 1) {
      error = "CamposTabla espera el nombre de la tabla";
      return 1;
    }
    const std::string name = Trim(in[0].AsString());
    const TTableDef* def = FindTable(name);
    TCatalogTable t;
    if (!name.empty() && !(def && def->Hidden) && !NamesCredentialsTable(name)) {
      t = ReadTableColumns(c.Db(), name);
    }
    if (!t.Found) {
      error = "Tabla desconocida: '" + in[0].AsString() + "'";
      return 1;
    }
    std::vector<Variant> names;
    for (const std::string& column : t.Columns) names.push_back(Variant(column));
    out = VarArrayOf({Variant::Array(std::move(names))});
    return 0;
  };
  return m;
}

// The maps are filled with the built-ins on construction, so a registration under the same name
// replaces a stub and is not overwritten later. Lock guards both maps.
struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TServerMember> Members = BuiltInMembers();
  std::map<std::string, TRemoteFunction> Functions = BuiltInRemoteFunctions();
};

TRegistry& Registry() {
  // Created on first use, so code that registers during static initialisation already finds the
  // built-ins in place.
  static TRegistry r;
  return r;
}

}  // namespace

void RegisterServerMember(const std::string& Name, TServerMember Member) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  // Assignment through the index replaces an existing entry, which insert or emplace would leave
  // alone.
  r.Members[UpperCase(Name)] = std::move(Member);
}

void RegisterRemoteFunction(const std::string& Name, TRemoteFunction Function) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Functions[UpperCase(Name)] = std::move(Function);
}

TServerMember FindServerMember(const std::string& Name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Members.find(UpperCase(Name));
  // Returns a copy made under the lock. Replacing the entry later does not disturb a call already
  // running on that copy.
  return it == r.Members.end() ? TServerMember() : it->second;
}

TRemoteFunction FindRemoteFunction(const std::string& Name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Functions.find(UpperCase(Name));
  // The empty function is what RunRemote tests for to report an unknown name; calling it untested
  // would throw std::bad_function_call.
  return it == r.Functions.end() ? TRemoteFunction() : it->second;
}

}  // namespace zn::appserver

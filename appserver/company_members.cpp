// The server's members of the company change: the help paths of the programs whose labels the
// incapacity screen links (GN_AYUDA), and the company assignment of an incapacity.
#include <string>
#include <vector>

#include "appserver/server_extensions.h"
#include "rtl/exceptions.h"
#include "rtl/string_list.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

void CheckArgs(const std::vector<Variant>& args, size_t n, const char* member) {
  if (args.size() != n)
    throw EDatabaseError(std::string(member) + " espera " + std::to_string(n) +
                         " argumentos y recibió " + std::to_string(args.size()));
}

// Element 0 of an array, or the value itself when it is not one.
const Variant& FirstItem(const Variant& v) {
  return v.IsArray() && v.ArrayLength() > 0 ? v[0] : v;
}

// The first blank-separated word of a text.
std::string FirstWord(const std::string& text) {
  const std::string t = Trim(text);
  const size_t blank = t.find(' ');
  return blank == std::string::npos ? t : t.substr(0, blank);
}

// BuscarPathProgramaArreglo(var programs, session, var user type, var user code, var paths):
//   programs  [comma text of program codes]
//   session   "<user> <password> <company><user type>": only its user is read, and it must be
//             the connection's own (so is the user code); the password is not read, kept or
//             logged -- the connection logged in already
//   user type rewritten with the connection user's TIP_USUA when GN_USUAR holds the user
//   paths     in: [company]; out: [comma text of the programs' help paths, in their order; ""
//             for a program GN_AYUDA does not list]
Variant BuscarPathProgramaArreglo(TServerContext& ctx, std::vector<Variant>& a) {
  CheckArgs(a, 5, "BuscarPathProgramaArreglo");
  const std::string& user = ctx.User();
  if (!SameText(FirstWord(VarToStr(a[1])), user) || !SameText(Trim(VarToStr(a[3])), user))
    throw EDatabaseError("BuscarPathProgramaArreglo: el usuario no corresponde a la sesión");

  TStringList programs;
  programs.SetCommaText(VarToStr(FirstItem(a[0])));
  TStringList paths;
  TDatabase& db = ctx.Db();
  for (int i = 0; i < programs.Count(); ++i) {
    TDbResult r = db.Query("SELECT PAT_AYUD FROM GN_AYUDA WHERE UPPER(COD_PROG) = :P_COD_PROG",
                           {{"P_COD_PROG", TFieldType::ftString, Variant(UpperCase(Trim(programs[i])))}});
    paths.Add(r.Rows.empty() || r.Rows[0].empty() ? std::string() : Trim(VarToStr(r.Rows[0][0])));
  }

  TDbResult u = db.Query("SELECT TIP_USUA FROM GN_USUAR WHERE UPPER(COD_USUA) = :P_COD_USUA",
                         {{"P_COD_USUA", TFieldType::ftString, Variant(UpperCase(user))}});
  if (!u.Rows.empty() && !u.Rows[0][0].IsNull()) a[2] = Variant(Trim(VarToStr(u.Rows[0][0])));
  a[4] = Variant::Array({Variant(paths.CommaText())});
  return Variant::Null();
}

}  // namespace

void RegisterCompanyMembers() {
  RegisterServerMember("BuscarPathProgramaArreglo", BuscarPathProgramaArreglo);
  // Called by the extension box of the screen; the company of an incapacity is the one its row
  // carries, so there is nothing to assign and nothing to answer.
  RegisterServerMember("AsignarEmpresaInc", [](TServerContext&, std::vector<Variant>& a) {
    CheckArgs(a, 0, "AsignarEmpresaInc");
    return Variant::Null();
  });
}

}  // namespace zn::appserver

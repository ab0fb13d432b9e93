// The exported entry points. Each one catches everything: an error goes to the application
// object's default handler and never crosses into the host.
#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "module/crear_formas.h"
#include "module/extraer_parametros.h"
#include "module/utf16.h"
#include "module/znmincap.h"
#include "platform/host/forma_maestro.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

#ifndef ZN_PUBLIC_KEY_TOKEN
#define ZN_PUBLIC_KEY_TOKEN "7c1e5a9f3b2d4068"
#endif
// The extra macro level lets ZN_PUBLIC_KEY_TOKEN expand to its literal before ## pastes the u
// prefix; a direct paste would build the unknown name uZN_PUBLIC_KEY_TOKEN.
#define ZN_U16_(s) u##s
#define ZN_U16(s) ZN_U16_(s)

namespace zn {
namespace {

// The identity constants, as the load publishes them and the getServer functions return them.
constexpr char kServerGUID[] = "{BC71E5D6-7BC9-4446-B045-ED1B3CD3E570}";
constexpr char kServerName[] = "ZNmIncap.ZNmIncapDmr";
constexpr char kServerGUIDNet[] = "{CD999E1D-2741-47F1-A6F2-AA83A73AD5F3}";
constexpr char kServerNameNet[] = "ZNmIncapBD.ZNmIncap";
constexpr char kPublicKeyToken[] = ZN_PUBLIC_KEY_TOKEN;
// Static storage gives these UTF-16 copies a fixed address, which the W getters hand out without
// allocating.
constexpr char16_t kServerGUIDNetW[] = u"{CD999E1D-2741-47F1-A6F2-AA83A73AD5F3}";
constexpr char16_t kServerNameNetW[] = u"ZNmIncapBD.ZNmIncap";
constexpr char16_t kPublicKeyTokenW[] = ZN_U16(ZN_PUBLIC_KEY_TOKEN);

// Must be called from inside a catch block, since it reads the exception in flight. An error
// raised by the handler itself is dropped here, as the callers are extern "C" functions that let
// nothing out.
void Report() noexcept {
  try {
    Application().HandleException(std::current_exception());
  } catch (...) {
  }
}

// The load (both forms): args are protocol, alias, server, user, password, company, extra line,
// "version;date".
uint64_t Load(const std::array<std::u16string_view, 8>& args) {
  // Refuses before any session variable is written, so a rejected second load leaves the running
  // session untouched. A load that failed halfway can also leave instances behind, and then
  // ZOpUnLoadDll has to run before another attempt.
  if (FormasCreadas())
    throw Exception("El módulo ya está cargado; descárguelo antes de cargarlo de nuevo");
  gStProtocolo = module::Utf16ToUtf8(args[0]);
  gStAliasCnx = module::Utf16ToUtf8(args[1]);
  gStParSrv = module::Utf16ToUtf8(args[2]);
  gStParUsu = module::Utf16ToUtf8(args[3]);
  gStParPas = module::Utf16ToUtf8(args[4]);
  gStParEmp = module::Utf16ToUtf8(args[5]);
  gStParHpv = module::Utf16ToUtf8(args[6]);
  // The call rewrites gStParHpv in place, leaving only the AND condition in it. A blank line skips
  // the call, so gSlParams then keeps whatever list it had.
  if (!Trim(gStParHpv).empty()) ExtraerParametros(gStParHpv);

  gStServerGUID = kServerGUID;
  gStServerName = kServerName;
  gStServerGUIDNet = kServerGUIDNet;
  gStServerNameNet = kServerNameNet;
  gStPublicKeyToken = kPublicKeyToken;

  std::string version = module::Utf16ToUtf8(args[7]);
  size_t semi = version.find(';');
  // Only the first semicolon splits: "3.2;2020-01-05" gives version "3.2" and date "2020-01-05".
  // Without one, semi is npos, so the whole text is the version and the date is empty.
  gStVersionCliente = version.substr(0, semi);
  gStFechaCliente = semi == std::string::npos ? std::string() : version.substr(semi + 1);

  // Creation handlers run inside this call, so the session variables above have to be set first.
  CrearFormas();
  // The main form is missing when its screen is not built in. Whatever CrearFormas made stays
  // alive after this throw, until the unload.
  if (!gFrmPrincipal) throw Exception("El módulo no tiene pantalla principal");
  return gFrmPrincipal->Handle();
}

// Turns a missing main form into an exception, so a resize before the load or after the unload is
// reported instead of dereferencing null.
TfrmFormaMaestro& MainForm() {
  if (!gFrmPrincipal) throw Exception("El módulo no está cargado");
  return *gFrmPrincipal;
}

// The runtime's decimal conversion, without its hexadecimal forms.
int StrictDecimal(const std::string& text) {
  // "$10" and "0x10" are refused here, before StrToInt can take them as 16.
  if (text.find_first_of("$xX") != std::string::npos)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return StrToInt(text);
}

void NewBStr(ZnBStr* value, const char16_t* text) {
  if (!value) throw Exception("Falta la variable que recibe el texto");
  // Allocates before freeing, so a failed allocation leaves the caller's old BSTR intact and still
  // owned by it.
  ZnBStr fresh = module::BStrAlloc(text);
  module::BStrFree(*value);
  *value = fresh;
}

}  // namespace
}  // namespace zn

using zn::module::BStrText;
using zn::module::WText;

extern "C" {

uint64_t ZOpLoadDll(int32_t /*unused*/, ZnBStr protocol, ZnBStr alias, ZnBStr server, ZnBStr user,
                    ZnBStr password, ZnBStr company, ZnBStr extra, ZnBStr versionDate) {
  try {
    // The views point into the caller's buffers; Load copies them into UTF-8 strings, so the host
    // may free its BSTRs once the call returns.
    return zn::Load({BStrText(protocol), BStrText(alias), BStrText(server), BStrText(user),
                     BStrText(password), BStrText(company), BStrText(extra),
                     BStrText(versionDate)});
  } catch (...) {
    zn::Report();
    return 0;
  }
}

uint64_t ZOpLoadDllW(int32_t /*unused*/, const ZnWChar* protocol, const ZnWChar* alias,
                     const ZnWChar* server, const ZnWChar* user, const ZnWChar* password,
                     const ZnWChar* company, const ZnWChar* extra, const ZnWChar* versionDate) {
  try {
    return zn::Load({WText(protocol), WText(alias), WText(server), WText(user), WText(password),
                     WText(company), WText(extra), WText(versionDate)});
  } catch (...) {
    zn::Report();
    return 0;
  }
}

// Only the instances go; the session variables keep their values until the next load overwrites
// them.
void ZOpUnLoadDll(void) {
  try {
    zn::LiberarFormas();
  } catch (...) {
    zn::Report();
  }
}

void getServerGuidNet(ZnBStr* value) {
  try {
    zn::NewBStr(value, zn::kServerGUIDNetW);
  } catch (...) {
    zn::Report();
  }
}

void getServerNameNet(ZnBStr* value) {
  try {
    zn::NewBStr(value, zn::kServerNameNetW);
  } catch (...) {
    zn::Report();
  }
}

void getServerPublicT(ZnBStr* value) {
  try {
    zn::NewBStr(value, zn::kPublicKeyTokenW);
  } catch (...) {
    zn::Report();
  }
}

// Needs no try block, as storing a pointer cannot throw. A null argument is ignored silently,
// whereas the BSTR getters report it.
void getServerGuidNetW(const ZnWChar** value) {
  if (value) *value = zn::kServerGUIDNetW;
}

void getServerNameNetW(const ZnWChar** value) {
  if (value) *value = zn::kServerNameNetW;
}

void getServerPublicTW(const ZnWChar** value) {
  if (value) *value = zn::kPublicKeyTokenW;
}

void CambiarAltura(int32_t n) {
  try {
    zn::MainForm().CambiarAltura(n);
  } catch (...) {
    zn::Report();
  }
}

void CambiarTamano(int32_t a, int32_t b) {
  try {
    zn::MainForm().CambiarTamano(a, b);
  } catch (...) {
    zn::Report();
  }
}

void CambiarTamanoW(const ZnWChar* a, const ZnWChar* b) {
  try {
    // Both texts are converted before the form is touched, so a bad height cannot leave a
    // half-done resize.
    int width = zn::StrictDecimal(zn::module::Utf16ToUtf8(WText(a)));
    int height = zn::StrictDecimal(zn::module::Utf16ToUtf8(WText(b)));
    zn::MainForm().CambiarTamano(width, height);
  } catch (...) {
    zn::Report();
  }
}

// Gives the host the free that matches the library's own malloc in BStrAlloc.
void ZOpFreeBStr(ZnBStr value) {
  zn::module::BStrFree(value);
}

}  // extern "C"

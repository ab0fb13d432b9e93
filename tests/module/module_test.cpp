// libznmincap.so as a host sees it: dlopen, the exported symbols, the session values they write
// into the shared host library, the instances they create and release.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "appserver/credentials.h"
#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "module/znmincap.h"
#include "platform/host/form_handle.h"
#include "platform/host/gn_archi.h"
#include "platform/host/gn_libre.h"
#include "platform/host/session.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/scripted_ui_host.h"

namespace zn {
namespace {

// The library and its entry points, by name.
struct Module {
  void* handle = nullptr;
  // decltype takes the signature from the module's header without referring to the symbol itself,
  // so the test does not link against the library and a changed declaration changes the pointer
  // type with it.
  decltype(&ZOpLoadDll) Load = nullptr;
  decltype(&ZOpLoadDllW) LoadW = nullptr;
  decltype(&ZOpUnLoadDll) Unload = nullptr;
  decltype(&getServerGuidNet) GuidNet = nullptr;
  decltype(&getServerNameNet) NameNet = nullptr;
  decltype(&getServerPublicT) PublicT = nullptr;
  decltype(&getServerGuidNetW) GuidNetW = nullptr;
  decltype(&getServerNameNetW) NameNetW = nullptr;
  decltype(&getServerPublicTW) PublicTW = nullptr;
  decltype(&CambiarAltura) Altura = nullptr;
  decltype(&CambiarTamano) Tamano = nullptr;
  decltype(&CambiarTamanoW) TamanoW = nullptr;
  decltype(&ZOpFreeBStr) FreeBStr = nullptr;

  // The type of the pointer passed in decides the cast. A missing export is recorded as a failure
  // and f stays null; the remaining names are still looked up, so one run lists all that are
  // missing.
  template <class F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f) ADD_FAILURE() << "missing export " << name;
  }
};

// Loads the library on the first call and keeps it open for the rest of the process, so the
// pointers bound here, and texts that the module owns, stay valid from one test to the next.
Module& Lib() {
  static Module m = [] {
    Module m;
    // RTLD_NOW resolves the library's function references here, so one that cannot be resolved is
    // reported by dlerror and not in the middle of a later call. RTLD_LOCAL keeps its symbols out
    // of the lookup of other libraries; the test reaches them through dlsym.
    m.handle = dlopen(ZN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
      ADD_FAILURE() << dlerror();
      return m;
    }
    m.Bind(m.Load, "ZOpLoadDll");
    m.Bind(m.LoadW, "ZOpLoadDllW");
    m.Bind(m.Unload, "ZOpUnLoadDll");
    m.Bind(m.GuidNet, "getServerGuidNet");
    m.Bind(m.NameNet, "getServerNameNet");
    m.Bind(m.PublicT, "getServerPublicT");
    m.Bind(m.GuidNetW, "getServerGuidNetW");
    m.Bind(m.NameNetW, "getServerNameNetW");
    m.Bind(m.PublicTW, "getServerPublicTW");
    m.Bind(m.Altura, "CambiarAltura");
    m.Bind(m.Tamano, "CambiarTamano");
    m.Bind(m.TamanoW, "CambiarTamanoW");
    m.Bind(m.FreeBStr, "ZOpFreeBStr");
    return m;
  }();
  return m;
}

std::u16string U16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {  // UTF-8 of the test's own texts (up to 3 bytes)
    unsigned char b = s[i];
    if (b < 0x80) {
      out += char16_t(b);
      i += 1;
    } else if ((b >> 5) == 6) {
      // Five bits from the first byte and six from the second. For "é", bytes C3 A9: 03 shifted
      // left by 6 is C0, and with 29 that gives E9.
      out += char16_t(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      out += char16_t(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

// A BSTR as a host builds it: byte count, code units, zero.
struct HostBStr {
  std::vector<char16_t> block;
  // Two code units hold the four-byte count and one more the closing zero. For u"sqlite" that is 2
  // + 6 + 1 = 9 units with a count of 12, since bytes are counted and not characters.
  explicit HostBStr(const std::u16string& s) : block(2 + s.size() + 1, 0) {
    uint32_t bytes = uint32_t(s.size() * 2);
    std::memcpy(block.data(), &bytes, 4);
    std::copy(s.begin(), s.end(), block.begin() + 2);
  }
  // Points past the count, at the text, as a BSTR does. The block stays with this object, which
  // must outlive the call it is passed to.
  ZnBStr get() { return block.data() + 2; }
};

// Reads the length from the four bytes before the text and not from the closing zero, which is
// checked apart. The result is a copy, so it can still be used after the BSTR is freed.
std::u16string FromBStr(ZnBStr b) {
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(b[bytes / 2], 0);
  return std::u16string(b, bytes / 2);
}

// Made once per process, so the demo database and every login of this process use the same one.
const std::string& Password() {
  static const std::string password = appserver::GenerateSecret();
  return password;
}

// The demo database of this test process.
std::string DemoDatabase() {
  // Runs once, on the first use. The process number keeps test processes that run at the same time
  // apart. A file left by an earlier process with the same number has to go, because it was made
  // with another password.
  static std::string path = [] {
    std::filesystem::path dir = std::getenv("ZN_TEST_TMP") ? std::getenv("ZN_TEST_TMP") : "/tmp";
    dir /= "module";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / ("demo_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(file);
    appserver::RegisterEmbeddedServers();
    appserver::CreateDemoDatabase("sqlite", file.string(), "ADMIN", Password());
    return file.string();
  }();
  return path;
}

// The defaults describe a load that works; a test changes only what it is about. Building one also
// creates the demo database, even when alias is replaced afterwards.
struct LoadArgs {
  std::string protocol = "sqlite";
  std::string alias = DemoDatabase();
  std::string server;
  std::string user = "ADMIN";
  std::string password = Password();
  std::string company = "1";
  std::string extra;
  std::string version = "3.1.0;2026-12-27";
};

// Gives the handle of the main form, or 0 when the load fails. The texts live in v only until this
// returns, so what the module keeps must be its own copy. An empty field goes as an empty text and
// not as null.
uint64_t LoadW(const LoadArgs& a) {
  std::u16string v[8] = {U16(a.protocol), U16(a.alias),   U16(a.server), U16(a.user),
                         U16(a.password), U16(a.company), U16(a.extra),  U16(a.version)};
  return Lib().LoadW(0, v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(),
                     v[5].c_str(), v[6].c_str(), v[7].c_str());
}

// Logs, in the order it happens, the destruction of the instance it is put into.
std::vector<std::string>* g_log = nullptr;
// Made as a child of the component under watch, so it is destroyed together with its owner and its
// line in the log marks that moment. With g_log null it says nothing.
class TWatch : public TComponent {
 public:
  explicit TWatch(std::string what) : what_(std::move(what)) {}
  ~TWatch() override {
    if (g_log) g_log->push_back("free " + what_);
  }

 private:
  std::string what_;
};

std::vector<std::string> AppClasses() {
  std::vector<std::string> out;
  for (int i = 0; i < Application().ComponentCount(); ++i)
    out.push_back(Application().Components(i)->ClassName());
  return out;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends the test before any call through a null entry point when the library did not load.
    ASSERT_NE(Lib().handle, nullptr);
    // The session values live in the shared host library and would otherwise carry over from the
    // test before.
    ResetSession();
  }
  void TearDown() override {
    // Runs also when the test has already unloaded; a repeated unload does nothing. Without it a
    // test that stopped halfway would leave the module loaded, and the next load would be refused.
    Lib().Unload();
    g_log = nullptr;
    EXPECT_TRUE(ui.Failures().empty());
  }
  // The messages add up over the whole test, across loads and unloads. That is why tests compare
  // with a count taken earlier or with the running total.
  std::vector<std::string> Errors() { return ui.MessageTexts(TMsgDlgType::mtError); }

  // A member, so it exists before SetUp and until after TearDown and also receives what the unload
  // reports.
  TScriptedUiHost ui;
};

TEST_F(ModuleTest, ExportsExactlyTheEntryPoints) {
  std::string cmd = std::string("nm -D --defined-only ") + ZN_MODULE_PATH;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // "<address> <type> <name>": an export binds globally (upper-case type); a local symbol
    // that the linker keeps in the dynamic table is not one.
    size_t sp = s.rfind(' ');
    // The name follows the last blank and the type is the letter just before it: in "00001139 T
    // ZOpLoadDll" the type is T. Lines without that shape are skipped.
    if (sp == std::string::npos || sp < 2) continue;
    const char type = s[sp - 1];
    if (type >= 'A' && type <= 'Z') names.insert(s.substr(sp + 1));
  }
  // A result other than 0 means that nm could not run or read the library, which tells an empty
  // list of names apart from a module without exports.
  EXPECT_EQ(pclose(p), 0);
  std::set<std::string> expected{"ZOpLoadDll",        "ZOpLoadDllW",       "ZOpUnLoadDll",
                                 "getServerGuidNet",  "getServerNameNet",  "getServerPublicT",
                                 "getServerGuidNetW", "getServerNameNetW", "getServerPublicTW",
                                 "CambiarAltura",     "CambiarTamano",     "CambiarTamanoW",
                                 "ZOpFreeBStr"};
  // Compared as whole sets: an additional export fails the test just as a missing one does.
  EXPECT_EQ(names, expected);
}

TEST_F(ModuleTest, ServerIdentityBeforeAnyLoad) {
  // Has to start as null, because these calls free what the variable holds before they write to
  // it.
  ZnBStr b = nullptr;
  Lib().NameNet(&b);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FromBStr(b), u"ZNmIncapBD.ZNmIncap");
  ZnBStr first = b;
  Lib().NameNet(&b);  // frees the previous copy and gives a fresh one
  EXPECT_EQ(FromBStr(b), u"ZNmIncapBD.ZNmIncap");
  (void)first;
  Lib().GuidNet(&b);
  EXPECT_EQ(FromBStr(b), u"{CD999E1D-2741-47F1-A6F2-AA83A73AD5F3}");
  Lib().PublicT(&b);
  std::u16string token = FromBStr(b);
  // The value is not fixed here, only its form: 16 digits in lower-case hexadecimal. The copy in
  // token is then compared with the wide form below.
  ASSERT_EQ(token.size(), 16u);
  for (char16_t c : token) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
  // The last BSTR has no later call to free it, so the host gives it back itself. Null is
  // accepted.
  Lib().FreeBStr(b);
  Lib().FreeBStr(nullptr);

  const ZnWChar *w1 = nullptr, *w2 = nullptr;
  Lib().NameNetW(&w1);
  Lib().NameNetW(&w2);
  // The wide forms give a pointer to a text the module keeps: the same pointer on each call and
  // nothing for the host to free.
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(std::u16string(w1), u"ZNmIncapBD.ZNmIncap");
  Lib().GuidNetW(&w1);
  EXPECT_EQ(std::u16string(w1), u"{CD999E1D-2741-47F1-A6F2-AA83A73AD5F3}");
  Lib().PublicTW(&w1);
  EXPECT_EQ(std::u16string(w1), token);
  Lib().NameNet(nullptr);  // reported, not a crash
  EXPECT_EQ(Errors().size(), 1u);
}

// The session values the load writes before anything can fail: each case's load fails at the
// connection (the database file does not exist), after the session is written.
TEST_F(ModuleTest, SessionValuesAndTheExtraParameterLine) {
  // The line is cut at blanks, and double quotes keep blanks inside an item. Items that begin with
  // AND, in either case, leave the list, and one of them becomes the condition in gStParHpv. The
  // first case gives the items a, b c and AND x = 1, so the list keeps two. ANDREA shows that the
  // beginning of the item decides, not a whole word.
  struct {
    std::string extra;
    std::string hpv;
    std::vector<std::string> params;
  } cases[] = {
      {"a \"b c\" \"AND x = 1\"", "AND x = 1", {"a", "b c"}},
      {"a AND x=1", "AND", {"a", "x=1"}},
      {"X1 Y2", "", {"X1", "Y2"}},
      {"\"AND cod_empl = 5\" X1 and y", "AND cod_empl = 5", {"X1", "y"}},
      {"ANDREA b", "ANDREA", {"b"}},
      {" a b", "", {"", "a", "b"}},   // a leading blank gives an empty item
      {"a \"b c", "", {"a", "b c"}},  // an unmatched quote runs to the end
      {"\"\" x", "", {"", "x"}},
      {"x   \"AND nom = 'María'\"", "AND nom = 'María'", {"x"}},
      {"AND1 and2 z", "AND1", {"z"}},  // the lowest of several conditions
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    LoadArgs a;
    a.alias = "/nonexistent/zn.db";
    a.extra = c.extra;
    EXPECT_EQ(LoadW(a), 0u);
    EXPECT_EQ(gStParHpv, c.hpv);
    ASSERT_NE(gSlParams, nullptr);
    EXPECT_EQ(gSlParams->ToVector(), c.params);
    EXPECT_EQ(gStAliasCnx, "/nonexistent/zn.db");
    // Needed although the load failed: a load that follows without an unload is refused before it
    // writes the session, and the next case would see old values.
    Lib().Unload();
  }

  // No length limit.
  std::string longLine;
  for (int i = 0; i < 40000; ++i) longLine += "tok ";
  longLine += "\"AND " + std::string(70000, 'z') + "\"";
  LoadArgs a;
  a.alias = "/nonexistent/zn.db";
  a.extra = longLine;
  LoadW(a);
  EXPECT_EQ(gSlParams->Count(), 40000);
  // The condition is "AND " with its four characters and the 70000 that follow; the quotes are not
  // part of it.
  EXPECT_EQ(gStParHpv.size(), 4u + 70000u);
  Lib().Unload();

  // About 1 MB of AND tokens (once read in quadratic time in their number): the first is the
  // condition, the others leave the list, the rest keep their order.
  std::string ands;
  // Gives "AND0 p0 and1 p1 AND2 p2 " and so on, 200000 items of which half are conditions, so p0
  // to p99999 remain. The blank at the end of the line adds no empty item, unlike a leading one.
  for (int i = 0; i < 100000; ++i) ands += (i % 2 ? "and" : "AND") + std::to_string(i) + " p" + std::to_string(i) + " ";
  a.extra = ands;
  LoadW(a);
  EXPECT_EQ(gStParHpv, "AND0");
  ASSERT_EQ(gSlParams->Count(), 100000);
  EXPECT_EQ(gSlParams->Strings(0), "p0");
  EXPECT_EQ(gSlParams->Strings(99999), "p99999");
  Lib().Unload();

  // Blanks only: the line is left as it is and the list is not touched.
  gSlParams = std::make_unique<TStringList>(TStringList{"kept"});
  a.extra = "   ";
  LoadW(a);
  EXPECT_EQ(gStParHpv, "   ");
  EXPECT_EQ(gSlParams->ToVector(), std::vector<std::string>{"kept"});
  Lib().Unload();

  // The text is cut at the first semicolon only, so "a;b;c" gives "a" and "b;c". Without a
  // semicolon all of it is the version and the date is empty.
  struct {
    std::string arg;
    std::string version, date;
  } versions[] = {{"3.1.0;2026-12-27", "3.1.0", "2026-12-27"},
                  {"3.1.0", "3.1.0", ""},
                  {"", "", ""},
                  {"a;b;c", "a", "b;c"}};
  for (const auto& v : versions) {
    SCOPED_TRACE(v.arg);
    a.extra = "";
    a.version = v.arg;
    LoadW(a);
    EXPECT_EQ(gStVersionCliente, v.version);
    EXPECT_EQ(gStFechaCliente, v.date);
    EXPECT_EQ(gStServerGUID, "{BC71E5D6-7BC9-4446-B045-ED1B3CD3E570}");
    EXPECT_EQ(gStServerName, "ZNmIncap.ZNmIncapDmr");
    // The Net values are the same ones that the getServer exports give in
    // ServerIdentityBeforeAnyLoad; here they must also reach the session, even though the load
    // fails.
    EXPECT_EQ(gStServerGUIDNet, "{CD999E1D-2741-47F1-A6F2-AA83A73AD5F3}");
    EXPECT_EQ(gStServerNameNet, "ZNmIncapBD.ZNmIncap");
    EXPECT_EQ(gStPublicKeyToken.size(), 16u);
    Lib().Unload();
  }

  // The BSTR form, with null BSTRs reading as empty.
  HostBStr protocol(u"sqlite"), alias(u"/nonexistent/zn.db"), user(u"Jos\u00e9"),
      extra(u"p1 \"AND q = 2\"");
  // Server, password, company and version are null. The user goes in as UTF-16 and is read back
  // from the session as UTF-8.
  EXPECT_EQ(Lib().Load(7, protocol.get(), alias.get(), nullptr, user.get(), nullptr, nullptr,
                       extra.get(), nullptr),
            0u);
  EXPECT_EQ(gStProtocolo, "sqlite");
  EXPECT_EQ(gStParUsu, "José");
  EXPECT_EQ(gStParPas, "");
  EXPECT_EQ(gStParSrv, "");
  EXPECT_EQ(gStParHpv, "AND q = 2");
  EXPECT_EQ(gSlParams->ToVector(), std::vector<std::string>{"p1"});
  EXPECT_EQ(gStVersionCliente, "");
  EXPECT_FALSE(Errors().empty());
}

TEST_F(ModuleTest, CreationAndReleaseOrder) {
  // The lists below are compared as a whole, so nothing may be left over from another test.
  ASSERT_EQ(Application().ComponentCount(), 0);
  uint64_t handle = LoadW(LoadArgs{});
  // Prints each message the module showed; otherwise a failed load would be seen only as a handle
  // of 0.
  for (const std::string& e : Errors()) ADD_FAILURE() << "error box: " << e;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(AppClasses(),
            (std::vector<std::string>{"TDtmGnLibre", "TDtmNmIncap", "TDtmReporte", "TfrmNmIncap",
                                      "TFrmPuImage", "TFrmTipoReporte", "TCaptura"}));
  std::vector<std::string> names;
  for (int i = 0; i < Application().ComponentCount(); ++i)
    names.push_back(Application().Components(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"DtmGnLibre", "DtmNmIncap", "DtmReporte", "frmNmIncap",
                                             "FrmPuImage", "FrmTipoReporte", "Captura"}));
  TForm* main = FindFormByHandle(handle);
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->ClassName(), "TfrmNmIncap");
  // No host instance was set, so the module has created its own and put it into the shared
  // variable. The next test covers a host that brings one.
  EXPECT_NE(DtmGnLibre, nullptr);
  EXPECT_FALSE(main->Visible());  // nothing is shown

  // Tamano sets both sizes, Altura the height alone, and TamanoW takes both as decimal text.
  Lib().Tamano(900, 600);
  EXPECT_EQ(main->Width(), 900);
  EXPECT_EQ(main->Height(), 600);
  Lib().Altura(550);
  EXPECT_EQ(main->Height(), 550);
  Lib().TamanoW(u"1000", u"700");
  EXPECT_EQ(main->Width(), 1000);
  EXPECT_EQ(main->Height(), 700);
  for (auto [a, b] : {std::pair{u"12x", u"5"},
                      {u"$10", u"5"},
                      {u"10", u""},
                      {u"10", nullptr},
                      {u"0x10", u"5"},
                      {u"99999999999", u"5"}}) {
    // Each text must be a plain decimal number in range. The pair is taken as a whole: with u"10"
    // and an empty height, the width stays at 1000 too.
    Lib().TamanoW(a, b);
    EXPECT_EQ(main->Width(), 1000);
    EXPECT_EQ(main->Height(), 700);
  }
  EXPECT_EQ(Errors().size(), 6u);

  std::vector<std::string> log;
  g_log = &log;
  for (int i = 0; i < Application().ComponentCount(); ++i) {
    TComponent* c = Application().Components(i);
    // The owner is c and not the application, so the loop's count does not grow while it runs.
    NewComponent<TWatch>(c, "", c->ClassName());
  }
  // The form's own handler is kept and called from the new one, so closing behaves as before and
  // only the log line is added.
  auto onClose = main->OnClose;
  main->OnClose = [&log, onClose](TComponent* sender, TCloseAction& action) {
    log.push_back("close TfrmNmIncap");
    if (onClose) onClose(sender, action);
  };
  Lib().Unload();
  // Not simply the reverse of creation: the later forms and TDtmReporte go first in reverse, then
  // TDtmGnLibre, then the main form is closed and freed. TDtmNmIncap goes last, so it still exists
  // while the form closes.
  EXPECT_EQ(log,
            (std::vector<std::string>{"free TCaptura", "free TFrmTipoReporte", "free TFrmPuImage",
                                      "free TDtmReporte", "free TDtmGnLibre", "close TfrmNmIncap",
                                      "free TfrmNmIncap", "free TDtmNmIncap"}));
  EXPECT_EQ(Application().ComponentCount(), 0);
  // The shared variables are set back to null along with the objects, so neither the host nor a
  // later load finds a pointer to a freed instance.
  EXPECT_EQ(DtmGnLibre, nullptr);
  EXPECT_EQ(FrmPuImage, nullptr);
  EXPECT_EQ(FindFormByHandle(handle), nullptr);

  // A repeated unload frees nothing; the resizes find no form and say so.
  Lib().Unload();
  // Still the seven frees and the one close from the first unload.
  EXPECT_EQ(log.size(), 8u);
  size_t errors = Errors().size();
  Lib().Tamano(1, 1);
  EXPECT_EQ(Errors().size(), errors + 1);
  EXPECT_EQ(Errors().back(), "El módulo no está cargado");
}

// The host's shared instances are the host's: the module uses them and frees none of them.
TEST_F(ModuleTest, SharedInstancesOfTheHostAreNotTheModules) {
  TDtmGnLibre* hostLibre = NewComponent<TDtmGnLibre>(&Application(), "HostLibre");
  TFrmGnArchi* hostArchi = NewComponent<TFrmGnArchi>(&Application(), "HostArchi");
  DtmGnLibre = hostLibre;
  FrmGnArchi = hostArchi;
  // Both shared variables are already set, so the module takes what it finds there. After the
  // unload the variables and the two components must be as the host left them.
  ASSERT_NE(LoadW(LoadArgs{}), 0u);
  EXPECT_EQ(DtmGnLibre, hostLibre);
  Lib().Unload();
  EXPECT_EQ(DtmGnLibre, hostLibre);
  EXPECT_EQ(FrmGnArchi, hostArchi);
  EXPECT_EQ(AppClasses(), (std::vector<std::string>{"TDtmGnLibre", "TFrmGnArchi"}));
  // The variables are cleared before the objects are freed. Left as they were, the next load in
  // this process would take the old pointers for host instances.
  DtmGnLibre = nullptr;
  FrmGnArchi = nullptr;
  hostArchi->Free();
  hostLibre->Free();
}

TEST_F(ModuleTest, FailedLoadReportsAndKeepsWhatWasCreatedForTheUnload) {
  LoadArgs a;
  a.password = "wrong-password";
  EXPECT_EQ(LoadW(a), 0u);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Usuario o contraseña no válidos");
  // The login fails after the three data modules exist and before the main form is created. They
  // stay in place until the unload, which has to free a partly built set.
  EXPECT_EQ(AppClasses(), (std::vector<std::string>{"TDtmGnLibre", "TDtmNmIncap", "TDtmReporte"}));

  // A second load before the unload is refused and changes nothing.
  a.password = Password();
  a.company = "3";
  EXPECT_EQ(LoadW(a), 0u);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[1], "El módulo ya está cargado; descárguelo antes de cargarlo de nuevo");
  // Still "1" and not "3": the refusal comes before the session values are written.
  EXPECT_EQ(gStParEmp, "1");

  Lib().Unload();
  EXPECT_EQ(Application().ComponentCount(), 0);
  // The same arguments now work, so the refusal came from the pending load alone. The company also
  // reaches gStCodiEmpr and the application's Tag.
  EXPECT_NE(LoadW(a), 0u);
  EXPECT_EQ(gStCodiEmpr, "3");
  EXPECT_EQ(Application().Tag(), 3);
}

// The same module over the PostgreSQL server: protocol "postgres", the server argument a libpq
// connection string.
TEST_F(ModuleTest, LoadsOverPostgres) {
  const char* conninfo = std::getenv("ZN_PG_CONNINFO");
  if (!conninfo || !*conninfo) {
    // With ZN_REQUIRE_PG=1 a missing server is a failure, so a run that is meant to cover
    // PostgreSQL cannot pass by skipping.
    if (std::getenv("ZN_REQUIRE_PG") && std::string(std::getenv("ZN_REQUIRE_PG")) == "1")
      FAIL() << "ZN_PG_CONNINFO is not set and ZN_REQUIRE_PG=1";
    GTEST_SKIP() << "ZN_PG_CONNINFO is not set: no PostgreSQL server for this test";
  }
  // A schema per process lets runs share one server. It is dropped before it is created, in case
  // an earlier run with the same process number left it behind.
  std::string schema = "zn_module_" + std::to_string(::getpid());
  appserver::OpenPostgresDatabase(conninfo)->ExecScript("DROP SCHEMA IF EXISTS " + schema +
                                                        " CASCADE; CREATE SCHEMA " + schema);
  LoadArgs a;
  a.protocol = "postgres";
  a.alias = "";
  // search_path makes table names without a schema resolve to this one. The demo data and the
  // module both get this same string and so work on the same tables.
  a.server = std::string(conninfo) + " options='-c search_path=" + schema + "'";
  a.company = "4";
  appserver::CreateDemoDatabase("postgres", a.server, "ADMIN", Password());
  uint64_t handle = LoadW(a);
  for (const std::string& e : Errors()) ADD_FAILURE() << "error box: " << e;
  // EXPECT and not ASSERT, so that a failed load still goes on to the unload and to dropping the
  // schema.
  EXPECT_NE(FindFormByHandle(handle), nullptr);
  EXPECT_EQ(gStCodiEmpr, "4");
  // Comes before the DROP SCHEMA, which would wait for any lock that an open session still holds
  // on those tables.
  Lib().Unload();
  EXPECT_EQ(Application().ComponentCount(), 0);
  appserver::OpenPostgresDatabase(conninfo)->ExecScript("DROP SCHEMA IF EXISTS " + schema +
                                                        " CASCADE");
}

}  // namespace
}  // namespace zn

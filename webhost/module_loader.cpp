/*
 * Loads the module's shared library, passes it the session and forwards size changes to it. The
 * expected order is Open, LoadModule, UnloadModule, Close; Open closes an earlier library first,
 * and Close unloads a module still loaded. The entry points are kept as untyped pointers and cast
 * to their declared types at each call. `loaded_` is the shared state that lets resizes through
 * and makes the unload run once per load.
 */
#include "webhost/module_loader.h"

#include <dlfcn.h>

#include <filesystem>

#include "module/znmincap.h"
#include "rtl/exceptions.h"

namespace zn::webhost {

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if ((c >> 3) == 30 && i + 3 < s.size()) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      len = 4;
    }
    // A byte that does not continue the sequence ends it: one U+FFFD replaces what came before,
    // and decoding resumes at that byte. E2 82 41 thus gives U+FFFD and "A".
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        cp = 0xFFFD;
        len = k;
        break;
      }
    i += len;
    if (cp >= 0x10000) {
      // Code points above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which splits into
      // D83D and DE00.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

TModuleLibrary::~TModuleLibrary() {
  Close();
}

void* TModuleLibrary::Symbol(const char* name) {
  void* p = dlsym(handle_, name);
  if (!p) throw Exception(std::string("La biblioteca del módulo no exporta ") + name);
  return p;
}

void TModuleLibrary::Open(const std::string& path) {
  Close();
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols from resolving those of libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* err = dlerror();
    throw Exception("No se pudo cargar " + path + ": " + (err ? err : "error desconocido"));
  }
  try {
    // If one of the names is missing, the library is closed again and `handle_` returns to null,
    // so LoadModule refuses to run.
    load_ = Symbol("ZOpLoadDllW");
    unload_ = Symbol("ZOpUnLoadDll");
    resize_ = Symbol("CambiarTamano");
    resize_height_ = Symbol("CambiarAltura");
  } catch (...) {
    dlclose(handle_);
    handle_ = nullptr;
    throw;
  }
}

uint64_t TModuleLibrary::LoadModule(const TSession& s) {
  if (!handle_) throw Exception("La biblioteca del módulo no está abierta");
  std::u16string protocol = Utf8ToUtf16(s.Protocol), alias = Utf8ToUtf16(s.Alias),
                 server = Utf8ToUtf16(s.Server), user = Utf8ToUtf16(s.User),
                 company = Utf8ToUtf16(s.Company), params = Utf8ToUtf16(s.Params),
                 version = Utf8ToUtf16(s.Version);
  std::u16string password = Utf8ToUtf16(s.Password);
  loaded_ = true;  // a failed load leaves instances for the unload to free
  auto load = reinterpret_cast<decltype(&ZOpLoadDllW)>(load_);
  uint64_t handle = load(0, protocol.c_str(), alias.c_str(), server.c_str(), user.c_str(),
                         password.c_str(), company.c_str(), params.c_str(), version.c_str());
  // The copy of the password does not outlive the call.
  for (char16_t& ch : password) const_cast<volatile char16_t&>(ch) = 0;
  return handle;
}

void TModuleLibrary::UnloadModule() {
  if (!loaded_ || !unload_) return;
  // Cleared before the call, so an unload that throws or re-enters is not started twice.
  loaded_ = false;
  reinterpret_cast<decltype(&ZOpUnLoadDll)>(unload_)();
}

void TModuleLibrary::Resize(int width, int height) {
  if (resize_ && loaded_) reinterpret_cast<decltype(&CambiarTamano)>(resize_)(width, height);
}

void TModuleLibrary::ResizeHeight(int height) {
  if (resize_height_ && loaded_) reinterpret_cast<decltype(&CambiarAltura)>(resize_height_)(height);
}

void TModuleLibrary::Close() {
  // The unload entry point lives in the library, so it must run before dlclose unmaps its code.
  UnloadModule();
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  load_ = nullptr;
  unload_ = nullptr;
  resize_ = nullptr;
  resize_height_ = nullptr;
}

std::string TModuleLibrary::DefaultPath(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::path(programPath).parent_path();
  // The first existing file wins. A program path without a folder makes the first candidate
  // relative to the current directory. The bare name returned at the end leaves the search to
  // dlopen.
  for (fs::path p : {dir / "libznmincap.so", dir / ".." / "module" / "libznmincap.so"})
    if (fs::exists(p, ec)) return fs::weakly_canonical(p, ec).string();
  return "libznmincap.so";
}

}  // namespace zn::webhost

// TModuleLibrary: libznmincap.so, loaded with dlopen, and its entry points.
//
// Load opens the library and resolves the entry points the host uses (the W load, the unload
// and the two resize calls); a library that lacks one is refused with Exception naming it.
// Every call must come from the logic thread. The destructor unloads the module (when the load
// ran) and closes the library.
#pragma once

#include <cstdint>
#include <string>

namespace zn::webhost {

struct TSession {
  std::string Protocol;  // "sqlite" or "postgres"
  std::string Alias;     // the SQLite file
  std::string Server;    // the PostgreSQL connection string
  std::string User;
  std::string Password;
  std::string Company;
  std::string Params;   // the extra parameter line
  std::string Version;  // "version;date"
};

class TModuleLibrary {
 public:
  TModuleLibrary() = default;
  ~TModuleLibrary();
  TModuleLibrary(const TModuleLibrary&) = delete;
  TModuleLibrary& operator=(const TModuleLibrary&) = delete;

  // Opens `path`. Raises Exception with dlerror's text when it cannot.
  void Open(const std::string& path);
  bool IsOpen() const { return handle_ != nullptr; }
  // Calls the W load entry point with the session; returns the main form's window handle (0
  // when the load failed: the module has shown why).
  uint64_t LoadModule(const TSession& session);
  // Calls the unload entry point once after a load (later calls do nothing).
  void UnloadModule();
  void Resize(int width, int height);
  void ResizeHeight(int height);
  void Close();

  // Where to look for the library when no path was given: beside the program, then the build
  // tree's module folder, then the loader's search path.
  static std::string DefaultPath(const std::string& programPath);

 private:
  void* Symbol(const char* name);

  void* handle_ = nullptr;
  bool loaded_ = false;
  // Entry points, typed as module/znmincap.h declares them.
  void* load_ = nullptr;
  void* unload_ = nullptr;
  void* resize_ = nullptr;
  void* resize_height_ = nullptr;
};

// UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace zn::webhost

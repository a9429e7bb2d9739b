/*
 * Finds the Qt front end's shared library, loads it and calls its entry function to create the
 * window system. FindQtModule settles the path, and LoadQtFrontEnd turns a failure at any step
 * into a Problem. The library is never unloaded, because the created object runs code inside it.
 */
#include "frontends/qt_module.h"

#include "frontends/qt/qt_module_entry.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace varno {
namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the running program, with its trailing slash.
std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length must come from its result.
  std::string_view path(buffer, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

std::string FindQtModule() {
  if (const char* named = std::getenv("VARNO_QT_MODULE"); named && *named) {
    // A set variable is final: a wrong path gives an empty result and no search elsewhere. An
    // empty value counts as unset.
    return IsFile(named) ? named : std::string();
  }
  std::string folder = ProgramFolder();
  if (folder.empty()) return {};
  for (const std::string& candidate :
       {folder + kQtModuleFileName, folder + "../lib/varno/" + kQtModuleFileName}) {
    if (IsFile(candidate)) return candidate;
  }
  return {};
}

Problem LoadQtFrontEnd(int& argc, char** argv, std::unique_ptr<WindowSystemBase>* ui,
                       const std::string& platforms, FrontEndFailure* failure) {
  ui->reset();
  // Set ahead for the early returns below and left so on success, so it means something only when
  // *ui is null.
  if (failure) *failure = FrontEndFailure::kUsage;
  std::string path = FindQtModule();
  if (path.empty()) {
    return Problem::NotFound(std::string("the Qt front end (") + kQtModuleFileName +
                             ") is not installed");
  }
  // RTLD_NOW resolves the symbols here, so an unresolved one is reported as a load error instead
  // of ending the process later.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    return Problem::IoError("cannot load the Qt front end: " + std::string(why ? why : path));
  }
  auto create = reinterpret_cast<CreateQtFrontEndEntry>(dlsym(module, kQtModuleEntryName));
  if (!create) return Problem::InvalidInput(path + " is not a varno Qt front end");
  Problem created;
  ui->reset(create(&argc, argv, platforms.c_str(), &created));
  if (!*ui && failure) *failure = FrontEndFailure::kWindowSystem;
  return created;
}

}  // namespace varno

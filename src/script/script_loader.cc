// Loading a script file: open it, read it into a new current model, and
// prepare an accepted model for the installation.

#include <memory>

#include "host/file_utils.h"
#include "script/script_sections.h"

namespace varno {

namespace {

// The reader's view of a file opened through the file utilities.
class FileByteSource : public ScriptByteSource {
 public:
  FileByteSource(Host& host, int handle) : host_(host), handle_(handle) {}
  int Read(void* buffer, int count) override { return FileRead(host_, handle_, buffer, count); }
  long SeekToStart(long offset) override {
    return static_cast<long>(FileSeek(host_, handle_, static_cast<std::int32_t>(offset), 0));
  }

 private:
  Host& host_;
  int handle_;
};

}  // namespace

void PrepareAcceptedScript(ScriptModel& model) {
  model.ChooseDefaultDestination();
  model.ReserveSourcePath();
  model.ReserveDestination();
}

ScriptModel* LoadScriptFile(Host& host, std::unique_ptr<ScriptModel>& current, std::string_view path,
                            bool& outOfMemory) {
  outOfMemory = false;
  // Read-only, so that a script on write-protected media or in a read-only
  // directory loads.
  const int handle = FileOpen(host, path, kOpenReadOnly);
  if (handle == -1) return nullptr;
  current.reset();
  current = CreateScriptModel();
  if (!current) {
    outOfMemory = true;
    FileClose(host, handle);
    return nullptr;
  }
  FileByteSource source(host, handle);
  ScriptModel* result = nullptr;
  if (ParseScript(source, *current)) {
    PrepareAcceptedScript(*current);
    result = current.get();
  }
  FileClose(host, handle);
  return result;
}

}  // namespace varno

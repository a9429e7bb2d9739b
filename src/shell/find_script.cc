/*
 * Builds the script's path from the source directory, checks it and loads the script, telling the
 * user in a message box before each null return. The session's script is replaced only once a load
 * has succeeded, so a failed call leaves an earlier one in place. The pointer returned is
 * borrowed: the session owns the model.
 */
#include "shell/find_script.h"

#include <memory>
#include <string>

#include "host/dos_path.h"
#include "host/file_utils.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "script/script_sections.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "session/session.h"

namespace varno {

namespace {
constexpr std::size_t kScriptPathBytes = 256;
}  // namespace

void EnsureDirectorySeparator(std::string& directory) {
  if (IsHostPath(directory)) {
    if (directory.back() != '/' && directory.back() != '\\') directory.push_back('/');
    return;
  }
  EnsureTrailingBackslash(directory);
}

ScriptModel* FindAndLoadScript(Session& session, std::string_view source) {
  std::string path(source);
  EnsureDirectorySeparator(path);
  path += kScriptFileName;
  // A path of 255 bytes still passes; one of 256 is refused before the host is asked about it.
  if (path.size() >= kScriptPathBytes || !FileExists(session.host, path)) {
    // A path too long for its buffer names no file the installer can open.
    ShowMessage(session.Ui(), session.lastMessage, kStringNotFound,
                CutToBuffer(path, kScriptPathBytes).c_str(), false);
    return nullptr;
  }
  std::unique_ptr<ScriptModel> loaded;
  bool outOfMemory = false;
  if (LoadScriptFile(session.host, loaded, path, outOfMemory) == nullptr) {
    ShowMessage(session.Ui(), session.lastMessage, kStringBadScript, nullptr, false);
    return nullptr;
  }
  session.script = std::move(loaded);
  return session.script.get();
}

}  // namespace varno

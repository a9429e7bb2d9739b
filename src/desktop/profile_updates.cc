#include "desktop/profile_updates.h"

#include <algorithm>

#include "desktop/macros.h"
#include "host/dos_path.h"
#include "host/file_utils.h"
#include "resources/string_ids.h"
#include "script/install_log.h"
#include "script/script_model.h"
#include "session/messages.h"
#include "stores/profile_store.h"
#include "text/ascii.h"

namespace varno {
namespace {

MacroValues MacrosOf(const ProfileUpdateContext& run) { return {run.script, run.homeLocation}; }

}  // namespace

void ResolveProfileFileName(const MacroValues& values, std::string& name) {
  if (name.find('%') != std::string::npos) {
    ExpandMacros(values, name);
  } else {
    std::string path = GetDestinationDirectory(values.script);
    EnsureTrailingBackslash(path);
    name = path + name;
  }
  ConfineToDrives(name);
}

int MakeProfileDirectory(const ProfileUpdateContext& run, const std::string& path) {
  // The directory part: up to the last separator, which stays when it
  // follows a drive's colon (C:\ is a whole directory).
  std::size_t separator = std::string::npos;
  for (std::size_t i = path.size(); i-- > 1;) {
    if (path[i] == '\\' || path[i] == '/') {
      separator = i;
      break;
    }
  }
  // Without one there is no directory to make (and the file's own name must
  // not become one).
  if (separator == std::string::npos) return 0;
  std::string directory = path.substr(0, path[separator - 1] == ':' ? separator + 1 : separator);
  if (CreateDirectoryChain(run.host, directory)) return 1;
  // A file of the directory's name counts as there: opening the profile
  // then fails and says so (message 3004) rather than message 19.
  FileStatus3 info;
  return run.host.QueryPathInfo(directory, &info) == HostError::kNone ? 1 : 0;
}

// Notes the profile as made by the installation when it was not there
// before.
void NoteProfileCreated(const ProfileUpdateContext& run, const std::string& path, bool existed) {
  if (existed) return;
  InstallEvent created;
  created.kind = InstallEvent::Kind::kProfileCreated;
  created.path = path;
  if (run.log) run.log->Note(created);
}

int PrepareProfileFile(const ProfileUpdateContext& run, const std::string& path) {
  FileStatus3 before;
  const bool existed = run.host.QueryPathInfo(path, &before) == HostError::kNone;
  // Opened only to be made: the profile (and its directory's lock) goes at once.
  std::unique_ptr<Profile> profile;
  const Problem problem = Profile::Open(run.host, path, &profile, run.ui.codePage);
  profile.reset();
  if (problem.ok()) {
    NoteProfileCreated(run, path, existed);
    return 1;
  }
  if (problem.kind() != Problem::Kind::kNotFound) return 0;
  if (!MakeProfileDirectory(run, path)) {
    ShowMessage(run.ui, kStringSubdirectory, path.c_str(), true);
    return 0;
  }
  const bool opened = Profile::Open(run.host, path, &profile, run.ui.codePage).ok();
  profile.reset();
  if (!opened) {
    ShowMessage(run.ui, kStringCannotOpenFile, path.c_str(), true);
    return 0;
  }
  NoteProfileCreated(run, path, false);
  return 1;
}

int WriteApplicationGroup(const ProfileUpdateContext& run, const ProfileGroup& group,
                          const std::string& application, Profile& profile,
                          const std::string& path) {
  const ScriptModel& model = *run.script;
  int count = std::clamp<int>(group.entryCount, 0, kMaxProfileEntries);
  for (int i = 0; i < count; ++i) {
    std::string text = model.GetPoolString(group.entries[static_cast<std::size_t>(i)]);
    // An entry longer than its buffer is left out rather than written cut.
    if (text.size() > kMacroTextLimit) continue;
    std::string key, value;
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
      key = text;
    } else {
      key = text.substr(0, equals);
      value = text.substr(equals + 1);
    }
    ExpandMacros(MacrosOf(run), value);
    if (TrimBlanks(key).empty()) continue;
    if (profile.HasData(application, key)) continue;
    InstallEvent added;
    added.kind = InstallEvent::Kind::kProfileEntry;
    added.lineExisted = profile.Find(application, key).has_value();
    added.groupAdded = !profile.HasApplication(application);
    added.separatorAdded = profile.SetWouldSeparate(application);
    if (!profile.WriteString(application, key, value)) return 0;
    added.path = path;
    // A name or value as the profile keeps it: without blanks at either end.
    added.group = TrimBlanks(application);
    added.key = TrimBlanks(key);
    added.value = TrimBlanks(value);
    if (run.log) run.log->Note(added);
  }
  return 1;
}

void WriteProfileFile(const ProfileUpdateContext& run, const std::string& path, int index) {
  const ScriptModel& model = *run.script;
  const ProfileFileRecord& record = model.profileFiles[static_cast<std::size_t>(index)];
  int groups = std::clamp<int>(record.groupCount, 0, kMaxProfileGroups);
  if (groups == 0) return;
  std::unique_ptr<Profile> profile;
  if (!Profile::Open(run.host, path, &profile, run.ui.codePage).ok()) return;
  for (int g = 0; g < groups; ++g) {
    const ProfileGroup& group = record.groups[static_cast<std::size_t>(g)];
    std::string application = model.GetPoolString(group.application);
    if (application.empty()) continue;
    if (!WriteApplicationGroup(run, group, application, *profile, path)) {
      ShowMessage(run.ui, kStringCannotWriteProfile, path.c_str(), true);
      break;
    }
  }
}

int ApplyProfileUpdates(const ProfileUpdateContext& run) {
  const ScriptModel* model = run.script;
  if (model == nullptr || !model->HasPool()) return 0;
  int files = static_cast<int>(model->ProfileFiles().size());
  for (int i = 0; i < files; ++i) {
    std::string name = model->GetPoolString(model->profileFiles[static_cast<std::size_t>(i)].file);
    if (name.empty()) continue;
    // A name that does not fit its buffer is not opened cut short.
    if (name.size() > kMacroTextLimit) continue;
    ResolveProfileFileName(MacrosOf(run), name);
    if (name.size() > kMacroTextLimit) continue;
    if (PrepareProfileFile(run, name)) WriteProfileFile(run, name, i);
  }
  return 1;
}

}  // namespace varno

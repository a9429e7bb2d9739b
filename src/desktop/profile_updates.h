// Profile updates: the [ini] entries written after a completed copy. Each
// profile file of the script is opened by its name (in the destination
// directory, or where its macros point), its directory created when it is
// missing, and every entry is added unless the profile already holds data
// under its key: an entry that has data is never changed.

#ifndef VARNO_DESKTOP_PROFILE_UPDATES_H_
#define VARNO_DESKTOP_PROFILE_UPDATES_H_

#include <string>
#include <string_view>

#include "desktop/macros.h"
#include "session/ui_context.h"

namespace varno {

class Host;
class InstallLog;
class Profile;
class ScriptModel;
struct ProfileGroup;

// What the profile updates use of a run: the host the profiles are on, the
// script that lists them (none before one is loaded), the home location
// its macros name, the owner and code page of the messages (the profiles'
// text is in the same code page), and the log each change is noted in
// (none without a record).
struct ProfileUpdateContext {
  Host& host;
  const ScriptModel* script = nullptr;
  std::string_view homeLocation;
  UiContext ui;
  InstallLog* log = nullptr;
};

// Writes every profile entry of the script; its result is not used by the
// install sequence.
int ApplyProfileUpdates(const ProfileUpdateContext& run);

// Turns a profile file name into the path to open, in place: a name with a
// '%' has its macros replaced; any other name is taken in the destination
// directory. The path stays on the drives (a leading '/' names the root of
// the current drive).
void ResolveProfileFileName(const MacroValues& values, std::string& name);

// 1 when the profile at `path` can be opened, its directory created first
// when it is missing (message 19 when that fails, message 3004 when the
// profile still does not open); else 0.
int PrepareProfileFile(const ProfileUpdateContext& run, const std::string& path);

// 1 when the directory part of `path` exists or was created.
int MakeProfileDirectory(const ProfileUpdateContext& run, const std::string& path);

// Writes the application groups of profile file record `index` into the
// profile at `path`; message 55 when an entry cannot be written, after
// which the rest of that file is left alone.
void WriteProfileFile(const ProfileUpdateContext& run, const std::string& path, int index);

// 1 when every entry of the group was written or left alone, 0 when a write
// failed. Each entry written is noted in the run's log under `path`.
int WriteApplicationGroup(const ProfileUpdateContext& run, const ProfileGroup& group,
                          const std::string& application, Profile& profile,
                          const std::string& path);

}  // namespace varno

#endif  // VARNO_DESKTOP_PROFILE_UPDATES_H_

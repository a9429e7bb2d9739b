// CopyEntry and what it is made of.

#include "transfer/copy_engine.h"

#include <string>

#include "host/dos_path.h"
#include "host/file_utils.h"
#include "host/host.h"
#include "transfer/drive_open.h"
#include "script/script_model.h"
#include "text/ascii.h"
#include "transfer/copy_list.h"
#include "transfer/copy_observer.h"
#include "transfer/file_copy.h"
#include "transfer/overwrite.h"

namespace varno {
namespace {

const FileEntry* EntryAt(const ScriptModel& model, int entry) {
  const auto entries = model.FileEntries();
  if (entry < 0 || entry >= static_cast<int>(entries.size())) return nullptr;
  return &entries[entry];
}

// A directory record's path below a base: without a leading drive and then
// without one leading backslash.
std::string_view BelowBase(std::string_view path, bool dropDrive) {
  if (dropDrive && path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  if (!path.empty() && path[0] == '\\') path.remove_prefix(1);
  return path;
}

// A file flagged C is stored under its name with the last character '$'.
std::string SourcePathOf(std::string_view directory, std::string_view name, bool compressed) {
  std::string path = JoinPath(directory, name);
  if (compressed && !path.empty()) path.back() = '$';
  return path;
}

}  // namespace

std::string TidyDirectory(std::string directory) {
  if (directory.size() > 3) DropTrailingBackslash(directory);
  std::string tidy;
  tidy.reserve(directory.size());
  for (char c : directory)
    if (!(c == '\\' && !tidy.empty() && tidy.back() == '\\')) tidy += c;
  return tidy;
}

// Where the entry's files are: the source location, else the stored source
// path, else the path of the entry's disk record. A record's path without
// a drive (an empty one included) lies in the start directory: the copy
// makes other drives current, and a bare name would follow them.
std::string CopyEngine::SourceDirectoryOf(int diskOfEntry) const {
  std::string directory;
  if (script_.GetSourcePath(places_.sourceDirectory, directory) != 0) return directory;
  const auto disks = script_.Disks();
  if (diskOfEntry >= 0 && diskOfEntry < static_cast<int>(disks.size())) {
    directory = script_.GetPoolString(disks[diskOfEntry].path);
    ConfineToDrives(directory);  // the script never names a host path
    const bool namesNoDrive = !(directory.size() >= 2 && directory[1] == ':');
    const bool rooted = !directory.empty() && directory[0] == '\\';
    if (namesNoDrive && !rooted && !places_.startDirectory.empty())
      directory = JoinPath(places_.startDirectory, directory);
  }
  return directory;
}

std::string EntryDestinationDirectory(Host& host, const ScriptModel& script,
                                      std::string_view homeLocation, int entry) {
  const ScriptModel& model = script;
  const FileEntry* file = EntryAt(script, entry);
  if (file == nullptr) return {};
  const std::string code = model.GetPoolString(file->destination);
  const std::string chosen = model.GetDestinationDirectory();
  const auto directories = model.Directories();

  // The base: the first digit of the code.
  std::string out;
  for (char c : code) {
    if (!IsAsciiDigit(c)) continue;
    if (c == '0') {
      out = chosen;
    } else if (c == '1') {
      out = std::string(homeLocation);
    } else {
      out = chosen.substr(0, 2) + "\\";
      for (const DirectoryRecord& record : directories) {
        const std::string_view key = model.PoolView(record.key);
        if (!key.empty() && key[0] == c) {
          out += BelowBase(model.PoolView(record.path), true);
          break;
        }
      }
    }
    EnsureTrailingBackslash(out);
    break;
  }
  if (out.empty()) {
    out = chosen;
    EnsureTrailingBackslash(out);
  }

  // The subdirectory: the directory key that the code's text names from
  // its first upper-case letter on.
  const std::size_t letter = code.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  if (letter != std::string::npos) {
    const std::string_view named = std::string_view(code).substr(letter);
    for (const DirectoryRecord& record : directories) {
      const std::string_view key = model.PoolView(record.key);
      if (key.empty() || named.substr(0, key.size()) != key) continue;
      out += BelowBase(model.PoolView(record.path), false);
      EnsureTrailingBackslash(out);
      break;
    }
  }
  // A directory that cannot be made shows up when the file is created.
  CreateDirectoryChain(host, out);
  return out;
}

CopyOutcome CopyEngine::CopyOneFile(std::string_view sourceDirectory,
                                    std::string_view destinationDirectory, std::string_view name,
                                    bool compressed, int entry) {
  const std::string source = SourcePathOf(sourceDirectory, name, compressed);
  const std::string destination = JoinPath(destinationDirectory, name);

  // The source is opened once, for reading only (read-only media must
  // install), and copied from the same handle; the copy takes its
  // information before it takes the destination's name.
  const int from = OpenFileOnDrive(host_, places_.homeLocation, source, OpenMode::kReadOnly,
                                   [](char) { return false; });
  if (from < 0) return CopyOutcome::kSourceMissing;
  observer_.SourceOpened(source);
  FileStatus3 info;
  const bool haveInfo = host_.QueryInfo(from, &info) == HostError::kNone;
  CopyOutcome outcome = CopyOutcome::kDone;
  if (KeepExistingFile(host_, script_, state_, observer_, destination, entry) == 0 &&
      CopyOrExpandFile(host_, state_, places_.homeLocation, from, destination,
                       haveInfo ? &info : nullptr, observer_, writing_) == 0)
    outcome = CopyOutcome::kFailed;
  host_.Close(from);
  return outcome;
}

int CopyEngine::CopyEntry(int entry) {
  const FileEntry* file = EntryAt(script_, entry);
  if (file == nullptr) return 0;
  const ScriptModel& model = script_;
  const bool compressed = FlagsSayCompressed(model.PoolView(file->flags));
  const std::string name = model.GetPoolString(file->file);
  observer_.FileStarted(name);
  if (const int group = FlagsCommentGroup(model.PoolView(file->flags)); group >= 0)
    observer_.ShowComment(group);
  if (name.empty()) return 0;

  bool locationConfirmed = false;
  for (;;) {
    std::string source = SourceDirectoryOf(file->disk);
    const bool noBase = source.empty();
    source += model.PoolView(file->subdirectory);
    if (noBase) ConfineToDrives(source);  // the subdirectory alone is script text
    source = TidyDirectory(source);
    const std::string destination =
        TidyDirectory(EntryDestinationDirectory(host_, script_, places_.homeLocation, entry));
    observer_.DestinationChosen(destination);

    const CopyOutcome outcome = CopyOneFile(source, destination, name, compressed, entry);
    if (outcome == CopyOutcome::kDone) return 1;
    if (outcome == CopyOutcome::kFailed) {
      if (!state_.cancelled) observer_.CopyFailed(CopyFailure::kNotCopied);
      return 0;
    }
    if (state_.cancelled) return 0;

    // The source is missing: the same place once more after the user
    // confirms the disk is in, otherwise ask where the disk is.
    const std::string lookedFor = SourcePathOf(source, name, compressed);
    // The user may change the disk now: what the host knew of it goes.
    host_.ForgetMedia();
    if (locationConfirmed) {
      const bool diskIsIn = observer_.DiskIsIn(entry, lookedFor);
      if (state_.cancelled) return 0;
      if (diskIsIn) continue;
      locationConfirmed = false;
    }
    if (!observer_.AskForDisk(entry, lookedFor)) return 0;
    if (state_.cancelled) return 0;
    locationConfirmed = true;
  }
}

}  // namespace varno

// CopyEntry and what it is made of.

#include "transfer/copy_engine.h"

#include <string>

#include "host/dos_path.h"
#include "host/file_utils.h"
#include "host/host.h"
#include "media/drive_problem.h"
#include "script/script_model.h"
#include "session/session.h"
#include "transfer/copy_list.h"
#include "transfer/copy_observer.h"
#include "transfer/file_copy.h"
#include "transfer/overwrite.h"

namespace varno {
namespace {

const FileEntry* EntryAt(const ScriptModel* model, int entry) {
  if (model == nullptr) return nullptr;
  const auto entries = model->FileEntries();
  if (entry < 0 || entry >= static_cast<int>(entries.size())) return nullptr;
  return &entries[entry];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A directory record's path below a base: without a leading drive and then
// without one leading backslash.
std::string_view BelowBase(std::string_view path, bool dropDrive) {
  if (dropDrive && path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  if (!path.empty() && path[0] == '\\') path.remove_prefix(1);
  return path;
}

// Where the entry's files are: the source location, else the stored source
// path, else the path of the entry's disk record. A record's path without
// a drive (an empty one included) lies in the start directory: the copy
// makes other drives current, and a bare name would follow them.
std::string SourceDirectoryOf(Session& session, const FileEntry& entry) {
  const ScriptModel& model = *session.script;
  std::string directory;
  if (model.GetSourcePath(session.sourceDirectory, directory) != 0) return directory;
  const auto disks = model.Disks();
  if (entry.disk >= 0 && entry.disk < static_cast<int>(disks.size())) {
    directory = model.GetPoolString(disks[entry.disk].path);
    ConfineToDrives(directory);  // the script never names a host path
    const bool namesNoDrive = !(directory.size() >= 2 && directory[1] == ':');
    const bool rooted = !directory.empty() && directory[0] == '\\';
    if (namesNoDrive && !rooted && !session.startDirectory.empty())
      directory = JoinPath(session.startDirectory, directory);
  }
  return directory;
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

std::string EntryDestinationDirectory(Session& session, int entry) {
  const ScriptModel* model = session.script.get();
  const FileEntry* file = EntryAt(model, entry);
  if (file == nullptr) return {};
  const std::string code = model->GetPoolString(file->destination);
  const std::string chosen = model->GetDestinationDirectory();
  const auto directories = model->Directories();

  // The base: the first digit of the code.
  std::string out;
  for (char c : code) {
    if (!IsDigit(c)) continue;
    if (c == '0') {
      out = chosen;
    } else if (c == '1') {
      out = session.homeLocation;
    } else {
      out = chosen.substr(0, 2) + "\\";
      for (const DirectoryRecord& record : directories) {
        const std::string_view key = model->PoolView(record.key);
        if (!key.empty() && key[0] == c) {
          out += BelowBase(model->PoolView(record.path), true);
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
      const std::string_view key = model->PoolView(record.key);
      if (key.empty() || named.substr(0, key.size()) != key) continue;
      out += BelowBase(model->PoolView(record.path), false);
      EnsureTrailingBackslash(out);
      break;
    }
  }
  // A directory that cannot be made shows up when the file is created.
  CreateDirectoryChain(session.host, out);
  return out;
}

int CopyOneFile(Session& session, std::string_view sourceDirectory,
                std::string_view destinationDirectory, std::string_view name, bool compressed,
                CopyObserver& observer, int entry) {
  Host& host = session.host;
  const std::string source = SourcePathOf(sourceDirectory, name, compressed);
  const std::string destination = JoinPath(destinationDirectory, name);

  // The source is opened once, for reading only (read-only media must
  // install), and copied from the same handle; the copy takes its
  // information before it takes the destination's name.
  const int from = OpenFileOnDrive(session, source, OpenMode::kReadOnly, [](char) { return false; });
  if (from < 0) return kSourceMissing;
  observer.SourceOpened(source);
  FileStatus3 info;
  const bool haveInfo = host.QueryInfo(from, &info) == HostError::kNone;
  int outcome = kCopyDone;
  if (KeepExistingFile(session, observer, destination, entry) == 0 &&
      CopyOrExpandFile(session, from, destination, haveInfo ? &info : nullptr, observer) == 0)
    outcome = kCopyFailed;
  host.Close(from);
  return outcome;
}

int CopyEntry(Session& session, CopyObserver& observer, int entry) {
  const FileEntry* file = EntryAt(session.script.get(), entry);
  if (file == nullptr) return 0;
  const ScriptModel& model = *session.script;
  const bool compressed = FlagsSayCompressed(model.PoolView(file->flags));
  const std::string name = model.GetPoolString(file->file);
  observer.FileStarted(name);
  if (const int group = FlagsCommentGroup(model.PoolView(file->flags)); group >= 0)
    observer.ShowComment(group);
  if (name.empty()) return 0;

  bool locationConfirmed = false;
  for (;;) {
    std::string source = SourceDirectoryOf(session, *file);
    const bool noBase = source.empty();
    source += model.PoolView(file->subdirectory);
    if (noBase) ConfineToDrives(source);  // the subdirectory alone is script text
    source = TidyDirectory(source);
    const std::string destination = TidyDirectory(EntryDestinationDirectory(session, entry));
    observer.DestinationChosen(destination);

    const int outcome =
        CopyOneFile(session, source, destination, name, compressed, observer, entry);
    if (outcome == kCopyDone) return 1;
    if (outcome == kCopyFailed) {
      if (!session.copyCancelled) observer.CopyFailed(CopyFailure::kNotCopied);
      return 0;
    }
    if (session.copyCancelled) return 0;

    // The source is missing: the same place once more after the user
    // confirms the disk is in, otherwise ask where the disk is.
    const std::string lookedFor = SourcePathOf(source, name, compressed);
    // The user may change the disk now: what the host knew of it goes.
    session.host.ForgetMedia();
    if (locationConfirmed) {
      const bool diskIsIn = observer.DiskIsIn(entry, lookedFor);
      if (session.copyCancelled) return 0;
      if (diskIsIn) continue;
      locationConfirmed = false;
    }
    if (!observer.AskForDisk(entry, lookedFor)) return 0;
    if (session.copyCancelled) return 0;
    locationConfirmed = true;
  }
}

}  // namespace varno

// The copy engine: one file entry at a time, from the source directory
// (the source location, the stored source path, or the entry's disk) to the
// directory its destination code selects. A missing source file leads to the
// disk prompt and the verification question, then the same file is tried
// again. The engine reports and asks through a CopyObserver and shows no
// window itself.

#ifndef VARNO_TRANSFER_COPY_ENGINE_H_
#define VARNO_TRANSFER_COPY_ENGINE_H_

#include <string>
#include <string_view>

#include "transfer/copy_state.h"

namespace varno {

class CopyObserver;
class Host;
class ScriptModel;
class WriteBehindKeeper;

// What one try of one file came to. Not a Problem: only kFailed is a
// failure, and what went wrong was told to the observer as it happened;
// kSourceMissing is the usual way to the disk prompt and another try. (The
// copy's information is applied before the copy takes the destination's
// name, so a copy that is done is never left without it: there is no
// outcome for a destination that cannot be opened again.)
enum class CopyOutcome {
  kDone,           // copied with its information, or left alone
  kFailed,         // the copy itself failed
  kSourceMissing,  // the source cannot be opened (disk or file missing)
};

// Where the copy looks for sources and puts files, as the installation
// knows them at each try: the disk prompts change the source location
// while the engine runs, so the engine reads these through references.
struct CopyPlaces {
  const std::string& sourceDirectory;  // the source location, or empty
  const std::string& startDirectory;   // where a disk record without a drive lies
  const std::string& homeLocation;     // "C:": destination code 1, the drive made default first
};

// The engine works with exactly these: the host its files are on, the
// script's model, the observer it reports to and asks, the state that the
// observer's dialogs change (a Cancel, a standing overwrite answer), and
// the copy's writing thread for long expansions (none: written inline),
// kept, as the state is, from one entry to the next.
class CopyEngine {
 public:
  CopyEngine(Host& host, const ScriptModel& script, CopyObserver& observer, CopyState& state,
             CopyPlaces places, WriteBehindKeeper* writing = nullptr)
      : host_(host),
        script_(script),
        observer_(observer),
        state_(state),
        places_(places),
        writing_(writing) {}

  // 1 when entry `entry` is done (copied, or kept by the overwrite rules),
  // 0 when the copy phase must end (after CopyFailed(kNotCopied), unless
  // the copy was cancelled). The comment group that the entry's first W
  // names (0 for a W without a number) goes to the observer first.
  int CopyEntry(int entry);

  // One try of one file.
  CopyOutcome CopyOneFile(std::string_view sourceDirectory, std::string_view destinationDirectory,
                          std::string_view name, bool compressed, int entry);

 private:
  std::string SourceDirectoryOf(int diskOfEntry) const;

  Host& host_;
  const ScriptModel& script_;
  CopyObserver& observer_;
  CopyState& state_;
  CopyPlaces places_;
  WriteBehindKeeper* writing_;
};

// The destination directory of an entry, with a trailing backslash, created
// when it does not exist (a failure shows up when the file is created);
// empty for no such entry. Destination code 1 means `homeLocation`.
std::string EntryDestinationDirectory(Host& host, const ScriptModel& script,
                                      std::string_view homeLocation, int entry);

// A directory as CopyEntry hands it on: one trailing backslash removed
// unless it is a drive root, and every run of backslashes made one.
std::string TidyDirectory(std::string directory);

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_ENGINE_H_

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


namespace varno {

class CopyObserver;
class Host;
struct Session;

// Outcomes of CopyOneFile. (The copy's information is applied before the
// copy takes the destination's name, so a copy that is done is never left
// without it: there is no outcome for a destination that cannot be opened
// again.)
enum CopyOutcome : int {
  kCopyFailed = 0,     // the copy itself failed
  kCopyDone = 1,       // copied with its information, or left alone
  kSourceMissing = 2,  // the source cannot be opened (disk or file missing)
};

// 1 when entry `entry` is done (copied, or kept by the overwrite rules), 0
// when the copy phase must end (after CopyFailed(kNotCopied), unless the
// copy was cancelled). The comment group that the entry's first W names
// (0 for a W without a number) goes to the observer first.
int CopyEntry(Session& session, CopyObserver& observer, int entry);

// The destination directory of an entry, with a trailing backslash, created
// when it does not exist (a failure shows up when the file is created).
std::string EntryDestinationDirectory(Session& session, int entry);

int CopyOneFile(Session& session, std::string_view sourceDirectory,
                std::string_view destinationDirectory, std::string_view name, bool compressed,
                CopyObserver& observer, int entry);

// A directory as CopyEntry hands it on: one trailing backslash removed
// unless it is a drive root, and every run of backslashes made one.
std::string TidyDirectory(std::string directory);

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_ENGINE_H_

// What the copy engine tells and asks while it copies. The engine shows no
// window of its own: the progress dialog implements this interface (its
// fields, its bar, the disk prompt, the questions, the messages of a failed
// copy, the comments on the main window), and a copy without a dialog takes
// the defaults below, which answer every question by giving up and show
// nothing.
//
// Every call may serve the window system (painting, Cancel, a stop signal),
// so after any of them the engine looks at its CopyState before it goes on.

#ifndef VARNO_TRANSFER_COPY_OBSERVER_H_
#define VARNO_TRANSFER_COPY_OBSERVER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace varno {

// Why the copy of a file entry failed, as the user is told.
enum class CopyFailure {
  kNotCopied,   // the file could not be copied (message 24); the copy phase ends
  kNoWorkArea,  // no memory for an expansion (message 3007)
  kDamaged,     // a compressed file is corrupt or ends early (message 3008)
};

class CopyObserver {
 public:
  virtual ~CopyObserver() = default;

  // --- What the copy reports.
  // A file entry begins; `name` is its file name.
  virtual void FileStarted(std::string_view name) { (void)name; }
  // The directory the entry's file goes to, for each try.
  virtual void DestinationChosen(std::string_view directory) { (void)directory; }
  // The entry's source is open at `source`: what a failed read names.
  virtual void SourceOpened(std::string_view source) { (void)source; }
  // `bytes` more of the copy are done: written, or left in place by the
  // overwrite rules. Reported in blocks of the copy's progress block.
  virtual void BytesDone(std::size_t bytes) { (void)bytes; }
  // The file at `destination` is written whole, `size` bytes, expanded
  // from a compressed source or copied from a plain one.
  virtual void FileWritten(std::string_view destination, std::uint64_t size, bool expanded) {
    (void)destination;
    (void)size;
    (void)expanded;
  }
  // The file at `destination` (`size` bytes) stays as it is, kept `by`
  // the overwrite rule or an answer ("the overwrite rule").
  virtual void FileKept(std::string_view destination, std::uint64_t size, const char* by) {
    (void)destination;
    (void)size;
    (void)by;
  }
  // A step of the copy is over: the user may act now (painting, Cancel).
  // The copy calls it at least every few tens of milliseconds.
  virtual void Serve() {}
  // The copy of an entry failed for `failure`. Not reported for a copy that
  // was cancelled.
  virtual void CopyFailed(CopyFailure failure) { (void)failure; }
  // A file entry begins whose flags name comment group `group` (0 or more),
  // which the main window is to show.
  virtual void ShowComment(int group) { (void)group; }

  // --- What the copy asks.
  // A read of the source failed for `reason`: true to read again, false to
  // give up.
  virtual bool RetryRead(HostError reason) {
    (void)reason;
    return false;
  }
  // The destination cannot be created on drive `letter` (0 when the path
  // names none): true to try again, false to give up.
  virtual bool RetryCreate(char letter) {
    (void)letter;
    return false;
  }
  // An existing `destination` is in the way of an entry that has no
  // overwrite rule of its own: true to overwrite it, false to keep it.
  virtual bool Overwrite(std::string_view destination) {
    (void)destination;
    return false;
  }
  // The source of file entry `entry` is still missing at `lookedFor`, at the
  // place the user named: true when the user says the disk is in (the same
  // place is tried again), false to ask where it is.
  virtual bool DiskIsIn(int entry, std::string_view lookedFor) {
    (void)entry;
    (void)lookedFor;
    return false;
  }
  // Asks where the disk of `entry` is: true when the user named a place
  // (which is then the source location), false when the user left the
  // installation (the copy state is then cancelled).
  virtual bool AskForDisk(int entry, std::string_view lookedFor) {
    (void)entry;
    (void)lookedFor;
    return false;
  }
};

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_OBSERVER_H_

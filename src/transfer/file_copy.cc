// IsFileCompressed, the expansion through the codec's stream adapter, and
// CopyOrExpandFile.

#include "transfer/file_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "codec/explode.h"
#include "host/detached_writer.h"
#include "host/dos_path.h"
#include "host/file_utils.h"
#include "host/host.h"
#include "host/host_io.h"
#include "transfer/drive_open.h"
#include "transfer/copy_observer.h"
#include "transfer/transfer_pacer.h"
#include "transfer/write_behind.h"

namespace varno {
namespace {

// Reads at `offset`, asking the observer while the read fails. Returns the
// bytes read (0 at the end), or -1 when the user gave up.
std::int64_t ReadWithRetry(Host& host, int handle, std::uint64_t offset, void* buffer,
                           std::size_t count, CopyObserver& observer) {
  for (;;) {
    std::size_t done = 0;
    const HostError error = host.ReadAt(handle, offset, buffer, count, &done);
    if (error == HostError::kNone) return static_cast<std::int64_t>(done);
    if (!observer.RetryRead(error)) return -1;
  }
}

// Turns bytes done into reports of whole progress blocks; the rest is
// reported at the end.
class ProgressBlocks {
 public:
  explicit ProgressBlocks(CopyObserver& observer) : observer_(observer) {}
  void Add(std::size_t bytes) {
    pending_ += bytes;
    for (; pending_ >= kCopyBufferSize; pending_ -= kCopyBufferSize)
      observer_.BytesDone(kCopyBufferSize);
  }
  void Finish() {
    if (pending_ > 0) observer_.BytesDone(pending_);
    pending_ = 0;
  }

 private:
  CopyObserver& observer_;
  std::size_t pending_ = 0;
};

// A file whose writing the copy's writing thread took (write_behind.h):
// given back before the file is closed, the blocks not yet written
// dropped unless Finish wrote them.
class FileBehind {
 public:
  FileBehind() = default;
  ~FileBehind() {
    if (behind_ != nullptr) behind_->Drop();
  }
  FileBehind(const FileBehind&) = delete;
  FileBehind& operator=(const FileBehind&) = delete;

  // Hands the writing of `handle` to `writing`'s thread, where the copy has
  // one and the host lets the file go; false, nothing changed, where not.
  bool Take(Host& host, int handle, WriteBehindKeeper* writing) {
    WriteBehind* behind = writing != nullptr ? writing->Get() : nullptr;
    std::unique_ptr<DetachedWriter> writer;
    if (behind == nullptr || host.DetachWriting(handle, &writer) != HostError::kNone) return false;
    behind->Begin(std::move(writer));
    behind_ = behind;
    return true;
  }
  explicit operator bool() const { return behind_ != nullptr; }
  WriteBehind* operator->() const { return behind_; }
  // Waits for the rest to be written and gives the file back: true when
  // all of it was.
  bool Finish(const WriteBehind::Serve& serve) {
    return std::exchange(behind_, nullptr)->Finish(serve);
  }

 private:
  WriteBehind* behind_ = nullptr;
};

// The expansion's output: the decoder's small chunks gathered into large
// writes of the temporary file. The bytes produced are reported as done in
// whole blocks once per step of the input (ReportProgress), not chunk by
// chunk: the decoder hands over a few kilobytes at a time. Once a file has
// shown itself longer than a block (kInlineWrites writes), where the copy
// has a writing thread and the host lets the file's writing go there, the
// rest is written behind the decoder (write_behind.h), which then gathers
// into the ring's blocks.
class DestinationWriter : public StreamWriter {
 public:
  DestinationWriter(Host& host, const CopyState& state, int handle, CopyObserver& observer,
                    char* buffer, WriteBehindKeeper* writing)
      : host_(host),
        state_(state),
        handle_(handle),
        observer_(observer),
        buffer_(buffer),
        writing_(writing),
        progress_(observer) {}

  bool Write(const unsigned char* data, std::size_t count) override {
    if (state_.cancelled || failed_) return false;
    produced_ += count;
    while (count > 0) {
      const std::size_t n = std::min(count, kTransferBufferSize - used_);
      std::memcpy(buffer_ + used_, data, n);
      used_ += n;
      data += n;
      count -= n;
      if (used_ == kTransferBufferSize && !Flush()) return false;
    }
    return true;
  }

  // Reports what was produced since the last report.
  void ReportProgress() {
    progress_.Add(static_cast<std::size_t>(produced_ - reported_));
    reported_ = produced_;
  }

  // The bytes the decoder has produced, all of them written once Finish
  // succeeds.
  std::uint64_t Produced() const { return produced_; }

  // Writes what is gathered, and waits for what is written behind; false
  // when that fails.
  bool Finish() {
    if (failed_ || !Flush()) return false;
    if (behind_) {
      failed_ = !behind_.Finish(serve_);
      if (failed_) return false;
    }
    ReportProgress();
    progress_.Finish();
    return true;
  }

 private:
  // The writes of a file made here before the rest may go behind: a file
  // that fits in one block is written as it always was.
  static constexpr int kInlineWrites = 1;

  bool Flush() {
    if (used_ == 0) return true;
    if (behind_) {
      behind_->Hand(used_);
      buffer_ = behind_->Block(serve_);
      failed_ = buffer_ == nullptr;
    } else {
      failed_ = WriteAll(host_, handle_, buffer_, used_) != HostError::kNone;
      if (!failed_ && ++writes_ == kInlineWrites) StartWritingBehind();
    }
    used_ = 0;
    observer_.Serve();
    return !failed_;
  }

  void StartWritingBehind() {
    if (!behind_.Take(host_, handle_, writing_)) return;
    buffer_ = behind_->Block(serve_);
    failed_ = buffer_ == nullptr;
  }

  Host& host_;
  const CopyState& state_;
  int handle_;
  CopyObserver& observer_;
  char* buffer_;
  WriteBehindKeeper* writing_;
  ProgressBlocks progress_;
  FileBehind behind_;  // given back (a failed or cancelled expansion's too) before the file is closed
  // While the file system is slower than the decoder, the window is
  // served as the wait goes on, and a Cancel ends the wait.
  const WriteBehind::Serve serve_ = [this] {
    observer_.Serve();
    return !state_.cancelled;
  };
  std::size_t used_ = 0;
  int writes_ = 0;
  bool failed_ = false;
  std::uint64_t produced_ = 0, reported_ = 0;
};

// The expansion's input: the source file from after its signature, read in
// paced steps into a buffer that the decoder's small requests are served
// from; read again while the user asks to, and no more once the copy is
// cancelled. Each step reports the output's progress and serves the window.
class SourceReader : public StreamReader {
 public:
  SourceReader(Host& host, const CopyState& state, int handle, CopyObserver& observer, char* buffer,
               DestinationWriter& output)
      : host_(host),
        state_(state),
        handle_(handle),
        observer_(observer),
        buffer_(buffer),
        output_(output),
        pacer_(kCopyBufferSize, kTransferBufferSize) {}

  long Read(unsigned char* out, std::size_t count) override {
    if (next_ == end_ && !Refill()) return failed_ ? -1 : 0;
    const std::size_t n = std::min(count, end_ - next_);
    std::memcpy(out, buffer_ + next_, n);
    next_ += n;
    return static_cast<long>(n);
  }

 private:
  bool Refill() {
    if (state_.cancelled) return false;
    const auto start = TransferPacer::Clock::now();
    const std::int64_t got =
        ReadWithRetry(host_, handle_, offset_, buffer_, pacer_.Next(), observer_);
    pacer_.Took(got > 0 ? static_cast<std::size_t>(got) : 0, TransferPacer::Clock::now() - start);
    output_.ReportProgress();
    observer_.Serve();
    if (got < 0) failed_ = true;
    if (got <= 0 || state_.cancelled) return false;
    offset_ += static_cast<std::uint64_t>(got);
    next_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }

  Host& host_;
  const CopyState& state_;
  int handle_;
  CopyObserver& observer_;
  char* buffer_;
  DestinationWriter& output_;
  TransferPacer pacer_;
  std::uint64_t offset_ = kCompressedHeaderSize;
  std::size_t next_ = 0, end_ = 0;
  bool failed_ = false;
};

// Reads until `buffer` holds `count` bytes or the file ends; -1 when the
// user gave up a read.
std::int64_t ReadFull(Host& host, int handle, std::uint64_t offset, char* buffer,
                      std::size_t count, CopyObserver& observer) {
  std::size_t have = 0;
  while (have < count) {
    const std::int64_t got =
        ReadWithRetry(host, handle, offset + have, buffer + have, count - have, observer);
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(have);
}

// The plain copy, in paced steps after each of which the user may act, so
// a Cancel stops the copy after the step. The first step is the `have`
// bytes at `head` that the probe read already (a file no larger than that
// costs one read and one write). The bytes go on through the host's
// in-kernel copy while it works; once it fails (or the host has none) they
// are read and written through `buffer` from the same offset, so that a
// read error is asked about and a write error fails the copy as always.
// Past its first block read that way, the file is written behind the
// reads on `writing`'s thread, when given (the reads then fill the ring's
// blocks). `size` is the source's size when known (it ends the copy without a last
// call that finds the end), else kUnknownSize; `atEnd` says that the
// probe's bytes are the whole file. *copied is the file's size once the
// copy succeeds.
constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

bool PlainCopy(Host& host, const CopyState& state, int source, int destination,
               CopyObserver& observer, char* buffer, std::uint64_t size, const char* head,
               std::size_t have, bool atEnd, WriteBehindKeeper* writing, std::uint64_t* copied) {
  TransferPacer pacer(kCopyBufferSize);
  ProgressBlocks progress(observer);
  FileBehind behind;
  bool triedBehind = false;
  const WriteBehind::Serve serve = [&] {
    observer.Serve();
    return !state.cancelled;
  };
  std::uint64_t offset = have;
  bool inKernel = true;
  if (have > 0 && WriteAll(host, destination, head, have) != HostError::kNone) return false;
  // The in-kernel copy goes on from the source's position.
  std::int64_t position = 0;
  if (!atEnd && have > 0 &&
      host.Seek(source, static_cast<std::int64_t>(have), SeekOrigin::kStart, &position) !=
          HostError::kNone)
    inKernel = false;
  std::int64_t got = static_cast<std::int64_t>(have);
  for (;;) {
    if (offset == size) atEnd = true;
    progress.Add(static_cast<std::size_t>(got));
    if (atEnd) progress.Finish();
    observer.Serve();
    if (state.cancelled) return false;
    if (atEnd) {
      if (behind && !behind.Finish(serve)) return false;
      *copied = offset;
      return true;
    }

    const auto start = TransferPacer::Clock::now();
    std::size_t copied = 0;
    if (inKernel && host.CopyRange(source, destination, pacer.Next(), &copied) == HostError::kNone) {
      got = static_cast<std::int64_t>(copied);
      atEnd = got == 0;
    } else {
      inKernel = false;
      const std::size_t step = std::min(pacer.Next(), kTransferBufferSize);
      if (!triedBehind && offset >= kTransferBufferSize) {
        triedBehind = true;
        behind.Take(host, destination, writing);
      }
      char* into = behind ? behind->Block(serve) : buffer;
      if (into == nullptr) return false;
      got = ReadFull(host, source, offset, into, step, observer);
      if (got < 0) return false;
      if (got > 0 && behind) {
        behind->Hand(static_cast<std::size_t>(got));
      } else if (got > 0 && WriteAll(host, destination, buffer, static_cast<std::size_t>(got)) !=
                                HostError::kNone) {
        return false;
      }
      atEnd = static_cast<std::size_t>(got) < step;
    }
    pacer.Took(static_cast<std::size_t>(got), TransferPacer::Clock::now() - start);
    offset += static_cast<std::uint64_t>(got);
  }
}

enum class Kind { kPlain, kCompressed, kUnreadable };

// IsFileCompressed for the copy, which must tell a file it cannot read from
// a plain one: a compressed file whose signature could not be read would
// otherwise be installed as its stored bytes. The probe reads the copy's
// first step, `want` bytes, into `head` (at their offset, so the file's
// position stays at its start); *have is how many there were.
Kind ProbeSource(Host& host, int handle, CopyObserver& observer, char* head, std::size_t want,
                 std::size_t* have) {
  const std::int64_t got = ReadFull(host, handle, 0, head, want, observer);
  if (got < 0) return Kind::kUnreadable;
  *have = static_cast<std::size_t>(got);
  return StartsWithSignature(reinterpret_cast<const unsigned char*>(head), *have)
             ? Kind::kCompressed
             : Kind::kPlain;
}

// The information a copy takes from a source that keeps no permission bits
// (a FAT image; a CD image without Rock Ridge): those of a new file, and
// the execute bits too when the copy's name is a program's, so that a
// program installed from such a disk starts as one installed from a
// directory does. The process's umask applies as ever.
FileStatus3 WithPermissionBits(FileStatus3 info, std::string_view destination) {
  if (info.attributes & kAttrHostModePresent) return info;
  std::string extension;
  const std::size_t dot = destination.find_last_of(".\\/");
  if (dot != std::string_view::npos && destination[dot] == '.') {
    for (char c : destination.substr(dot + 1)) extension += UpperChar(c);
  }
  const bool program =
      extension == "EXE" || extension == "COM" || extension == "BAT" || extension == "CMD";
  info.attributes |= kAttrHostModePresent | ((program ? 0777u : 0666u) << kAttrHostModeShift);
  return info;
}

// The upper-case drive letter a path names, or 0.
char DriveLetterOf(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && DriveNumber(path[0]) != 0 ? UpperChar(path[0]) : 0;
}

// Makes the file a copy writes into: one without a name, to be given the
// destination's by Publish, where the destination is `free` and the host
// has such files; else a temporary beside the destination, *temporary its
// name, to be renamed over it.
HostError CreateTarget(Host& host, std::string_view destination, bool free, int* to,
                       std::string* temporary) {
  if (free && host.CreateUnnamed(destination, to) == HostError::kNone) {
    temporary->clear();
    return HostError::kNone;
  }
  return host.CreateTemporary(destination, to, temporary);
}

}  // namespace

int IsFileCompressed(Host& host, int handle) {
  std::int64_t position = 0;
  if (host.Seek(handle, 0, SeekOrigin::kStart, &position) == HostError::kNone) {
    unsigned char head[kCompressedHeaderSize];
    std::size_t done = 0;
    if (host.Read(handle, head, sizeof head, &done) == HostError::kNone &&
        StartsWithSignature(head, done))
      return 1;
  }
  host.Seek(handle, 0, SeekOrigin::kStart, &position);
  return 0;
}

namespace {

// Decompress, with the size of the expanded file in *expanded when it
// succeeds.
int ExpandInto(Host& host, const CopyState& state, int source, int destination,
               CopyObserver& observer, WriteBehindKeeper* writing, std::uint64_t* expanded) {
  std::unique_ptr<unsigned char[]> workArea(new (std::nothrow) unsigned char[kExplodeWorkAreaSize]);
  std::unique_ptr<char[]> buffers(new (std::nothrow) char[2 * kTransferBufferSize]);
  if (!workArea || !buffers) {
    observer.CopyFailed(CopyFailure::kNoWorkArea);
    return 0;
  }
  DestinationWriter out(host, state, destination, observer, buffers.get() + kTransferBufferSize,
                        writing);
  SourceReader in(host, state, source, observer, buffers.get(), out);
  ExpansionOutcome outcome = ExpandStream(in, out, workArea.get());
  if (outcome.ok() && !out.Finish()) outcome.writeFailed = true;
  if (outcome.ok()) {
    *expanded = out.Produced();
    return 1;
  }
  // A stream cut short by a cancel or by a failed write is not corrupt.
  if (outcome.result != ExplodeResult::kComplete && !state.cancelled && !outcome.writeFailed)
    observer.CopyFailed(CopyFailure::kDamaged);
  return 0;
}

}  // namespace

int Decompress(Host& host, const CopyState& state, int source, int destination,
               CopyObserver& observer) {
  std::uint64_t expanded = 0;
  return ExpandInto(host, state, source, destination, observer, nullptr, &expanded);
}

int CopyOrExpandFile(Host& host, const CopyState& state, std::string_view homeLocation, int source,
                     std::string_view destination, const FileStatus3* info, CopyObserver& observer,
                     WriteBehindKeeper* writing) {
  // The size the source had when it was opened; a record that cannot say
  // (0xFFFFFFFF: 4 GiB or more) leaves the copy to find the end.
  const std::uint64_t size =
      info != nullptr && info->fileSize != 0xFFFFFFFFu ? info->fileSize : kUnknownSize;
  char head[kCopyBufferSize];
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, size));
  std::size_t have = 0;
  const Kind kind = ProbeSource(host, source, observer, head, want, &have);
  // Nothing is created for a source that cannot be read: the copy fails as
  // a read that was given up.
  if (kind == Kind::kUnreadable) return 0;

  int to = -1;
  std::string temporary;  // empty while `to` has no name
  const bool plain = kind == Kind::kPlain;
  if (!plain) {
    // The destination of an expansion is created directly, without the
    // Drive Problem dialog and without changing the default drive.
    if (CreateTarget(host, destination, !host.NameExists(destination), &to, &temporary) !=
        HostError::kNone)
      return 0;
  } else {
    // The destination of a plain copy that cannot be created is offered
    // again through the Drive Problem dialog; a directory standing at its
    // name is a destination that cannot be created.
    MakePathDriveDefault(host, homeLocation, destination);
    for (;;) {
      FileStatus3 standing;
      const bool stands = host.QueryPathInfo(destination, &standing) == HostError::kNone;
      const bool blocked = stands && (standing.attributes & kAttrDirectory) != 0;
      if (!blocked && CreateTarget(host, destination, !stands, &to, &temporary) == HostError::kNone)
        break;
      if (!observer.RetryCreate(DriveLetterOf(destination))) return 0;
    }
  }

  // The bytes written are the file's size: the temporary is new, and
  // written in order from its start.
  std::uint64_t written = 0;
  bool ok;
  if (!plain) {
    ok = ExpandInto(host, state, source, to, observer, writing, &written) == 1;
  } else {
    // A short probe read the whole file; so did one that reached its size.
    const bool atEnd = have < want || have == size;
    std::unique_ptr<char[]> buffer;
    if (!atEnd) buffer.reset(new (std::nothrow) char[kTransferBufferSize]);
    ok = (atEnd || buffer) &&
         PlainCopy(host, state, source, to, observer, buffer.get(), size, head, have, atEnd,
                   writing, &written);
  }
  // The copy takes the source's dates and attributes before it takes the
  // destination's name, through its own handle (the result is not used).
  if (ok && info != nullptr) host.SetInfo(to, WithPermissionBits(*info, destination));
  // Taking the destination's name is the last step of creating it: for a
  // plain copy, Try Again at the Drive Problem dialog tries it again.
  auto retry = [&] {
    return plain && !state.cancelled && observer.RetryCreate(DriveLetterOf(destination));
  };
  if (temporary.empty()) {
    // A file without a name is named while it is open (closed, it would be
    // gone). Nothing stood at the destination, so a close that fails after
    // the naming leaves it as it was once the name is removed again.
    while (ok && host.Publish(to, destination) != HostError::kNone) ok = retry();
    const bool named = ok;
    ok = host.Close(to) == HostError::kNone && ok;
    if (!ok) {
      if (named) host.Delete(destination);
      return 0;
    }
  } else {
    ok = host.Close(to) == HostError::kNone && ok;
    while (ok && host.Rename(temporary, destination) != HostError::kNone) ok = retry();
    if (!ok) {
      host.Delete(temporary);
      return 0;
    }
  }
  observer.FileWritten(destination, written, !plain);
  return 1;
}

}  // namespace varno

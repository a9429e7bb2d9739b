// IsFileCompressed, the expansion through the codec's stream adapter, and
// CopyOrExpandFile.

#include "transfer/file_copy.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "codec/explode.h"
#include "host/host.h"
#include "media/drive_problem.h"
#include "resources/resources.h"
#include "session/session.h"
#include "transfer/copy_observer.h"

namespace varno {
namespace {

constexpr std::uint16_t kStringInstallation = 1;
constexpr std::uint16_t kStringNoMemory = 3007;
constexpr std::uint16_t kStringCorrupted = 3008;
constexpr int kTemporaryNameAttempts = 64;

// An error box of the expansion: caption "Installation", OK, error icon,
// owned by the main window.
void ShowExpansionError(Session& session, std::uint16_t id) {
  MessageBoxSpec box;
  box.caption = StringOrEmpty(kStringInstallation);
  box.text = StringOrEmpty(id);
  box.buttons = MessageButtons::kOk;
  box.icon = MessageIcon::kError;
  box.textId = id;
  session.ui.MessageBox(session.mainClient, box);
}

// Reads into `buffer`, asking the observer while the read fails. Returns
// the bytes read (0 at the end), or -1 when the user gave up.
std::int64_t ReadWithRetry(Host& host, int handle, void* buffer, std::size_t count,
                           CopyObserver& observer) {
  for (;;) {
    std::size_t done = 0;
    if (host.Read(handle, buffer, count, &done) == HostError::kNone)
      return static_cast<std::int64_t>(done);
    if (!observer.RetryRead()) return -1;
  }
}

// Writes all of `count` bytes; a write that stores fewer fails.
bool WriteAll(Host& host, int handle, const void* buffer, std::size_t count) {
  std::size_t done = 0;
  return host.Write(handle, buffer, count, &done) == HostError::kNone && done == count;
}

// The expansion's input: the source file, read again while the user asks
// to, and no more once the copy is cancelled.
class SourceReader : public StreamReader {
 public:
  SourceReader(Session& session, int handle, CopyObserver& observer)
      : session_(session), handle_(handle), observer_(observer) {}
  long Read(unsigned char* buffer, std::size_t count) override {
    const std::int64_t got = ReadWithRetry(session_.host, handle_, buffer, count, observer_);
    if (got < 0) return -1;
    if (session_.copyCancelled) return 0;
    return static_cast<long>(got);
  }

 private:
  Session& session_;
  int handle_;
  CopyObserver& observer_;
};

// The expansion's output: the temporary file, each chunk reported as done.
class DestinationWriter : public StreamWriter {
 public:
  DestinationWriter(Host& host, int handle, CopyObserver& observer)
      : host_(host), handle_(handle), observer_(observer) {}
  bool Write(const unsigned char* data, std::size_t count) override {
    if (!WriteAll(host_, handle_, data, count)) return false;
    observer_.BytesDone(count);
    return true;
  }

 private:
  Host& host_;
  int handle_;
  CopyObserver& observer_;
};

constexpr std::size_t kTransferSize = kCopyBufferSize * kCopyBlocksPerTransfer;
// The in-kernel copy moves about 8 MiB a call: with less its cost per call
// shows (1 MiB calls take a fifth longer over a large file), and 8 MiB takes
// a few milliseconds, so a Cancel is still felt at once.
constexpr std::size_t kKernelTransferSize = kCopyBufferSize * 1024;

// Reads until `buffer` holds `count` bytes or the file ends; -1 when the
// user gave up a read.
std::int64_t ReadFull(Host& host, int handle, char* buffer, std::size_t count,
                      CopyObserver& observer) {
  std::size_t have = 0;
  while (have < count) {
    const std::int64_t got = ReadWithRetry(host, handle, buffer + have, count - have, observer);
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(have);
}

// The plain copy: each 8096-byte block that is written counts as progress
// and lets the user act, so a Cancel stops the copy after it. The bytes go
// through the host's in-kernel copy while it works; once it fails (or the
// host has none) they are read and written through `buffer`, from the same
// position, so that a read error is asked about and a write error fails the
// copy as always.
bool PlainCopy(Session& session, int source, int destination, CopyObserver& observer,
               char* buffer) {
  Host& host = session.host;
  bool inKernel = true;
  for (;;) {
    std::int64_t got = 0;
    bool atEnd = false;
    std::size_t copied = 0;
    if (inKernel &&
        host.CopyRange(source, destination, kKernelTransferSize, &copied) == HostError::kNone) {
      got = static_cast<std::int64_t>(copied);
      atEnd = got == 0;
    } else {
      inKernel = false;
      got = ReadFull(host, source, buffer, kTransferSize, observer);
      if (got < 0) return false;
      if (got > 0 && !WriteAll(host, destination, buffer, static_cast<std::size_t>(got)))
        return false;
      atEnd = static_cast<std::size_t>(got) < kTransferSize;
    }
    for (std::size_t done = 0; done < static_cast<std::size_t>(got); done += kCopyBufferSize) {
      observer.BytesDone(std::min(kCopyBufferSize, static_cast<std::size_t>(got) - done));
      if (session.copyCancelled) return false;
    }
    if (atEnd) return true;
  }
}

std::string_view DirectoryPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

// A temporary name beside `destination` that names no existing file.
bool ChooseTemporaryName(Host& host, std::string_view destination, std::string* name) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string candidate = TemporaryNameFor(destination, attempt);
    // Only a name that is known to exist is passed over. A name that
    // cannot be looked up (a directory that does not exist yet or that may
    // not be searched) is taken: creating it reports the problem, for a
    // plain file through the Drive Problem dialog, which lets the user
    // mend the cause and try again.
    FileStatus3 info;
    if (host.QueryPathInfo(candidate, &info) != HostError::kNone) {
      *name = std::move(candidate);
      return true;
    }
  }
  return false;
}

enum class Kind { kPlain, kCompressed, kUnreadable };

// IsFileCompressed for the copy, which must tell a file it cannot read from
// a plain one: a compressed file whose signature could not be read would
// otherwise be installed as its stored bytes, and a plain file whose
// position did not return to 0 would lose its first bytes.
Kind ProbeSource(Host& host, int handle, CopyObserver& observer) {
  std::int64_t position = 0;
  if (host.Seek(handle, 0, SeekOrigin::kStart, &position) != HostError::kNone)
    return Kind::kUnreadable;
  unsigned char head[kCompressedHeaderSize];
  std::size_t have = 0;
  while (have < sizeof head) {
    const std::int64_t got = ReadWithRetry(host, handle, head + have, sizeof head - have, observer);
    if (got < 0) return Kind::kUnreadable;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (StartsWithSignature(head, have)) return Kind::kCompressed;
  if (host.Seek(handle, 0, SeekOrigin::kStart, &position) != HostError::kNone || position != 0)
    return Kind::kUnreadable;
  return Kind::kPlain;
}

}  // namespace

std::string TemporaryNameFor(std::string_view destination, int attempt) {
  // 8.3 so that every file system takes it: ~VRNxxxx.TMP.
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned seed = (static_cast<unsigned>(getpid()) + static_cast<unsigned>(attempt) * 7919u) & 0xFFFFu;
  std::string name(DirectoryPart(destination));
  name += "~VRN";
  for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(seed >> shift) & 0xF];
  name += ".TMP";
  return name;
}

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

int Decompress(Session& session, int source, int destination, CopyObserver& observer) {
  std::unique_ptr<unsigned char[]> workArea(new (std::nothrow) unsigned char[kExplodeWorkAreaSize]);
  if (!workArea) {
    ShowExpansionError(session, kStringNoMemory);
    return 0;
  }
  SourceReader in(session, source, observer);
  DestinationWriter out(session.host, destination, observer);
  const ExpansionOutcome outcome = ExpandStream(in, out, workArea.get());
  if (outcome.ok()) return 1;
  // A stream cut short by a cancel or by a failed write is not corrupt.
  if (outcome.result != ExplodeResult::kComplete && !session.copyCancelled && !outcome.writeFailed)
    ShowExpansionError(session, kStringCorrupted);
  return 0;
}

int CopyOrExpandFile(Session& session, std::string_view source, std::string_view destination,
                     CopyObserver& observer) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferSize]);
  if (!buffer) return 0;
  Host& host = session.host;
  const auto retryCreate = [&observer](char letter) { return observer.RetryCreate(letter); };

  // Sources are opened for reading only: read-only media must install.
  const int from = OpenFileOnDrive(session, source, OpenMode::kReadOnly, retryCreate);
  if (from < 0) return 0;
  std::string temporary;
  if (!ChooseTemporaryName(host, destination, &temporary)) {
    host.Close(from);
    return 0;
  }

  bool ok = false;
  bool created = false;
  const Kind kind = ProbeSource(host, from, observer);
  if (kind == Kind::kUnreadable) {
    // Nothing is created: the copy fails as a read that was given up.
  } else if (kind == Kind::kCompressed) {
    // The destination of an expansion is created directly, without the
    // Drive Problem dialog and without changing the default drive.
    int to = -1;
    if (host.Open(temporary, OpenMode::kCreateOrReplace, &to) == HostError::kNone) {
      created = true;
      ok = Decompress(session, from, to, observer) == 1;
      ok = host.Close(to) == HostError::kNone && ok;
    }
  } else {
    const int to = OpenFileOnDrive(session, temporary, OpenMode::kCreateOrReplace, retryCreate);
    if (to >= 0) {
      created = true;
      ok = PlainCopy(session, from, to, observer, buffer.get());
      ok = host.Close(to) == HostError::kNone && ok;
    }
  }
  host.Close(from);

  if (ok) ok = host.Rename(temporary, destination) == HostError::kNone;
  if (!ok && created) host.Delete(temporary);
  return ok ? 1 : 0;
}

}  // namespace varno

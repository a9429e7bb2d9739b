/*
 * Opens a directory or disk image as a place whose files can be examined, read whole or read as a
 * script. Open resolves and checks the path; later calls join a relative name to the root and go
 * through the one host the place owns. Examine and Read close their handle before returning, while
 * OpenScript passes it to a DiskScript that borrows the host.
 */
#include "kit/kit_disks.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <vector>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "host/file_status.h"
#include "host/file_utils.h"
#include "host/host_io.h"
#include "host/image_drive.h"
#include "host/name_folding.h"

namespace varno::kit {

namespace {

// A file on the disk, read by the decoder.
class HostReader : public StreamReader {
 public:
  HostReader(Host& host, int handle) : host_(host), handle_(handle) {}
  long Read(unsigned char* buffer, std::size_t count) override {
    std::size_t done = 0;
    if (host_.Read(handle_, buffer, count, &done) != HostError::kNone) return -1;
    return static_cast<long>(done);
  }

 private:
  Host& host_;
  int handle_;
};

// Counts what the decoder writes, and keeps none of it.
class CountingWriter : public StreamWriter {
 public:
  // Reporting success keeps the decoder going, so after a complete expansion bytes holds the full
  // expanded size.
  bool Write(const unsigned char*, std::size_t count) override {
    bytes += count;
    return true;
  }
  std::uint64_t bytes = 0;
};

const char* Describe(ExplodeResult result) {
  switch (result) {
    case ExplodeResult::kComplete:
      return "complete";
    case ExplodeResult::kInputEnded:
      return "it is truncated";
    case ExplodeResult::kBadDictionarySize:
      return "its dictionary size is bad";
    case ExplodeResult::kBadLiteralCoding:
      return "its literal coding is bad";
    default:
      return "its data is damaged";
  }
}

}  // namespace

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LooksLikeDiskImage(const std::string& path) {
  struct stat st;
  // S_ISREG is tested first so that LooksLikeImage is not asked about directories, devices or
  // missing paths.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ImageDrive::LooksLikeImage(path);
}

// Path puts its own backslash after the root, so trailing slashes come off: /a/b/ becomes /a/b,
// but a lone / is kept.
DiskPlace::DiskPlace(std::string given, std::string root, bool image, const CodePage& codePage)
    : given_(std::move(given)), root_(std::move(root)), image_(image) {
  host_.SetCodePage(codePage);
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

Problem DiskPlace::Open(const std::string& path, const CodePage& codePage,
                        std::unique_ptr<DiskPlace>* place) {
  place->reset();
  char real[PATH_MAX];
  struct stat st;
  if (::realpath(path.c_str(), real) == nullptr || ::stat(real, &st) != 0) {
    return Problem::IoError(std::strerror(errno));
  }
  if (S_ISREG(st.st_mode)) {
    // An image is searched only once its reader accepts it.
    const NameFolding folding;
    std::unique_ptr<ImageDrive> drive;
    // The drive opened here only tests the image and is dropped on return; later reads go through
    // the place's own host.
    if (Problem opened = ImageDrive::Open(real, folding, codePage, &drive); !opened.ok()) {
      return opened.message().empty() ? Problem::InvalidInput("not a disk image") : opened;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    return Problem::InvalidInput("neither a directory nor a disk image");
  }
  place->reset(new DiskPlace(path, real, S_ISREG(st.st_mode), codePage));
  return Problem();
}

DiskFile DiskPlace::Examine(const std::string& relative) {
  DiskFile file;
  int handle = -1;
  if (host_.Open(Path(relative), OpenMode::kReadOnly, &handle) != HostError::kNone) return file;
  FileStatus3 info;
  // If the query fails, size stays 0, yet the file counts as found because it opened.
  if (host_.QueryInfo(handle, &info) == HostError::kNone) file.size = info.fileSize;
  file.found = true;
  file.installedSize = file.size;
  unsigned char head[kCompressedHeaderSize];
  std::size_t done = 0;
  std::size_t got = 0;
  // One Read may give fewer bytes than asked, so this repeats until the header is full, a read
  // fails or the file ends. A file shorter than the header leaves got too small and is not taken
  // as compressed.
  while (got < sizeof head &&
         host_.Read(handle, head + got, sizeof head - got, &done) == HostError::kNone && done > 0) {
    got += done;
  }
  if (got == sizeof head && StartsWithSignature(head, got)) {
    file.compressed = true;
    // The loop left the handle just past the header, which is where the decoder has to start.
    HostReader in(host_, handle);
    CountingWriter out;
    auto work = std::make_unique<unsigned char[]>(kExplodeWorkAreaSize);
    const ExpansionOutcome outcome = ExpandStream(in, out, work.get());
    if (outcome.ok()) {
      file.expanded = true;
      file.installedSize = out.bytes;
    } else {
      // installedSize keeps the stored size here, and a failed read is reported ahead of the
      // decoder's result.
      file.damage = outcome.readFailed ? "it cannot be read" : Describe(outcome.result);
    }
  }
  host_.Close(handle);
  return file;
}

bool DiskPlace::Read(const std::string& relative, std::size_t limit, std::string* content,
                     std::int64_t* modified) {
  int handle = -1;
  if (host_.Open(Path(relative), OpenMode::kReadOnly, &handle) != HostError::kNone) return false;
  FileStatus3 info;
  bool ok = host_.QueryInfo(handle, &info) == HostError::kNone && info.fileSize <= limit;
  if (ok) {
    std::time_t when = 0;
    // The time is stored before the content is read, so *modified can change even when Read
    // returns false.
    UnpackFatStamp(FatStamp{info.lastWriteDate, info.lastWriteTime}, &when);
    *modified = when;
    ok = ReadToEnd(host_, handle, limit, content) == HostError::kNone;
  }
  host_.Close(handle);
  return ok;
}

bool DiskPlace::OpenScript(const std::string& relative, DiskScript* script) {
  int handle = -1;
  if (host_.Open(Path(relative), OpenMode::kReadOnly, &handle) != HostError::kNone) return false;
  // Any handle the script already holds is overwritten without being closed, so pass one that is
  // not open.
  script->host_ = &host_;
  script->handle_ = handle;
  return true;
}

void DiskScript::Close() {
  // Both fields are reset afterwards, so a second Close, such as the destructor's, does nothing.
  if (host_ && handle_ >= 0) host_->Close(handle_);
  host_ = nullptr;
  handle_ = -1;
}

int DiskScript::Read(void* buffer, int count) {
  // A closed script gives -1 whatever the count; an open one gives 0 for a count of zero or less.
  if (!host_ || count <= 0) return host_ ? 0 : -1;
  std::size_t done = 0;
  if (host_->Read(handle_, buffer, static_cast<std::size_t>(count), &done) != HostError::kNone) return -1;
  return static_cast<int>(done);
}

long DiskScript::SeekToStart(long offset) {
  if (!host_) return -1;
  std::int64_t position = 0;
  if (host_->Seek(handle_, offset, SeekOrigin::kStart, &position) != HostError::kNone) return -1;
  return static_cast<long>(position);
}

}  // namespace varno::kit

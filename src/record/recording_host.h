// The host of an installation that is recorded: every call goes on to the
// real host, and what changes the machine is noted in the log as it
// succeeds: each directory created, and each file written whole, with its
// size, time and the XXH3-128 of the bytes that went into it. A file counts
// as written when a temporary is renamed over its target, which is how
// every file is copied, or when a file made without a name is given one
// (Publish); it is noted just before that rename or naming, so that a run
// killed in between never leaves a file no record lists (profiles are noted
// by what they are given, and a file made in place is only ever a probe
// that is deleted again).
//
// The digest is taken from the bytes on their way through Write, from the
// caller's buffer while the processor's cache still holds them. So that
// every byte passes that way, a file being recorded is not copied inside
// the kernel: CopyRange into it says the host has no such copy, and the
// caller reads and writes instead. Through one buffer of a quarter
// megabyte that costs no more than the in-kernel copy, where reading the
// bytes back after it would cost a second pass over them. A file whose
// writing is detached (DetachWriting) is hashed on the writing thread, as
// the bytes pass there. A file written out of order (after a Seek) is
// read back whole when it is closed.

#ifndef VARNO_RECORD_RECORDING_HOST_H_
#define VARNO_RECORD_RECORDING_HOST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/forwarding_host.h"
#include "record/xxh3_digest.h"
#include "script/install_log.h"

namespace varno {

class RecordingHost : public ForwardingHost {
 public:
  RecordingHost(Host& target, InstallLog& log) : ForwardingHost(target), log_(log) {}

  HostError Close(int handle) override;
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override;
  HostError CopyRange(int from, int to, std::size_t count, std::size_t* done) override;
  HostError Seek(int handle, std::int64_t offset, SeekOrigin origin,
                 std::int64_t* position) override;
  HostError SetInfo(int handle, const FileStatus3& info) override;
  HostError Delete(std::string_view path) override;
  HostError Rename(std::string_view from, std::string_view to) override;
  HostError CreateDirectory(std::string_view path) override;
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override;
  HostError CreateUnnamed(std::string_view path, int* handle) override;
  HostError Publish(int handle, std::string_view path) override;
  HostError DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer) override;

 private:
  class HashingWriter;
  // A file open for writing.
  struct Writing {
    std::string path;  // the temporary's name; empty for a file without one
    Xxh3Digest digest;
    std::uint64_t written = 0;  // bytes taken in order from the start
    bool inOrder = true;        // false after a Seek: read back at Close
    FatStamp modified;          // as SetInfo gave it; none: asked at Close
  };
  // The event of a file finished writing, its digest included; false when
  // what it holds cannot be told.
  bool Describe(int handle, Writing& w, InstallEvent* file);
  // Hashes `count` bytes of the open file from `offset` by reading them.
  bool ReadBack(int handle, std::uint64_t offset, std::uint64_t count, Xxh3Digest& digest);

  InstallLog& log_;
  std::map<int, Writing> writing_;
  std::map<std::string, InstallEvent> closed_;  // complete temporaries, by their path
};

}  // namespace varno

#endif  // VARNO_RECORD_RECORDING_HOST_H_

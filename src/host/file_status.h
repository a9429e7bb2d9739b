// FILESTATUS3: a file's standard information as the installer carries it
// from a source file to its copy. The record is 24 bytes, in this order:
// three date/time pairs (creation, last access, last write) in the packed
// FAT form, the size and the allocated size in bytes, and the attribute
// bits. Callers treat it as opaque apart from `fileSize`.
//
// The dates and times are packed as FAT packs them (images/fat_stamp.h) and
// stand for local time: they are the host's own files as the user's clock
// shows them. A date of 0 means "not known".
//
// The host's permission bits travel in the attribute word's high half,
// which the attribute bits below never use: bit 31 says they are present,
// bits 16-24 hold the rwx bits for owner, group and others. A record read
// on another host simply lacks them.

#ifndef VARNO_HOST_FILE_STATUS_H_
#define VARNO_HOST_FILE_STATUS_H_

#include <cstdint>
#include <ctime>

#include "images/fat_format.h"
#include "images/fat_stamp.h"

namespace varno {

// The attribute bits are those of a FAT directory entry, the one set of
// them (images/fat_format.h), widened to the record's 32 bits.
inline constexpr std::uint32_t kAttrReadOnly = fat::kAttrReadOnly;
inline constexpr std::uint32_t kAttrHidden = fat::kAttrHidden;
inline constexpr std::uint32_t kAttrSystem = fat::kAttrSystem;
inline constexpr std::uint32_t kAttrDirectory = fat::kAttrDirectory;
inline constexpr std::uint32_t kAttrArchive = fat::kAttrArchive;

inline constexpr std::uint32_t kAttrHostModePresent = 0x80000000u;
inline constexpr int kAttrHostModeShift = 16;
inline constexpr std::uint32_t kAttrHostModeMask = 0777u << kAttrHostModeShift;

struct FileStatus3 {
  std::uint16_t creationDate = 0;
  std::uint16_t creationTime = 0;
  std::uint16_t lastAccessDate = 0;
  std::uint16_t lastAccessTime = 0;
  std::uint16_t lastWriteDate = 0;
  std::uint16_t lastWriteTime = 0;
  std::uint32_t fileSize = 0;
  std::uint32_t allocatedSize = 0;
  std::uint32_t attributes = 0;
};
static_assert(sizeof(FileStatus3) == 24, "FILESTATUS3 is a 24-byte record");

// Packs a host time (seconds since the epoch) as local time. Times before
// 1980 become 1980-01-01 00:00:00, times after 2107 become the last second
// of 2107; odd seconds round down.
FatStamp PackFatStamp(std::time_t when);

// Packs a wall-clock time that is held as if it were UTC (a stamp read from
// a medium that keeps no zone), so that the stamp shows that clock's time.
FatStamp PackFatStampWallClock(std::time_t wallClock);

// The host time of a packed stamp (local time). Returns false when the date
// is 0 or any field is out of range (a hand-made record): such a stamp is
// no moment, and callers treat it as a time not known.
bool UnpackFatStamp(FatStamp stamp, std::time_t* when);

}  // namespace varno

#endif  // VARNO_HOST_FILE_STATUS_H_

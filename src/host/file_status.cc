#include "host/file_status.h"

#include <time.h>

#include <array>

namespace varno {

namespace {

// The last conversions each way: the files of one distribution mostly
// share their times, and a copy converts each file's times several times.
// A few are kept each way: a file's access time and its write time
// alternate, and one kept would answer neither.
struct PackMemo {
  bool valid = false;
  std::time_t when = 0;
  FatStamp stamp;
};
struct UnpackMemo {
  bool valid = false;
  FatStamp stamp;
  std::time_t when = 0;
};
constexpr std::size_t kPackMemos = 4;
constexpr std::size_t kUnpackMemos = 4;
thread_local std::array<PackMemo, kPackMemos> lastPacked;
thread_local std::size_t nextPacked = 0;  // the one to replace next
thread_local std::array<UnpackMemo, kUnpackMemos> lastUnpacked;
thread_local std::size_t nextUnpacked = 0;  // the one to replace next

FatStamp Pack(std::time_t when, bool wallClock = false) {
  std::tm local{};
  if ((wallClock ? gmtime_r(&when, &local) : localtime_r(&when, &local)) == nullptr)
    return FatStamp{};
  return fat::PackStampFields(local);
}

bool Unpack(FatStamp stamp, std::time_t* when) {
  std::tm local{};
  if (!fat::UnpackStampFields(stamp, &local)) return false;
  // The stamp is local time. timegm reads it as UTC; the zone's offset at
  // that moment (asked twice, since the moment moves by the offset) turns
  // it into the true time. Unlike mktime, localtime_r does not read the
  // zone's file again on every call, which a copy of many files would feel.
  const std::time_t asUtc = timegm(&local);
  if (asUtc == static_cast<std::time_t>(-1)) return false;
  std::time_t result = asUtc;
  for (int pass = 0; pass < 2; ++pass) {
    std::tm there{};
    if (localtime_r(&result, &there) == nullptr) return false;
    result = asUtc - there.tm_gmtoff;
  }
  *when = result;
  return true;
}

}  // namespace

FatStamp PackFatStamp(std::time_t when) {
  for (const PackMemo& memo : lastPacked) {
    if (memo.valid && memo.when == when) return memo.stamp;
  }
  const FatStamp stamp = Pack(when);
  lastPacked[nextPacked] = PackMemo{true, when, stamp};
  nextPacked = (nextPacked + 1) % kPackMemos;
  return stamp;
}

FatStamp PackFatStampWallClock(std::time_t wallClock) { return Pack(wallClock, true); }

bool UnpackFatStamp(FatStamp stamp, std::time_t* when) {
  for (const UnpackMemo& memo : lastUnpacked) {
    if (memo.valid && memo.stamp.date == stamp.date && memo.stamp.time == stamp.time) {
      *when = memo.when;
      return true;
    }
  }
  std::time_t result = 0;
  if (!Unpack(stamp, &result)) return false;
  lastUnpacked[nextUnpacked] = UnpackMemo{true, stamp, result};
  nextUnpacked = (nextUnpacked + 1) % kUnpackMemos;
  *when = result;
  return true;
}

}  // namespace varno

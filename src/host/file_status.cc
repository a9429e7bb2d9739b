#include "host/file_status.h"

#include <time.h>

namespace varno {

namespace {

// The last conversion each way: the files of one distribution mostly share
// their times, and a copy converts each file's times several times.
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
thread_local PackMemo lastPacked;
thread_local UnpackMemo lastUnpacked;

FatStamp Pack(std::time_t when, bool wallClock = false) {
  std::tm local{};
  if ((wallClock ? gmtime_r(&when, &local) : localtime_r(&when, &local)) == nullptr)
    return FatStamp{};
  int year = local.tm_year + 1900;
  if (year < 1980) return FatStamp{(0 << 9) | (1 << 5) | 1, 0};
  if (year > 2107) {
    return FatStamp{static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                    static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  }
  FatStamp stamp;
  stamp.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
  // A leap second (60) packs as 58.
  int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (seconds / 2));
  return stamp;
}

bool Unpack(FatStamp stamp, std::time_t* when) {
  int day = stamp.date & 0x1F;
  int month = (stamp.date >> 5) & 0x0F;
  int year = (stamp.date >> 9) + 1980;
  if (day == 0 || month == 0 || month > 12) return false;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Out-of-range hours, minutes or seconds (a hand-made record) carry over
  // into the next unit, as mktime does; they never fail.
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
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
  if (!lastPacked.valid || lastPacked.when != when) lastPacked = PackMemo{true, when, Pack(when)};
  return lastPacked.stamp;
}

FatStamp PackFatStampWallClock(std::time_t wallClock) { return Pack(wallClock, true); }

bool UnpackFatStamp(FatStamp stamp, std::time_t* when) {
  if (!lastUnpacked.valid || lastUnpacked.stamp.date != stamp.date ||
      lastUnpacked.stamp.time != stamp.time) {
    std::time_t result = 0;
    if (!Unpack(stamp, &result)) return false;
    lastUnpacked = UnpackMemo{true, stamp, result};
  }
  *when = lastUnpacked.when;
  return true;
}

}  // namespace varno

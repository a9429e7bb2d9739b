#include "images/fat_format.h"

#include <algorithm>

namespace varno {
namespace fat {
namespace {

// The first and last moments a FAT stamp can hold, in UTC.
constexpr std::int64_t kEarliestStamp = 315532800;    // 1980-01-01 00:00:00
constexpr std::int64_t kLatestStamp = 4354819198;     // 2107-12-31 23:59:58

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

const FloppyFormat* FindFloppyFormat(int sizeKiB) {
  for (const FloppyFormat& format : kFloppyFormats) {
    if (format.sizeKiB == sizeKiB) return &format;
  }
  return nullptr;
}

std::time_t FatTimeToUtc(std::uint16_t date, std::uint16_t time) {
  if (date == 0) return 0;
  int year = 1980 + (date >> 9);
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  int hour = time >> 11;
  int minute = (time >> 5) & 0x3F;
  int second = (time & 0x1F) * 2;
  // timegm would carry an out-of-range field into the next one; a stamp
  // like that is damage, not a date.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  if (hour > 23 || minute > 59 || second > 59) return 0;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

void UtcToFatTime(std::time_t utc, std::uint16_t* date, std::uint16_t* time) {
  std::time_t clamped = static_cast<std::time_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(utc), kEarliestStamp, kLatestStamp));
  std::tm fields{};
  gmtime_r(&clamped, &fields);
  *date = static_cast<std::uint16_t>((fields.tm_year + 1900 - 1980) << 9 |
                                     (fields.tm_mon + 1) << 5 | fields.tm_mday);
  *time = static_cast<std::uint16_t>(fields.tm_hour << 11 | fields.tm_min << 5 |
                                     fields.tm_sec / 2);
}

}  // namespace fat
}  // namespace varno

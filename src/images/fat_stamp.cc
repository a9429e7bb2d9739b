/*
 * Converts between packed FAT stamps, calendar fields and UTC seconds. UnpackStampFields and
 * PackStampFields do the bit work without any zone, and the two UTC functions wrap them with
 * timegm and gmtime_r. Unpacking refuses a field out of range, while packing clamps the year.
 */
#include "images/fat_stamp.h"

#include <algorithm>

namespace varno {
namespace fat {
namespace {

constexpr int kFirstYear = 1980;
// The year field has 7 bits, so it holds offsets 0 to 127.
constexpr int kLastYear = kFirstYear + 127;

// The first and last moments a stamp can hold, in UTC.
constexpr std::int64_t kEarliestUtc = 315532800;   // 1980-01-01 00:00:00
constexpr std::int64_t kLatestUtc = 4354819198;    // 2107-12-31 23:59:58

constexpr FatStamp kEarliestStamp{(0 << 9) | (1 << 5) | 1, 0};
constexpr FatStamp kLatestStamp{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool UnpackStampFields(FatStamp stamp, std::tm* fields) {
  if (stamp.date == 0) return false;
  const int year = kFirstYear + (stamp.date >> 9);
  const int month = (stamp.date >> 5) & 0x0F;
  const int day = stamp.date & 0x1F;
  const int hour = stamp.time >> 11;
  const int minute = (stamp.time >> 5) & 0x3F;
  const int second = (stamp.time & 0x1F) * 2;
  // The month is tested first because DaysInMonth indexes its table with month - 1.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  // Five bits can hold 30 and 31, which stand for seconds 60 and 62.
  if (hour > 23 || minute > 59 || second > 59) return false;
  std::tm result{};
  result.tm_year = year - 1900;
  result.tm_mon = month - 1;
  result.tm_mday = day;
  result.tm_hour = hour;
  result.tm_min = minute;
  result.tm_sec = second;
  *fields = result;
  return true;
}

FatStamp PackStampFields(const std::tm& fields) {
  const int year = fields.tm_year + 1900;
  if (year < kFirstYear) return kEarliestStamp;
  // Year 2108 has offset 128, which the cast to 16 bits would wrap to 1980.
  if (year > kLastYear) return kLatestStamp;
  // Halving 60 would give 30, a value UnpackStampFields refuses.
  const int seconds = std::min(fields.tm_sec, 59);
  return FatStamp{
      static_cast<std::uint16_t>((year - kFirstYear) << 9 | (fields.tm_mon + 1) << 5 |
                                 fields.tm_mday),
      static_cast<std::uint16_t>(fields.tm_hour << 11 | fields.tm_min << 5 | seconds / 2)};
}

std::time_t FatTimeToUtc(std::uint16_t date, std::uint16_t time) {
  std::tm fields{};
  // No valid stamp gives 0, since the earliest is 315532800.
  if (!UnpackStampFields(FatStamp{date, time}, &fields)) return 0;
  return timegm(&fields);
}

void UtcToFatTime(std::time_t utc, std::uint16_t* date, std::uint16_t* time) {
  // Clamped first, so that the moment always has calendar fields.
  const auto clamped = static_cast<std::time_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(utc), kEarliestUtc, kLatestUtc));
  std::tm fields{};
  gmtime_r(&clamped, &fields);
  // The clamp keeps the year within 1980 to 2107, so neither early return is taken here.
  const FatStamp stamp = PackStampFields(fields);
  *date = stamp.date;
  *time = stamp.time;
}

}  // namespace fat
}  // namespace varno

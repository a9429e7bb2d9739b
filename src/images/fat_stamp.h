// The packed date and time of FAT: the one codec of their bit fields and
// of which values are a date, for the images' directory entries and for
// the file status records of the host layer alike.
//
// Date: bits 15-9 year - 1980, 8-5 month (1-12), 4-0 day (1-31). Time:
// bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2. A date of 0 means "not
// known". A field out of range (month 0 or past 12, a day the month does
// not have, hour past 23, minute past 59, seconds past 59) is damage, not
// a date: it is refused rather than carried into the next unit, so that a
// stamp means one moment or none.
//
// A stamp carries no zone, and the codec assumes none: each caller says
// which clock its stamps are on. An image is made on one machine and read
// on others, so the images room reads and writes its stamps as UTC, and a
// volume lists the same times everywhere. The file status records stand
// for the host's own files as the user's clock shows them, so the host
// layer packs them in local time.

#ifndef VARNO_IMAGES_FAT_STAMP_H_
#define VARNO_IMAGES_FAT_STAMP_H_

#include <cstdint>
#include <ctime>

namespace varno {

// A FAT date and time pair.
struct FatStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

namespace fat {

// The calendar fields of a stamp (tm_year, tm_mon, tm_mday, tm_hour,
// tm_min, tm_sec; the rest 0), or false when the date is 0 or any field is
// out of range.
bool UnpackStampFields(FatStamp stamp, std::tm* fields);

// The stamp of calendar fields: a year before 1980 gives 1980-01-01
// 00:00:00, one after 2107 gives 2107-12-31 23:59:58; odd seconds round
// down, and a leap second (60) packs as 58.
FatStamp PackStampFields(const std::tm& fields);

// Seconds since the epoch of a stamp read as UTC, or 0 when the date is 0
// or any field is out of range.
std::time_t FatTimeToUtc(std::uint16_t date, std::uint16_t time);
// The UTC stamp of a time, rounded down to even seconds and clamped to what
// a stamp can hold (1980-01-01 00:00:00 to 2107-12-31 23:59:58).
void UtcToFatTime(std::time_t utc, std::uint16_t* date, std::uint16_t* time);

}  // namespace fat
}  // namespace varno

#endif  // VARNO_IMAGES_FAT_STAMP_H_

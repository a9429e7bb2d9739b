// The on-disk layout of FAT12 and FAT16 volumes, shared by the image reader
// and the floppy-image writer: where the boot sector and the MBR keep their
// fields, what a directory entry holds and the standard floppy formats of
// DOS. How its dates are packed is images/fat_stamp.h.

#ifndef VARNO_IMAGES_FAT_FORMAT_H_
#define VARNO_IMAGES_FAT_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "text/little_endian.h"

namespace varno {
namespace fat {

// ---- Boot sector: byte offsets of the BIOS parameter block (BPB) --------
inline constexpr std::size_t kJump = 0x00;             // 3 bytes: EB xx 90 or E9 xx xx
inline constexpr std::size_t kOemName = 0x03;          // 8 bytes
inline constexpr std::size_t kBytesPerSector = 0x0B;   // 16 bits
inline constexpr std::size_t kSectorsPerCluster = 0x0D;  // 8 bits
inline constexpr std::size_t kReservedSectors = 0x0E;  // 16 bits, boot sector included
inline constexpr std::size_t kFatCount = 0x10;         // 8 bits
inline constexpr std::size_t kRootEntries = 0x11;      // 16 bits
inline constexpr std::size_t kTotalSectors16 = 0x13;   // 16 bits; 0: see kTotalSectors32
inline constexpr std::size_t kMedia = 0x15;            // 8 bits
inline constexpr std::size_t kSectorsPerFat = 0x16;    // 16 bits; 0 on FAT32
inline constexpr std::size_t kSectorsPerTrack = 0x18;  // 16 bits
inline constexpr std::size_t kHeads = 0x1A;            // 16 bits
inline constexpr std::size_t kHiddenSectors = 0x1C;    // 32 bits
inline constexpr std::size_t kTotalSectors32 = 0x20;   // 32 bits
// The extended BPB of FAT12/16 (DOS 4.0 and later).
inline constexpr std::size_t kDriveNumber = 0x24;
inline constexpr std::size_t kExtendedSignature = 0x26;  // kExtendedSignatureValue
inline constexpr std::size_t kVolumeSerial = 0x27;       // 32 bits
inline constexpr std::size_t kVolumeLabel = 0x2B;        // 11 bytes
inline constexpr std::size_t kFileSystemType = 0x36;     // 8 bytes, informative only
inline constexpr std::size_t kBootCode = 0x3E;
inline constexpr std::uint8_t kExtendedSignatureValue = 0x29;
// FAT32 keeps its 32-bit FAT size where FAT12/16 keep the extended BPB.
inline constexpr std::size_t kFat32SectorsPerFat = 0x24;
// 0x55 0xAA ends a boot sector and an MBR.
inline constexpr std::size_t kBootSignature = 0x1FE;

inline constexpr std::size_t kSectorBytes = 512;  // the unit of MBR addresses

// ---- MBR partition table ----------------------------------------------
inline constexpr std::size_t kPartitionTable = 0x1BE;
inline constexpr std::size_t kPartitionEntryBytes = 16;
inline constexpr int kPartitionCount = 4;
inline constexpr std::size_t kPartitionStatus = 0;     // 0x00, or 0x80 when active
inline constexpr std::size_t kPartitionType = 4;
inline constexpr std::size_t kPartitionFirstSector = 8;   // 32 bits
inline constexpr std::size_t kPartitionSectorCount = 12;  // 32 bits

// ---- Directory entries -------------------------------------------------
inline constexpr std::size_t kEntryBytes = 32;
inline constexpr std::size_t kEntryName = 0;  // 11 bytes: 8 of name, 3 of extension, blank-padded
inline constexpr std::size_t kEntryAttributes = 11;
inline constexpr std::size_t kEntryTime = 22;          // 16 bits, last write
inline constexpr std::size_t kEntryDate = 24;          // 16 bits, last write
inline constexpr std::size_t kEntryFirstCluster = 26;  // 16 bits
inline constexpr std::size_t kEntrySize = 28;          // 32 bits

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
// A long-name fragment has these four bits set (under the mask 0x3F).
inline constexpr std::uint8_t kAttrLongName = 0x0F;

inline constexpr std::uint8_t kEntryEnd = 0x00;      // first name byte: no entries follow
inline constexpr std::uint8_t kEntryDeleted = 0xE5;  // first name byte: a free entry
inline constexpr std::uint8_t kEntryE5 = 0x05;       // first name byte standing for 0xE5

// A directory holds at most this many entries (its entry index is 16 bits).
inline constexpr std::uint32_t kMaxDirectoryEntries = 65536;

// ---- Clusters ----------------------------------------------------------
inline constexpr std::uint32_t kFirstDataCluster = 2;
// The FAT type follows from the number of data clusters alone.
inline constexpr std::uint32_t kMaxFat12Clusters = 4084;
inline constexpr std::uint32_t kMaxFat16Clusters = 65524;
// FAT values from these up end a chain.
inline constexpr std::uint32_t kFat12EndOfChain = 0xFF8;
inline constexpr std::uint32_t kFat16EndOfChain = 0xFFF8;

// ---- Standard floppy formats -------------------------------------------
// DOS's formats, all with 512-byte sectors, one reserved sector and two
// FATs. The four 5.25" double-density formats were made before the BPB
// existed (DOS 1.x); their media byte alone tells them apart.
struct FloppyFormat {
  int sizeKiB;
  std::uint8_t media;
  std::uint8_t sectorsPerCluster;
  std::uint16_t rootEntries;
  std::uint16_t sectorsPerFat;
  std::uint16_t sectorsPerTrack;
  std::uint16_t heads;
  std::uint16_t tracks;
  bool knownByMediaByte;  // recognisable without a BPB
};

inline constexpr FloppyFormat kFloppyFormats[] = {
    // KiB   media  spc root spf spt heads tracks  DOS 1.x
    {160, 0xFE, 1, 64, 1, 8, 1, 40, true},     // 5.25" single-sided, 8 sectors
    {180, 0xFC, 1, 64, 2, 9, 1, 40, true},     // 5.25" single-sided, 9 sectors
    {320, 0xFF, 2, 112, 1, 8, 2, 40, true},    // 5.25" double-sided, 8 sectors
    {360, 0xFD, 2, 112, 2, 9, 2, 40, true},    // 5.25" double-sided, 9 sectors
    {720, 0xF9, 2, 112, 3, 9, 2, 80, false},   // 3.5" double density
    {1200, 0xF9, 1, 224, 7, 15, 2, 80, false}, // 5.25" high density
    {1440, 0xF0, 1, 224, 9, 18, 2, 80, false}, // 3.5" high density
    {2880, 0xF0, 2, 240, 9, 36, 2, 80, false}, // 3.5" extra density
};
inline constexpr std::uint16_t kFloppyReservedSectors = 1;
inline constexpr std::uint8_t kFloppyFatCount = 2;

inline constexpr std::uint32_t TotalSectors(const FloppyFormat& f) {
  return static_cast<std::uint32_t>(f.sizeKiB) * 1024 / kSectorBytes;
}

// The format of that size, or null.
const FloppyFormat* FindFloppyFormat(int sizeKiB);

// ---- Little-endian fields (text/little_endian.h) ------------------------
using ::varno::Le16;
using ::varno::Le32;
using ::varno::PutLe16;
using ::varno::PutLe32;

}  // namespace fat
}  // namespace varno

#endif  // VARNO_IMAGES_FAT_FORMAT_H_

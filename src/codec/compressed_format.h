// The compressed file of a distribution disk:
//
//   offset 0, 10 bytes   the signature 0x0D 0x0A 0x1A "QVZIP10"
//   offset 10 to end     one imploded data stream (codec/implode_codes.h)
//
// Nothing else: no expanded length, name, date or checksum. The stream's end
// code marks its end. The signature alone decides whether a file is
// expanded; it is compared byte for byte, letter case included. By custom
// the file is stored under the installed name with its last character
// replaced by '$' (FILE.EXE as FILE.EX$).
//
// Plain C++ with no host calls, so that every program that reads or writes
// these files can share it.

#ifndef VARNO_CODEC_COMPRESSED_FORMAT_H_
#define VARNO_CODEC_COMPRESSED_FORMAT_H_

#include <array>
#include <cstddef>

namespace varno {

inline constexpr std::size_t kCompressedHeaderSize = 10;
inline constexpr std::array<unsigned char, kCompressedHeaderSize> kCompressedHeader = {
    0x0D, 0x0A, 0x1A, 'Q', 'V', 'Z', 'I', 'P', '1', '0'};
// The signature under the name the file format's description gives it.
inline constexpr const auto& Header = kCompressedHeader;

}  // namespace varno

#endif  // VARNO_CODEC_COMPRESSED_FORMAT_H_

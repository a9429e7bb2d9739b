// SHA-256 (FIPS 180-4), the digest that records written before XXH3-128
// (xxh3_digest.h) hold of each file: an uninstallation of such a record
// checks its files by it. Nothing new is hashed with it. Blocks are compressed with the processor's SHA instructions where
// it has them (x86 SHA extensions, found at run time), else in portable
// code; both give the same digest.

#ifndef VARNO_RECORD_SHA256_H_
#define VARNO_RECORD_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varno {

class Sha256 {
 public:
  Sha256() { Reset(); }

  void Update(const void* bytes, std::size_t count);
  // The digest of everything given, as 64 lower-case hex digits; the
  // object starts again afterwards.
  std::string HexDigest();

  // Whether blocks go through the processor's SHA instructions here, and
  // turning that off (tests compare both ways).
  static bool UsesShaInstructions();
  static void UseShaInstructions(bool use);

 private:
  void Reset();

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_;  // bytes waiting for a whole block
  std::size_t waiting_ = 0;
  std::uint64_t length_ = 0;  // bytes given in all
};

// The digest of `bytes` in one call.
std::string Sha256Hex(const void* bytes, std::size_t count);

}  // namespace varno

#endif  // VARNO_RECORD_SHA256_H_

// SHA-256 digests of what an installation wrote, so that an uninstallation
// can tell a file still as it was written from one changed since. The
// digest is libcrypto's (OpenSSL), which uses the processor's SHA
// instructions where it has them.

#ifndef VARNO_RECORD_SHA256_H_
#define VARNO_RECORD_SHA256_H_

#include <cstddef>
#include <string>

namespace varno {

class Sha256 {
 public:
  Sha256();

  void Update(const void* bytes, std::size_t count);
  // The digest of everything given, as 64 lower-case hex digits; the
  // object starts again afterwards.
  std::string HexDigest();

 private:
  // libcrypto's SHA256_CTX, held here whole: a digest per installed file
  // must cost no allocation and no lookup of the algorithm.
  alignas(8) unsigned char state_[112];
};

// The digest of `bytes` in one call.
std::string Sha256Hex(const void* bytes, std::size_t count);

}  // namespace varno

#endif  // VARNO_RECORD_SHA256_H_

// SHA-256 digests of what an installation wrote, so that an uninstallation
// can tell a file still as it was written from one changed since. The
// digest is the C library of OpenSSL's (libcrypto), which uses the
// processor's SHA instructions where it has them.

#ifndef VARNO_RECORD_SHA256_H_
#define VARNO_RECORD_SHA256_H_

#include <cstddef>
#include <memory>
#include <string>

namespace varno {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void Update(const void* bytes, std::size_t count);
  // The digest of everything given, as 64 lower-case hex digits; the
  // object starts again afterwards.
  std::string HexDigest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of `bytes` in one call.
std::string Sha256Hex(const void* bytes, std::size_t count);

}  // namespace varno

#endif  // VARNO_RECORD_SHA256_H_

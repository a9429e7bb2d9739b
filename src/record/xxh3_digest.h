// XXH3-128 (libxxhash) of what an installation wrote, so that an
// uninstallation can tell a file still as it was written from one changed
// since. It asks only that question of a file the user owns, not one of
// trust against an adversary, and at about twenty times the speed of
// SHA-256 it adds little to a copy whose bytes it sees as they pass. The
// digest is written as the 32 lower-case hex digits of its canonical
// (big-endian) form, as xxh128sum prints it.

#ifndef VARNO_RECORD_XXH3_DIGEST_H_
#define VARNO_RECORD_XXH3_DIGEST_H_

#include <cstddef>
#include <memory>
#include <string>

namespace varno {

class Xxh3Digest {
 public:
  // The library's state is made with the first bytes: a digest that is
  // never given any costs nothing.
  Xxh3Digest() = default;
  // Moved from, it is empty; Update and HexDigest make it anew.
  Xxh3Digest(Xxh3Digest&&) noexcept = default;
  Xxh3Digest& operator=(Xxh3Digest&&) noexcept = default;

  void Update(const void* bytes, std::size_t count);
  // The digest of everything given; the object starts again afterwards.
  std::string HexDigest();

 private:
  struct Free {
    void operator()(void* state) const;
  };
  void Make();
  std::unique_ptr<void, Free> state_;  // the library's XXH3_state_t, opaque here
};

// The digest of `bytes` in one call.
std::string Xxh3Hex(const void* bytes, std::size_t count);

}  // namespace varno

#endif  // VARNO_RECORD_XXH3_DIGEST_H_

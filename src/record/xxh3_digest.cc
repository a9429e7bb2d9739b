#include "record/xxh3_digest.h"

#include <xxhash.h>

#include <new>

namespace varno {
namespace {

std::string Hex(const XXH128_hash_t& hash) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, hash);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * sizeof canonical.digest);
  for (unsigned char byte : canonical.digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

XXH3_state_t* StateOf(void* state) { return static_cast<XXH3_state_t*>(state); }

}  // namespace

// The library's state (about 600 bytes, 64-byte aligned, its layout the
// library's own business) is made by the library, once per digest.
void Xxh3Digest::Free::operator()(void* state) const { XXH3_freeState(StateOf(state)); }

void Xxh3Digest::Make() {
  XXH3_state_t* state = XXH3_createState();
  if (state == nullptr) throw std::bad_alloc();
  XXH3_128bits_reset(state);
  state_.reset(state);
}

void Xxh3Digest::Update(const void* bytes, std::size_t count) {
  if (!state_) Make();
  if (count > 0) XXH3_128bits_update(StateOf(state_.get()), bytes, count);
}

std::string Xxh3Digest::HexDigest() {
  if (!state_) Make();
  const std::string text = Hex(XXH3_128bits_digest(StateOf(state_.get())));
  XXH3_128bits_reset(StateOf(state_.get()));
  return text;
}

std::string Xxh3Hex(const void* bytes, std::size_t count) {
  return Hex(XXH3_128bits(bytes, count));
}

}  // namespace varno

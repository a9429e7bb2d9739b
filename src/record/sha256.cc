// The low-level digest functions are deprecated in OpenSSL 3 in favour of
// EVP, whose per-digest context costs an allocation and a lookup of the
// algorithm, several times the work of hashing a 4 KiB file; they remain
// part of OpenSSL 3's interface and take the same SHA instructions.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "record/sha256.h"

#include <openssl/sha.h>

namespace varno {
namespace {

static_assert(sizeof(SHA256_CTX) <= 112, "SHA256_CTX fits the state Sha256 holds");

SHA256_CTX* Context(unsigned char* state) { return reinterpret_cast<SHA256_CTX*>(state); }

}  // namespace

Sha256::Sha256() { SHA256_Init(Context(state_)); }

void Sha256::Update(const void* bytes, std::size_t count) {
  if (count != 0) SHA256_Update(Context(state_), bytes, count);
}

std::string Sha256::HexDigest() {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, Context(state_));
  SHA256_Init(Context(state_));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * SHA256_DIGEST_LENGTH, '0');
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

std::string Sha256Hex(const void* bytes, std::size_t count) {
  Sha256 digest;
  digest.Update(bytes, count);
  return digest.HexDigest();
}

}  // namespace varno

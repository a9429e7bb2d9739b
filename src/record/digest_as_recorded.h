// The digest a file has now, of the kind its record line holds: XXH3-128,
// or SHA-256 in a record written before XXH3 was taken. A line with
// neither matches no file.

#ifndef VARNO_RECORD_DIGEST_AS_RECORDED_H_
#define VARNO_RECORD_DIGEST_AS_RECORDED_H_

#include <cstddef>

#include "record/install_record.h"
#include "record/sha256.h"
#include "record/xxh3_digest.h"

namespace varno {

class DigestAsRecorded {
 public:
  explicit DigestAsRecorded(const InstallEvent& e) : e_(e), sha256_(e.xxh3.empty()) {}
  void Update(const void* bytes, std::size_t count) {
    if (sha256_) {
      sha_.Update(bytes, count);
    } else {
      xxh3_.Update(bytes, count);
    }
  }
  bool Matches() {
    if (!sha256_) return xxh3_.HexDigest() == e_.xxh3;
    return !e_.sha256.empty() && sha_.HexDigest() == e_.sha256;
  }
  // Whether `bytes` are the whole file, given at once.
  bool MatchesWhole(const void* bytes, std::size_t count) const {
    if (!sha256_) return Xxh3Hex(bytes, count) == e_.xxh3;
    return !e_.sha256.empty() && Sha256Hex(bytes, count) == e_.sha256;
  }

 private:
  const InstallEvent& e_;
  bool sha256_;
  Xxh3Digest xxh3_;
  Sha256 sha_;
};

}  // namespace varno

#endif  // VARNO_RECORD_DIGEST_AS_RECORDED_H_

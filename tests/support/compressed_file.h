// A compressed file's bytes, signature and all, made from plain bytes by
// our encoder: for tests that install one.

#ifndef VARNO_TESTS_SUPPORT_COMPRESSED_FILE_H_
#define VARNO_TESTS_SUPPORT_COMPRESSED_FILE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "codec/memory_stream.h"

namespace varno::testing {

inline std::string CompressedFile(const std::string& plain) {
  BytesReader in(plain);
  BytesWriter out;
  out.bytes.assign(kCompressedHeader.begin(), kCompressedHeader.end());
  auto work = std::make_unique<ImplodeWorkArea>();
  EXPECT_TRUE(CompressStream(in, out, work.get(), kLiteralCodingBinary, 4096));
  return out.bytes;
}

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_COMPRESSED_FILE_H_

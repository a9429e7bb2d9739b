/*
 * Runs explode over a reader and a writer through two callbacks sharing one ExpansionContext,
 * whose flags carry failures the codec's own result cannot show.
 */
#include "codec/compressed_stream.h"

#include <cstring>

#include "codec/compressed_format.h"

namespace varno {

std::uint16_t READBUF(unsigned char* buffer, std::uint16_t& count, void* context) {
  auto& stream = *static_cast<ExpansionContext*>(context);
  // A failed write will not get better: stop feeding the codec.
  if (stream.readFailed || stream.writeFailed) return 0;
  const long got = stream.fh1->Read(buffer, count);
  // A count above the request fails like -1, so the 16-bit cast below loses nothing.
  if (got < 0 || got > count) {
    stream.readFailed = true;
    return 0;
  }
  return static_cast<std::uint16_t>(got);
}

void WRITEBUF(const unsigned char* buffer, std::uint16_t& count, void* context) {
  auto& stream = *static_cast<ExpansionContext*>(context);
  if (stream.writeFailed) return;
  if (!stream.fh2->Write(buffer, count)) stream.writeFailed = true;
}

ExpansionOutcome ExpandStream(StreamReader& in, StreamWriter& out, void* workArea) {
  ExpansionContext context{&in, &out, false, false};
  ExpansionOutcome outcome;
  outcome.result = explode(READBUF, WRITEBUF, workArea, &context);
  // WRITEBUF returns nothing, so explode can report kComplete after a failed write; ok() needs
  // these flags too.
  outcome.readFailed = context.readFailed;
  outcome.writeFailed = context.writeFailed;
  return outcome;
}

bool StartsWithSignature(const unsigned char* bytes, std::size_t size) {
  // Size is tested first, so memcmp never reads past a shorter input: 9 bytes give false.
  return size >= kCompressedHeaderSize &&
         std::memcmp(bytes, kCompressedHeader.data(), kCompressedHeaderSize) == 0;
}

}  // namespace varno

// The encoding half of the stream adapter, apart from the decoding half so
// that setup.exe, which only expands, does not carry the encoder.

#include "codec/compressed_stream.h"

namespace varno {

bool CompressStream(StreamReader& in, StreamWriter& out, void* workArea, unsigned literalCoding,
                    unsigned dictionarySize) {
  ExpansionContext context{&in, &out, false, false};
  const ImplodeResult result =
      implode(READBUF, WRITEBUF, workArea, &context, literalCoding, dictionarySize);
  return result == ImplodeResult::kComplete && !context.readFailed && !context.writeFailed;
}

}  // namespace varno

// The one adapter between the codec and a program's files. A program hands
// the decoder (or the encoder) a StreamReader and a StreamWriter; READBUF
// and WRITEBUF, the codec's callbacks, move the bytes between them. varno's
// copy, setup.exe and varno-kit all expand through it, each with readers
// and writers over its own kind of file.
//
// What the callbacks guarantee: a failed read ends the input (the decoder
// sees 0 bytes, never an error count); a failed write marks the stream
// failed, no later chunk is written, and the input is no longer read. A
// stream the decoder finished still fails when a read or write failed.

#ifndef VARNO_CODEC_COMPRESSED_STREAM_H_
#define VARNO_CODEC_COMPRESSED_STREAM_H_

#include <cstddef>
#include <cstdint>

#include "codec/explode.h"
#include "codec/implode.h"

namespace varno {

// Where the codec's input comes from.
class StreamReader {
 public:
  virtual ~StreamReader() = default;
  // Places up to `count` bytes in `buffer`: the number placed, 0 at the end
  // of the input (also when the reader wants the stream to stop, as a
  // cancelled copy does), or -1 when the read failed.
  virtual long Read(unsigned char* buffer, std::size_t count) = 0;
};

// Where the codec's output goes.
class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  // Takes all `count` bytes; false when they could not all be stored.
  virtual bool Write(const unsigned char* data, std::size_t count) = 0;
};

// The state of one run of the codec, handed to READBUF and WRITEBUF as their
// context.
struct ExpansionContext {
  StreamReader* fh1 = nullptr;  // the input
  StreamWriter* fh2 = nullptr;  // the output
  bool readFailed = false;
  bool writeFailed = false;
};

// The codec's read callback: at most `count` bytes from fh1.
std::uint16_t READBUF(unsigned char* buffer, std::uint16_t& count, void* context);
// The codec's write callback: `count` bytes to fh2.
void WRITEBUF(const unsigned char* buffer, std::uint16_t& count, void* context);

// How one expansion ended.
struct ExpansionOutcome {
  ExplodeResult result = ExplodeResult::kInputEnded;
  bool readFailed = false;
  bool writeFailed = false;
  bool ok() const { return result == ExplodeResult::kComplete && !readFailed && !writeFailed; }
};

// Expands the imploded stream that `in` delivers (positioned after the
// signature) into `out`, with the caller's work area (at least
// kExplodeWorkAreaSize bytes).
ExpansionOutcome ExpandStream(StreamReader& in, StreamWriter& out, void* workArea);

// Compresses everything `in` delivers into one imploded stream on `out`
// (no signature), with the caller's work area (kImplodeWorkAreaSize bytes).
// False when the arguments are refused or a read or write failed.
bool CompressStream(StreamReader& in, StreamWriter& out, void* workArea, unsigned literalCoding,
                    unsigned dictionarySize);

// Whether `bytes` (at least `size` of them) begin with the compressed-file
// signature.
bool StartsWithSignature(const unsigned char* bytes, std::size_t size);

}  // namespace varno

#endif  // VARNO_CODEC_COMPRESSED_STREAM_H_

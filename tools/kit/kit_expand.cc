// varno-kit expand IN OUT: expands a compressed file (the signature and an
// imploded stream) into OUT.  OUT appears only when the whole stream has
// been expanded.  Exit 0 on success, 1 on failure, 2 on bad usage.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "kit/commands.h"
#include "kit/kit_codec_files.h"

namespace varno::kit {
namespace {

// Prints the message and returns the exit code for failure, so that Expand can leave with a single
// return statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "varno-kit expand: %s\n", message.c_str());
  return 1;
}

// The switch has no default, which lets a compiler warn when an enumerator is added; the last
// return covers values outside the list.
const char* Describe(ExplodeResult r) {
  switch (r) {
    case ExplodeResult::kComplete: return "complete";
    case ExplodeResult::kBadDictionarySize: return "bad dictionary size";
    case ExplodeResult::kBadLiteralCoding: return "bad literal coding";
    case ExplodeResult::kBadData: return "bad data";
    case ExplodeResult::kInputEnded: return "truncated: the data ends before its end code";
  }
  return "unknown failure";
}

}  // namespace

int Expand(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 2) return UsageError("expand", "give IN and OUT");
  const std::string in_path = argv[0];
  const std::string out_path = argv[1];
  // Creating OUT must not destroy IN. Equal text is caught first, and SameFile is asked about
  // paths that are spelled differently.
  if (in_path == out_path || SameFile(in_path, out_path)) {
    return Fail("the output would replace the input '" + in_path + "'");
  }

  InputFile in;
  if (Problem opened = in.Open(in_path); !opened.ok()) return Fail(opened.message());
  unsigned char head[kCompressedHeaderSize];
  // Reading the header also moves the input to the first byte of the stream, where ExpandStream
  // must begin.
  if (!in.ReadExactly(head, sizeof head) || !StartsWithSignature(head, sizeof head)) {
    // The error number tells a failed read from a file that is merely too short or lacks the
    // signature.
    if (in.error_number() != 0) {
      return Fail("cannot read '" + in_path + "': " + std::strerror(in.error_number()));
    }
    return Fail("'" + in_path + "' is not a compressed file: it does not begin with the signature");
  }

  OutputFile out;
  // Created only after the signature check, so a file of another kind is refused before any output
  // is started.
  if (Problem created = out.Create(out_path); !created.ok()) return Fail(created.message());
  auto work = std::make_unique<ExplodeWorkArea>();
  ProgressBar progress("expanding", in.size());
  in.progress = &progress;
  const ExplodeResult r = ExpandStream(in, out, work.get()).result;
  progress.Finish();
  // Checked before the decoder's result, since a failed read could otherwise be blamed on the
  // data.
  if (in.error_number() != 0) {
    return Fail("cannot read '" + in_path + "': " + std::strerror(in.error_number()));
  }
  if (r != ExplodeResult::kComplete) {
    return Fail("'" + in_path + "' cannot be expanded: " + Describe(r));
  }
  // The returns above leave the output uncommitted; this must stay after both checks.
  if (Problem committed = out.Commit(); !committed.ok()) return Fail(committed.message());
  std::printf("%s -> %s: %llu bytes expanded to %llu\n", in_path.c_str(), out_path.c_str(),
              static_cast<unsigned long long>(in.size()),
              static_cast<unsigned long long>(out.written()));
  return 0;
}

}  // namespace varno::kit

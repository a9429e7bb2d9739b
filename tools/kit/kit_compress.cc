// varno-kit compress [--binary|--ascii|--auto] [--dict 1024|2048|4096] IN [OUT]:
// writes IN as a compressed file, the signature followed by one imploded
// stream.  OUT defaults to IN with its last character replaced by '$'.
// --binary stores literals plain, --ascii codes them for text, and --auto
// (the default) encodes both ways and keeps the smaller.  The dictionary
// defaults to 4096 bytes.  Exit 0 on success, 1 on failure, 2 on bad usage.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "kit/commands.h"
#include "kit/kit_codec_files.h"

namespace varno::kit {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "varno-kit compress: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) { return UsageError("compress", message); }

const char* CodingName(unsigned coding) {
  return coding == kLiteralCodingAscii ? "ascii" : "binary";
}

// Encodes `in` from its start into a new temporary output for `out_path`.
bool Encode(InputFile& in, const std::string& out_path, unsigned coding,
            unsigned dictionary, const std::string& label, ImplodeWorkArea* work,
            OutputFile* out, std::string* error) {
  if (!in.Rewind(error) || !out->Create(out_path, error)) return false;
  out->Write(kCompressedHeader.data(), kCompressedHeader.size());
  ProgressBar progress(label, in.size());
  in.progress = &progress;
  CompressStream(in, *out, work, coding, dictionary);
  in.progress = nullptr;
  progress.Finish();
  if (in.error_number() != 0) {
    *error = "cannot read '" + in.path() + "': " + std::strerror(in.error_number());
    out->Discard();
    return false;
  }
  return true;
}

}  // namespace

int Compress(int argc, char** argv) {
  enum { kBinary, kAscii, kAuto } mode = kAuto;
  bool mode_given = false;
  unsigned dictionary = 4096;
  std::vector<std::string> names;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--binary" || arg == "--ascii" || arg == "--auto") {
      const auto m = arg == "--binary" ? kBinary : arg == "--ascii" ? kAscii : kAuto;
      if (mode_given && m != mode) return Usage("choose one of --binary, --ascii and --auto");
      mode = m;
      mode_given = true;
    } else if (arg == "--dict" || arg.rfind("--dict=", 0) == 0) {
      std::string value;
      if (arg == "--dict") {
        if (i + 1 == argc) return Usage("--dict needs a size");
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      if (value != "1024" && value != "2048" && value != "4096") {
        return Usage("dictionary size must be 1024, 2048 or 4096, not '" + value + "'");
      }
      dictionary = static_cast<unsigned>(std::stoul(value));
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return Usage("unknown option '" + arg + "'");
    } else if (arg == "--") {
      for (++i; i < argc; ++i) names.push_back(argv[i]);
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty() || names.size() > 2) return Usage("give IN and optionally OUT");

  const std::string in_path = names[0];
  std::string out_path;
  if (names.size() == 2) {
    out_path = names[1];
  } else {
    out_path = in_path;
    if (out_path.back() == '/') return Fail("'" + in_path + "' is not a file name");
    out_path.back() = '$';
  }
  if (out_path == in_path || SameFile(in_path, out_path)) {
    return Fail("the output would replace the input '" + in_path + "'; give OUT");
  }

  InputFile in;
  std::string error;
  if (!in.Open(in_path, &error)) return Fail(error);
  auto work = std::make_unique<ImplodeWorkArea>();

  std::vector<unsigned> codings;
  if (mode != kAscii) codings.push_back(kLiteralCodingBinary);
  if (mode != kBinary) codings.push_back(kLiteralCodingAscii);

  // With --auto both encodings are written and the larger one is dropped.
  OutputFile outputs[2];
  int best = -1;
  for (std::size_t k = 0; k < codings.size(); ++k) {
    std::string label = "compressing";
    if (codings.size() > 1) label += std::string(" (") + CodingName(codings[k]) + ")";
    if (!Encode(in, out_path, codings[k], dictionary, label, work.get(), &outputs[k], &error)) {
      return Fail(error);
    }
    if (best < 0 || outputs[k].written() < outputs[best].written()) {
      if (best >= 0) outputs[best].Discard();
      best = static_cast<int>(k);
    } else {
      outputs[k].Discard();
    }
  }
  const std::uint64_t packed = outputs[best].written();
  if (!outputs[best].Commit(&error)) return Fail(error);

  const double percent = in.size() == 0 ? 100.0 : 100.0 * packed / in.size();
  std::printf("%s -> %s: %llu bytes to %llu (%.1f%%), %s literals, %u-byte dictionary\n",
              in_path.c_str(), out_path.c_str(), static_cast<unsigned long long>(in.size()),
              static_cast<unsigned long long>(packed), percent, CodingName(codings[best]),
              dictionary);
  return 0;
}

}  // namespace varno::kit

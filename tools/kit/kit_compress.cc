// varno-kit compress [--binary|--ascii|--auto] [--dict 1024|2048|4096] [-f]
//                    IN [OUT] | -d DIR IN...:
// writes IN as a compressed file, the signature followed by one imploded
// stream.  OUT defaults to IN with its last character replaced by '$'; with
// -d, each IN goes to DIR under that name.  An existing output is replaced
// only with -f, and an output larger than its input is said.
// --binary stores literals plain, --ascii codes them for text, and --auto
// (the default) encodes both ways and keeps the smaller.  The dictionary
// defaults to 4096 bytes.  Exit 0 on success, 1 on failure, 2 on bad usage.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "kit/commands.h"
#include "kit/kit_codec_files.h"
#include "kit/kit_options.h"

namespace varno::kit {
namespace {

// Returns exit status 1, so a caller can report and leave in one statement: return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "varno-kit compress: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) { return UsageError("compress", message); }

const char* CodingName(unsigned coding) {
  return coding == kLiteralCodingAscii ? "ascii" : "binary";
}

// Encodes `in` from its start into a new temporary output for `out_path`.
Problem Encode(InputFile& in, const std::string& out_path, unsigned coding,
               unsigned dictionary, const std::string& label, ImplodeWorkArea* work,
               OutputFile* out) {
  if (Problem rewound = in.Rewind(); !rewound.ok()) return rewound;
  if (Problem created = out->Create(out_path); !created.ok()) return created;
  out->Write(kCompressedHeader.data(), kCompressedHeader.size());
  ProgressBar progress(label, in.size());
  in.progress = &progress;
  CompressStream(in, *out, work, coding, dictionary);
  in.progress = nullptr;
  progress.Finish();
  if (in.error_number() != 0) {
    out->Discard();
    return Problem::IoError("cannot read '" + in.path() + "': " + std::strerror(in.error_number()));
  }
  return Problem();
}

}  // namespace

namespace {

enum class Mode { kBinary, kAscii, kAuto };

// Compresses one file; the exit status of its part of the run.
int CompressOne(const std::string& in_path, const std::string& out_path, Mode mode,
                unsigned dictionary, bool force, ImplodeWorkArea* work) {
  if (out_path == in_path || SameFile(in_path, out_path)) {
    return Fail("the output would replace the input '" + in_path + "'; give OUT");
  }
  InputFile in;
  if (Problem opened = in.Open(in_path); !opened.ok()) return Fail(opened.message());
  // A file at the output's name is replaced only when asked: it may be the
  // only copy of something.
  struct stat st;
  if (!force && ::lstat(out_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    return Fail("'" + out_path + "' exists; -f replaces it");
  }

  std::vector<unsigned> codings;
  if (mode != Mode::kAscii) codings.push_back(kLiteralCodingBinary);
  if (mode != Mode::kBinary) codings.push_back(kLiteralCodingAscii);

  // With --auto both encodings are written and the larger one is dropped.
  OutputFile outputs[2];
  int best = -1;
  for (std::size_t k = 0; k < codings.size(); ++k) {
    std::string label = "compressing";
    if (codings.size() > 1) label += std::string(" (") + CodingName(codings[k]) + ")";
    if (Problem encoded = Encode(in, out_path, codings[k], dictionary, label, work, &outputs[k]);
        !encoded.ok()) {
      return Fail(encoded.message());
    }
    if (best < 0 || outputs[k].written() < outputs[best].written()) {
      if (best >= 0) outputs[best].Discard();
      best = static_cast<int>(k);
    } else {
      outputs[k].Discard();
    }
  }
  const std::uint64_t packed = outputs[best].written();
  if (Problem committed = outputs[best].Commit(); !committed.ok()) return Fail(committed.message());

  const double percent = in.size() == 0 ? 100.0 : 100.0 * packed / in.size();
  std::printf("%s -> %s: %llu bytes to %llu (%.1f%%), %s literals, %u-byte dictionary\n",
              in_path.c_str(), out_path.c_str(), static_cast<unsigned long long>(in.size()),
              static_cast<unsigned long long>(packed), percent, CodingName(codings[best]),
              dictionary);
  if (packed > in.size()) {
    std::fprintf(stderr,
                 "varno-kit compress: %s: the compressed file is larger than the file itself "
                 "(%.1f%%); stored plain, without flag C, it takes less room\n",
                 out_path.c_str(), percent);
  }
  return 0;
}

// IN with its last character replaced by '$', in `directory` when one is
// given; empty when IN names no file.
std::string DollarName(const std::string& in, const std::string& directory) {
  if (in.empty() || in.back() == '/') return {};
  std::string out = in;
  if (!directory.empty()) {
    const std::size_t slash = out.rfind('/');
    out = directory + "/" + (slash == std::string::npos ? out : out.substr(slash + 1));
  }
  out.back() = '$';
  return out;
}

}  // namespace

namespace {

// What the command line asks for.
struct CompressRequest {
  Mode mode = Mode::kAuto;
  bool modeGiven = false;
  unsigned dictionary = 4096;
  bool force = false;
  std::string directory;
  std::vector<std::string> names;
};

int SetMode(CompressRequest& request, Mode mode) {
  if (request.modeGiven && mode != request.mode) {
    return Usage("choose one of --binary, --ascii and --auto");
  }
  request.mode = mode;
  request.modeGiven = true;
  return 0;
}

constexpr Option<CompressRequest> kOptions[] = {
    {{.longName = "--binary", .shown = Shown::kOrNext},
     [](CompressRequest& r, std::string_view) { return SetMode(r, Mode::kBinary); }},
    {{.longName = "--ascii", .shown = Shown::kOrNext},
     [](CompressRequest& r, std::string_view) { return SetMode(r, Mode::kAscii); }},
    {{.longName = "--auto"},
     [](CompressRequest& r, std::string_view) { return SetMode(r, Mode::kAuto); }},
    {{.longName = "--dict",
      .takes = Takes::kValueOrAttached,
      .valueName = "1024|2048|4096",
      .needs = "a size"},
     [](CompressRequest& r, std::string_view value) {
       if (value != "1024" && value != "2048" && value != "4096") {
         return Usage("dictionary size must be 1024, 2048 or 4096, not '" + std::string(value) +
                      "'");
       }
       r.dictionary = static_cast<unsigned>(std::stoul(std::string(value)));
       return 0;
     }},
    {{.longName = "--force", .shortName = 'f'},
     [](CompressRequest& r, std::string_view) {
       r.force = true;
       return 0;
     }},
    {{.longName = "--directory",
      .shortName = 'd',
      .takes = Takes::kValue,
      .valueName = "DIR",
      .needs = "a directory",
      .valueNotEmpty = true,
      .shown = Shown::kInOperands},
     [](CompressRequest& r, std::string_view value) {
       r.directory = value;
       return 0;
     }},
};
constexpr auto kOptionNames = NamesOf(kOptions);

constexpr OptionReader<CompressRequest> kReader = {
    .command = "compress",
    .options = kOptions,
    .operand = [](CompressRequest& r, std::string_view name) {
      r.names.emplace_back(name);
      return 0;
    }};

// The (input, output) pairs the names stand for: IN OUT, IN, or with -d
// every name an input. An empty output means the input names no file.
std::vector<std::pair<std::string, std::string>> Jobs(const CompressRequest& request) {
  const std::vector<std::string>& names = request.names;
  std::vector<std::pair<std::string, std::string>> jobs;
  if (request.directory.empty() && names.size() == 2) {
    jobs.emplace_back(names[0], names[1]);
  } else {
    for (const std::string& in : names) jobs.emplace_back(in, DollarName(in, request.directory));
  }
  return jobs;
}

}  // namespace

int Compress(int argc, char** argv) {
  CompressRequest request;
  if (const int usage = ReadOptions(kReader, argc, argv, request); usage != 0) return usage;
  if (request.names.empty()) {
    return Usage(request.directory.empty() ? "give IN and optionally OUT" : "give IN...");
  }
  if (request.directory.empty() && request.names.size() > 2) {
    return Usage("several files need -d DIR for their outputs");
  }
  auto work = std::make_unique<ImplodeWorkArea>();
  int status = 0;
  for (const auto& [in, out] : Jobs(request)) {
    const int one = out.empty() ? Fail("'" + in + "' is not a file name")
                                : CompressOne(in, out, request.mode, request.dictionary,
                                              request.force, work.get());
    status = std::max(status, one);
  }
  return status;
}

std::span<const OptionName> CompressOptions() { return kOptionNames; }

}  // namespace varno::kit

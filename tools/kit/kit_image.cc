// varno-kit image DIR OUT.img [--size KIB] [--label LABEL] [--codepage N]:
// writes a FAT12 floppy image of a directory, so that distributions (and
// tests) can be given as disk images without root and without a floppy
// drive. Names and the label are written in code page N (default 850), as
// a machine of that code page writes them. OUT appears only when the whole
// image is written. Exit 0 on success, 1 on failure, 2 on bad usage.

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "images/fat_format.h"
#include "kit/commands.h"
#include "images/fat_image_writer.h"
#include "kit/kit_code_page.h"
#include "kit/kit_codec_files.h"
#include "kit/kit_options.h"

namespace varno::kit {
namespace {

int Usage(const std::string& message) { return UsageError("image", message); }

struct ImageRequest {
  std::vector<std::string> names;
  int sizeKiB = FatImageOptions().sizeKiB;
  std::string label;
  std::unique_ptr<CodePage> codePage;
};

constexpr Option<ImageRequest> kOptions[] = {
    {{.longName = "--size", .takes = Takes::kValue, .valueName = "KIB", .needs = "a value"},
     [](ImageRequest& r, std::string_view text) {
       // A size is a usage error unless it names a floppy format.
       const std::string value(text);
       const bool digits = !value.empty() && value.size() <= 5 &&
                           value.find_first_not_of("0123456789") == std::string::npos;
       if (!digits || fat::FindFloppyFormat(std::stoi(value)) == nullptr) {
         return Usage("--size takes 160, 180, 320, 360, 720, 1200, 1440 or 2880 (KiB), not '" +
                      value + "'");
       }
       r.sizeKiB = std::stoi(value);
       return 0;
     }},
    {{.longName = "--label", .takes = Takes::kValue, .valueName = "LABEL", .needs = "a value"},
     [](ImageRequest& r, std::string_view value) {
       r.label = value;
       return 0;
     }},
    {{.longName = "--codepage", .takes = Takes::kValue, .valueName = "N", .needs = "a value"},
     &SetCodePage<ImageRequest>},
};
constexpr auto kOptionNames = NamesOf(kOptions);

constexpr OptionReader<ImageRequest> kReader = {
    .command = "image",
    .options = kOptions,
    .operand = [](ImageRequest& r, std::string_view name) {
      r.names.emplace_back(name);
      return 0;
    }};

}  // namespace

std::span<const OptionName> ImageOptions() { return kOptionNames; }

int Image(int argc, char** argv) {
  ImageRequest request;
  if (const int usage = ReadOptions(kReader, argc, argv, request); usage != 0) return usage;
  const std::vector<std::string>& names = request.names;
  if (names.size() != 2) return Usage("give DIR and OUT.img");
  FatImageOptions options;
  options.sizeKiB = request.sizeKiB;
  options.codePage = request.codePage ? request.codePage.get() : &CodePage::Default();
  const std::string& label = request.label;
  bool complete = false;
  options.volumeLabel = options.codePage->FromUtf8(label, &complete);
  if (!complete) {
    return Usage("--label '" + label + "' has characters that code page " +
                 std::to_string(options.codePage->number()) + " cannot write");
  }

  std::string image;
  if (Problem built = BuildFatImageOfDirectory(names[0], options, &image); !built.ok()) {
    std::fprintf(stderr, "varno-kit image: %s\n", built.message().c_str());
    return 1;
  }
  if (Problem written = WriteWholeOutputFile(names[1], image); !written.ok()) {
    std::fprintf(stderr, "varno-kit image: %s\n", written.message().c_str());
    return 1;
  }
  std::printf("%s -> %s: a %d KiB floppy image\n", names[0].c_str(), names[1].c_str(),
              options.sizeKiB);
  return 0;
}

}  // namespace varno::kit

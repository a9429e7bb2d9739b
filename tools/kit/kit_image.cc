// varno-kit image DIR OUT.img [--size KIB] [--label LABEL] [--codepage N]:
// writes a FAT12 floppy image of a directory, so that distributions (and
// tests) can be given as disk images without root and without a floppy
// drive. Names and the label are written in code page N (default 850), as
// a machine of that code page writes them. OUT appears only when the whole
// image is written. Exit 0 on success, 1 on failure, 2 on bad usage.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "images/fat_format.h"
#include "kit/commands.h"
#include "images/fat_image_writer.h"
#include "kit/kit_code_page.h"
#include "kit/kit_codec_files.h"

namespace varno::kit {
namespace {

int Usage(const std::string& message) { return UsageError("image", message); }

}  // namespace

int Image(int argc, char** argv) {
  FatImageOptions options;
  std::vector<std::string> names;
  std::unique_ptr<CodePage> codePage;
  std::string label;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" || arg == "--label" || arg == "--codepage") {
      if (i + 1 == argc) return Usage(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--label") {
        label = value;
        continue;
      }
      if (arg == "--codepage") {
        codePage = CodePageOption(value.c_str());
        if (!codePage) return 2;
        continue;
      }
      // A size is a usage error unless it names a floppy format.
      const bool digits = !value.empty() && value.size() <= 5 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || fat::FindFloppyFormat(std::stoi(value)) == nullptr) {
        return Usage("--size takes 160, 180, 320, 360, 720, 1200, 1440 or 2880 (KiB), not '" +
                     value + "'");
      }
      options.sizeKiB = std::stoi(value);
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return Usage("unknown option '" + arg + "'");
    } else if (arg == "--") {
      for (++i; i < argc; ++i) names.push_back(argv[i]);
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) return Usage("give DIR and OUT.img");
  options.codePage = codePage ? codePage.get() : &CodePage::Default();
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

// varno-kit dump SCRIPT: the script model that the installer would load,
// as JSON. Exit 0 when the script is accepted, 1 when it is rejected (the
// model parsed so far is still printed), 2 when the file cannot be read.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "kit/commands.h"
#include "kit/kit_codec_files.h"
#include "script/script_json.h"
#include "script/script_sections.h"

namespace varno::kit {

namespace {

// The whole file, or false after saying on stderr why it cannot be read
// (also for a directory, which a stream would fail on only mid-read).
bool ReadWholeFile(const char* path, std::string& bytes) {
  InputFile in;
  std::string error;
  if (!in.Open(path, &error)) {
    std::fprintf(stderr, "varno-kit: %s\n", error.c_str());
    return false;
  }
  unsigned char chunk[32768];
  while (const std::uint16_t n = in.Read(chunk, sizeof chunk)) bytes.append(reinterpret_cast<char*>(chunk), n);
  if (in.error_number() != 0) {
    std::fprintf(stderr, "varno-kit: cannot read '%s': %s\n", path, std::strerror(in.error_number()));
    return false;
  }
  return true;
}

}  // namespace

int Dump(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: varno-kit dump SCRIPT\n");
    return 2;
  }
  std::string bytes;
  if (!ReadWholeFile(argv[0], bytes)) {
    return 2;
  }
  std::unique_ptr<ScriptModel> model = CreateScriptModel();
  if (!model) {
    std::fprintf(stderr, "varno-kit: out of memory\n");
    return 2;
  }
  MemoryByteSource source(bytes);
  const bool accepted = ParseScript(source, *model) != 0;
  if (accepted) {
    // What the loader does with an accepted script.
    model->ChooseDefaultDestination();
    model->ReserveSourcePath();
  }
  const std::string json = DumpScriptJson(*model, accepted);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return accepted ? 0 : 1;
}

}  // namespace varno::kit

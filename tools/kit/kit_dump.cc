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
  if (accepted) PrepareAcceptedScript(*model);  // as the loader does
  const std::string json = DumpScriptJson(*model, accepted);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return accepted ? 0 : 1;
}

}  // namespace varno::kit

// varno-kit dump SCRIPT [--codepage N]: the script model that the installer
// would load, as JSON, its texts byte for byte (each byte the code point of
// its value) or read in code page N. Exit 0 when the script is accepted, 1
// when it is rejected (the model parsed so far is still printed), 2 when the
// file cannot be read.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/commands.h"
#include "kit/kit_code_page.h"
#include "kit/kit_options.h"
#include "kit/kit_script_file.h"
#include "script/script_json.h"
#include "script/script_sections.h"

namespace varno::kit {

namespace {

struct DumpRequest {
  std::optional<std::string> script;
  std::unique_ptr<CodePage> codePage;
};

constexpr Option<DumpRequest> kOptions[] = {
    {{.longName = "--codepage", .takes = Takes::kValue, .valueName = "N"},
     &SetCodePage<DumpRequest>},
};
constexpr auto kOptionNames = NamesOf(kOptions);

constexpr OptionReader<DumpRequest> kReader = {
    .command = "dump",
    .options = kOptions,
    .operand = [](DumpRequest& r, std::string_view name) {
      if (r.script) return UsageError("dump", UnexpectedArgument(name));
      r.script = name;
      return 0;
    },
    .notAnOption = UnexpectedArgument};

}  // namespace

std::span<const OptionName> DumpOptions() { return kOptionNames; }

int Dump(int argc, char** argv) {
  DumpRequest request;
  if (const int usage = ReadOptions(kReader, argc, argv, request); usage != 0) return usage;
  if (!request.script) return UsageError("dump", "give SCRIPT");
  const char* script = request.script->c_str();
  const std::unique_ptr<CodePage>& codePage = request.codePage;
  ScriptFile source;
  if (Problem opened = source.Open(script); !opened.ok()) {
    std::fprintf(stderr, "varno-kit: %s\n", opened.message().c_str());
    return 2;
  }
  std::unique_ptr<ScriptModel> model = CreateScriptModel();
  if (!model) {
    std::fprintf(stderr, "varno-kit: out of memory\n");
    return 2;
  }
  const bool accepted = ParseScript(source, *model) != 0;
  if (source.error_number() != 0) {
    std::fprintf(stderr, "varno-kit: cannot read '%s': %s\n", script, std::strerror(source.error_number()));
    return 2;
  }
  if (accepted) PrepareAcceptedScript(*model);  // as the loader does
  const std::string json = DumpScriptJson(*model, accepted, codePage.get());
  std::fwrite(json.data(), 1, json.size(), stdout);
  return accepted ? 0 : 1;
}

}  // namespace varno::kit

// Fuzzes the script reader and the section parser with arbitrary files,
// plain and (through the scrambled mark) scrambled, and then everything a
// loaded model offers its readers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/script_json.h"
#include "script/script_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varno;
  ScriptModel model;
  MemoryByteSource source(std::span(data, size));
  const bool accepted = ParseScript(source, model) != 0;
  if (accepted) {
    PrepareAcceptedScript(model);
    std::string typed = "B:\\DISK2";
    model.StoreSourcePath(typed);
    // However full the script left the pool, the confirmed destination
    // has its room.
    model.SetDestinationDirectory("C:\\PROG");
    if (model.GetDestinationDirectory() != "C:\\PROG") __builtin_trap();
  }
  // Every table's records must stay within their tables and pool.
  const std::string json = DumpScriptJson(model, accepted);
  for (const CommentGroup& g : model.commentGroups) (void)model.PoolView(g.lines[0]);
  std::string out;
  model.GetSourcePath("", out);
  if (json.empty()) __builtin_trap();
  return 0;
}

// The script's manual page against the reader's own tables: every section
// header has its subsection, every [setup] key and flag letter its entry,
// and every limit the reader and the macros keep appears among the page's
// limits. A section, key, flag or limit added to the code without a word
// in the page fails here.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "desktop/macros.h"
#include "script/entry_flags.h"
#include "script/script_model.h"
#include "script/script_reader.h"
#include "script/script_scrambler.h"
#include "support/host_files.h"

namespace varno {
namespace {

std::string Page() { return testing::ReadHostFile(VARNO_DOC_DIR "/varno-script.5"); }

// The text of the page's section SH NAME, up to the next section.
std::string PageSection(const std::string& page, const std::string& name) {
  const std::string header = "\n.SH " + name + "\n";
  const std::size_t start = page.find(header);
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", start + header.size());
  return page.substr(start, end - start);
}

bool HasLine(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("[]\\^$.|?*+(){}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

TEST(ScriptPage, DescribesEverySectionKeyAndFlagTheReaderKnows) {
  const std::string page = Page();
  ASSERT_FALSE(page.empty());
  for (std::string_view header : kSectionHeaders) {
    EXPECT_TRUE(HasLine(page, "^\\.SS " + Escaped(header) + "$")) << header << " has no subsection";
  }
  for (std::string_view key : kSetupKeyNames) {
    EXPECT_TRUE(HasLine(page, "^\\.B " + std::string(key) + "$")) << key << " has no entry";
    EXPECT_NE(page.find("%" + std::string(key) + "%"), std::string::npos) << key << " as a macro";
  }
  const std::string flags = PageSection(page, "FLAGS");
  ASSERT_FALSE(flags.empty());
  for (const EntryFlag& flag : kEntryFlags) {
    EXPECT_TRUE(HasLine(flags, std::string("^\\.TP\n\\.B[IR]? ") + flag.letter))
        << "flag " << flag.letter << " (" << flag.meaning << ") has no entry";
  }
  EXPECT_NE(page.find("IniFileName:"), std::string::npos);
  EXPECT_NE(page.find("QVFOLD.ICO"), std::string::npos);
}

TEST(ScriptPage, NamesEveryLimit) {
  const std::string limits = PageSection(Page(), "LIMITS");
  ASSERT_FALSE(limits.empty());
  const struct {
    const char* what;
    long value;
  } kLimits[] = {
      {"line", static_cast<long>(kMaxLineLength)},
      {"setup", kMaxSetupLines},
      {"disks", kMaxDisks},
      {"directories", kMaxDirectories},
      {"apps", kMaxFileEntries},
      {"progman", kMaxProgramGroups},
      {"comment groups", kMaxCommentGroups},
      {"lines of a comment group", kMaxCommentLines},
      {"profile files", kMaxProfileFiles},
      {"groups of a profile file", kMaxProfileGroups},
      {"entries of a group", kMaxProfileEntries},
      {"flags", kMaxFlagsLength},
      {"file name", kMaxFileNameLength},
      {"directory key", kMaxDirectoryKeyLength},
      {"texts", kPoolLimit},
      {"scrambled record", static_cast<long>(kMaxRecordLength)},
      {"macros", kMaxMacroCalls},
      {"text with macros", static_cast<long>(kMacroTextLimit)},
  };
  for (const auto& limit : kLimits) {
    // The limit's tag line names what it bounds and its number.
    const std::regex tag("^\\.TP\n[^\n]*" + std::string(limit.what) + "[^\n]*: " +
                             std::to_string(limit.value) + "\\b",
                         std::regex::multiline | std::regex::icase);
    EXPECT_TRUE(std::regex_search(limits, tag)) << limit.what << " " << limit.value;
  }
}

}  // namespace
}  // namespace varno

// varno-kit check SCRIPT [--media DIR|IMAGE] [--codepage N]: what an author
// needs to know before shipping a script. Prints "FILE:LINE: warning: ..."
// for everything the installer would silently ignore or misread (bytes that
// are no character of the script's code page among them), "FILE: error:
// ..." for why it would reject the script, and with --media every file
// entry whose source file is missing from the disk's directory or image,
// looked for as the installer looks. Exit 0 when the installer would accept
// the script, 1 when not, 2 when it cannot be read.

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_utils.h"
#include "host/image_drive.h"
#include "host/name_folding.h"
#include "host/posix_host.h"
#include "kit/commands.h"
#include "kit/kit_code_page.h"
#include "kit/kit_codec_files.h"
#include "kit/kit_disks.h"
#include "kit/kit_options.h"
#include "kit/kit_product_check.h"
#include "kit/kit_report.h"
#include "kit/kit_script_file.h"
#include "kit/kit_size_fields.h"
#include "script/entry_flags.h"
#include "script/script_sections.h"
#include "text/ascii.h"

namespace varno::kit {

namespace {

bool StartsWithIgnoringCase(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() && EqualsIgnoringAsciiCase(line.substr(0, prefix.size()), prefix);
}

class Checker : public ScriptLineObserver {
 public:
  Checker(Report& report, const ScriptModel& model, const CodePage& codePage)
      : report_(report), model_(model), codePage_(codePage) {}

  void Warn(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    std::va_list args;
    va_start(args, format);
    report_.VWarn(line, format, args);
    va_end(args);
  }

  const ScriptLines& lines() const { return lines_; }

  void OnLine(const ScriptReader& reader, int section, bool taken) override {
    const std::string_view line = reader.Line();
    const int at = reader.lineNumber;
    ReportCut(reader);
    // Whether anything was cut off shows only with the next line: a line of
    // exactly 383 characters, or one followed by blanks or a comment, loses
    // nothing.
    if (reader.lineCut) cutLine_ = at;
    CheckBytes(at, line);
    CheckHeaderLike(at, section, line);
    CheckDroppedFields(at);
    if (section == kSectionNone) {
      Warn(at, "line before the first section header is ignored");
      return;
    }
    if (!taken) {
      WarnIgnored(at, section, line);
      return;
    }
    switch (section) {
      case kSectionSetup:
        CheckSetupLine(at, line);
        break;
      case kSectionDisks:
        lines_.disks.push_back(at);
        CheckNumber(at, "the disk's number", Field(line, 0));
        break;
      case kSectionComments:
        if (!line.empty() && line[0] == '@')
          CheckNumber(at, "comment group number", Field(line.substr(1), 0));
        break;
      case kSectionDirectories: {
        const DirectoryRecord& d = model_.directories[model_.directoryCount - 1];
        CheckLength(at, "directory key", d.key, kMaxDirectoryKeyLength);
        break;
      }
      case kSectionApps: {
        lines_.apps.push_back(at);
        CheckNumber(at, "disk number", Field(line, 0));
        CheckNumber(at, "size", Field(line, 8));
        const FileEntry& e = model_.fileEntries[model_.fileEntryCount - 1];
        CheckLength(at, "flags", e.flags, kMaxFlagsLength);
        CheckLength(at, "file name", e.file, kMaxFileNameLength);
        break;
      }
      case kSectionProgman:
        lines_.progman.push_back(at);
        break;
      case kSectionExec:
        lines_.exec = at;
        break;
      default:
        break;
    }
  }

  void OnEnd(const ScriptReader& reader) override {
    ReportCut(reader);
    if (reader.lostLastLine) Warn(reader.lineNumber, "the last line has no line end and is lost");
    if (reader.zeroInText) Warn(reader.physicalLine, "a zero byte ends the script here; the rest is ignored");
    if (reader.oversizedRecord) {
      std::printf("%s: error: a scrambled record is longer than 512 bytes\n", report_.file().c_str());
    }
  }

  // Checks that need the whole script: cross references.
  void CheckEntries() {
    for (std::size_t i = 0; i < model_.FileEntries().size(); ++i) {
      const FileEntry& e = model_.fileEntries[i];
      const int at = i < lines_.apps.size() ? lines_.apps[i] : 0;
      if (e.disk < 0 || e.disk >= model_.diskCount) {
        Warn(at, "disk number %d names no [disks] line (there are %d)", e.disk, model_.diskCount);
      }
      const std::string flags = model_.GetPoolString(e.flags);
      CheckFlagLetters(at, flags);
      CheckCommentFlag(at, flags);
      CheckOverwriteDigit(at, flags);
      CheckGroupFlags(at, flags);
      CheckDestination(at, model_.GetPoolString(e.destination));
      const std::string name = model_.GetPoolString(e.file);
      if (name.empty()) Warn(at, "the file entry has no file name; the copy would stop here");
    }
  }

 private:
  // Field `n` (from 0) of a line, empty when the line has fewer.
  static std::string_view Field(std::string_view line, std::size_t n) {
    for (; n > 0; --n) {
      const std::size_t separator = line.find(kFieldSeparator);
      if (separator == std::string_view::npos) return {};
      line.remove_prefix(separator + 1);
    }
    return line.substr(0, line.find(kFieldSeparator));
  }

  // A text field the pool's bound refused reads as empty: say so for every
  // one, on its line.
  void CheckDroppedFields(int at) {
    const std::size_t dropped = model_.DroppedStrings() - droppedSeen_;
    droppedSeen_ = model_.DroppedStrings();
    if (dropped == 1) {
      Warn(at, "a text field of this line is dropped: the string pool is full (%d bytes), "
               "so it reads as empty", kPoolLimit);
    } else if (dropped > 1) {
      Warn(at, "%zu text fields of this line are dropped: the string pool is full (%d bytes), "
               "so they read as empty", dropped, kPoolLimit);
    }
  }

  // A number field that the reader does not read as written: one that is
  // no number (letters after the digits, a blank before the minus sign), or
  // one outside the 16 bits the reader keeps (40000 reads as -25536).
  void CheckNumber(int at, const char* what, std::string_view field) {
    if (field.empty()) return;  // a missing number is 0, as meant
    const int value = ParseNumber(field);
    std::size_t i = field[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    std::int64_t written = 0;
    bool digits = false;
    bool huge = false;
    for (; i < field.size(); ++i) {
      const char c = field[i];
      if (c == ' ') continue;
      if (c < '0' || c > '9') break;
      digits = true;
      if (written > 1000000000) {
        huge = true;  // far outside 16 bits already; stop before it overflows
      } else {
        written = written * 10 + (c - '0');
      }
    }
    // A long field (the rest of a cut line) is shown by its start.
    constexpr std::size_t kShownLength = 24;
    const int shown = static_cast<int>(std::min(field.size(), kShownLength));
    const char* more = field.size() > kShownLength ? "..." : "";
    if (i < field.size() || !digits) {
      Warn(at, "%s '%.*s%s' is not a number; it reads as %d", what, shown, field.data(), more,
           value);
    } else if (huge || (negative ? -written : written) != value) {
      Warn(at, "%s %.*s%s reads as %d: numbers are kept in 16 bits (-32768 to 32767)", what, shown,
           field.data(), more, value);
    }
  }

  // Says what became of the rest of a line that was cut at 383 characters,
  // once the reader has handed out what follows it.
  void ReportCut(const ScriptReader& reader) {
    if (cutLine_ == 0) return;
    if (reader.lineNumber == cutLine_) {
      Warn(cutLine_, "line cut at 383 characters; the rest is read as a line of its own");
    } else if (reader.headerLine == cutLine_) {
      Warn(cutLine_, "line cut at 383 characters; the rest is read as a section header");
    }
    cutLine_ = 0;
  }

  void CheckHeaderLike(int at, int section, std::string_view line) {
    if (line.empty() || line[0] != '[') return;
    std::string_view trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    for (std::string_view header : kSectionHeaders) {
      if (!EqualsIgnoringAsciiCase(trimmed, header)) continue;
      const std::string h(header);
      if (section == kSectionIni) {
        Warn(at, "%s after [ini] is not a header: [ini] runs to the end and takes it as an application group",
             h.c_str());
      } else if (trimmed != line) {
        Warn(at, "blanks after %s spoil the header; it is read as a line of the section", h.c_str());
      } else if (trimmed != header) {
        Warn(at, "'%.*s' is not a header (headers are compared in lower case exactly)",
             static_cast<int>(line.size()), line.data());
      } else {
        Warn(at, "%s inside its own section is read as an ordinary line", h.c_str());
      }
      return;
    }
  }

  void WarnIgnored(int at, int section, std::string_view line) {
    switch (section) {
      case kSectionSetup:
        Warn(at, "[setup] line beyond the first %d is ignored", kMaxSetupLines);
        break;
      case kSectionDisks:
        Warn(at, "[disks] line beyond the limit of %d is ignored", kMaxDisks);
        break;
      case kSectionDirectories:
        Warn(at, "[directories] line beyond the limit of %d is ignored", kMaxDirectories);
        break;
      case kSectionApps:
        Warn(at, "[apps] line beyond the limit of %d is ignored", kMaxFileEntries);
        break;
      case kSectionProgman:
        Warn(at, "[progman] line beyond the limit of %d is ignored", kMaxProgramGroups);
        break;
      case kSectionExec:
        Warn(at, "only the first [exec] line is used; this one is ignored");
        break;
      case kSectionIni: {
        const int k = model_.profileFileIndex;
        if (StartsWithIgnoringCase(line, "IniFileName:")) {
          Warn(at, "profile file beyond the limit of %d is ignored, with its lines", kMaxProfileFiles);
        } else if (k < 0) {
          Warn(at, "[ini] line before the first IniFileName: line is ignored");
        } else if (k >= kMaxProfileFiles) {
          Warn(at, "[ini] line of an ignored profile file");
        } else {
          const ProfileFileRecord& f = model_.profileFiles[static_cast<std::size_t>(k)];
          if (line[0] == '[') {
            Warn(at, "application group beyond the limit of %d is ignored, with its entries", kMaxProfileGroups);
          } else if (f.groupCount < 0) {
            Warn(at, "[ini] entry before the first application group is ignored");
          } else if (f.groupCount >= kMaxProfileGroups) {
            Warn(at, "[ini] entry of an ignored application group");
          } else {
            Warn(at, "[ini] entry beyond the limit of %d per group is ignored", kMaxProfileEntries);
          }
        }
        break;
      }
      case kSectionComments: {
        const int g = model_.commentGroupIndex;
        if (line[0] == '@') {
          Warn(at, "comment group beyond the limit of %d is ignored, with its lines", kMaxCommentGroups);
        } else if (g < 0) {
          Warn(at, "comment text before the first @ line is ignored");
        } else if (g >= kMaxCommentGroups) {
          Warn(at, "comment text of an ignored comment group");
        } else {
          Warn(at, "comment line beyond the limit of %d per group is ignored", kMaxCommentLines);
        }
        break;
      }
      default:
        break;
    }
  }

  void CheckSetupLine(int at, std::string_view line) {
    int key = -1;
    for (std::size_t k = 0; k < kSetupKeyNames.size(); ++k) {
      if (StartsWithIgnoringCase(line, kSetupKeyNames[k])) {
        key = static_cast<int>(k);
        break;
      }
    }
    if (key < 0) {
      const std::string_view name = line.substr(0, line.find(kFieldSeparator));
      Warn(at, "[setup] key '%.*s' matches none; its value is stored as PACKAGENAME",
           static_cast<int>(name.size()), name.data());
      key = kPackageName;
    }
    const std::string name(kSetupKeyNames[static_cast<std::size_t>(key)]);
    if (setupSeen_[static_cast<std::size_t>(key)]) {
      Warn(at, "[setup] key %s is given twice; the last value counts and a line is used up", name.c_str());
    }
    setupSeen_[static_cast<std::size_t>(key)] = true;
  }

  void CheckLength(int at, const char* what, StringIndex index, int limit) {
    const std::size_t length = model_.PoolView(index).size();
    if (length > static_cast<std::size_t>(limit)) {
      Warn(at, "%s is %zu characters long; at most %d are read", what, length, limit);
    }
  }

  // A letter that no part of the installation acts on is most likely a
  // typing error; the character after an I is a group key, any character.
  void CheckFlagLetters(int at, const std::string& flags) {
    for (std::size_t i = 0; i < flags.size(); ++i) {
      const char c = flags[i];
      if (UpperChar(c) == 'I') {
        ++i;
        continue;
      }
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if ((letter && !IsEntryFlagLetter(c)) || (!letter && (c < '0' || c > '9'))) {
        Warn(at, "flag '%c' means nothing; it is ignored", c);
      }
    }
  }

  // Only the first W counts; a W with no number asks for comment 0.
  void CheckCommentFlag(int at, const std::string& flags) {
    const std::size_t w = flags.find_first_of("Ww");
    if (w == std::string::npos) return;
    const int number = ParseNumber(std::string_view(flags).substr(w + 1));
    if (number < 0) return;
    for (const CommentGroup& g : model_.CommentGroups()) {
      if (g.number == number) return;
    }
    const std::string_view after = std::string_view(flags).substr(w + 1);
    if (after.empty() || after[0] < '0' || after[0] > '9') {
      // Also the W of an IkW flag (a Windows program): only the first W counts.
      Warn(at, "flag W with no number asks for comment group 0, which no @0 line starts");
    } else {
      Warn(at, "flag W%d names no comment group", number);
    }
  }

  // The copy list takes the first number that does not follow a W as the
  // follow count of an entry it includes (R, or a chosen D), so the digit
  // of an O2 or O3 rule counts as one too when no number comes before it.
  void CheckOverwriteDigit(int at, const std::string& flags) {
    if (flags.find_first_of("RrDd") == std::string::npos) return;
    bool afterW = false;
    for (std::size_t i = 0; i < flags.size();) {
      const char c = UpperChar(flags[i]);
      if (c < '0' || c > '9') {
        afterW = c == 'W';
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < flags.size() && flags[i] >= '0' && flags[i] <= '9') ++i;
      if (afterW) continue;
      const int follow = ParseNumber(std::string_view(flags).substr(start));
      if (follow <= 0) continue;
      if (start > 0 && UpperChar(flags[start - 1]) == 'O') {
        Warn(at, "digit after O also counts as a follow count: the next %d entries are copied with this one",
             follow);
      }
      return;
    }
  }

  void CheckGroupFlags(int at, const std::string& flags) {
    for (std::size_t i = 0; i + 1 < flags.size(); ++i) {
      if (UpperChar(flags[i]) != 'I') continue;
      const char k = flags[i + 1];
      bool found = false;
      for (const ProgramGroupRecord& g : model_.ProgramGroups()) {
        const std::string_view key = model_.PoolView(g.key);
        if (!key.empty() && key[0] == k) found = true;
      }
      if (!found) Warn(at, "flag I%c names no [progman] group", k);
    }
  }

  void CheckDestination(int at, const std::string& code) {
    const std::size_t digit = code.find_first_of("0123456789");
    if (digit != std::string::npos && code[digit] >= '2') {
      bool found = false;
      for (const DirectoryRecord& d : model_.Directories()) {
        const std::string_view key = model_.PoolView(d.key);
        if (!key.empty() && key[0] == code[digit]) found = true;
      }
      if (!found) Warn(at, "destination code '%s' names directory %c, which [directories] lacks", code.c_str(),
                       code[digit]);
    }
    const std::size_t letter = code.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (letter != std::string::npos) {
      const std::string_view rest = std::string_view(code).substr(letter);
      bool found = false;
      for (const DirectoryRecord& d : model_.Directories()) {
        const std::string_view key = model_.PoolView(d.key);
        if (!key.empty() && rest.substr(0, key.size()) == key) found = true;
      }
      if (!found) {
        Warn(at, "destination code '%s' names directory key '%s', which [directories] lacks", code.c_str(),
             std::string(rest).c_str());
      }
    }
  }

  // Bytes the code page leaves undefined: they would show as nothing the
  // author meant.
  void CheckBytes(int at, std::string_view line) {
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80 && !codePage_.Defines(byte)) {
        Warn(at, "byte 0x%02X is no character of code page %d", byte, codePage_.number());
      }
    }
  }

  Report& report_;
  const ScriptModel& model_;
  const CodePage& codePage_;
  ScriptLines lines_;
  int cutLine_ = 0;  // a line cut at 383 characters, until what follows is known
  std::size_t droppedSeen_ = 0;  // the pool's refusals reported so far
  bool setupSeen_[kMaxSetupLines] = {};
};

void ExplainRejection(const char* file, const ScriptModel& model) {
  if (!model.HasPool()) std::printf("%s: error: the string pool was lost (out of memory)\n", file);
  if (model.setupLineCount < kMaxSetupLines) {
    std::printf("%s: error: [setup] has %d lines; five are needed\n", file, model.setupLineCount);
  }
  for (std::size_t k = 0; k < kSetupKeyNames.size(); ++k) {
    if (model.setup[k] == 0) {
      std::printf("%s: error: [setup] gives %s no value\n", file, std::string(kSetupKeyNames[k]).c_str());
    }
  }
  if (model.diskCount == 0) std::printf("%s: error: [disks] has no line\n", file);
  if (model.directoryCount == 0) std::printf("%s: error: [directories] has no line\n", file);
  if (model.fileEntryCount == 0) std::printf("%s: error: [apps] has no line\n", file);
}

}  // namespace

namespace {

// Disk N of a product whose first disk is `first`: the sibling whose name
// is the first's with its last number replaced by N (disk1 -> disk2,
// TALLY1.IMG -> TALLY2.IMG). Empty when the first's name has no number.
std::string SiblingDisk(std::string first, int number) {
  while (first.size() > 1 && first.back() == '/') first.pop_back();
  const std::size_t slash = first.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t last = first.find_last_of("0123456789");
  if (last == std::string::npos || last < nameStart) return {};
  std::size_t begin = last;
  while (begin > nameStart && first[begin - 1] >= '0' && first[begin - 1] <= '9') --begin;
  return first.substr(0, begin) + std::to_string(number) + first.substr(last + 1);
}

// The script of a directory: VEVEDA2.INF in any case, as the installer
// finds it; empty when there is none.
std::string ScriptInDirectory(const std::string& dir) {
  std::string found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) {
      if (EqualsIgnoringAsciiCase(entry->d_name, kScriptName)) found = dir + "/" + entry->d_name;
    }
    ::closedir(d);
  }
  return found;
}

struct DiskOption {
  int number = 0;  // from 1
  std::string path;
};

int DiskProblem(const std::string& what, const std::string& problem) {
  std::fprintf(stderr, "varno-kit: %s: %s\n", what.c_str(), problem.c_str());
  return 2;
}

}  // namespace

namespace {

struct CheckRequest {
  std::optional<std::string> script;
  std::optional<std::string> media;
  std::vector<DiskOption> diskOptions;
  bool strict = false;
  bool fixSizes = false;
  std::unique_ptr<CodePage> codePage;
};

// --disk N=PATH: disk N (from 1) is at PATH.
int AddDiskOption(CheckRequest& request, std::string_view text) {
  const std::string value(text);
  const std::size_t equals = value.find('=');
  DiskOption option;
  if (equals != std::string::npos && equals > 0 && equals <= 2 &&
      value.find_first_not_of("0123456789") == equals) {
    option.number = std::stoi(value.substr(0, equals));
    option.path = value.substr(equals + 1);
  }
  if (option.number < 1 || option.number > kMaxDisks || option.path.empty()) {
    return UsageError("check", "--disk takes N=PATH, N from 1 to 64, not '" + value + "'");
  }
  request.diskOptions.push_back(option);
  return 0;
}

constexpr Option<CheckRequest> kOptions[] = {
    {{.longName = "--disk",
      .takes = Takes::kValue,
      .valueName = "N=PATH",
      .shown = Shown::kRepeatable},
     AddDiskOption},
    {{.longName = "--media", .takes = Takes::kValue, .valueName = "PATH"},
     [](CheckRequest& r, std::string_view value) {
       r.media = value;
       return 0;
     }},
    {{.longName = "--strict"},
     [](CheckRequest& r, std::string_view) {
       r.strict = true;
       return 0;
     }},
    {{.longName = "--fix-sizes"},
     [](CheckRequest& r, std::string_view) {
       r.fixSizes = true;
       return 0;
     }},
    {{.longName = "--codepage", .takes = Takes::kValue, .valueName = "N"},
     &SetCodePage<CheckRequest>},
};
constexpr auto kOptionNames = NamesOf(kOptions);

constexpr OptionReader<CheckRequest> kReader = {
    .command = "check",
    .options = kOptions,
    .operand = [](CheckRequest& r, std::string_view name) {
      if (r.script) return UsageError("check", UnexpectedArgument(name));
      r.script = name;
      return 0;
    },
    .notAnOption = UnexpectedArgument};

}  // namespace

std::span<const OptionName> CheckOptions() { return kOptionNames; }

int Check(int argc, char** argv) {
  CheckRequest request;
  if (const int usage = ReadOptions(kReader, argc, argv, request); usage != 0) return usage;
  if (!request.script) return UsageError("check", "give SCRIPT");
  const char* script = request.script->c_str();
  const char* media = request.media ? request.media->c_str() : nullptr;
  const std::vector<DiskOption>& diskOptions = request.diskOptions;
  const bool strict = request.strict;
  const bool fixSizes = request.fixSizes;
  const std::unique_ptr<CodePage>& codePage = request.codePage;
  const CodePage& page = codePage ? *codePage : CodePage::Default();

  // The script: a file, or the one on a first disk given as a directory or
  // an image, whose fellow disks are then looked for beside it.
  std::unique_ptr<DiskPlace> firstDisk;
  std::string shownName = script;
  std::string hostScript = script;  // what --fix-sizes rewrites; empty inside an image
  ScriptFile file;
  DiskScript onDisk;
  ScriptByteSource* source = &file;
  if (IsDirectory(script) || LooksLikeDiskImage(script)) {
    if (Problem opened = DiskPlace::Open(script, page, &firstDisk); !opened.ok())
      return DiskProblem(script, opened.message());
    shownName = std::string(script) + "/" + std::string(kScriptName);
    hostScript = firstDisk->image() ? std::string() : ScriptInDirectory(script);
    if (!firstDisk->OpenScript(std::string(kScriptName), &onDisk)) {
      return DiskProblem(script, "it holds no " + std::string(kScriptName));
    }
    source = &onDisk;
  } else if (Problem opened = file.Open(script); !opened.ok()) {
    std::fprintf(stderr, "varno-kit: %s\n", opened.message().c_str());
    return 2;
  }
  if (fixSizes && hostScript.empty()) {
    return UsageError("check", "--fix-sizes rewrites a script file, not one inside an image");
  }

  std::unique_ptr<ScriptModel> model = CreateScriptModel();
  if (!model) {
    std::fprintf(stderr, "varno-kit: out of memory\n");
    return 2;
  }
  Report report(shownName);
  Checker checker(report, *model, page);
  const bool accepted = ParseScript(*source, *model, &checker) != 0;
  onDisk.Close();
  if (file.error_number() != 0) {
    std::fprintf(stderr, "varno-kit: cannot read '%s': %s\n", script, std::strerror(file.error_number()));
    return 2;
  }

  // The disks, each from --disk, else beside the first, else --media.
  ProductCheck product;
  product.fixingSizes = fixSizes;
  if (firstDisk || media || !diskOptions.empty()) {
    const int disks = std::max<int>(model->diskCount, 1);
    product.disks.resize(static_cast<std::size_t>(disks));
    for (const DiskOption& option : diskOptions) {
      if (option.number > disks) {
        return UsageError("check", "--disk " + std::to_string(option.number) + ": the script has " +
                                       std::to_string(disks) + " disks");
      }
      std::unique_ptr<DiskPlace> place;
      if (Problem opened = DiskPlace::Open(option.path, page, &place); !opened.ok())
        return DiskProblem("--disk " + option.path, opened.message());
      product.disks[static_cast<std::size_t>(option.number - 1)] = std::move(place);
    }
    std::unique_ptr<DiskPlace> everywhere;
    for (int d = 0; d < disks; ++d) {
      auto& place = product.disks[static_cast<std::size_t>(d)];
      if (place) continue;
      if (media) {
        if (Problem opened = DiskPlace::Open(media, page, &place); !opened.ok())
          return DiskProblem("--media " + std::string(media), opened.message());
      } else if (firstDisk && d == 0) {
        place = std::move(firstDisk);
      } else if (firstDisk || product.disks[0]) {
        const std::string sibling = SiblingDisk(product.disks[0] ? product.disks[0]->given() : script, d + 1);
        if (!sibling.empty() && sibling != script && (IsDirectory(sibling) || LooksLikeDiskImage(sibling))) {
          // A sibling that does not open is a disk not found, told below.
          (void)DiskPlace::Open(sibling, page, &place);
        }
      }
    }
  }

  checker.CheckEntries();
  if (accepted) model->ChooseDefaultDestination();
  CheckProduct(*model, checker.lines(), page, product, report);
  if (!accepted) ExplainRejection(shownName.c_str(), *model);
  if (fixSizes && !product.fixes.empty()) {
    if (Problem rewritten = RewriteSizeFields(hostScript, product.fixes); !rewritten.ok()) {
      std::fprintf(stderr, "varno-kit: %s\n", rewritten.message().c_str());
      return 1;
    }
    for (const SizeFix& fix : product.fixes) report.Note(fix.line, "size set to %d", fix.kiB);
  }
  if (!accepted) return 1;
  return strict && report.warnings() > 0 ? 1 : 0;
}

}  // namespace varno::kit

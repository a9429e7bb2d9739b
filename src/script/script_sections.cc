// The section parser: one logical line at a time into the script model.

#include "script/script_sections.h"

#include <algorithm>

#include "host/file_utils.h"

namespace varno {

namespace {

constexpr FieldKind kNumber = FieldKind::kNumber;
constexpr FieldKind kText = FieldKind::kText;
constexpr FieldKind kSkip = FieldKind::kSkip;

// The first field of a [setup] line is the key, which LookUpSetupKey has already identified, so
// only the text after it takes a value slot.
constexpr FieldKind kSetupKinds[] = {kSkip, kText};
constexpr FieldKind kDiskKinds[] = {kNumber, kText, kText};
constexpr FieldKind kThreeTexts[] = {kText, kText, kText};
constexpr FieldKind kAppKinds[] = {kNumber, kText, kText, kText, kText, kText, kText, kText, kNumber};
constexpr FieldKind kOneText[] = {kText};

constexpr std::string_view kIniFileName = "IniFileName:";

bool StartsWithIgnoringCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperChar(line[i]) != UpperChar(prefix[i])) return false;
  }
  return true;
}

// The cast keeps bytes from 0x80 up out of the blanks: where char is signed, 0xE9 would otherwise
// compare as -23.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Parses one text field into `slot`, which keeps its value when the line
// is empty.
void ParseText(ScriptModel& model, std::string_view line, StringIndex& slot) {
  std::uint16_t value = slot;
  model.ParseFields(line, kOneText, std::span(&value, 1));
  slot = value;
}

// A profile file record's group count holds, while loading, the index of
// its current group; closing turns it into the number of groups.
void CloseProfileFile(ProfileFileRecord& record) {
  // An index of -1 (no group) becomes 0 and index 2 becomes 3; an index parked at
  // kMaxProfileGroups would give one too many, so the result is held at the limit.
  record.groupCount = static_cast<std::int16_t>(std::min(record.groupCount + 1, kMaxProfileGroups));
}

bool ParseTableLine(ScriptModel& model, int section, std::string_view line) {
  // Values start at 0, so whatever ParseFields leaves unwritten is stored as 0, except in [setup],
  // which loads the key's present value first and so puts it back.
  std::uint16_t v[9] = {};
  switch (section) {
    case kSectionSetup: {
      if (model.setupLineCount >= kMaxSetupLines) return false;
      const int key = LookUpSetupKey(line);
      v[0] = model.setup[static_cast<std::size_t>(key)];
      model.ParseFields(line, kSetupKinds, std::span(v, 1));
      model.setup[static_cast<std::size_t>(key)] = v[0];
      ++model.setupLineCount;
      return true;
    }
    case kSectionDisks: {
      if (model.diskCount >= kMaxDisks) return false;
      DiskRecord& d = model.disks[static_cast<std::size_t>(model.diskCount++)];
      model.ParseFields(line, kDiskKinds, v);
      d = {static_cast<std::int16_t>(v[0]), v[1], v[2]};
      return true;
    }
    case kSectionDirectories: {
      if (model.directoryCount >= kMaxDirectories) return false;
      DirectoryRecord& d = model.directories[static_cast<std::size_t>(model.directoryCount++)];
      model.ParseFields(line, kThreeTexts, v);
      d = {v[0], v[1], v[2]};
      return true;
    }
    case kSectionApps: {
      if (model.fileEntryCount >= kMaxFileEntries) return false;
      FileEntry& e = model.fileEntries[static_cast<std::size_t>(model.fileEntryCount++)];
      model.ParseFields(line, kAppKinds, v);
      // Numbers pass through v as 16 unsigned bits and regain their sign here: 65535 is stored as
      // -1.
      e = {static_cast<std::int16_t>(v[0]), v[1], v[2], v[3], v[4], v[5], v[6], v[7],
           static_cast<std::int16_t>(v[8])};
      return true;
    }
    case kSectionProgman: {
      if (model.programGroupCount >= kMaxProgramGroups) return false;
      ProgramGroupRecord& g = model.programGroups[static_cast<std::size_t>(model.programGroupCount++)];
      model.ParseFields(line, kThreeTexts, v);
      g = {v[0], v[1], v[2]};
      return true;
    }
    case kSectionExec:
      // 0 marks the slot as free, so the first program stored wins and later lines are refused.
      if (model.programToRun != 0) return false;
      ParseText(model, line, model.programToRun);
      return true;
    default:
      return false;
  }
}

}  // namespace

int LookUpSetupKey(std::string_view line) {
  // Names are tried in table order and the first match is taken, so where one name begins another,
  // the earlier in the table decides.
  for (std::size_t i = 0; i < kSetupKeyNames.size(); ++i) {
    if (StartsWithIgnoringCase(line, kSetupKeyNames[i])) return static_cast<int>(i);
  }
  return kPackageName;
}

// commentGroupIndex says where text goes: -1 before the first '@' line, then the current group,
// and finally kMaxCommentGroups, where it stays, so that text after a surplus '@' line is dropped
// rather than added to the last group.
int ParseCommentLine(ScriptModel& model, std::string_view line) {
  int g = model.commentGroupIndex;
  if (!line.empty() && line[0] == '@') {
    if (g != kMaxCommentGroups) ++g;
    model.commentGroupIndex = static_cast<std::int16_t>(g);
    if (g == kMaxCommentGroups) return 0;
    model.commentGroups[static_cast<std::size_t>(g)].number = ParseNumber(line.substr(1));
    model.commentGroupCount = static_cast<std::int16_t>(g + 1);
    return 1;
  }
  if (g < 0 || g >= kMaxCommentGroups) return 0;
  // Index 0 marks a free line slot; the text goes into the first one, and a full group ignores the
  // line.
  for (StringIndex& slot : model.commentGroups[static_cast<std::size_t>(g)].lines) {
    if (slot == 0) {
      ParseText(model, line, slot);
      return 1;
    }
  }
  return 0;
}

// A file line moves profileFileIndex, a '[' line moves the current record's groupCount, and other
// lines become entries of the group those two select. Both start at -1 and stop at their limits,
// so a line without a file or group, or beyond the tables, returns 0.
int ParseProfileLine(ScriptModel& model, std::string_view line) {
  int k = model.profileFileIndex;
  if (StartsWithIgnoringCase(line, kIniFileName)) {
    // The earlier file gets its final group count before the index leaves it; the last file has no
    // successor, so ParseScript closes that one.
    if (k >= 0 && k < kMaxProfileFiles) CloseProfileFile(model.profileFiles[static_cast<std::size_t>(k)]);
    if (k >= -1 && k < kMaxProfileFiles) ++k;
    model.profileFileIndex = static_cast<std::int16_t>(k);
    if (k >= kMaxProfileFiles) return 0;
    std::string_view name = line.substr(kIniFileName.size());
    while (!name.empty() && IsBlankOrControl(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlankOrControl(name.back())) name.remove_suffix(1);
    ProfileFileRecord& record = model.profileFiles[static_cast<std::size_t>(k)];
    ParseText(model, name, record.file);
    // -1 means no group yet: entries ahead of a '[' line are ignored, and closing the record gives
    // a count of 0.
    record.groupCount = -1;
    return 1;
  }
  if (k < 0 || k >= kMaxProfileFiles) return 0;
  ProfileFileRecord& record = model.profileFiles[static_cast<std::size_t>(k)];
  int a = record.groupCount;
  if (!line.empty() && line[0] == '[') {
    if (a != kMaxProfileGroups) ++a;
    record.groupCount = static_cast<std::int16_t>(a);
    if (a == kMaxProfileGroups) return 0;
    // Takes off the first and last characters, "[fonts]" giving "fonts"; the size check keeps a
    // lone "[" from wrapping 1 - 2 round to a huge length.
    const std::string_view name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view();
    ParseText(model, name, record.groups[static_cast<std::size_t>(a)].application);
    return 1;
  }
  if (a < 0 || a >= kMaxProfileGroups) return 0;
  ProfileGroup& group = record.groups[static_cast<std::size_t>(a)];
  if (group.entryCount >= kMaxProfileEntries) return 0;
  ParseText(model, line, group.entries[static_cast<std::size_t>(group.entryCount)]);
  ++group.entryCount;
  return 1;
}

int ParseScript(ScriptByteSource& file, ScriptModel& model, ScriptLineObserver* observer) {
  ScriptReader reader{};
  // Both indexes must be -1 before the first line, since the first group or file header steps them
  // to 0.
  model.commentGroupIndex = -1;
  model.profileFileIndex = -1;
  DetectFraming(file, reader);

  int section;
  while ((section = ReadScriptLine(file, reader)) != kSectionEnd) {
    const std::string_view line = reader.Line();
    bool taken;
    switch (section) {
      case kSectionIni:
        taken = ParseProfileLine(model, line) != 0;
        break;
      case kSectionComments:
        taken = ParseCommentLine(model, line) != 0;
        break;
      default:
        taken = ParseTableLine(model, section, line);
        break;
    }
    if (observer) observer->OnLine(reader, section, taken);
  }
  if (observer) observer->OnEnd(reader);

  if (model.commentGroupIndex == -1) model.commentGroupIndex = 0;
  // With two files k is 1; the second is closed here and the index becomes 2, the number of files.
  // At kMaxProfileFiles nothing is left to do, because the surplus header already closed the last
  // file.
  const int k = model.profileFileIndex;
  if (k == -1) {
    model.profileFileIndex = 0;
  } else if (k >= 0 && k < kMaxProfileFiles) {
    CloseProfileFile(model.profileFiles[static_cast<std::size_t>(k)]);
    model.profileFileIndex = static_cast<std::int16_t>(k + 1);
  }
  // A record too long for the block means a damaged file: refuse it rather
  // than install from part of it.
  if (reader.oversizedRecord) return 0;
  return model.ValidateScriptModel();
}

}  // namespace varno

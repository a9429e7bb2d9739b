#include "record/install_record.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "record/record_line.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// The kinds of events and their names in the text.
struct KindName {
  Kind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {Kind::kDestination, "destination"},
    {Kind::kDirectory, "directory"},
    {Kind::kFile, "file"},
    {Kind::kProfileCreated, "profile-created"},
    {Kind::kProfileEntry, "profile-entry"},
    {Kind::kDesktopFile, "desktop-file"},
    {Kind::kDesktopFolder, "desktop-folder"},
    {Kind::kProgram, "program"},
};

const char* NameOf(Kind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "unknown";
}

bool KindOf(std::string_view name, Kind* kind) {
  for (const KindName& k : kKindNames) {
    if (name == k.name) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

// Desktop paths are the host's; every other path is the system's.
bool HasSystemPath(Kind kind) { return kind != Kind::kDesktopFile && kind != Kind::kDesktopFolder; }

// The same thing changed, what a later event replaces, is the one with the
// same key.
std::string SubjectKey(const RecordedEvent& e) {
  // The kind goes first, so a file and a directory with the same path stay two subjects. The zero
  // bytes keep the parts of a profile entry apart: without them group "AB" with key "C" and group
  // "A" with key "BC" would give one key.
  std::string key;
  key += static_cast<char>(e.event.kind);
  key += e.event.path;
  if (e.event.kind == Kind::kProfileEntry) {
    key += '\0';
    key += e.event.group;
    key += '\0';
    key += e.event.key;
  }
  return key;
}

}  // namespace

const char* RecordStateName(RecordState state) {
  switch (state) {
    case RecordState::kRunning: return "running";
    case RecordState::kCompleted: return "completed";
    case RecordState::kCancelled: return "cancelled";
  }
  return "running";
}

std::string RecordHeaderText(const RecordHeader& h, const CodePage& page) {
  RecordLineWriter line;
  line.Set("kind", "installation")
      .Set("product", page.ToUtf8(h.product))
      .Set("name", page.ToUtf8(h.name))
      .Set("release", page.ToUtf8(h.release))
      .Set("destination", page.ToUtf8(h.destination))
      .Set("source", page.ToUtf8(h.source))
      .SetNumber("codepage", h.codePage)
      .Set("started", h.started);
  std::string text = line.Line();
  for (const RecordDrive& d : h.drives) {
    RecordLineWriter drive;
    drive.Set("kind", "drive").Set("letter", std::string(1, d.letter)).Set("host", d.hostDirectory);
    text += drive.Line();
  }
  return text;
}

std::string RecordEventText(const RecordedEvent& recorded, const CodePage& page) {
  std::string text;
  AppendRecordEventText(text, recorded, page);
  return text;
}

void AppendRecordEventText(std::string& out, const RecordedEvent& recorded,
                           const CodePage& page) {
  const InstallEvent& e = recorded.event;
  RecordLineWriter line(out);
  line.Set("kind", NameOf(e.kind));
  if (HasSystemPath(e.kind)) {
    line.Set("path", page.ToUtf8(e.path));
    if (!recorded.hostPath.empty()) line.Set("host", recorded.hostPath);
  } else {
    line.Set("host", e.path);
  }
  switch (e.kind) {
    case Kind::kFile:
      line.SetNumber("size", static_cast<std::int64_t>(e.size))
          .SetNumber("modified", e.modified);
      // A file of an earlier run that a later one left alone keeps the
      // digest it was recorded with.
      if (!e.xxh3.empty()) line.Set("xxh3-128", e.xxh3);
      if (!e.sha256.empty()) line.Set("sha256", e.sha256);
      break;
    case Kind::kProfileEntry:
      line.Set("group", page.ToUtf8(e.group))
          .Set("key", page.ToUtf8(e.key))
          .Set("value", page.ToUtf8(e.value))
          .SetBool("line-existed", e.lineExisted)
          .SetBool("group-added", e.groupAdded)
          .SetBool("separator-added", e.separatorAdded);
      break;
    case Kind::kProgram: line.Set("parameters", page.ToUtf8(e.parameters)); break;
    default: break;
  }
  line.End();
}

std::string RecordEndText(RecordState state, std::string_view finished) {
  RecordLineWriter line;
  line.Set("kind", "end").Set("state", RecordStateName(state)).Set("finished", finished);
  return line.Line();
}

namespace {

// A text member kept in the installation's code page and its key in the
// record, where it is UTF-8.
template <typename Subject>
struct PagedField {
  const char* key;
  std::string Subject::*member;
};

constexpr PagedField<RecordHeader> kHeaderPagedFields[] = {
    {"product", &RecordHeader::product}, {"name", &RecordHeader::name},
    {"release", &RecordHeader::release}, {"destination", &RecordHeader::destination},
    {"source", &RecordHeader::source},
};

// Every event reads all of these; a kind that has no such key gets "".
constexpr PagedField<InstallEvent> kEventPagedFields[] = {
    {"group", &InstallEvent::group},
    {"key", &InstallEvent::key},
    {"value", &InstallEvent::value},
    {"parameters", &InstallEvent::parameters},
};

template <typename Subject, std::size_t N>
void ReadPagedFields(const RecordLine& line, const CodePage& page,
                     const PagedField<Subject> (&fields)[N], Subject* subject) {
  for (const PagedField<Subject>& field : fields) {
    subject->*field.member = page.FromUtf8(line.StringView(field.key));
  }
}

// The installation line; returns the code page the rest of the record is in.
const CodePage& ReadHeaderLine(const RecordLine& line, RecordHeader* h) {
  h->codePage = static_cast<int>(line.Number("codepage").value_or(CodePage::kDefault));
  const CodePage& page = CodePage::Shared(h->codePage);
  ReadPagedFields(line, page, kHeaderPagedFields, h);
  h->started = line.String("started");
  return page;
}

void ReadDriveLine(const RecordLine& line, RecordHeader* h) {
  const std::string letter = line.String("letter");
  if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') {
    h->drives.push_back(RecordDrive{letter[0], line.String("host")});
  }
}

void ReadEndLine(const RecordLine& line, RecordHeader* h) {
  const std::string state = line.String("state");
  h->state = state == "completed"   ? RecordState::kCompleted
             : state == "cancelled" ? RecordState::kCancelled
                                    : RecordState::kRunning;
  h->finished = line.String("finished");
}

// An event line; false for a kind of a later version or an event with no path,
// which the record skips.
// The line is read once: its strings are moved out of it.
bool ReadEventLine(RecordLine& line, std::string_view kind, const CodePage& page,
                   RecordedEvent* recorded) {
  InstallEvent& e = recorded->event;
  if (!KindOf(kind, &e.kind)) return false;
  if (HasSystemPath(e.kind)) {
    e.path = page.FromUtf8(line.StringView("path"));
    recorded->hostPath = line.TakeString("host");
  } else {
    e.path = line.TakeString("host");
  }
  e.size = static_cast<std::uint64_t>(line.Number("size").value_or(0));
  e.modified = line.Number("modified").value_or(0);
  e.xxh3 = line.TakeString("xxh3-128");
  e.sha256 = line.TakeString("sha256");
  ReadPagedFields(line, page, kEventPagedFields, &e);
  e.lineExisted = line.Bool("line-existed");
  e.groupAdded = line.Bool("group-added");
  e.separatorAdded = line.Bool("separator-added");
  return !e.path.empty();
}

}  // namespace

Problem ParseRecordText(std::string_view text, InstallRecord* record) {
  *record = InstallRecord();
  const CodePage* page = &CodePage::Default();
  bool header = false;
  std::size_t at = 0;
  int number = 0;
  RecordLine line;  // one for every line, its storage kept
  // Room for an event a line, so that the events are not moved as the
  // list grows; a record of more lines than an installation writes grows
  // the list as it goes, rather than have its lines say what to reserve.
  constexpr std::size_t kLinesReserved = 1 << 15;
  record->events.reserve(std::min<std::size_t>(
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), kLinesReserved));
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    const std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (raw.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (!RecordLine::Parse(raw, &line)) {
      if (last) break;  // cut short by a writer that was killed
      return Problem::InvalidInput("line " + std::to_string(number) + " is not a record line");
    }
    const std::string_view kind = line.StringView("kind");
    if (!header) {
      if (kind != "installation") {
        return Problem::InvalidInput("the record does not open with its installation line");
      }
      header = true;
      page = &ReadHeaderLine(line, &record->header);
    } else if (kind == "drive") {
      ReadDriveLine(line, &record->header);
    } else if (kind == "end") {
      ReadEndLine(line, &record->header);
    } else {
      RecordedEvent recorded;
      if (ReadEventLine(line, kind, *page, &recorded)) record->events.push_back(std::move(recorded));
    }
  }
  if (!header) return Problem::InvalidInput("the record is empty");
  return Problem();
}

void MergeRecord(const InstallRecord& later, InstallRecord* earlier) {
  // Each subject's first event, by its key: a record of many files merges
  // in one pass.
  std::unordered_map<std::string, std::size_t> first;
  first.reserve(earlier->events.size() + later.events.size());
  for (std::size_t i = 0; i < earlier->events.size(); ++i)
    first.emplace(SubjectKey(earlier->events[i]), i);
  for (const RecordedEvent& e : later.events) {
    // The size is the index push_back gives the event if its key is new, so a second event about
    // the same thing in the later run finds the first. With earlier events D, F and later ones D,
    // F2, G, where D is a directory and F2 is about the same file as F, the result is D, F2, G.
    const auto [at, added] = first.emplace(SubjectKey(e), earlier->events.size());
    if (added) {
      earlier->events.push_back(e);
    } else if (e.event.kind != Kind::kDirectory && e.event.kind != Kind::kProfileCreated) {
      // A directory or a profile made by the earlier run stays the
      // earlier run's: the later one found it there.
      earlier->events[at->second] = e;
    }
  }
  // The later run's drive wins for a letter both have: a later C with an earlier C and D gives the
  // later C and the earlier D. The list is built before the header is assigned, since that
  // overwrites the earlier drives.
  std::vector<RecordDrive> drives = later.header.drives;
  for (const RecordDrive& d : earlier->header.drives) {
    bool known = false;
    for (const RecordDrive& k : drives) known = known || k.letter == d.letter;
    if (!known) drives.push_back(d);
  }
  earlier->header = later.header;
  earlier->header.drives = std::move(drives);
}

// The time is taken in UTC, so the closing Z holds in any time zone. Fields of fixed width make
// these texts sort by time, and the 20 characters fit the buffer.
std::string RecordTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace varno

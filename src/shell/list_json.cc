// varno --list --json [NAME]: the records as one JSON document, the view
// of them that programs read. Its keys are a promise (varno(1) lists
// them): a later version may add keys and entry kinds, never change or
// drop one, and says so by raising "format" only when it must break that.

#include <ostream>
#include <string>
#include <vector>

#include "record/record_store.h"
#include "shell/record_commands.h"
#include "text/code_page.h"
#include "text/json_writer.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

constexpr int kListFormat = 1;

struct Counts {
  std::int64_t directories = 0, files = 0, bytes = 0, profilesCreated = 0, profileEntries = 0,
               desktopFiles = 0, desktopFolders = 0, programs = 0;
};

// Counts events, not distinct paths: a file recorded twice counts twice, and so do its bytes. Two
// file events of 100 and 250 bytes give files 2 and bytes 350. The destination event adds to
// nothing.
Counts CountEvents(const InstallRecord& record) {
  Counts c;
  for (const RecordedEvent& recorded : record.events) {
    switch (recorded.event.kind) {
      case Kind::kDirectory:
        ++c.directories;
        break;
      case Kind::kFile:
        ++c.files;
        c.bytes += static_cast<std::int64_t>(recorded.event.size);
        break;
      case Kind::kProfileCreated:
        ++c.profilesCreated;
        break;
      case Kind::kProfileEntry:
        ++c.profileEntries;
        break;
      case Kind::kDesktopFile:
        ++c.desktopFiles;
        break;
      case Kind::kDesktopFolder:
        ++c.desktopFolders;
        break;
      case Kind::kProgram:
        ++c.programs;
        break;
      case Kind::kDestination:
        break;
    }
  }
  return c;
}

void WriteEntry(const RecordedEvent& recorded, const CodePage& page, JsonWriter& json) {
  const InstallEvent& e = recorded.event;
  // Leaves the object open, so that each case can add its own keys before the shared End() below
  // closes it. "path" is the system's name decoded to UTF-8, "host" the place recorded for it on
  // the host.
  auto systemPath = [&](const char* kind) {
    json.BeginObject().Key("kind").String(kind).Key("path").String(page.ToUtf8(e.path));
    json.Key("host").String(recorded.hostPath);
  };
  switch (e.kind) {
    case Kind::kDestination:
      // Must return, not break: no object has been begun, so the End() below would close the
      // entries array instead.
      return;
    case Kind::kDirectory:
      systemPath("directory");
      break;
    case Kind::kFile:
      systemPath("file");
      json.Key("size").Number(static_cast<std::int64_t>(e.size));
      json.Key("modified").Number(e.modified);
      // The value and its kind are chosen by the same test on `xxh3`; change both together, or a
      // digest is given the wrong name.
      json.Key("digest").String(e.xxh3.empty() ? e.sha256 : e.xxh3);
      json.Key("digest-kind").String(e.xxh3.empty() ? "sha256" : "xxh3-128");
      break;
    case Kind::kProfileCreated:
      systemPath("profile-created");
      break;
    case Kind::kProfileEntry:
      systemPath("profile-entry");
      json.Key("group").String(page.ToUtf8(e.group));
      json.Key("key").String(page.ToUtf8(e.key));
      json.Key("value").String(page.ToUtf8(e.value));
      break;
    case Kind::kDesktopFile:
    case Kind::kDesktopFolder:
      // Desktop entries have no "path" key. Their event's own path is already the host's, so it
      // goes under "host" without decoding, and `hostPath` is not used.
      json.BeginObject().Key("kind").String(e.kind == Kind::kDesktopFile ? "desktop-file"
                                                                         : "desktop-folder");
      json.Key("host").String(e.path);
      break;
    case Kind::kProgram:
      systemPath("program");
      json.Key("parameters").String(page.ToUtf8(e.parameters));
      break;
  }
  json.End();
}

void WriteInstallation(const StoredRecord& stored, bool withEntries, JsonWriter& json) {
  const RecordHeader& h = stored.record.header;
  const CodePage& page = CodePage::Shared(h.codePage);
  json.BeginObject();
  json.Key("record").String(stored.stem);
  json.Key("product").String(page.ToUtf8(h.product));
  json.Key("name").String(page.ToUtf8(h.name));
  json.Key("version").String(page.ToUtf8(h.release));
  json.Key("destination").String(page.ToUtf8(h.destination));
  json.Key("source").String(page.ToUtf8(h.source));
  json.Key("codepage").Number(h.codePage);
  json.Key("state").String(ListedStateName(stored));
  json.Key("started").String(h.started);
  // The key is written before the choice, so it is present either way: null for an installation
  // that has not finished, otherwise the time.
  json.Key("finished");
  if (h.finished.empty()) {
    json.Null();
  } else {
    json.String(h.finished);
  }
  json.Key("drives").BeginArray();
  for (const RecordDrive& d : h.drives) {
    // The letter is a single char, made into a one-character string so that it is written as text
    // and not as a number.
    json.BeginObject().Key("letter").String(std::string(1, d.letter));
    json.Key("host").String(d.hostDirectory).End();
  }
  json.End();
  const Counts c = CountEvents(stored.record);
  json.Key("counts").BeginObject();
  json.Key("directories").Number(c.directories);
  json.Key("files").Number(c.files);
  json.Key("bytes").Number(c.bytes);
  json.Key("profiles-created").Number(c.profilesCreated);
  json.Key("profile-entries").Number(c.profileEntries);
  json.Key("desktop-files").Number(c.desktopFiles);
  json.Key("desktop-folders").Number(c.desktopFolders);
  json.Key("programs").Number(c.programs);
  json.End();
  // Without entries the key is left out altogether; an empty array means that entries were asked
  // for and the record has none to show.
  if (withEntries) {
    json.Key("entries").BeginArray();
    for (const RecordedEvent& recorded : stored.record.events) WriteEntry(recorded, page, json);
    json.End();
  }
  json.End();
}

}  // namespace

int ListInstallationsJson(const RecordStore& store, const std::string& name, std::ostream& out,
                          std::ostream& err) {
  std::vector<Problem> problems;
  // Read whole even when no name is given, because the counts are made from the events; the text
  // listing needs only the headers at this point.
  const std::vector<StoredRecord> records = store.List(&problems);
  for (const Problem& problem : problems) err << "varno: warning: " << problem.message() << "\n";
  // Points into `records`, so both ways of choosing feed the same loop without copying whole
  // records.
  std::vector<const StoredRecord*> shown;
  if (name.empty()) {
    for (const StoredRecord& stored : records) shown.push_back(&stored);
  } else {
    shown = MatchRecords(records, name);
  }
  JsonWriter json;
  json.BeginObject().Key("format").Number(kListFormat);
  json.Key("installations").BeginArray();
  // Naming an installation is what asks for its entries; the full list gives the counts alone.
  for (const StoredRecord* stored : shown) WriteInstallation(*stored, !name.empty(), json);
  json.End();
  // The problems are also in the document, so a program that reads only standard output learns
  // that some records gave trouble.
  json.Key("problems").BeginArray();
  for (const Problem& problem : problems) json.String(problem.message());
  json.End().End();
  out << json.Text();
  // Tested after the document is written: a name that matches nothing still yields valid JSON with
  // an empty "installations" array, and the status of 1 tells the caller.
  if (!name.empty() && shown.empty()) {
    err << "varno: no installation of '" << name << "' is recorded\n";
    return 1;
  }
  return 0;
}

}  // namespace varno

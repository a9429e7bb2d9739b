// varno --list [NAME].

#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "record/record_store.h"
#include "shell/record_commands.h"
#include "text/code_page.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// Texts of the installed system are decoded with the code page in the record's own header, so
// records made under different code pages can be listed together. Times, the stem and host
// directories are written as they are stored.
void PrintRecord(const StoredRecord& stored, std::ostream& out) {
  const RecordHeader& h = stored.record.header;
  const CodePage& page = CodePage::Shared(h.codePage);
  out << page.ToUtf8(h.product) << "\n"
      << "  destination  " << page.ToUtf8(h.destination) << "\n"
      << "  source       " << page.ToUtf8(h.source) << "\n"
      << "  started      " << h.started << "\n"
      << "  finished     " << (h.finished.empty() ? "-" : h.finished) << " ("
      << ListedStateName(stored) << ")\n"
      << "  record       " << stored.stem << "\n";
  for (const RecordDrive& d : h.drives) {
    out << "  drive        " << d.letter << ": " << d.hostDirectory << "\n";
  }
  for (const RecordedEvent& recorded : stored.record.events) {
    const InstallEvent& e = recorded.event;
    // For the desktop kinds `path` is a host path, not a text in the record's code page. Decoding
    // it would garble a name with characters outside ASCII.
    const std::string path = e.kind == Kind::kDesktopFile || e.kind == Kind::kDesktopFolder
                                 ? e.path
                                 : page.ToUtf8(e.path);
    switch (e.kind) {
      case Kind::kDirectory: out << "  directory    " << path; break;
      case Kind::kFile:
        out << "  file         " << path << "  " << e.size << " bytes  "
            << (e.xxh3.empty() ? "sha256 " + e.sha256 : "xxh3-128 " + e.xxh3);
        break;
      case Kind::kProfileCreated: out << "  profile      " << path << " (made)"; break;
      case Kind::kProfileEntry:
        out << "  profile      " << path << "  [" << page.ToUtf8(e.group) << "] "
            << page.ToUtf8(e.key) << "=" << page.ToUtf8(e.value);
        break;
      case Kind::kDesktopFile: out << "  desktop      " << path; break;
      case Kind::kDesktopFolder: out << "  desktop      " << path << "/"; break;
      case Kind::kProgram:
        out << "  started      " << path
            << (e.parameters.empty() ? "" : " " + page.ToUtf8(e.parameters));
        break;
      // `continue` goes to the next event of the loop; a `break` would reach the newline below and
      // print an empty line.
      case Kind::kDestination: continue;
    }
    out << "\n";
  }
}

}  // namespace

// The interrupted mark counts only while the header still says running. A record marked
// interrupted whose state is completed is listed as completed.
const char* ListedStateName(const StoredRecord& stored) {
  if (stored.interrupted && stored.record.header.state == RecordState::kRunning) {
    return "interrupted";
  }
  return RecordStateName(stored.record.header.state);
}

int ListInstallations(const RecordStore& store, const std::string& name, std::ostream& out,
                      std::ostream& err) {
  std::vector<Problem> problems;
  // Listed and matched by their headers; what a NAME means is read whole.
  const std::vector<StoredRecord> records = store.ListHeaders(&problems);
  for (const Problem& problem : problems) err << "varno: warning: " << problem.message() << "\n";
  if (name.empty()) {
    for (const StoredRecord& stored : records) {
      const RecordHeader& h = stored.record.header;
      const CodePage& page = CodePage::Shared(h.codePage);
      out << page.ToUtf8(h.product) << "\t" << page.ToUtf8(h.destination) << "\t"
          << (h.finished.empty() ? h.started : h.finished) << "\t" << ListedStateName(stored)
          << "\n";
    }
    return 0;
  }
  // The pointers found lead into `records`, which must stay alive and unchanged while they are
  // used.
  const std::vector<const StoredRecord*> found = MatchRecords(records, name);
  if (found.empty()) {
    err << "varno: no installation of '" << name << "' is recorded\n";
    return 1;
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i > 0) out << "\n";
    StoredRecord whole;
    // Only the stem is taken from the header listing; the events come from this load. A record
    // that cannot be read whole costs a warning, the others are still printed, and the status
    // stays 0.
    if (Problem loaded = store.Load(found[i]->stem, &whole); !loaded.ok()) {
      err << "varno: warning: " << loaded.message() << "\n";
      continue;
    }
    PrintRecord(whole, out);
  }
  return 0;
}

}  // namespace varno

// The record of one product's installation: who it is (the script's
// product name and the destination it went to), where from, when, how it
// ended, and every change it made, in order (session/install_log.h).
//
// Its text is JSON Lines, one object a line, told apart by "kind":
//
//   {"kind": "installation", "product": "Tallybird 1.0", "name": "Tallybird",
//    "release": "1.0", "destination": "C:\\TALLYBRD", "source": "/media/disk1",
//    "codepage": 850, "started": "2026-12-25T15:00:00Z"}
//   {"kind": "drive", "letter": "C", "host": "/home/me/.local/share/varno/drive_c"}
//   {"kind": "directory", "path": "C:\\TALLYBRD", "host": "..."}
//   {"kind": "file", "path": "C:\\TALLYBRD\\README.TXT", "host": "...", "size": 2048,
//    "modified": 1798208552, "xxh3-128": "..."}
//   {"kind": "profile-created", "path": "C:\\TALLYBRD\\TALLY.INI", "host": "..."}
//   {"kind": "profile-entry", "path": "...", "group": "Tallybird", "key": "Home",
//    "value": "C:\\TALLYBRD", "line-existed": false, "group-added": true,
//    "separator-added": true}
//   {"kind": "desktop-file", "host": "/home/me/.local/share/applications/x.desktop"}
//   {"kind": "desktop-folder", "host": "/home/me/Desktop/Tallybird"}
//   {"kind": "program", "path": "C:\\TALLYBRD\\tally.exe", "parameters": "--welcome"}
//   {"kind": "end", "state": "completed", "finished": "2026-12-25T15:00:09Z"}
//
// The system's paths are the script's text, written as UTF-8 through its
// code page; "host" paths are the host's own (informative for drive
// paths: an uninstallation goes by the system path on the recorded
// drives). A record without an "end" line belongs to an installation that
// is running or was killed. Lines of kinds this does not know are passed
// over, so that later versions may add kinds.

#ifndef VARNO_RECORD_INSTALL_RECORD_H_
#define VARNO_RECORD_INSTALL_RECORD_H_

#include <string>
#include <string_view>
#include <vector>

#include "script/install_log.h"
#include "text/code_page.h"
#include "text/problem.h"

namespace varno {

enum class RecordState { kRunning, kCompleted, kCancelled };

// "running", "completed", "cancelled".
const char* RecordStateName(RecordState state);

struct RecordDrive {
  char letter = 'C';
  std::string hostDirectory;
};

struct RecordHeader {
  std::string product;      // the script's product name and version text
  std::string name;         // the application's name
  std::string release;      // the version text alone
  std::string destination;  // a system path, in the code page
  std::string source;       // as the run was given it
  int codePage = CodePage::kDefault;
  std::string started, finished;  // "2026-12-25T15:00:00Z"; finished empty while running
  RecordState state = RecordState::kRunning;
  std::vector<RecordDrive> drives;  // those the record's system paths lie on
};

struct RecordedEvent {
  InstallEvent event;
  std::string hostPath;  // drive paths: where it was on the host
};

struct InstallRecord {
  RecordHeader header;
  std::vector<RecordedEvent> events;
};

// The text of the header (its line and the drives'), of an event, of the
// end. `codePage` is the header's.
std::string RecordHeaderText(const RecordHeader& header, const CodePage& codePage);
std::string RecordEventText(const RecordedEvent& event, const CodePage& codePage);
// The event's text appended to `out`: a writer of many lines keeps one
// string's storage for all of them.
void AppendRecordEventText(std::string& out, const RecordedEvent& event,
                           const CodePage& codePage);
std::string RecordEndText(RecordState state, std::string_view finished);

// Reads a record's text into *record. A last line cut short (a killed
// writer) is passed over; text that is no record (no header first, a line
// that is no JSON object before the last) is invalid input.
Problem ParseRecordText(std::string_view text, InstallRecord* record);

// Folds `later` (a run over the same product) into `earlier`: an event of
// the later run replaces the earlier one about the same thing (a file or
// directory path, a profile's group and key), others are added; what the
// later run did not touch (a file its overwrite question kept) stays as
// the earlier run recorded it. The header becomes the later run's, with
// the drives of both.
void MergeRecord(const InstallRecord& later, InstallRecord* earlier);

// The time now as the record writes it.
std::string RecordTimeNow();

}  // namespace varno

#endif  // VARNO_RECORD_INSTALL_RECORD_H_

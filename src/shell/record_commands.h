// The commands on the installation records (record/): varno --list shows
// what was installed, varno --uninstall takes one installation back.

#ifndef VARNO_SHELL_RECORD_COMMANDS_H_
#define VARNO_SHELL_RECORD_COMMANDS_H_

#include <iosfwd>
#include <string>

#include "host/drive_map.h"
#include "window/window_system.h"

namespace varno {

class RecordStore;
struct StoredRecord;

// How a record's run ended as --list shows it: "completed", "cancelled",
// "running", or "interrupted" (a journal outlived its run).
const char* ListedStateName(const StoredRecord& stored);

// Without a name: one line for each recorded installation (the product and
// its version, the destination, when, and how it ended, separated by
// tabs). With one: what the records NAME matches hold. 0, or 1 when no
// record matches NAME.
int ListInstallations(const RecordStore& store, const std::string& name, std::ostream& out,
                      std::ostream& err);

// The same as one JSON document (its keys are listed in varno(1)): every
// record without a name, with one those it matches and every entry they
// hold. 0, or 1 (with an empty list) when no record matches NAME.
int ListInstallationsJson(const RecordStore& store, const std::string& name, std::ostream& out,
                          std::ostream& err);

// Takes back the installation NAME means, asking through `ui` first unless
// `confirmed`, with its progress in a dialog and a summary at the end; what
// was kept is also printed to `out`, one line each. 0 when everything went,
// 1 when something was kept or failed, the user said no, or nothing is
// installed under NAME; 2 when NAME means several installations.
// The record's drives are taken where `mapped` (the user's --drive
// options) puts them now, else where the record says they were; a drive
// folder that is not there ends it (1) before anything is removed. A
// record line that names anything but a drive path of the record or a
// desktop path in the user's folders is refused, named, and kept; so is
// a record another run holds (it waits a few seconds first).
int UninstallInstallation(WindowSystem& ui, const RecordStore& store, const DriveMap& mapped,
                          const std::string& name, bool confirmed, std::ostream& out,
                          std::ostream& err);

}  // namespace varno

#endif  // VARNO_SHELL_RECORD_COMMANDS_H_

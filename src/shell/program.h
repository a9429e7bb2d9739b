// One run of the installer from start-up to its end: load the script, show
// the main window, run the install sequence, tell the user, clean up and
// start the product's program after a completed installation.

#ifndef VARNO_SHELL_PROGRAM_H_
#define VARNO_SHELL_PROGRAM_H_

#include <string>
#include <string_view>

namespace varno {

struct Session;

// Sets both forms of the source directory: as typed, and with a trailing
// separator for finding the script (a backslash, or '/' after a host path). An
// empty text leaves both empty.
void SetSourceDirectory(Session& session, std::string_view directory);

// The whole run after the front end is up. Returns the exit code: 1 when
// the installation completed, 0 when it did not, 1 when the main window
// could not be made.
int RunInstaller(Session& session);

// The end of the run: the main window goes, the current drive returns to
// C:, and after a completed installation the [exec] program is started.
void Shutdown(Session& session, int installed);

// The [exec] program text with its macros expanded, at most 255
// characters; empty when the script names none.
std::string ProgramToRun(const Session& session);

}  // namespace varno

#endif  // VARNO_SHELL_PROGRAM_H_

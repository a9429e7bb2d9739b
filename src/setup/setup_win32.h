// The Win32 operations of setup.exe.  WinMain (setup_main.cc) runs the
// loading dialog, starts the installer and waits for its end; the copy lives
// in setup_copy.cc and the error boxes in setup_errors.cc.

#ifndef VARNO_SETUP_SETUP_WIN32_H_
#define VARNO_SETUP_SETUP_WIN32_H_

#include <windows.h>

#include <cstdint>

#include "setup/setup_expand.h"

namespace varno::setup {

// --- The window side (setup_main.cc)

// 1 when an installer window exists; its last active pop-up has then been
// brought to the top (and restored when minimised).  Else 0.
int AppliAlreadyRun();

// Dialog procedure of dialog 100: runs the whole copy when the dialog is
// initialised and ends the dialog with MainFunction's result.
INT_PTR CALLBACK WaitProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Window procedure of the invisible window: on each poll of the timer, ends
// the wait (deleting the copied installer) once the installer has ended.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Moves `window`, without repainting, to the centre of the screen.
void CenterWindow(HWND window);

// --- The copy (setup_copy.cc)

// Reads the Windows directory and setup's own directory, builds the
// installer's command line into `commandLine` (kTextSize bytes) and copies
// the installer.  1 when both succeeded; 0 after a message.
int MainFunction(char* commandLine);

// Checks the free space and memory, then expands the stored installer into
// the Windows directory.  `windowsDir` loses the backslash of a drive root.
int CopyInstallationFiles(char* windowsDir, const char* setupDir);

// Expands `source` into `destination`; on failure shows what went wrong
// (MessagesFor) and deletes the destination.
int DosCopy(const char* windowsDir, const char* source, const char* destination);

// Deletes a file; failures are ignored.
void DosDelete(const char* path);

// Deletes the copied installer from the Windows directory, retrying for a
// few seconds while the file is still in use by the ending installer.
void DeleteInstallerCopy();

// Free bytes on drive `drive` (1 = A), clamped to the largest signed 32-bit
// value; -1 for an invalid drive.
std::int32_t DOSDISKFREESPACE(int drive);

// Expands fh1 (just after the signature) into fh2 with a work area of
// zero-initialised global memory; kNone on success, else what failed.
// Shows nothing: the caller tells the user.
ExpansionFailure Decompress(SetupFile& source, SetupFile& destination);

// --- Error boxes (setup_errors.cc)

// A message box with caption string 1, an OK button and the stop icon.
//
// Test hook: when the environment variable VARNO_SETUP_MESSAGE_LOG names a
// file, the box is not shown; "[caption]", a line feed, the text and a line
// feed are appended to that file instead, so that a test can read what
// would have been shown without a box waiting for an answer.
void DisplayError(const char* text);
void Error(UINT stringId);
void ErrorDisk(const char* windowsDir, std::int32_t freeBytes, std::int32_t requiredBytes);
void ErrorCopy(const char* windowsDir);
void ErrorDiskFull(const char* windowsDir);

}  // namespace varno::setup

#endif  // VARNO_SETUP_SETUP_WIN32_H_

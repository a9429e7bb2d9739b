// The rules of setup.exe that need no window system: its fixed names, the
// paths and the command line it builds, the free-space rule and the rule that
// tells when the installer it started has ended.  Built into setup.exe and,
// natively, into the unit tests.

#ifndef VARNO_SETUP_SETUP_LOGIC_H_
#define VARNO_SETUP_SETUP_LOGIC_H_

#include <cstddef>
#include <cstdint>

namespace varno::setup {

// Window class of the Windows installer's main window: while a window of this
// class exists, the installer runs.
inline constexpr char INSTALLER_CLASS_NAME[] = "QV-INSTALLER";
// Class of setup's own window, which is never shown and only owns the timer.
inline constexpr char WND_CLASS_NAME[] = "INVISIBLE";
// Subdirectory of setup's own directory that holds the stored installer.
inline constexpr char szDirName[] = "bin";
// The stored, compressed installer program.
inline constexpr char INSTALLAPPCOMP[] = "varnow.ex$";
// The installer program as expanded into the Windows directory.
inline constexpr char INSTALLAPPNAME[] = "varnow.exe";
// The Windows installation script named on the installer's command line.
inline constexpr char INSTALLINFFILE[] = "varoraz.inf";
// First argument of the installer's command line: it tells the installer
// that setup started it, so the installer must accept exactly this value.
inline constexpr char szMagicParam[] = "/QVLD";

// Size of every path buffer and of the command-line buffer, terminator
// included.  Texts that do not fit are refused, never cut.
inline constexpr std::size_t kTextSize = 256;

// The Windows directory's drive must have this much free: 500K.
inline constexpr std::int32_t kRequiredBytes = 500 * 1024;

// The poll timer on the invisible window.
inline constexpr unsigned kPollTimerId = 10;
inline constexpr unsigned kPollPeriodMs = 5000;
// An installer whose window has not appeared this long after its start
// counts as ended (it failed to come up).
inline constexpr std::uint32_t kWindowStartTimeoutMs = 60000;

// The position of a drive letter from 0 (A or a = 0).  Codes from 'a' up to
// 127 count as lower case, every other code as upper case, so a character
// that is no letter gives a position outside 0..25.
int UpperDrive(char letter);

// True for a drive root written as letter, colon, backslash ("C:\").
bool IsDriveRoot(const char* dir);

// Drops the backslash of a drive root ("C:\" becomes "C:") so that joining
// "\name" to it gives a single backslash; other directories stay as they are.
void DropRootBackslash(char* dir);

// Cuts a program file's full path after its last backslash, leaving its
// directory with the trailing backslash; empty when there is no backslash.
void CutAfterLastBackslash(char* path);

// Free space as setup compares it: a signed 32-bit count, so a drive with
// 2 GiB or more free is clamped to the largest value instead of wrapping.
std::int32_t ClampFreeSpace(std::uint64_t bytes);

// The free-space rule, compared signed: -1 (an invalid drive) fails too.
bool HasEnoughSpace(std::int32_t freeBytes);

// setup's directory + "bin\varnow.ex$".  False when it does not fit `size`.
bool BuildSourcePath(char* out, std::size_t size, const char* setupDir);

// The Windows directory (a drive root without its backslash) +
// "\varnow.exe".  False when it does not fit `size`.
bool BuildDestinationPath(char* out, std::size_t size, const char* windowsDir);

// The installer's command line, unquoted, single blanks between the items:
//   WIN\varnow.exe /QVLD SETUPDIR WIN\varoraz.inf WIN\varnow.exe
// where WIN is the Windows directory written without the backslash of a
// drive root and SETUPDIR ends with a backslash.  False when it does not fit
// `size`.
bool BuildCommandLine(char* out, std::size_t size, const char* windowsDir,
                      const char* setupDir);

// Message texts: string 2 filled in with the directory and the free
// kilobytes (signed division by 1024), string 3 with the directory.  `format`
// is the string as loaded from the resources.  A text too long for `size` is
// cut: it is only shown.
void FormatDiskError(char* out, std::size_t size, const char* format,
                     const char* windowsDir, std::int32_t freeBytes);
void FormatCopyError(char* out, std::size_t size, const char* format,
                     const char* windowsDir);
// String 8 filled in with the drive of the Windows directory ("C:"; the
// whole directory when it names no drive letter), the directory, and the
// drive again.
void FormatDiskFullError(char* out, std::size_t size, const char* format,
                         const char* windowsDir);

// Tells from the polls whether the installer has ended.  The installer
// counts as ended the first time its window is missing after it has been
// seen at least once, or when it has not appeared within
// kWindowStartTimeoutMs of the start; one that could not be started has
// ended at the first poll.  So its program file is never deleted while it is
// still starting.
class InstallerWait {
 public:
  explicit InstallerWait(bool started) : started_(started) {}

  // A look for the installer's window outside the polls (right after the
  // start, when a quick installer may already show it).
  void Look(bool windowExists) { seen_ = seen_ || windowExists; }

  // One poll: whether the installer's window exists now, and how long ago
  // the installer was started.  True when the installer counts as ended.
  bool Ended(bool windowExists, std::uint32_t msSinceStart);

 private:
  bool started_;
  bool seen_ = false;
};

}  // namespace varno::setup

#endif  // VARNO_SETUP_SETUP_LOGIC_H_

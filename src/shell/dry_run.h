// varno --dry-run: an installation that goes through every phase with the
// front end's answers and changes nothing. The host below it reads as the
// real one does and pretends every write (a created directory or file
// exists for the rest of the run, its bytes counted and dropped), the
// desktop store only says what it would make, no record is kept, and what
// the run would do is printed on standard output, one line each:
//
//   create directory C:\TALLYBRD
//   copy C:\TALLYBRD\README.TXT (356 bytes)
//   expand C:\TALLYBRD\tally.exe (397 bytes)
//   keep C:\TALLYBRD\DATA\TALLY.DAT (the overwrite rule)
//   profile C:\TALLYBRD\TALLY.INI: [Tallybird] Home=C:\TALLYBRD
//   desktop folder "Tallybird"
//   launcher "Tallybird": C:\TALLYBRD\tally.exe in C:\TALLYBRD
//   start C:\TALLYBRD\tally.exe --welcome

#ifndef VARNO_SHELL_DRY_RUN_H_
#define VARNO_SHELL_DRY_RUN_H_

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "host/forwarding_host.h"
#include "script/install_log.h"
#include "session/run_report.h"
#include "stores/desktop_store.h"
#include "text/code_page.h"

namespace varno {

// Reads through to `target`; writes nothing.
class DryRunHost : public ForwardingHost {
 public:
  explicit DryRunHost(Host& target) : ForwardingHost(target) {}

  HostError Open(std::string_view path, OpenMode mode, int* handle) override;
  HostError Close(int handle) override;
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override;
  HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override;
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override;
  HostError CopyRange(int from, int to, std::size_t count, std::size_t* done) override;
  HostError Seek(int handle, std::int64_t offset, SeekOrigin origin, std::int64_t* position) override;
  HostError QueryInfo(int handle, FileStatus3* info) override;
  HostError SetInfo(int handle, const FileStatus3& info) override;
  HostError QueryPathInfo(std::string_view path, FileStatus3* info) override;
  HostError Delete(std::string_view path) override;
  HostError Rename(std::string_view from, std::string_view to) override;
  HostError CreateDirectory(std::string_view path) override;
  HostError RemoveDirectory(std::string_view path) override;
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override;
  // Pretends temporaries only: an unnamed file would be a real one.
  HostError CreateUnnamed(std::string_view, int*) override { return HostError::kInvalidParameter; }
  HostError Publish(int, std::string_view) override { return HostError::kInvalidParameter; }
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override;
  HostError LockDirectoryOf(std::string_view path, int* lock) override;
  void Unlock(int lock) override { (void)lock; }
  HostError AddUserFolder(std::string_view folder, bool create) override;
  HostError LockFile(std::string_view path, int waitSeconds, int* lock) override;
  HostError Flush() override { return HostError::kNone; }
  bool IsDirectory(std::string_view path) override;
  HostError SetCurrentDirectory(std::string_view path) override;
  HostError StartProgram(std::string_view path, std::string_view parameters) override;

 private:
  struct PretendFile {
    std::string key;  // of the path it was opened as
    std::uint64_t size = 0;
    std::uint64_t position = 0;
  };
  static std::string Key(std::string_view path);
  bool IsPretend(int handle) const { return files_.count(handle) != 0; }

  std::map<int, PretendFile> files_;
  std::map<std::string, std::uint64_t> madeFiles_;  // key -> size
  std::set<std::string> madeDirectories_;
  std::set<std::string> gone_;  // real files "deleted"
  int nextHandle_ = 1 << 28;
  int nextTemporary_ = 0;
};

// What the run would do, as lines on `out`: the record's notes and the
// run's reports, and the desktop objects it would make.
class DryRunListing : public InstallLog, public RunReport, public DesktopObjectStore {
 public:
  DryRunListing(std::ostream& out, const CodePage& codePage) : out_(out), codePage_(codePage) {}
  void Note(const InstallEvent& event) override;
  void Report(const RunEvent& event) override;
  std::uint32_t CreateObject(std::string_view objectClass, std::string_view title, std::string_view setup,
                             std::string_view location, std::uint32_t flags) override;

 private:
  std::string Text(std::string_view bytes) const { return codePage_.ToUtf8(bytes); }
  std::ostream& out_;
  const CodePage& codePage_;
  std::uint32_t nextObject_ = 1;
};

}  // namespace varno

#endif  // VARNO_SHELL_DRY_RUN_H_

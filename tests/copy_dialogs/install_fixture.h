// End-to-end installations through the silent front end: a small product
// on one or two disks (temporary directories mapped as drives A: and B:),
// drive C: as the hard disk, and the whole installer run from its start.

#ifndef VARNO_TESTS_COPY_DIALOGS_INSTALL_FIXTURE_H_
#define VARNO_TESTS_COPY_DIALOGS_INSTALL_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codec/compressed_format.h"
#include "codec/implode.h"
#include "frontends/silent/silent_front_end.h"
#include "host/drive_map.h"
#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "resources/dialog_ids.h"
#include "session/session.h"
#include "shell/program.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"
#include "copy_dialogs/copy_phase.h"
#include "window/window_response.h"

namespace varno::testing {

namespace fs = std::filesystem;

// `bytes` as a compressed file: the signature and an imploded stream.
inline std::string Compressed(const std::string& bytes) {
  struct Io {
    const std::string* in;
    std::size_t at = 0;
    std::string out;
  } io{&bytes, 0, {}};
  auto read = [](unsigned char* buffer, std::uint16_t& count, void* c) -> std::uint16_t {
    auto& s = *static_cast<Io*>(c);
    const std::size_t n = std::min<std::size_t>(count, s.in->size() - s.at);
    std::copy_n(s.in->data() + s.at, n, buffer);
    s.at += n;
    return static_cast<std::uint16_t>(n);
  };
  auto write = [](const unsigned char* buffer, std::uint16_t& count, void* c) {
    static_cast<Io*>(c)->out.append(reinterpret_cast<const char*>(buffer), count);
  };
  auto work = std::make_unique<ImplodeWorkArea>();
  implode(read, write, work.get(), &io, kLiteralCodingBinary, 4096);
  return std::string(kCompressedHeader.begin(), kCompressedHeader.end()) + io.out;
}

// The silent front end with a hook before every message box and at the
// start of every dialog, for tests that change the world while the
// installer asks (a disk put in the drive).
class HookedSilentFrontEnd : public SilentFrontEnd {
 public:
  using SilentFrontEnd::SilentFrontEnd;
  std::function<void(const MessageBoxRequest&)> beforeBox;
  std::function<void(Hwnd dialog, std::uint16_t id)> dialogStarted;
  // What the copy dialog showed: the counts of every UM_PROGRESS sent, the
  // texts its counter fields took ("124=0"), and the percentages painted
  // on its bar.
  std::vector<MParam> progressCounts;
  std::vector<std::string> counterTexts;
  std::vector<std::string> barTexts;

  MResult Send(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) override {
    if (msg == UM_PROGRESS && DialogId(window) == CopyProgressIds::kDialog)
      progressCounts.push_back(mp2);
    return SilentFrontEnd::Send(window, msg, mp1, mp2);
  }

 protected:
  void OnWindowChanged(Hwnd window, Change what) override {
    SilentFrontEnd::OnWindowChanged(window, what);
    const WindowData* w = Find(window);
    if (what != Change::kText || w == nullptr || DialogId(w->parent) != CopyProgressIds::kDialog)
      return;
    if (w->id == CopyProgressIds::kCopied || w->id == CopyProgressIds::kLeft)
      counterTexts.push_back(std::to_string(w->id) + "=" + w->text);
  }
  void OnPainted(Hwnd window, const PaintRecord& record) override {
    SilentFrontEnd::OnPainted(window, record);
    const WindowData* w = Find(window);
    if (w == nullptr || w->id != CopyProgressIds::kBar ||
        DialogId(w->parent) != CopyProgressIds::kDialog)
      return;
    for (const PaintOp& op : record)
      if (op.kind == PaintOp::kText) {
        barTexts.push_back(op.text);
        break;
      }
  }
  int AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) override {
    if (beforeBox) beforeBox(box);
    return SilentFrontEnd::AnswerMessageBox(owner, box);
  }
  void OnDialogStarted(Hwnd dialog) override {
    SilentFrontEnd::OnDialogStarted(dialog);
    if (dialogStarted) dialogStarted(dialog, DialogId(dialog));
  }
};

// A FAT time stamp that survives the round trip exactly: an even second.
inline std::time_t StampTime(int day) {
  std::tm t{};
  t.tm_year = 120;  // 2020
  t.tm_mon = 2;
  t.tm_mday = day;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 30;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

inline void SetWriteTime(const std::string& path, std::time_t when) {
  const fs::file_time_type now = fs::file_time_type::clock::now();
  const auto delta = std::chrono::seconds(when - std::time(nullptr));
  fs::last_write_time(path, now + delta);
}

inline std::time_t WriteTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

inline mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Files under `dir` whose names are the copy's temporary names.
inline std::vector<std::string> TemporaryFiles(const std::string& dir) {
  std::vector<std::string> found;
  if (!fs::exists(dir)) return found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("~VRN", 0) == 0) found.push_back(e.path().string());
  }
  return found;
}

// The head of a script: setup, two disks, the directories.
inline constexpr const char* kScriptHead = R"([setup]
PACKAGENAME,"Gadget 2.0"
CAPTIONNAME,Gadget
APPNAME,Gadget
RELEASESTRING,2.0
COPYRIGHTSTR,"(c) us"
[disks]
1,A:\,"Gadget Disk 1"
2,B:\,"Gadget Disk 2"
[directories]
0,C:\GADGET
BIN,\BIN
2,D:\SHARED
[apps]
)";

// The host of the installations: fault injection by operation number, and
// by kind once armed (every file created on drive C: or every write fails).
class InstallHost : public FaultInjectionHost {
 public:
  using FaultInjectionHost::FaultInjectionHost;
  HostError createError = HostError::kNone;
  HostError writeError = HostError::kNone;
  HostError lookupError = HostError::kNone;  // every QueryPathInfo fails so
  int readsBeforeFailing = 0;                // then the next
  int failingReads = 0;                      // this many reads fail
  std::function<void()> afterWrite;
  int kernelCopiesBeforeFailing = -1;        // then every in-kernel copy fails
  std::vector<int> defaultDrives;            // every SetDefaultDrive, in turn

  HostError Open(std::string_view path, OpenMode mode, int* handle) override {
    if (createError != HostError::kNone && mode == OpenMode::kCreateOrReplace) return createError;
    return FaultInjectionHost::Open(path, mode, handle);
  }
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override {
    if (createError != HostError::kNone) return createError;
    return FaultInjectionHost::CreateTemporary(path, handle, temporary);
  }
  HostError CreateUnnamed(std::string_view path, int* handle) override {
    if (createError != HostError::kNone) return createError;
    return FaultInjectionHost::CreateUnnamed(path, handle);
  }
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override {
    if (ReadFails()) return HostError::kGeneralFailure;
    return FaultInjectionHost::Read(handle, buffer, count, done);
  }
  HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override {
    if (ReadFails()) return HostError::kGeneralFailure;
    return FaultInjectionHost::ReadAt(handle, offset, buffer, count, done);
  }
  // Reads and reads at an offset count alike.
  bool ReadFails() {
    if (failingReads > 0 && readsBeforeFailing-- <= 0) {
      --failingReads;
      return true;
    }
    return false;
  }
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override {
    if (writeError != HostError::kNone) return writeError;
    const HostError error = FaultInjectionHost::Write(handle, buffer, count, done);
    if (afterWrite) afterWrite();
    return error;
  }
  // While a read or write fault is armed, the copy must go through Read and
  // Write, where the faults are; otherwise the in-kernel copy runs.
  HostError CopyRange(int from, int to, std::size_t count, std::size_t* done) override {
    if (writeError != HostError::kNone || failingReads > 0 || afterWrite)
      return HostError::kInvalidParameter;
    if (kernelCopiesBeforeFailing == 0) return HostError::kGeneralFailure;
    if (kernelCopiesBeforeFailing > 0) --kernelCopiesBeforeFailing;
    return FaultInjectionHost::CopyRange(from, to, count, done);
  }
  HostError QueryPathInfo(std::string_view path, FileStatus3* info) override {
    if (lookupError != HostError::kNone) return lookupError;
    return FaultInjectionHost::QueryPathInfo(path, info);
  }
  HostError SetDefaultDrive(int drive) override {
    defaultDrives.push_back(drive);
    return FaultInjectionHost::SetDefaultDrive(drive);
  }
};

class InstallTest : public ::testing::Test {
 protected:
  InstallTest() : root_(scratch_.path()), user_(root_) {
    fs::create_directories(Disk1());
    fs::create_directories(Disk2());
    fs::create_directories(DriveC());
  }
  // Empties drive C: (its directory stays: the drive must exist).
  void ClearDriveC() {
    fs::remove_all(DriveC());
    fs::create_directories(DriveC());
  }

  std::string Disk1() const { return root_ + "/disk1"; }
  std::string Disk2() const { return root_ + "/disk2"; }
  std::string DriveC() const { return root_ + "/drive_c"; }
  std::string OnC(const std::string& relative) const { return DriveC() + "/" + relative; }

  // Runs the installer with `script` on disk 1 and `responses`; returns
  // its exit code (1 installed). `stderr_` gets what the front end printed.
  // `arm` runs when the copy dialog opens.
  // `started` runs when any dialog waits for its user, with the host.
  // DATA.BIN on disk 1 (stored compressed as DATA.BI$ when asked), always
  // overwritten (O2), over an earlier C:\GADGET\DATA.BIN that reads "the
  // earlier file"; returns the script that installs it.
  std::string StageOverEarlierFile(const std::string& data, bool compressed) {
    ClearDriveC();
    fs::remove_all(Disk1());
    WriteHostFile(Disk1() + (compressed ? "/DATA.BI$" : "/DATA.BIN"),
              compressed ? Compressed(data) : data);
    WriteHostFile(OnC("GADGET/DATA.BIN"), "the earlier file");
    return std::string(kScriptHead) + (compressed ? "0,RCO2" : "0,RO2") + ",0,,DATA.BIN,,,,30\n";
  }

  int Install(
      const std::string& script, const std::string& responses,
      std::function<void(InstallHost&)> arm = {},
      std::function<void(const MessageBoxRequest&)> beforeBox = {},
      std::function<void(HookedSilentFrontEnd&, Hwnd, std::uint16_t, InstallHost&)> started = {}) {
    WriteHostFile(Disk1() + "/VEVEDA2.INF", script);
    DriveMap drives;
    drives.Set(1, Disk1());
    drives.Set(2, Disk2());
    drives.Set(3, DriveC());
    PosixHost posix(drives);
    InstallHost host(posix);

    SilentFrontEnd::Options options;
    std::string error;
    const Problem read = ParseResponses(responses, "test.response", &options.responses);
    EXPECT_TRUE(read.ok()) << read.message();
    err_.str("");
    options.err = &err_;
    HookedSilentFrontEnd ui(std::move(options));
    ui.beforeBox = std::move(beforeBox);
    ui.dialogStarted = [&](Hwnd dialog, std::uint16_t id) {
      if (id == CopyProgressIds::kDialog) {
        host.ResetCount();
        host.defaultDrives.clear();
        if (arm) arm(host);
      }
      if (started) started(ui, dialog, id, host);
    };
    Session session(ui, host);
    SetSourceDirectory(session, "A:");
    const int code = RunInstaller(session);
    copyOperations_ = host.operationCount();
    progressCounts_ = ui.progressCounts;
    counterTexts_ = ui.counterTexts;
    barTexts_ = ui.barTexts;
    defaultDrives_ = host.defaultDrives;
    return code;
  }

  TempDirectory scratch_;
  std::string root_;
  ScopedUserDirectories user_;
  std::stringstream err_;
  int copyOperations_ = 0;  // host operations from the copy dialog's start
  // What the last installation's copy dialog showed (HookedSilentFrontEnd)
  // and the default drives set from the copy dialog's start.
  std::vector<MParam> progressCounts_;
  std::vector<std::string> counterTexts_;
  std::vector<std::string> barTexts_;
  std::vector<int> defaultDrives_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_COPY_DIALOGS_INSTALL_FIXTURE_H_

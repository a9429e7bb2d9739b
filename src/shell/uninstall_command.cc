// varno --uninstall NAME: the question, the removal in dialog 810 (one
// recorded change after another, posted to itself so that the dialog
// stays alive and can be cancelled between two), and the summary.

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "host/folder_trust.h"
#include "host/posix_host.h"
#include "record/record_store.h"
#include "record/uninstaller.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "shell/record_commands.h"
#include "text/ascii.h"
#include "copy_dialogs/progress_bar.h"

namespace varno {
namespace {

// The removal dialog's own message: take the next recorded changes back.
constexpr std::uint32_t UM_REMOVENEXT = WM_USER + 2;

// Work done between two looks at the user: changes are taken back until
// this much time has gone by. Inside a file (each is read whole to see
// that it is unchanged) the window is served after every part read.
constexpr std::chrono::milliseconds kSlice{50};

// Rounds up, so that a small file does not show as 0K: 1 and 1024 bytes give "1K", 1025 bytes give
// "2K", and 0 stays "0K".
std::string KiB(std::uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + "K"; }

// "A", "A and B", "A, B and C".
std::string JoinedWithAnd(const std::vector<std::string>& parts) {
  std::string text = parts.empty() ? std::string() : parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

// "11 files (33K), 5 directories, 1 desktop folder, 2 launchers, 3 menu
// entries and 4 profile entries".
std::string WhatGoes(const RemovalSize& size) {
  std::vector<std::string> parts;
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (size.files > 0)
    parts.push_back(count(size.files, "file", "files") + " (" + KiB(size.bytes) + ")");
  if (size.directories > 0) parts.push_back(count(size.directories, "directory", "directories"));
  if (size.desktopFolders > 0)
    parts.push_back(count(size.desktopFolders, "desktop folder", "desktop folders"));
  if (size.launchers > 0) parts.push_back(count(size.launchers, "launcher", "launchers"));
  if (size.menuEntries > 0) parts.push_back(count(size.menuEntries, "menu entry", "menu entries"));
  if (size.profileEntries > 0) {
    parts.push_back(count(size.profileEntries, "profile entry", "profile entries"));
  }
  if (parts.empty()) return "nothing";
  return JoinedWithAnd(parts);
}

// Whether `path` is `directory` or lies below it (names compared without
// regard to the case of their ASCII letters, as the drives find them).
bool Below(std::string_view path, std::string_view directory) {
  if (path.size() < directory.size() || !EqualsIgnoringAsciiCase(path.substr(0, directory.size()), directory))
    return false;
  return path.size() == directory.size() || directory.back() == '\\' ||
         path[directory.size()] == '\\';
}

// The topmost directories of the drives that the removal touches, the
// destination's first: the directories the record made, and those that
// hold the files and profiles it wrote, without any that lies below
// another. A record may say anything: at most kMostNamed are named, and
// *more says whether there are others.
constexpr std::size_t kMostNamed = 8;
std::vector<std::string> TopDirectories(const InstallRecord& record, bool* more) {
  using Kind = InstallEvent::Kind;
  std::vector<std::string> found;
  *more = false;
  auto add = [&found, more](const std::string& directory) {
    for (const std::string& top : found) {
      if (Below(directory, top)) return;
    }
    // One that holds some found before takes the place of the first of
    // them, and the others go.
    auto holds = [&directory](const std::string& top) { return Below(top, directory); };
    const auto first = std::find_if(found.begin(), found.end(), holds);
    if (first == found.end()) {
      if (found.size() < kMostNamed) {
        found.push_back(directory);
      } else {
        *more = true;
      }
      return;
    }
    *first = directory;
    found.erase(std::remove_if(first + 1, found.end(), holds), found.end());
  };
  if (!record.header.destination.empty()) add(record.header.destination);
  for (const RecordedEvent& e : record.events) {
    const std::string& path = e.event.path;
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') continue;  // not on a drive
    if (e.event.kind == Kind::kDirectory) {
      add(path);
    } else if (e.event.kind == Kind::kFile || e.event.kind == Kind::kProfileEntry ||
               e.event.kind == Kind::kProfileCreated) {
      const std::size_t last = path.rfind('\\');
      add(last == 2 ? path.substr(0, 3) : path.substr(0, last));  // a drive's root keeps its '\\'
    }
  }
  return found;
}

int Box(WindowSystem& ui, std::uint16_t id, std::string text, MessageButtons buttons,
        MessageIcon icon, Hwnd owner = 0) {
  MessageBoxRequest box;
  box.caption = StringOrEmpty(kStringRemovalCaption);
  box.text = std::move(text);
  box.buttons = buttons;
  box.icon = icon;
  box.textId = id;
  return ui.MessageBox(owner, box);
}

// Dialog 810: the removal, a slice of it per UM_REMOVENEXT that it posts to
// itself, and served inside a slice while a file is read. Its Cancel asks
// first, and has no default: Enter does not stop a removal.
class RemovalDialog : public WindowProcedure {
 public:
  RemovalDialog(WindowSystem& ui, Uninstaller& uninstaller, std::string product)
      : ui_(ui), uninstaller_(uninstaller), product_(std::move(product)) {
    uninstaller_.SetServe([this](std::size_t bytes) {
      if (dialog_ != 0) ui_.NoteDialogProgress(dialog_, static_cast<std::int64_t>(bytes));
      ui_.PumpMessages();
      return !stopped_;
    });
  }
  ~RemovalDialog() override { uninstaller_.SetServe(nullptr); }
  RemovalDialog(const RemovalDialog&) = delete;
  RemovalDialog& operator=(const RemovalDialog&) = delete;

  // Whether the user stopped the removal.
  bool stopped() const { return stopped_; }

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = ui_;
    switch (msg) {
      case WM_INITDLG:
        dialog_ = dialog;
        CenterDialog(ui, dialog);
        // The keyboard is on the bar, not on Cancel, so Enter presses nothing.
        ui.SetFocus(ui.ControlOf(dialog, RemovalIds::kBar));
        ui.ShowWindow(dialog, true);
        ui.Post(dialog, UM_REMOVENEXT);
        return 1;
      case UM_REMOVENEXT: {
        const auto start = std::chrono::steady_clock::now();
        do {
          ui.SetWindowText(ui.ControlOf(dialog, RemovalIds::kRemoving), uninstaller_.NextName());
          uninstaller_.Step();
        } while (!stopped_ && !uninstaller_.Finished() &&
                 std::chrono::steady_clock::now() - start < kSlice);
        if (stopped_) return 0;  // the dialog is gone: Cancel closed it
        if (Hwnd bar = ui.ControlOf(dialog, RemovalIds::kBar)) {
          ui.InvalidateWindow(bar);
          ui.UpdateWindow(bar);
        }
        if (uninstaller_.Finished()) {
          ui.DismissDialog(dialog, 1);
        } else {
          ui.Post(dialog, UM_REMOVENEXT);
        }
        return 0;
      }
      case WM_CONTROL:
        if (LowWord(mp1) == RemovalIds::kBar && HighWord(mp1) == BN_PAINT && mp2 != 0) {
          const auto* button = reinterpret_cast<const UserButton*>(mp2);
          if (std::unique_ptr<Painter> painter = ui.GetPainter(button->button)) {
            const Rect r = ui.WindowRect(button->button);
            PaintProgressBar(*painter, Rect{0, 0, r.Width(), r.Height()},
                             static_cast<std::int64_t>(uninstaller_.stepsDone()),
                             static_cast<std::int64_t>(uninstaller_.totalSteps()));
          }
          return 0;
        }
        return ui.DefaultProc(dialog, msg, mp1, mp2);
      case WM_COMMAND:
        if (LowWord(mp1) == RemovalIds::kCancel && !stopped_) {
          const std::string question =
              FormatName(StringOrEmpty(kStringStopRemoval), product_, kMessageTextBytes);
          if (Box(ui, kStringStopRemoval, question, MessageButtons::kYesNo, MessageIcon::kQuestion,
                  dialog) == MBID_YES) {
            stopped_ = true;
            ui.DismissDialog(dialog, 0);
          }
        }
        return 0;
      case WM_DESTROY:
        dialog_ = 0;
        return 0;
      default: return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  WindowSystem& ui_;
  Uninstaller& uninstaller_;
  std::string product_;
  Hwnd dialog_ = 0;
  bool stopped_ = false;
};

}  // namespace

int UninstallInstallation(WindowSystem& ui, const RecordStore& store, const DriveMap& mapped,
                          const std::string& name, bool confirmed, std::ostream& out,
                          std::ostream& err) {
  if (Problem opened = store.Open(false); opened.kind() == Problem::Kind::kRefused) {
    err << "varno: " << opened.message() << "\n";
    return 1;
  }
  std::vector<Problem> problems;
  // Matched by their headers; the one meant is read whole under its lock.
  const std::vector<StoredRecord> records = store.ListHeaders(&problems);
  for (const Problem& problem : problems) err << "varno: warning: " << problem.message() << "\n";
  const std::vector<const StoredRecord*> found = MatchRecords(records, name);
  if (found.empty()) {
    err << "varno: '" << name << "' is not installed (varno --list shows what is)\n";
    return 1;
  }
  if (found.size() > 1) {
    err << "varno: '" << name << "' names " << found.size()
        << " installations; name one by its record:\n";
    for (const StoredRecord* stored : found) {
      const RecordHeader& h = stored->record.header;
      const CodePage& codePage = CodePage::Shared(h.codePage);
      err << "  " << stored->stem << "  " << codePage.ToUtf8(h.product) << " at "
          << codePage.ToUtf8(h.destination) << "\n";
    }
    return 2;
  }
  // The record is this run's until it is written back: an installation of
  // the product waits, and so does this for one under way.
  int lock = -1;
  if (Problem locked = store.Lock(found[0]->stem, &lock); !locked.ok()) {
    err << "varno: " << locked.message() << "\n";
    return 1;
  }
  struct Unlocker {
    const RecordStore& store;
    int lock;
    ~Unlocker() { store.Unlock(lock); }
  } unlocker{store, lock};
  StoredRecord stored;
  if (Problem loaded = store.Load(found[0]->stem, &stored); !loaded.ok()) {
    err << "varno: " << loaded.message() << "\n";
    return 1;
  }
  const RecordHeader& header = stored.record.header;
  const CodePage& page = CodePage::Shared(header.codePage);
  const std::string product = page.ToUtf8(header.product);

  // The record's drives where the user maps them now, else where they
  // were; either way they must be there, or what they held is not where
  // the record says and nothing is taken back.
  DriveMap drives;
  for (const RecordDrive& d : header.drives) {
    const int drive = DriveNumber(d.letter);
    const std::string* now = mapped.Find(drive);
    if (drive == 0) continue;
    if (now != nullptr && mapped.IsImage(drive)) {
      drives.SetImage(drive, *now);
    } else {
      drives.Set(drive, now != nullptr ? *now : d.hostDirectory);
    }
  }
  PosixHost host{drives};
  host.SetCodePage(page);
  for (const RecordDrive& d : header.drives) {
    const int drive = DriveNumber(d.letter);
    const std::string* now = mapped.Find(drive);
    // A folder the record names only counts as a whole host path: a
    // relative one would be wherever varno is started.
    const bool placed = now != nullptr || (!d.hostDirectory.empty() && d.hostDirectory[0] == '/');
    if (drive == 0) continue;
    FileStatus3 root;
    const bool there = placed &&
                       host.QueryPathInfo(std::string(1, d.letter) + ":\\", &root) ==
                           HostError::kNone &&
                       (root.attributes & kAttrDirectory);
    // Where the record alone says the folder is, someone else may have put
    // theirs since (a link in /tmp, once a cleaner took the folder): only
    // the user's --drive vouches for such a place.
    const char* why = !placed  ? ", which is no absolute path"
                      : !there ? ", which is not there"
                      : now == nullptr && OthersCouldRedirect(d.hostDirectory)
                          ? ", a place another user could have put a folder or link of theirs at"
                          : nullptr;
    if (why == nullptr) continue;
    err << "varno: drive " << d.letter << ": of " << product << " was "
        << (now != nullptr ? *now : d.hostDirectory) << why
        << "; nothing was removed (give its place now with --drive " << d.letter << "=DIR)\n";
    return 1;
  }

  const XdgDirectories user = XdgDirectories::FromEnvironment();
  if (!confirmed) {
    std::string question =
        FormatName(StringOrEmpty(kStringRemovalQuestion), product, kMessageTextBytes);
    std::vector<std::string> places;
    bool more = false;
    for (const std::string& top : TopDirectories(stored.record, &more))
      places.push_back(page.ToUtf8(top));
    if (more) places.push_back("more");
    question = PutInArgument(question, JoinedWithAnd(places).c_str(), kMessageTextBytes);
    question = FormatName(question, WhatGoes(SizeOfRemoval(stored.record, user)),
                          kMessageTextBytes);
    if (Box(ui, kStringRemovalQuestion, question, MessageButtons::kYesNo, MessageIcon::kQuestion) !=
        MBID_YES) {
      err << "varno: nothing was removed\n";
      return 1;
    }
  }

  // The record is the uninstaller's from here on (header with it).
  Uninstaller uninstaller(std::move(stored.record), host, user);
  const DialogTemplate* tmpl = FindDialogTemplate(RemovalIds::kDialog);
  RemovalDialog proc(ui, uninstaller, product);
  if (tmpl == nullptr || ui.RunDialog(0, *tmpl, proc, nullptr) == -1) {
    while (!uninstaller.Finished()) uninstaller.Step();  // no dialog: the work all the same
  }

  // What is still installed stays recorded; what the user changed is the
  // user's now.
  const InstallRecord remaining = uninstaller.Remaining();
  const Problem recorded = remaining.events.empty() ? store.Remove(stored.stem)
                                                    : store.Write(stored.stem, remaining);
  if (!recorded.ok()) {
    err << "varno: warning: the record could not be updated: " << recorded.message() << "\n";
  }

  std::vector<std::string> left = uninstaller.kept();
  left.insert(left.end(), uninstaller.failed().begin(), uninstaller.failed().end());
  const bool stopped = !uninstaller.Finished();
  if (stopped) {
    left.push_back("the rest: the removal was stopped (varno --uninstall again takes it away)");
  }
  for (const std::string& line : left) out << line << "\n";
  if (left.empty()) {
    Box(ui, kStringRemoved, FormatName(StringOrEmpty(kStringRemoved), product, kMessageTextBytes),
        MessageButtons::kOk, MessageIcon::kInformation);
    return 0;
  }
  // A removal that was stopped says so first.
  const std::uint16_t said = stopped ? kStringRemovalStopped : kStringRemovedButKept;
  std::string summary = FormatName(StringOrEmpty(said), product, kMessageTextBytes);
  for (const std::string& line : left) summary += "\n" + line;
  Box(ui, said, CutToBuffer(summary, kMessageTextBytes), MessageButtons::kOk,
      MessageIcon::kExclamation);
  return 1;
}

}  // namespace varno

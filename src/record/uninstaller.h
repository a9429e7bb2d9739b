// Takes back what a recorded installation made, newest first: each file
// whose content is still what was written (one changed since is kept and
// said), each directory it created once it is empty, the desktop files and
// folders that carry the installer's marks, and each profile entry whose
// value is still the one written (the rest of the profile stays byte for
// byte). Nothing else is touched, whatever the record says: every file is
// reached through the host, a drive path only as X:\... on a drive of the
// record, a desktop path only below one of the user's folders (opened as
// the host's user folders, so no link is followed at any level). A line
// that says anything else is refused and named, and stays in the record.
//
// The work goes one recorded change at a time (Step), so that a front end
// shows progress and can stop between two. The files coming next are read
// and their digests taken ahead on a few threads (check_ahead.h), where
// the host can hand its files to them; each is still seen to be as it was
// read right before it goes, and everything else happens on the caller's
// thread, in the record's order.

#ifndef VARNO_RECORD_UNINSTALLER_H_
#define VARNO_RECORD_UNINSTALLER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "record/check_ahead.h"
#include "record/install_record.h"
#include "stores/desktop_store.h"
#include "text/code_page.h"

namespace varno {

// What a record says will go, for the question before. The desktop's share
// counts what a user sees of it (a folder on the desktop, a launcher, an
// entry of the applications menu or the submenu that holds it), not the
// files and folders that carry them there.
struct RemovalSize {
  int files = 0;
  std::uint64_t bytes = 0;
  int directories = 0;
  int desktopFolders = 0;
  int launchers = 0;
  int menuEntries = 0;
  int profileEntries = 0;
};
RemovalSize SizeOfRemoval(const InstallRecord& record, const XdgDirectories& user);

class Uninstaller {
 public:
  // `host` has the record's drives mapped where they are now (the caller
  // checks that they exist); the user's folders are added to it here.
  Uninstaller(InstallRecord record, Host& host, XdgDirectories user);

  // Whether every change has been taken back, the short name of what comes
  // next (for the progress shown), and how far the work is, in changes.
  bool Finished() const { return next_ == 0; }
  std::string NextName() const;
  std::size_t totalSteps() const { return record_.events.size(); }
  std::size_t stepsDone() const { return record_.events.size() - next_; }

  // Takes back the next change.
  void Step();

  // Called while a file is read to see that it is unchanged, after each
  // part of it, with the bytes just read: the caller serves its window
  // there, so that it paints and its Cancel works in the middle of a large
  // file. False stops the removal at that file: it stays, and stays
  // recorded, as everything not reached yet does.
  using Serve = std::function<bool(std::size_t bytes)>;
  void SetServe(Serve serve) { serve_ = std::move(serve); }

  // What stayed because someone changed it, or that could not be removed,
  // one line each ("C:\TALLYBRD\README.TXT: changed since it was installed").
  const std::vector<std::string>& kept() const { return kept_; }
  const std::vector<std::string>& failed() const { return failed_; }
  int removed() const { return removed_; }

  // The record of what is still there: the changes not yet taken back and
  // those that failed (kept ones are the user's now).
  InstallRecord Remaining() const;

 private:
  void TakeBackNext();
  void RemoveFile(const RecordedEvent& e);
  // The file checked and removed here, without the threads.
  void CheckAndRemoveFile(const RecordedEvent& e);
  // What the threads found of the file next_ names, when they have it;
  // false when the caller is to look for itself.
  bool RemoveCheckedFile(const RecordedEvent& e);
  void DeleteFile(const RecordedEvent& e);
  void RemoveDirectory(const RecordedEvent& e);
  void RemoveProfileEntry(const RecordedEvent& e);
  void RemoveProfileIfEmpty(const RecordedEvent& e);
  void RemoveDesktopFile(const RecordedEvent& e);
  void RemoveDesktopFolder(const RecordedEvent& e);
  // The host's path of a drive path of the record (X:\... on one of its
  // drives), or of a desktop path below one of the user's folders; empty
  // when the record may not name it.
  std::string DrivePath(const std::string& path) const;
  std::string DesktopPath(const std::string& path) const;
  // Why a host error stops a change, as said to the user.
  static std::string Why(HostError error);
  void Fail(const RecordedEvent& e, const std::string& why);
  // A directory or folder that is not empty: said, and kept in the record
  // when a change that failed lies below it.
  void KeepNotEmpty(const RecordedEvent& e);
  void KeepWhenHoldingFailed(const RecordedEvent& e);
  std::string Shown(const RecordedEvent& e) const;

  InstallRecord record_;
  XdgDirectories user_;
  std::vector<std::string> absent_;   // the user's folders that are not there
  std::vector<std::string> refused_;  // and those another user could redirect
  std::unique_ptr<CodePage> codePage_;
  Host& host_;
  std::size_t next_;  // events not yet taken back: [0, next_)
  Serve serve_;
  std::vector<RecordedEvent> failedEvents_;
  std::vector<std::string> kept_, failed_;
  std::vector<char> readBuffer_;  // a file's bytes being checked
  std::unique_ptr<CheckAhead> ahead_;  // started with the first file
  bool aheadTried_ = false;
  int removed_ = 0;
};

}  // namespace varno

#endif  // VARNO_RECORD_UNINSTALLER_H_

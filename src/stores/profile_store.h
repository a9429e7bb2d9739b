// The profile store: text INI files, read and written through the host
// layer without disturbing what else a file holds. A file is a sequence of
// lines; "[application]" lines open an application, "key=value" lines are
// its entries, lines whose first non-blank character is ';' or '#' are
// comments. Writing an entry changes only the line of that entry (or adds
// one line, and the application's header when it has none): every other
// byte of the file, comments, blank lines, order, spacing and line ends
// included, stays as it was.
//
// Application names and keys are compared without regard to the case of
// their letters (a to z), as the profile functions that installed programs
// read these files with compare them: an entry goes into the group the
// file already has, whatever case the script writes it in. New groups and
// keys are written as given; an existing key keeps its own spelling. Keys
// and values are read with blanks around them removed. An entry "has data"
// when its key is present with a non-empty value.
//
// A file is replaced as a whole on every write (Host::ReplaceFile): the new
// text goes to a temporary file beside it, which is renamed over it only
// once it is complete and on the disk, so a failed write never leaves a
// shortened profile. An open profile holds the lock of its directory
// (Host::LockDirectoryOf) from the read to its last write, so installations
// that run at the same time never lose each other's entries.

#ifndef VARNO_STORES_PROFILE_STORE_H_
#define VARNO_STORES_PROFILE_STORE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "text/code_page.h"
#include "text/problem.h"

namespace varno {

// The text of one INI file and the edits made to it, with no file behind
// it. Bytes are kept as they are; a CR before a line's LF belongs to the
// line end.
class IniText {
 public:
  IniText() = default;
  // Names are compared in `codePage`'s letters too when one is given (the
  // text's bytes are the script's, in its code page), else in a to z.
  explicit IniText(std::string_view bytes, const CodePage* codePage = nullptr);

  // The value of the first entry `key` under any header `application`, or
  // nothing when there is none.
  std::optional<std::string> Find(std::string_view application, std::string_view key) const;
  bool HasData(std::string_view application, std::string_view key) const;
  // Whether any header `application` is there.
  bool HasApplication(std::string_view application) const;

  // Whether a name or value can be written so that it reads back the same:
  // no line break, no zero byte; an application name without ']'; a key
  // without '=' that does not begin with '[', ';' or '#'. Blanks at either
  // end of a key or value are not kept.
  static bool CanStore(std::string_view application, std::string_view key,
                       std::string_view value);

  // Sets the entry: the value of the first entry of that key is replaced
  // when there is one; otherwise a line is added after the last entry of
  // the first header of the application, or, without one, the header and
  // the entry are added at the end of the text. False (nothing changed)
  // when CanStore says no.
  bool Set(std::string_view application, std::string_view key, std::string_view value);
  // Whether Set of a first entry of `application` would put a blank line
  // before its new header (the text ends with a line that is not blank).
  bool SetWouldSeparate(std::string_view application) const;
  // Takes out the line of the first entry `key` under a header
  // `application` (the one Find reads), and then, with `dropEmptyHeader`,
  // that header too when no line at all follows it before the next header,
  // with the blank line before it when `dropSeparator` says Set put one
  // there. So Remove undoes a Set that added the entry, byte for byte,
  // unless the text's last line had no line end. False (nothing changed)
  // when there is no such entry.
  bool Remove(std::string_view application, std::string_view key, bool dropEmptyHeader,
              bool dropSeparator = false);

  // The whole text. New lines end like the text's first line (LF when it
  // has none).
  std::string Bytes() const;

 private:
  struct Line {
    std::string text;  // without its end
    std::string end;   // "\n", "\r\n", or "" for a last line without one
  };
  enum class Kind { kOther, kHeader, kEntry };
  struct Reading {
    Kind kind = Kind::kOther;
    std::string_view name;   // header: the application; entry: the key
    std::string_view value;  // entry only
  };
  static Reading Read(const std::string& text);
  std::string LineEnd() const;
  // The index of the first entry `key` under a header `application`, or -1.
  long FindLine(std::string_view application, std::string_view key) const;
  bool SameName(std::string_view a, std::string_view b) const;

  std::vector<Line> lines_;
  const CodePage* codePage_ = nullptr;
};

// One open profile file. Opening creates the file (empty) when it does not
// exist but its directory does; every write stores the file at once. A
// profile that is a link is written where the link leads when that lies on
// the same drive; one that leads off the drive, or nowhere, reads as empty
// and refuses every write.
class Profile {
 public:
  // Opens the profile at `path` (a path of the system, on a drive) into
  // *profile. When it cannot, *profile is null and the Problem says why: a
  // not-found Problem when the directory the file should be in does not
  // exist, an I/O Problem for anything else (no such drive, no permission,
  // a directory). Its names are compared in `codePage`'s letters too when
  // one is given (IniText).
  static Problem Open(Host& host, std::string_view path, std::unique_ptr<Profile>* profile,
                      const CodePage* codePage = nullptr);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  bool HasData(std::string_view application, std::string_view key) const {
    return text_.HasData(application, key);
  }
  std::optional<std::string> Find(std::string_view application, std::string_view key) const {
    return text_.Find(application, key);
  }

  // Sets the entry and stores the file. False when the entry cannot be
  // stored faithfully (IniText::CanStore), the file is read-only, or the
  // host fails; the file on disk then stays as it was.
  bool WriteString(std::string_view application, std::string_view key, std::string_view value);
  bool HasApplication(std::string_view application) const {
    return text_.HasApplication(application);
  }
  // Takes the entry out (IniText::Remove) and stores the file; false when
  // there is no such entry, or as WriteString.
  bool RemoveString(std::string_view application, std::string_view key, bool dropEmptyHeader,
                    bool dropSeparator);
  bool SetWouldSeparate(std::string_view application) const {
    return text_.SetWouldSeparate(application);
  }

 private:
  Profile(Host& host, std::string path, IniText text, int lock)
      : host_(host), path_(std::move(path)), text_(std::move(text)), lock_(lock) {}
  bool Store(const IniText& text);

  Host& host_;
  std::string path_;
  IniText text_;
  int lock_;
};

}  // namespace varno

#endif  // VARNO_STORES_PROFILE_STORE_H_

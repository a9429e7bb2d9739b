/*
 * Edits INI text as a list of lines, each kept with its own line end, so joining them again gives
 * back the bytes that were read. Lines are not stored parsed: lookups and edits classify them
 * afresh through Read, and FindLine settles which entry an edit touches. Profile ties such a text
 * to a file: Open takes the directory lock, then reads; each write edits a copy, stores it and
 * only then adopts it; the destructor gives up the lock.
 */
#include "stores/profile_store.h"

#include "host/host_io.h"
#include "text/ascii.h"
#include "text/case_folding.h"

namespace varno {
namespace {


bool HasLineBreakOrZero(std::string_view text) {
  // The length 3 is spelled out because the zero byte would otherwise end the literal, leaving
  // zero bytes unsearched.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

// Whether two application names, or two keys, name the same thing: the
// letters agree whatever their case (a to z, and the code page's letters
// when the text has one), every other byte only with itself. This is how
// the profile functions that installed programs read these files with
// compare them.
bool IniText::SameName(std::string_view a, std::string_view b) const {
  if (EqualsIgnoringAsciiCase(a, b)) return true;
  if (codePage_ == nullptr) return false;
  const auto ascii = [](std::string_view s) {
    for (char c : s) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  };
  // For two pure ASCII names the comparison above is final. Only a name with a byte from 0x80 up
  // needs the code page, since such a byte means a letter only through it.
  if (ascii(a) && ascii(b)) return false;
  return UpperCaseUtf8(codePage_->ToUtf8(a)) == UpperCaseUtf8(codePage_->ToUtf8(b));
}

IniText::IniText(std::string_view bytes, const CodePage* codePage) : codePage_(codePage) {
  while (!bytes.empty()) {
    Line line;
    std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) {
      line.text = std::string(bytes);
      bytes = {};
    } else {
      std::size_t textEnd = newline;
      // "a=1\r\n" becomes text "a=1" and end "\r\n". A CR that no LF follows stays in the text.
      if (textEnd > 0 && bytes[textEnd - 1] == '\r') --textEnd;
      line.text = std::string(bytes.substr(0, textEnd));
      line.end = std::string(bytes.substr(textEnd, newline + 1 - textEnd));
      bytes.remove_prefix(newline + 1);
    }
    lines_.push_back(std::move(line));
  }
}

// The name and value returned are views into the argument, so the line must outlive the Reading
// and stay unchanged while it is used. A '[' without a ']' makes the line neither header nor
// entry, and whatever follows the first ']' is ignored. A line without '=' is an entry with an
// empty value.
IniText::Reading IniText::Read(const std::string& text) {
  Reading reading;
  std::string_view rest = TrimBlanks(text);
  if (rest.empty() || rest.front() == ';' || rest.front() == '#') return reading;
  if (rest.front() == '[') {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return reading;
    reading.kind = Kind::kHeader;
    reading.name = TrimBlanks(rest.substr(1, close - 1));
    return reading;
  }
  reading.kind = Kind::kEntry;
  std::size_t equals = rest.find('=');
  if (equals == std::string_view::npos) {
    reading.name = rest;
  } else {
    reading.name = TrimBlanks(rest.substr(0, equals));
    reading.value = TrimBlanks(rest.substr(equals + 1));
  }
  return reading;
}

long IniText::FindLine(std::string_view application, std::string_view key) const {
  application = TrimBlanks(application);
  key = TrimBlanks(key);
  bool inApplication = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Reading reading = Read(lines_[i].text);
    if (reading.kind == Kind::kHeader) {
      // Reassigned at every header, so an application split over several headers of the same name
      // is searched in all of them, and entries above the first header never match.
      inApplication = SameName(reading.name, application);
    } else if (reading.kind == Kind::kEntry && inApplication && SameName(reading.name, key)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

std::optional<std::string> IniText::Find(std::string_view application,
                                         std::string_view key) const {
  long index = FindLine(application, key);
  if (index < 0) return std::nullopt;
  return std::string(Read(lines_[static_cast<std::size_t>(index)].text).value);
}

bool IniText::HasData(std::string_view application, std::string_view key) const {
  std::optional<std::string> value = Find(application, key);
  return value && !value->empty();
}

bool IniText::HasApplication(std::string_view application) const {
  application = TrimBlanks(application);
  for (const Line& line : lines_) {
    Reading reading = Read(line.text);
    if (reading.kind == Kind::kHeader && SameName(reading.name, application)) return true;
  }
  return false;
}

// Ask this before Set: once the header has been added, the answer is false. The result is what
// Remove later needs as dropSeparator.
bool IniText::SetWouldSeparate(std::string_view application) const {
  return !HasApplication(application) && !lines_.empty() && !TrimBlanks(lines_.back().text).empty();
}

bool IniText::Remove(std::string_view application, std::string_view key, bool dropEmptyHeader,
                     bool dropSeparator) {
  const long found = FindLine(application, key);
  if (found < 0) return false;
  const auto at = static_cast<std::size_t>(found);
  // From here on `at` is the index of the line that followed the entry, or the size of the list
  // when the entry was last.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  if (!dropEmptyHeader) return true;
  // The entry's header is the last one before it.
  std::size_t header = at;
  while (header > 0 && Read(lines_[header - 1].text).kind != Kind::kHeader) --header;
  if (header == 0) return true;
  // The loop stops one past the header, so this steps back onto it.
  --header;
  // Nothing may follow it before the next header, not even a blank line
  // (which someone may have put there).
  const std::size_t next = header + 1;
  if (next < lines_.size() && Read(lines_[next].text).kind != Kind::kHeader) return true;
  std::size_t first = header;
  // With the lines "[a]", "k=1", "", "[b]", "j=2", removing j leaves header 3 and next 4, the end
  // of the list. The blank line at 2 then goes with the header, leaving "[a]" and "k=1".
  if (dropSeparator && header > 0 && TrimBlanks(lines_[header - 1].text).empty()) first = header - 1;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(next));
  return true;
}

bool IniText::CanStore(std::string_view application, std::string_view key,
                       std::string_view value) {
  application = TrimBlanks(application);
  key = TrimBlanks(key);
  if (HasLineBreakOrZero(application) || HasLineBreakOrZero(key) || HasLineBreakOrZero(value)) {
    return false;
  }
  if (application.empty() || application.find(']') != std::string_view::npos) return false;
  // A key "a=b" would read back as key "a", because Read splits at the first '='.
  if (key.empty() || key.find('=') != std::string_view::npos) return false;
  return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

std::string IniText::LineEnd() const {
  if (!lines_.empty() && !lines_.front().end.empty()) return lines_.front().end;
  return "\n";
}

bool IniText::Set(std::string_view application, std::string_view key, std::string_view value) {
  if (!CanStore(application, key, value)) return false;
  application = TrimBlanks(application);
  key = TrimBlanks(key);
  value = TrimBlanks(value);

  long found = FindLine(application, key);
  if (found >= 0) {
    // Keep the line up to its '=' and the blanks after it; only the value
    // changes.
    std::string& text = lines_[static_cast<std::size_t>(found)].text;
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
      while (!text.empty() && IsBlank(text.back())) text.pop_back();
      text += '=';
    } else {
      std::size_t valueStart = equals + 1;
      while (valueStart < text.size() && IsBlank(text[valueStart])) ++valueStart;
      // Setting "new" on "key = old" cuts the text to "key = " and gives "key = new". Blanks after
      // the old value go too.
      text.erase(valueStart);
    }
    text += value;
    return true;
  }

  const std::string end = LineEnd();
  Line entry{std::string(key) + "=" + std::string(value), end};

  // After the last entry of the application's first header.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Reading reading = Read(lines_[i].text);
    if (reading.kind != Kind::kHeader || !SameName(reading.name, application)) continue;
    // Starts at the header itself, so an application without entries gets its first one directly
    // below. Comments and blank lines after the last entry stay behind the new line: in "[a]",
    // "x=1", "", "[b]" it goes in at index 2.
    std::size_t insertAfter = i;
    for (std::size_t j = i + 1; j < lines_.size(); ++j) {
      Kind kind = Read(lines_[j].text).kind;
      if (kind == Kind::kHeader) break;
      if (kind == Kind::kEntry) insertAfter = j;
    }
    // A last line without an end would otherwise run together with the new entry.
    if (lines_[insertAfter].end.empty()) lines_[insertAfter].end = end;
    lines_.insert(lines_.begin() + static_cast<long>(insertAfter) + 1, std::move(entry));
    return true;
  }

  // A new application at the end, apart from what stands before it.
  if (!lines_.empty()) {
    if (lines_.back().end.empty()) lines_.back().end = end;
    // SetWouldSeparate foretells this blank line, so the two conditions must change together.
    if (!TrimBlanks(lines_.back().text).empty()) lines_.push_back(Line{"", end});
  }
  lines_.push_back(Line{"[" + std::string(application) + "]", end});
  lines_.push_back(std::move(entry));
  return true;
}

std::string IniText::Bytes() const {
  std::string bytes;
  for (const Line& line : lines_) {
    bytes += line.text;
    bytes += line.end;
  }
  return bytes;
}

Problem Profile::Open(Host& host, std::string_view path, std::unique_ptr<Profile>* profile,
                      const CodePage* codePage) {
  // Also destroys a profile the caller still holds here, which releases its lock before the new
  // one is requested.
  profile->reset();
  const auto directoryMissing = [&] {
    return Problem::NotFound(std::string(path) + ": its directory does not exist");
  };
  const auto failed = [&] {
    return Problem::IoError(std::string(path) + ": the profile cannot be opened");
  };
  // The directory's lock first: what is read now is what the writes change.
  int lock = -1;
  HostError locked = host.LockDirectoryOf(path, &lock);
  if (locked == HostError::kFileNotFound || locked == HostError::kPathNotFound)
    return directoryMissing();
  if (locked != HostError::kNone) return failed();
  // Once the lock is held, every failing return must go through this, or the directory stays
  // locked.
  auto fail = [&](Problem why) {
    host.Unlock(lock);
    return why;
  };
  FileStatus3 info;
  HostError found = host.QueryPathInfo(path, &info);
  if (found == HostError::kPathNotFound) return fail(directoryMissing());
  std::string bytes;
  if (found == HostError::kFileNotFound) {
    // A new profile: created empty, as opening a profile does. A link that
    // leads off the drive (or nowhere) stays as it is: the profile opens
    // empty and refuses its writes, which the user is told of.
    const HostError created = host.ReplaceFile(path, "");
    if (created == HostError::kPathNotFound) return fail(directoryMissing());
    if (created != HostError::kNone && created != HostError::kLinkLeavesDrive)
      return fail(failed());
  } else if (found != HostError::kNone || (info.attributes & kAttrDirectory) ||
             ReadWholeFile(host, path, kAnyFileSize, &bytes) != HostError::kNone) {
    return fail(failed());
  }
  // The lock now belongs to the profile, whose destructor releases it.
  profile->reset(new Profile(host, std::string(path), IniText(bytes, codePage), lock));
  return Problem();
}

// The host is held by reference and used here, so it must outlive the profile.
Profile::~Profile() { host_.Unlock(lock_); }

bool Profile::WriteString(std::string_view application, std::string_view key,
                          std::string_view value) {
  // Edits go to a copy, so after a failed store the text in memory still matches what was last
  // read or stored.
  IniText edited = text_;
  if (!edited.Set(application, key, value)) return false;
  // An unchanged value counts as success without touching the file, even a read-only one.
  if (edited.Bytes() == text_.Bytes()) return true;
  if (!Store(edited)) return false;
  text_ = std::move(edited);
  return true;
}

bool Profile::RemoveString(std::string_view application, std::string_view key,
                           bool dropEmptyHeader, bool dropSeparator) {
  IniText edited = text_;
  if (!edited.Remove(application, key, dropEmptyHeader, dropSeparator)) return false;
  if (!Store(edited)) return false;
  text_ = std::move(edited);
  return true;
}

bool Profile::Store(const IniText& text) {
  FileStatus3 info;
  // A failed query does not stop the write; the result of ReplaceFile then decides.
  if (host_.QueryPathInfo(path_, &info) == HostError::kNone && (info.attributes & kAttrReadOnly)) {
    return false;  // a read-only profile is not written behind its back
  }
  return host_.ReplaceFile(path_, text.Bytes()) == HostError::kNone;
}

}  // namespace varno

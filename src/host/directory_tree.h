// What the host layer knows of the directories below one root (a drive, or
// a host directory the user named): a handle on each directory it works in,
// opened beneath the root, and the directory's names, read once and looked
// up by their folded form, so that finding "readme.txt" as README.TXT costs
// the same in a directory of ten names as in one of ten thousand.
//
// The names are kept current on every change the host makes itself (Added,
// Removed). In a directory the host has not changed, a change made by
// someone else is noticed when a name is not found: the directory's change
// time is compared with the one seen, and the names are read again when it
// moved on. (A directory the host writes in, the destination, is taken to
// change through the host alone: checking it on every miss would cost a
// system call for every new file.) Forget drops everything (the media may
// have changed).
//
// A directory of more than kListedNames names is not kept: reading all of
// a large destination in every run would make each file installed into it
// cost more the more it holds, and its names could take megabytes. Its
// names are asked of the kernel instead, one name at a time: as given,
// then in upper case, then with its ASCII letters in lower case (the forms
// distribution media and scripts use). Only there a name that differs in
// some other mix of cases goes unfound. The keys found missing there are
// remembered (up to kListedNames of them) while the host alone changes the
// directory, so that the few lookups of each new file before it is made
// cost one round of questions.
//
// Directory paths are relative to the root, in their real case, joined with
// '/' ("" is the root itself). Handles are kept for the most recently used
// directories only, so that a deep tree does not use up the process's
// descriptors.

#ifndef VARNO_HOST_DIRECTORY_TREE_H_
#define VARNO_HOST_DIRECTORY_TREE_H_

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/name_folding.h"

namespace varno {

class DirectoryTree {
 public:
  // The most names kept of one directory.
  static constexpr std::size_t kListedNames = 1024;

  // `root` is an open directory descriptor that the tree does not own.
  DirectoryTree(int root, const NameFolding& folding);
  ~DirectoryTree();
  DirectoryTree(const DirectoryTree&) = delete;
  DirectoryTree& operator=(const DirectoryTree&) = delete;

  int root() const { return root_; }

  // A descriptor of the directory `directory` (owned by the tree, valid
  // until the next call), or -1 with errno set.
  int Open(const std::string& directory);

  // The real name in `directory` of `name`, compared folded; when several
  // names fold alike, the exact one, else the smallest byte-wise. Nothing
  // when there is none, or when `directory` cannot be read (errno set).
  // *lasting (when given) says whether the answer holds until the host
  // itself changes something: a name found in the names kept, or one
  // missing from a directory taken to change through the host alone.
  std::optional<std::string> Find(const std::string& directory, std::string_view name,
                                  bool* lasting = nullptr);

  // Whether `directory` exists below the root as a directory, as far as
  // the tree has seen it (no system call when it has).
  bool Knows(const std::string& directory);

  // Changes the host made in `directory`.
  void Added(const std::string& directory, const std::string& name);
  void Removed(const std::string& directory, const std::string& name);
  // The host made the directory `name` in `directory`: known to be empty
  // without reading it, and, like every directory the host writes in,
  // taken to change through the host alone.
  void Made(const std::string& directory, const std::string& name);

  // Forgets every name and closes every handle.
  void Forget();

 private:
  struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Directory {
    int fd = -1;
    bool listed = false;
    bool large = false;        // more than kListedNames: looked up name by name
    std::unordered_set<std::string> missing;  // large: folded keys no name has
    bool changedByUs = false;  // since it was listed
    Stamp stamp;
    // Folded name -> the real names that fold to it, sorted.
    std::unordered_map<std::string, std::vector<std::string>> names;
    std::list<std::string>::iterator recent;  // in recent_, while fd >= 0
  };

  using Directories = std::map<std::string, Directory>;

  // The entry of `directory`, made when there is none.
  Directory& Entry(const std::string& directory);
  // The entry of `directory`, or the end. The one found last is kept: a
  // file's lookups ask for the same directory several times in a row.
  Directories::iterator Lookup(const std::string& directory);
  void Erase(Directories::iterator at);
  bool List(Directory& entry);
  // Find in a large directory: the name, or a case form of it, that exists.
  std::optional<std::string> Probe(Directory& entry, std::string_view name);
  // Drops the names of a directory that has grown large.
  static void MakeLarge(Directory& entry);
  bool ReadStamp(int fd, Stamp* stamp);
  void Touch(const std::string& directory, Directory& entry);
  void Refresh(Directory& entry);

  int root_;
  const NameFolding& folding_;
  Directories directories_;
  Directories::iterator last_;  // the entry found last, or the end
  std::list<std::string> recent_;  // directories holding a handle, most recent first
};

}  // namespace varno

#endif  // VARNO_HOST_DIRECTORY_TREE_H_

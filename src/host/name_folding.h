// How names are compared when an existing file is looked for: by a folded
// key, in which the letters of either case agree. The key is made from the
// name as the host's file system stores it. The plain folding knows the
// letters a to z; a code page's folding (which knows its accented letters
// too) takes its place where scripts are read in one.

#ifndef VARNO_HOST_NAME_FOLDING_H_
#define VARNO_HOST_NAME_FOLDING_H_

#include <string>
#include <string_view>

namespace varno {

class NameFolding {
 public:
  virtual ~NameFolding() = default;
  // The key of `hostName`: equal for names that differ only in the case of
  // their letters.
  virtual std::string Key(std::string_view hostName) const;
};

}  // namespace varno

#endif  // VARNO_HOST_NAME_FOLDING_H_

// How names are compared when an existing file is looked for: by a folded
// key, in which the letters of either case agree. The key is made from the
// name as the host's file system stores it (UTF-8): the letters of every
// code page a script may be written in fold, so that a script's "é" finds
// an "É" on the disk (text/case_folding.h). A name that is no UTF-8 folds
// only its ASCII letters.

#ifndef VARNO_HOST_NAME_FOLDING_H_
#define VARNO_HOST_NAME_FOLDING_H_

#include <string>
#include <string_view>

namespace varno {

class NameFolding {
 public:
  // The key of `hostName`: equal for names that differ only in the case of
  // their letters.
  std::string Key(std::string_view hostName) const;
};

}  // namespace varno

#endif  // VARNO_HOST_NAME_FOLDING_H_

// Trees of files for the image writers' tests: built field by field, and
// flattened to path -> content, as CollectTree (support/image_tree.h) reads
// an image back, so that what was written and what is read compare whole.

#ifndef VARNO_TESTS_IMAGES_WRITER_TREE_H_
#define VARNO_TESTS_IMAGES_WRITER_TREE_H_

#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "images/fat_image_writer.h"

namespace varno::testing {

constexpr std::time_t kSomeTime = 981173106;  // 2001-02-03 04:05:06 UTC

inline FatImageFile File(std::string name, std::string content,
                         std::time_t modified = kSomeTime) {
  FatImageFile file;
  file.name83 = std::move(name);
  file.content = std::move(content);
  file.modified = modified;
  return file;
}

inline FatImageFile Dir(std::string name, std::vector<FatImageFile> children,
                        std::time_t modified = kSomeTime) {
  FatImageFile dir;
  dir.name83 = std::move(name);
  dir.directory = true;
  dir.children = std::move(children);
  dir.modified = modified;
  return dir;
}

// Directories as "NAME/" with empty content, files as "DIR/NAME".
inline void Flatten(const std::vector<FatImageFile>& files, const std::string& prefix,
                    std::map<std::string, std::string>* tree) {
  for (const FatImageFile& f : files) {
    if (f.directory) {
      (*tree)[prefix + f.name83 + "/"] = "";
      Flatten(f.children, prefix + f.name83 + "/", tree);
    } else {
      (*tree)[prefix + f.name83] = f.content;
    }
  }
}

}  // namespace varno::testing

#endif  // VARNO_TESTS_IMAGES_WRITER_TREE_H_

// Reads a whole image volume into a map, for tests that compare it with
// the tree it was made from.

#ifndef VARNO_TESTS_SUPPORT_IMAGE_TREE_H_
#define VARNO_TESTS_SUPPORT_IMAGE_TREE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "images/fat_volume.h"
#include "images/image_volume.h"

namespace varno {

// The FAT volume in `source`, or null with the opener's message in *error.
inline std::unique_ptr<ImageVolume> OpenFat(std::unique_ptr<ImageSource> source,
                                            std::string* error) {
  std::unique_ptr<ImageVolume> volume;
  *error = OpenFatVolume(std::move(source), &volume).message();
  return volume;
}

// Reads a file from the start in `chunk`-byte steps until the end or an
// error; returns the error, with what came before it in *content.
inline ImageError ReadAll(ImageVolume& volume, const ImageEntry& file, std::size_t chunk,
                          std::string* content) {
  content->clear();
  std::string buffer(chunk, '\0');
  for (;;) {
    std::size_t done = 0;
    ImageError e = volume.Read(file, content->size(), buffer.data(), chunk, &done);
    if (e != ImageError::kNone) return e;
    if (done == 0) return ImageError::kNone;
    content->append(buffer, 0, done);
  }
}

// Every file and directory below `directory`, by path ("/" ends a
// directory's path, whose content is ""); modification times by path in
// *times when given.
inline void CollectTree(ImageVolume& volume, const ImageEntry& directory,
                        const std::string& prefix, std::map<std::string, std::string>* tree,
                        std::map<std::string, std::time_t>* times = nullptr) {
  std::vector<ImageEntry> entries;
  ASSERT_EQ(volume.ListDirectory(directory, &entries), ImageError::kNone) << prefix;
  for (const ImageEntry& e : entries) {
    const std::string path = prefix + e.name + (e.directory ? "/" : "");
    if (times != nullptr) (*times)[path] = e.modified;
    if (e.directory) {
      (*tree)[path] = "";
      CollectTree(volume, e, path, tree, times);
    } else {
      std::string content;
      EXPECT_EQ(ReadAll(volume, e, 4096, &content), ImageError::kNone) << path;
      (*tree)[path] = content;
    }
  }
}

}  // namespace varno

#endif  // VARNO_TESTS_SUPPORT_IMAGE_TREE_H_

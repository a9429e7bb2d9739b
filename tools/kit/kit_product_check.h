// The checks of varno-kit check that need the whole script and the disks:
// each file entry against its file (there at all, its size, compressed or
// not as its flags say), and the product as a whole (the [exec] program
// and the desktop folder's icon installed, no two entries writing one
// file, the disks asked for in an order that needs no extra change).

#ifndef VARNO_TOOLS_KIT_KIT_PRODUCT_CHECK_H_
#define VARNO_TOOLS_KIT_KIT_PRODUCT_CHECK_H_

#include <memory>
#include <string>
#include <vector>

#include "kit/kit_disks.h"
#include "kit/kit_report.h"
#include "script/script_model.h"
#include "text/code_page.h"

namespace varno::kit {

// Where the lines of the tables stood in the script, in table order.
struct ScriptLines {
  std::vector<int> disks, apps, progman;
  int exec = 0;
};

// A size field that --fix-sizes rewrites: the [apps] line and its value.
struct SizeFix {
  int line = 0;
  int kiB = 0;
};

struct ProductCheck {
  // One place per [disks] line, null where the disk is not known; empty
  // when no disk was given at all (then no file is looked at).
  std::vector<std::unique_ptr<DiskPlace>> disks;
  // Sizes that differ are gathered here rather than warned about.
  bool fixingSizes = false;
  std::vector<SizeFix> fixes;
};

void CheckProduct(const ScriptModel& model, const ScriptLines& lines, const CodePage& codePage,
                  ProductCheck& product, Report& report);

// The size in kilobytes that an entry gives a file of `bytes` bytes: rounded
// up, as the disk-space figures need.
inline long SizeInKiB(std::uint64_t bytes) { return static_cast<long>((bytes + 1023) / 1024); }

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_PRODUCT_CHECK_H_

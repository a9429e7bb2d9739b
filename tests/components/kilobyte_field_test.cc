/*
 * Checks the kilobyte figures of the dialog's labels, as text replacement and as conversion from
 * bytes.
 */
#include "components/kilobyte_field.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(KilobyteFieldTest, RewritesTheNumberBeforeTheFinalK) {
  EXPECT_EQ(ReplaceKilobytes("Disk Space Needed: 0K", 1234), "Disk Space Needed: 1234K");
  EXPECT_EQ(ReplaceKilobytes("Disk Space Remaining: 1234K", -512), "Disk Space Remaining: -512K");
  // Kilobytes past 32 bits keep their value.
  EXPECT_EQ(ReplaceKilobytes("Disk Space Available: 0K", 4294967296LL),
            "Disk Space Available: 4294967296K");
}

TEST(KilobyteFieldTest, KilobytesTruncateTowardZero) {
  EXPECT_EQ(ToKilobytes(1023), 0);
  EXPECT_EQ(ToKilobytes(2047), 1);
  // Division gives 0 here, where an arithmetic shift right by 10 would give -1.
  EXPECT_EQ(ToKilobytes(-1023), 0);
  EXPECT_EQ(ToKilobytes(-524288), -512);
}

}  // namespace
}  // namespace varno

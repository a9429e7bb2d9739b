#include "stores/profile_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "stores_fixture.h"
#include "support/host_files.h"
#include "support/memory_host.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;

TEST(IniTextTest, AnEditChangesOnlyItsOwnLine) {
  const std::string original =
      "; the user's comment\r\n"
      "\r\n"
      "[Zeta]\r\n"
      "  b = 2 \r\n"
      "# another comment\r\n"
      "a=\r\n"
      "\r\n"
      "[Alpha]\r\n"
      "k=v\r\n"
      "; trailing comment\r\n";
  IniText text(original);
  // Before any edit the text comes back byte for byte, so what differs below is the work of Set.
  EXPECT_EQ(text.Bytes(), original);

  ASSERT_TRUE(text.Set("Zeta", "a", "filled"));  // an empty value has no data
  ASSERT_TRUE(text.Set("Zeta", "new", "x"));     // after the group's last entry
  ASSERT_TRUE(text.Set("Beta", "n", "y"));       // a new group at the end
  // The new entry goes before the blank line that closes [Zeta], not after it, and the added lines
  // end in CR LF like the rest.
  EXPECT_EQ(text.Bytes(),
            "; the user's comment\r\n"
            "\r\n"
            "[Zeta]\r\n"
            "  b = 2 \r\n"
            "# another comment\r\n"
            "a=filled\r\n"
            "new=x\r\n"
            "\r\n"
            "[Alpha]\r\n"
            "k=v\r\n"
            "; trailing comment\r\n"
            "\r\n"
            "[Beta]\r\n"
            "n=y\r\n");
}

TEST(IniTextTest, ReadsKeysAndValuesWithoutTheirBlanks) {
  IniText text("top=outside\n[ App ]\n key = some value \nbare\nempty=\n;k=commented\n");
  EXPECT_EQ(text.Find("App", "key"), "some value");
  EXPECT_TRUE(text.HasData("App", "key"));
  // Find tells an entry that is missing from one that is empty: a key without an equals sign is
  // found with an empty value, while HasData is false for it.
  EXPECT_EQ(text.Find("App", "bare"), "");
  EXPECT_FALSE(text.HasData("App", "bare"));
  EXPECT_FALSE(text.HasData("App", "empty"));
  EXPECT_FALSE(text.Find("App", ";k"));
  EXPECT_FALSE(text.Find("App", "top"));  // before any group
  EXPECT_EQ(text.Find("app", "KEY"), "some value");  // whatever the case of the letters
}

// Groups and keys are the same whatever the case of their letters a to z,
// as the profile functions that installed programs read these files with
// see them: an entry goes into the group the file has, new names keep the
// case they are given, and other characters are compared as they are.
TEST(IniTextTest, NamesMatchWhateverTheCaseOfTheirLetters) {
  struct Case {
    const char* name;
    const char* before;
    const char* application;
    const char* key;
    const char* after;
  } cases[] = {
      {"a new key in the group of another case", "[tallybird]\nPath=C:\\TB\n", "Tallybird",
       "Version", "[tallybird]\nPath=C:\\TB\nVersion=1\n"},
      {"a key of another case keeps its own name", "[tallybird]\nPath=\n", "TALLYBIRD", "PATH",
       "[tallybird]\nPath=1\n"},
      {"a new group in the given case", "[Other]\nk=v\n", "TallyBird", "Key",
       "[Other]\nk=v\n\n[TallyBird]\nKey=1\n"},
      {"brackets and braces differ", "[A]\nx[1=old\n", "a", "x{1", "[A]\nx[1=old\nx{1=1\n"},
      {"at and grave differ", "[@]\nk=v\n", "`", "k", "[@]\nk=v\n\n[`]\nk=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniText text(c.before);
    ASSERT_TRUE(text.Set(c.application, c.key, "1"));
    EXPECT_EQ(text.Bytes(), c.after);
    EXPECT_EQ(text.Find(c.application, c.key), "1");
  }
  IniText text("[tallybird]\nPath=C:\\TB\n");
  EXPECT_TRUE(text.HasData("TallyBird", "path"));

  // In a code page its letters fold too (850: 0x81 is \u00fc, 0x9A \u00dc);
  // without one only a to z do.
  std::unique_ptr<CodePage> cp850;
  const Problem loaded = CodePage::Load(850, &cp850);
  ASSERT_TRUE(cp850) << loaded.message();
  IniText accented("[M\x9ASIK]\nGR\x9AN=1\n", cp850.get());
  EXPECT_EQ(accented.Find("m\x81sik", "gr\x81n"), "1");
  EXPECT_FALSE(accented.Find("MUSIK", "GRUN"));
  EXPECT_FALSE(IniText("[M\x9ASIK]\nGR\x9AN=1\n").Find("m\x81sik", "gr\x81n"));
}

TEST(IniTextTest, AFileWithoutALastLineEndGetsOne) {
  // The missing line end has to come before the new entry, or the two would run together as
  // k=vm=w.
  IniText text("[A]\nk=v");
  ASSERT_TRUE(text.Set("A", "m", "w"));
  EXPECT_EQ(text.Bytes(), "[A]\nk=v\nm=w\n");
  IniText empty("");
  ASSERT_TRUE(empty.Set("A", "k", ""));
  // The first group of an empty text gets no blank line before it, and an empty value is still
  // written as an entry.
  EXPECT_EQ(empty.Bytes(), "[A]\nk=\n");
}

// An uninstallation takes out what an installation added: the bytes come
// back as they were, however the file was laid out.
TEST(IniTextTest, RemovingWhatSetAddedGivesBackTheSameBytes) {
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::pair<const char*, const char*>> added;  // application, key
  } cases[] = {
      {"a new group after others", "[Other]\nx=1\n", {{"Tally", "Home"}, {"Tally", "Data"}}},
      {"keys in a group that was there", "[Tally]\nA=1\n\n[Next]\nB=2\n", {{"tally", "Home"}}},
      {"a new group after a blank line", "[Other]\nx=1\n\n", {{"Tally", "Home"}}},
      {"CR LF line ends", "; mine\r\n[Other]\r\nx=1\r\n", {{"Tally", "Home"}}},
      {"an empty file", "", {{"Tally", "Home"}, {"Other", "K"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniText text(c.before);
    std::vector<bool> groupAdded, separated;
    for (const auto& [application, key] : c.added) {
      // Both questions must be asked before Set, which changes the answers. For Home and then Data
      // in a new group Tally, groupAdded becomes true and then false.
      groupAdded.push_back(!text.HasApplication(application));
      separated.push_back(text.SetWouldSeparate(application));
      ASSERT_TRUE(text.Set(application, key, "C:\\TALLY"));
    }
    // Without this check a Set that did nothing would pass the comparison at the end.
    ASSERT_NE(text.Bytes(), c.before);
    // Entries go in the reverse of the order they came in. Home carries the flag that takes the
    // header away, so it must be the last of its group to go: with Data still there the header
    // would be kept.
    for (std::size_t i = c.added.size(); i-- > 0;) {
      EXPECT_TRUE(text.Remove(c.added[i].first, c.added[i].second, groupAdded[i], separated[i]));
    }
    EXPECT_EQ(text.Bytes(), c.before);
  }
  // What another wrote under the group keeps the header.
  IniText shared("");
  shared.Set("Tally", "Home", "x");
  shared.Set("Tally", "Theirs", "y");
  EXPECT_TRUE(shared.Remove("Tally", "Home", true));
  EXPECT_EQ(shared.Bytes(), "[Tally]\nTheirs=y\n");
  // The entry is already gone, so a second removal reports false.
  EXPECT_FALSE(shared.Remove("Tally", "Home", true));
}

TEST(IniTextTest, RefusesWhatWouldNotReadBackTheSame) {
  // Each value here would break its line or hold a zero byte, and each name is empty or would be
  // read as something else: the key k= with value v would give k==v, and ;k would become a
  // comment. The length passed with z\0z is needed, since the string would otherwise end at the
  // zero byte and be a plain z.
  struct Case {
    const char* application;
    const char* key;
    std::string value;
  } refused[] = {
      {"A", "k", "line\nbreak"}, {"A", "k", "cr\rhere"}, {"A", "k", std::string("z\0z", 3)},
      {"A]", "k", "v"},          {"", "k", "v"},         {"A", "", "v"},
      {"A", "k=", "v"},          {"A", "[k", "v"},       {"A", ";k", "v"},
      {"A", "#k", "v"},
  };
  for (const Case& c : refused) {
    IniText text("[A]\n");
    EXPECT_FALSE(text.Set(c.application, c.key, c.value)) << c.application << " " << c.key;
    // A refused Set leaves no part of the entry behind.
    EXPECT_EQ(text.Bytes(), "[A]\n");
  }
}

// The real host where the file system's own rules are the subject
// (permissions, temporaries); drive D: in memory everywhere else.
class ProfileTest : public testing::StoresTest {
 protected:
  ProfileTest() { memory_.AddDrive('D'); }
  testing::MemoryHost memory_;
};

TEST_F(ProfileTest, OpeningCreatesTheFileOnlyWhereItsDirectoryExists) {
  std::unique_ptr<Profile> profile;
  EXPECT_EQ(Profile::Open(memory_, "D:\\NEW\\APP.INI", &profile).kind(),
            Problem::Kind::kNotFound);
  EXPECT_FALSE(profile);
  EXPECT_FALSE(memory_.Exists("D:\\NEW"));

  EXPECT_TRUE(Profile::Open(memory_, "D:\\APP.INI", &profile).ok());
  EXPECT_TRUE(profile);
  EXPECT_TRUE(memory_.Exists("D:\\APP.INI"));
  profile.reset();

  memory_.AddDirectory("D:\\ADIR");
  EXPECT_EQ(Profile::Open(memory_, "D:\\ADIR", &profile).kind(), Problem::Kind::kIoError);
  EXPECT_FALSE(profile);
  EXPECT_EQ(Profile::Open(memory_, "Q:\\APP.INI", &profile).kind(), Problem::Kind::kIoError);
  EXPECT_FALSE(profile);
}

TEST_F(ProfileTest, WritesKeepTheFilesPermissionsAndLeaveNoTemporary) {
  WriteHostFile(DriveD() + "/app.ini", "[A]\nk=v\n");
  chmod((DriveD() + "/app.ini").c_str(), 0640);
  std::unique_ptr<Profile> profile;
  ASSERT_TRUE(Profile::Open(host_, "D:\\APP.INI", &profile).ok());  // found whatever its case
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->WriteString("A", "m", "w"));
  EXPECT_EQ(ReadHostFile(DriveD() + "/app.ini"), "[A]\nk=v\nm=w\n");
  struct stat info;
  ASSERT_EQ(stat((DriveD() + "/app.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(DriveD())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileTest, AReadOnlyProfileIsNotWritten) {
  memory_.AddFile("D:\\RO.INI", "[A]\n", kAttrReadOnly);
  std::unique_ptr<Profile> profile;
  ASSERT_TRUE(Profile::Open(memory_, "D:\\RO.INI", &profile).ok());
  ASSERT_TRUE(profile);
  EXPECT_FALSE(profile->WriteString("A", "k", "v"));
  ASSERT_NE(memory_.Contents("D:\\RO.INI"), nullptr);
  EXPECT_EQ(*memory_.Contents("D:\\RO.INI"), "[A]\n");
  for (const std::string& access : memory_.accesses) EXPECT_NE(access, "replace D:\\RO.INI");
}

}  // namespace
}  // namespace varno

// Loading a script file through the host layer.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "script/script_scrambler.h"
#include "script/script_sections.h"

namespace varno {
namespace {

// Files in memory; records how each was opened and whether it was closed.
class MemoryHost : public Host {
 public:
  std::map<std::string, std::string, std::less<>> files;
  std::vector<OpenMode> opens;
  int openHandles = 0;

  HostError Open(std::string_view path, OpenMode mode, int* handle) override {
    opens.push_back(mode);
    auto it = files.find(path);
    if (it == files.end()) return HostError::kFileNotFound;
    open_.push_back({&it->second, 0});
    ++openHandles;
    *handle = static_cast<int>(open_.size() - 1);
    return HostError::kNone;
  }
  HostError Close(int) override {
    --openHandles;
    return HostError::kNone;
  }
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override {
    Handle& h = open_.at(static_cast<std::size_t>(handle));
    const std::size_t n = std::min(count, h.file->size() - h.position);
    std::memcpy(buffer, h.file->data() + h.position, n);
    h.position += n;
    *done = n;
    return HostError::kNone;
  }
  HostError Seek(int handle, std::int64_t offset, SeekOrigin origin, std::int64_t* position) override {
    if (origin != SeekOrigin::kStart) return HostError::kInvalidParameter;
    open_.at(static_cast<std::size_t>(handle)).position = static_cast<std::size_t>(offset);
    *position = offset;
    return HostError::kNone;
  }
  HostError Write(int, const void*, std::size_t, std::size_t*) override { return HostError::kWriteProtect; }
  HostError QueryInfo(int, FileStatus3*) override { return HostError::kGeneralFailure; }
  HostError SetInfo(int, const FileStatus3&) override { return HostError::kGeneralFailure; }
  HostError QueryPathInfo(std::string_view, FileStatus3*) override { return HostError::kGeneralFailure; }
  HostError Delete(std::string_view) override { return HostError::kGeneralFailure; }
  HostError Rename(std::string_view, std::string_view) override { return HostError::kGeneralFailure; }
  HostError CreateDirectory(std::string_view) override { return HostError::kGeneralFailure; }
  bool DriveExists(int) override { return false; }
  HostError DriveFileSystem(int, FileSystemKind*) override { return HostError::kInvalidDrive; }
  HostError FreeSpace(int, std::uint64_t*) override { return HostError::kInvalidDrive; }
  HostError SetDefaultDrive(int) override { return HostError::kInvalidDrive; }
  int DefaultDrive() override { return 3; }
  HostError SetCurrentDirectory(std::string_view) override { return HostError::kPathNotFound; }
  HostError CurrentDirectory(int, std::string*) override { return HostError::kInvalidDrive; }
  HostError HostPath(std::string_view, std::string*) override { return HostError::kInvalidDrive; }
  HostError StartProgram(std::string_view, std::string_view) override { return HostError::kFileNotFound; }

 private:
  struct Handle {
    std::string* file;
    std::size_t position;
  };
  std::vector<Handle> open_;
};

constexpr char kScript[] =
    "[setup]\nPACKAGENAME,Pkg\nCAPTIONNAME,Cap\nAPPNAME,\"My App\"\nRELEASESTRING,1.0\nCOPYRIGHTSTR,(c)\n"
    "[disks]\n1,A:\\,Disk 1\n[directories]\n0\n0,,x\n0,C:\\PROG\n[apps]\n0,R,0,,A.EXE,,,,1\n";

TEST(LoadScriptFile, AcceptedScriptGetsItsDefaultsAndIsReadOnly) {
  MemoryHost host;
  host.files["A:\\VEVEDA2.INF"] = kScript;
  std::unique_ptr<ScriptModel> current;
  bool outOfMemory = true;
  ScriptModel* model = LoadScriptFile(host, current, "A:\\VEVEDA2.INF", outOfMemory);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model, current.get());
  EXPECT_FALSE(outOfMemory);
  EXPECT_EQ(host.opens, std::vector<OpenMode>{OpenMode::kReadOnly});
  EXPECT_EQ(host.openHandles, 0);
  EXPECT_EQ(model->GetApplicationName(), "My App");
  EXPECT_EQ(model->GetDestinationDirectory(), "C:\\PROG");
  EXPECT_NE(model->sourcePathSlot, 0);
  std::string source;
  EXPECT_EQ(model->GetSourcePath("", source), 0);

  // The same script scrambled loads the same.
  host.files["S.INF"] = ScrambleScript(kScript, 100);
  model = LoadScriptFile(host, current, "S.INF", outOfMemory);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetApplicationName(), "My App");
  EXPECT_EQ(model->fileEntryCount, 1);
}

// Legal scripts that fill the string pool to its bound: the load keeps the
// bound (the last texts read as empty), and the destination the user
// confirms and the source path typed at the disk prompt still have their
// room. A lost destination used to read empty, which put the files on the
// source disk.
TEST(LoadScriptFile, AFullPoolKeepsTheDestinationAndTheSourcePath) {
  std::string inis = "[ini]\nIniFileName: APP.INI\n";
  for (int g = 0; g < kMaxProfileGroups; ++g) {
    inis += "[Group" + std::to_string(g) + "]\n";
    for (int e = 0; e < kMaxProfileEntries; ++e)
      inis += "Entry" + std::to_string(e) + "=" + std::string(48, 'v') + "\n";
  }
  std::string entries;  // behind the script's one entry, in its [apps]
  for (int i = 1; i < kMaxFileEntries; ++i)
    entries += "0,D,0,,F" + std::to_string(i) + ".DAT,,Part,\"" + std::string(70, 'd') + "\",1\n";
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"[ini] of 16 groups of 110 entries", kScript + inis},
      {"801 entries with descriptions", kScript + entries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    host.files["A:\\VEVEDA2.INF"] = c.script;
    std::unique_ptr<ScriptModel> current;
    bool outOfMemory = false;
    ScriptModel* model = LoadScriptFile(host, current, "A:\\VEVEDA2.INF", outOfMemory);
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->DroppedStrings(), 0u);  // the pool is full
    EXPECT_EQ(model->GetDestinationDirectory(), "C:\\PROG");

    model->SetDestinationDirectory("D:\\CHOSEN");
    EXPECT_EQ(model->GetDestinationDirectory(), "D:\\CHOSEN");
    model->SetDestinationDirectory(std::string("E:\\") + std::string(kDestinationSlotLength - 3, 'x'));
    EXPECT_EQ(model->GetDestinationDirectory().size(), static_cast<std::size_t>(kDestinationSlotLength));
    model->SetDestinationDirectory("C:\\P");  // a shorter one after a longer one
    EXPECT_EQ(model->GetDestinationDirectory(), "C:\\P");

    std::string typed = "B:\\DISK2";
    model->StoreSourcePath(typed);
    std::string source;
    EXPECT_NE(model->GetSourcePath("", source), 0);
    EXPECT_EQ(source, "B:\\DISK2\\");
    EXPECT_EQ(model->GetDestinationDirectory(), "C:\\P");
  }
}

TEST(LoadScriptFile, MissingRejectedAndScrambledFiles) {
  MemoryHost host;
  std::unique_ptr<ScriptModel> current = CreateScriptModel();
  ScriptModel* before = current.get();
  bool outOfMemory = false;
  // A file that cannot be opened leaves the current model alone.
  EXPECT_EQ(LoadScriptFile(host, current, "A:\\VEVEDA2.INF", outOfMemory), nullptr);
  EXPECT_EQ(current.get(), before);

  // A rejected script replaces it, and stays current without defaults.
  host.files["R.INF"] = "[setup]\nAPPNAME,x\n";
  EXPECT_EQ(LoadScriptFile(host, current, "R.INF", outOfMemory), nullptr);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetApplicationName(), "x");
  EXPECT_EQ(current->sourcePathSlot, 0);
  EXPECT_FALSE(outOfMemory);
  EXPECT_EQ(host.openHandles, 0);

  // An empty file, and a scrambled file read with other keys, are rejected.
  host.files["E.INF"] = "";
  EXPECT_EQ(LoadScriptFile(host, current, "E.INF", outOfMemory), nullptr);
  std::string other = ScrambleScript(kScript);
  for (std::size_t i = 5; i < other.size() - 2; ++i) other[i] = static_cast<char>(other[i] ^ 0x5A);
  host.files["W.INF"] = other;
  EXPECT_EQ(LoadScriptFile(host, current, "W.INF", outOfMemory), nullptr);
}

}  // namespace
}  // namespace varno

// varno-kit scramble IN OUT and unscramble IN OUT: between the plain and
// the scrambled form of a script, with the installer's own constants.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/commands.h"
#include "kit/kit_codec_files.h"
#include "script/script_scrambler.h"

namespace varno::kit {

namespace {

// Written under a temporary name and renamed into place, so that a failed
// write leaves no half script behind; false after saying why on stderr.
bool WriteWholeFile(const char* path, const std::string& bytes) {
  OutputFile out;
  std::string error;
  if (out.Create(path, &error)) {
    out.Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (out.Commit(&error)) return true;
  }
  std::fprintf(stderr, "varno-kit: %s\n", error.c_str());
  return false;
}

bool StartsWithMark(const std::string& bytes) {
  return bytes.size() >= kScrambledMark.size() &&
         bytes.compare(0, 3, reinterpret_cast<const char*>(kScrambledMark.data()), 3) == 0;
}

}  // namespace

int Scramble(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 2) return UsageError("scramble", "give IN and OUT");
  std::string plain;
  if (!ReadWholeFile(argv[0], plain)) {
    return 2;
  }
  if (StartsWithMark(plain)) {
    // The installer would take such a file for a scrambled one.
    std::fprintf(stderr, "varno-kit: '%s' is scrambled already\n", argv[0]);
    return 1;
  }
  const std::size_t zero = plain.find('\0');
  if (zero != std::string::npos) {
    std::fprintf(stderr, "%s: warning: a zero byte at offset %zu ends the script there\n", argv[0], zero);
  }
  if (!WriteWholeFile(argv[1], ScrambleScript(plain))) {
    return 1;
  }
  return 0;
}

int Unscramble(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 2) return UsageError("unscramble", "give IN and OUT");
  std::string file;
  if (!ReadWholeFile(argv[0], file)) {
    return 2;
  }
  UnscrambleResult result;
  if (!UnscrambleScript(file, result)) {
    std::fprintf(stderr, "varno-kit: '%s' is not a scrambled script\n", argv[0]);
    return 1;
  }
  if (result.truncated) {
    std::fprintf(stderr, "%s: warning: the file ends inside a record; the installer stops before it\n",
                 argv[0]);
  }
  if (result.oversized) {
    std::fprintf(stderr, "%s: warning: %d records longer than 512 bytes; the installer rejects the script\n",
                 argv[0], result.oversized);
  }
  if (!WriteWholeFile(argv[1], result.plain)) {
    return 1;
  }
  return 0;
}

}  // namespace varno::kit

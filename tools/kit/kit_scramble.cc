// varno-kit scramble IN OUT and unscramble IN OUT: between the plain and
// the scrambled form of a script, with the installer's own constants.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/commands.h"
#include "script/script_scrambler.h"

namespace varno::kit {

namespace {

bool ReadWholeFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

bool StartsWithMark(const std::string& bytes) {
  return bytes.size() >= kScrambledMark.size() &&
         bytes.compare(0, 3, reinterpret_cast<const char*>(kScrambledMark.data()), 3) == 0;
}

}  // namespace

int Scramble(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varno-kit scramble IN OUT\n");
    return 2;
  }
  std::string plain;
  if (!ReadWholeFile(argv[0], plain)) {
    std::fprintf(stderr, "varno-kit: cannot open '%s'\n", argv[0]);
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
    std::fprintf(stderr, "varno-kit: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}

int Unscramble(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varno-kit unscramble IN OUT\n");
    return 2;
  }
  std::string file;
  if (!ReadWholeFile(argv[0], file)) {
    std::fprintf(stderr, "varno-kit: cannot open '%s'\n", argv[0]);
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
    std::fprintf(stderr, "varno-kit: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace varno::kit

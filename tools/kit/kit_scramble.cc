// varno-kit scramble IN OUT and unscramble IN OUT: between the plain and
// the scrambled form of a script, with the installer's own constants. Both
// stream, one record at a time, so that a file of any size costs a record's
// memory.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "kit/commands.h"
#include "kit/kit_codec_files.h"
#include "script/script_scrambler.h"
#include "text/little_endian.h"

namespace varno::kit {

namespace {

// Up to `count` bytes, fewer only at the end of the file or an error.
std::size_t ReadUpTo(InputFile& in, unsigned char* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const long n = in.Read(buffer + got, count - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool IsMark(const unsigned char* bytes, std::size_t size) {
  return size >= kScrambledMark.size() && std::memcmp(bytes, kScrambledMark.data(), kScrambledMark.size()) == 0;
}

// Opens IN and creates OUT (under a temporary name); false after saying why.
bool OpenBoth(const char* inPath, const char* outPath, InputFile& in, OutputFile& out, int* status) {
  if (Problem opened = in.Open(inPath); !opened.ok()) {
    std::fprintf(stderr, "varno-kit: %s\n", opened.message().c_str());
    *status = 2;
    return false;
  }
  if (Problem created = out.Create(outPath); !created.ok()) {
    std::fprintf(stderr, "varno-kit: %s\n", created.message().c_str());
    *status = 1;
    return false;
  }
  return true;
}

// Renames OUT into place unless reading IN failed; the exit status.
int Finish(const char* inPath, InputFile& in, OutputFile& out) {
  if (in.error_number() != 0) {
    std::fprintf(stderr, "varno-kit: cannot read '%s': %s\n", inPath, std::strerror(in.error_number()));
    out.Discard();
    return 2;
  }
  if (Problem committed = out.Commit(); !committed.ok()) {
    std::fprintf(stderr, "varno-kit: %s\n", committed.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int Scramble(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 2) return UsageError("scramble", "give IN and OUT");
  InputFile in;
  OutputFile out;
  int status = 0;
  if (!OpenBoth(argv[0], argv[1], in, out, &status)) return status;
  std::array<unsigned char, kMaxRecordLength> record;
  std::uint64_t offset = 0;
  bool zeroSeen = false;
  out.Write(kScrambledMark.data(), kScrambledMark.size());
  for (std::size_t n; (n = ReadUpTo(in, record.data(), record.size())) > 0; offset += n) {
    if (offset == 0 && IsMark(record.data(), n)) {
      // The installer would take such a file for a scrambled one.
      std::fprintf(stderr, "varno-kit: '%s' is scrambled already\n", argv[0]);
      out.Discard();
      return 1;
    }
    if (const void* zero = zeroSeen ? nullptr : std::memchr(record.data(), 0, n)) {
      std::fprintf(stderr, "%s: warning: a zero byte at offset %llu ends the script there\n", argv[0],
                   static_cast<unsigned long long>(offset + static_cast<std::size_t>(
                                                                static_cast<const unsigned char*>(zero) -
                                                                record.data())));
      zeroSeen = true;
    }
    ScrambleRecord(std::span(record.data(), n));
    const unsigned char length[2] = {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8)};
    out.Write(length, 2);
    out.Write(record.data(), n);
  }
  const unsigned char end[2] = {0, 0};
  out.Write(end, 2);
  return Finish(argv[0], in, out);
}

int Unscramble(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 2) return UsageError("unscramble", "give IN and OUT");
  InputFile in;
  OutputFile out;
  int status = 0;
  if (!OpenBoth(argv[0], argv[1], in, out, &status)) return status;
  unsigned char mark[3];
  if (!IsMark(mark, ReadUpTo(in, mark, sizeof mark))) {
    out.Discard();
    if (in.error_number() != 0) return Finish(argv[0], in, out);
    std::fprintf(stderr, "varno-kit: '%s' is not a scrambled script\n", argv[0]);
    return 1;
  }
  // A record's length field reaches 65535; the installer refuses one over
  // 512, which is still written out, and said.
  std::vector<unsigned char> record(0xFFFF);
  bool truncated = false;
  int oversized = 0;
  while (true) {
    unsigned char header[2];
    const std::size_t got = ReadUpTo(in, header, 2);
    if (got < 2) {
      truncated = got != 0;
      break;
    }
    const std::size_t length = Le16(header);
    if (length == 0) break;
    if (ReadUpTo(in, record.data(), length) < length) {
      truncated = true;
      break;
    }
    DescrambleRecord(std::span(record.data(), length));
    out.Write(record.data(), length);
    if (length > kMaxRecordLength) ++oversized;
  }
  if (truncated) {
    std::fprintf(stderr, "%s: warning: the file ends inside a record; the installer stops before it\n",
                 argv[0]);
  }
  if (oversized) {
    std::fprintf(stderr, "%s: warning: %d records longer than 512 bytes; the installer rejects the script\n",
                 argv[0], oversized);
  }
  return Finish(argv[0], in, out);
}

}  // namespace varno::kit

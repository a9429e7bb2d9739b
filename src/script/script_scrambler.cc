// Scrambling and descrambling of script records.

#include "script/script_scrambler.h"

#include <algorithm>

#include "text/little_endian.h"

namespace varno {

namespace {

std::uint16_t RotateLeft(std::uint16_t w, int count) {
  return static_cast<std::uint16_t>((w << count) | (w >> (16 - count)));
}

template <std::size_t N>
void XorKey(std::span<std::uint8_t> b, const std::array<std::uint8_t, N>& key) {
  for (std::size_t i = 0; i < b.size(); ++i) b[i] ^= key[i % N];
}

std::uint16_t Window(std::span<std::uint8_t> b, std::size_t o) {
  return static_cast<std::uint16_t>(Le16(b.data() + o));
}

void StoreWindow(std::span<std::uint8_t> b, std::size_t o, std::uint16_t w) {
  PutLe16(b.data() + o, w);
}

// Each window overlaps the next by one byte, so the direction of the sweep
// is part of the format: right rotations sweep backward, their inverse
// (here) forward.
void SweepLeft(std::span<std::uint8_t> b, int count) {
  if (b.size() < 2) return;
  for (std::size_t o = 0; o + 1 < b.size(); ++o) StoreWindow(b, o, RotateLeft(Window(b, o), count));
}

// One XOR pass followed by one backward sweep of right rotations, fused:
// the backward sweep reads each byte before any window has touched it, so
// the key can be applied as it is read, and the byte that the previous
// window left at the front is carried in a register.
template <std::size_t N>
void XorThenSweepRight(std::uint8_t* b, std::size_t n, const std::array<std::uint8_t, N>& key, int count) {
  if (n == 0) return;
  std::size_t k = (n - 1) % N;
  unsigned carry = b[n - 1] ^ key[k];
  for (std::size_t o = n - 1; o-- > 0;) {
    k = k == 0 ? N - 1 : k - 1;
    unsigned w = static_cast<unsigned>(b[o] ^ key[k]) | (carry << 8);
    w = ((w >> count) | (w << (16 - count))) & 0xFFFFu;
    b[o + 1] = static_cast<std::uint8_t>(w >> 8);
    carry = w & 0xFFu;
  }
  b[0] = static_cast<std::uint8_t>(carry);
}

}  // namespace

void DescrambleRecord(std::span<std::uint8_t> record) {
  // Passes: XOR with the 7-byte key, rotate right by the first count, XOR
  // with the 12-byte key, rotate right by the second count.
  XorThenSweepRight(record.data(), record.size(), kShortKey, kFirstRotation);
  XorThenSweepRight(record.data(), record.size(), kLongKey, kSecondRotation);
}

void ScrambleRecord(std::span<std::uint8_t> record) {
  SweepLeft(record, kSecondRotation);
  XorKey(record, kLongKey);
  SweepLeft(record, kFirstRotation);
  XorKey(record, kShortKey);
}

std::string ScrambleScript(std::string_view plain, std::size_t recordLength) {
  if (recordLength == 0 || recordLength > kMaxRecordLength) recordLength = kMaxRecordLength;
  std::string out(reinterpret_cast<const char*>(kScrambledMark.data()), kScrambledMark.size());
  std::array<std::uint8_t, kMaxRecordLength> record;
  for (std::size_t pos = 0; pos < plain.size(); pos += recordLength) {
    const std::size_t n = std::min(recordLength, plain.size() - pos);
    for (std::size_t i = 0; i < n; ++i) record[i] = static_cast<std::uint8_t>(plain[pos + i]);
    ScrambleRecord(std::span(record.data(), n));
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.append(reinterpret_cast<const char*>(record.data()), n);
  }
  out.append(2, '\0');
  return out;
}

bool UnscrambleScript(std::string_view file, UnscrambleResult& result) {
  result = UnscrambleResult{};
  if (file.size() < kScrambledMark.size() ||
      file.substr(0, 3) != std::string_view(reinterpret_cast<const char*>(kScrambledMark.data()), 3)) {
    return false;
  }
  std::size_t pos = kScrambledMark.size();
  std::string record;
  while (true) {
    result.end = pos;
    if (file.size() - pos < 2) {
      result.truncated = file.size() != pos;
      break;
    }
    const std::size_t length = Le16(file, pos);
    pos += 2;
    if (length == 0) {
      result.end = pos;
      break;
    }
    if (file.size() - pos < length) {
      result.truncated = true;
      break;
    }
    record.assign(file.substr(pos, length));
    pos += length;
    DescrambleRecord(std::span(reinterpret_cast<std::uint8_t*>(record.data()), record.size()));
    result.plain += record;
    ++result.records;
    if (length > kMaxRecordLength) ++result.oversized;
  }
  return true;
}

}  // namespace varno

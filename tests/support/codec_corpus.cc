/*
 * Builds the sample data for codec tests: word-like text, record-like binary and plain random
 * bytes, each drawn from a generator of its own, so one size and seed give the same bytes on each
 * run. Samples gathers them under names, together with hand-made edge cases such as empty input,
 * long runs and distant repeats.
 */
#include "support/codec_corpus.h"

#include <cstdint>
#include <cstring>

namespace varno::codec_corpus {
namespace {

// A small xorshift generator: the same bytes on every machine.
class Rng {
 public:
  // A state of zero would stay zero through every shift and XOR; adding 1 keeps seed 0 from giving
  // it.
  explicit Rng(unsigned seed) : state_(0x9e3779b97f4a7c15ull * (seed + 1)) {}
  // Each call moves the state on, so an added or dropped draw changes all the output after it.
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }
  unsigned Below(unsigned n) { return Next() % n; }

 private:
  std::uint64_t state_;
};

const char* const kWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as",
    "with", "was", "on", "be", "by", "this", "are", "or", "from", "file",
    "disk", "install", "directory", "program", "setup", "copy", "window",
    "source", "destination", "compressed", "component", "select", "space",
    "system", "workplace", "object", "profile", "entry", "please", "insert",
    "drive", "version", "product", "license", "configuration", "network",
    "printer", "driver", "documentation", "sample", "utility", "archive"};

}  // namespace

Bytes Text(std::size_t size, unsigned seed) {
  Rng rng(seed);
  std::string s;
  const unsigned n = sizeof kWords / sizeof kWords[0];
  unsigned column = 0;
  bool capital = true;
  while (s.size() < size) {
    // Zipf-like: small indexes far more often.
    unsigned i = rng.Below(n);
    // With 53 words, a first draw of 40 and a second of 20 give 800 / 53 = 15, the word "by".
    i = i * rng.Below(n) / n;
    std::string w = kWords[i];
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    capital = false;
    s += w;
    column += static_cast<unsigned>(w.size()) + 1;
    const unsigned r = rng.Below(100);
    if (r < 8) {
      s += '.';
      capital = true;
    } else if (r < 14) {
      s += ',';
    }
    if (column > 68) {
      s += '\n';
      column = 0;
    } else {
      s += ' ';
    }
  }
  // The last word may run past the size, so the text is cut to fit.
  s.resize(size);
  return Bytes(s.begin(), s.end());
}

Bytes Binary(std::size_t size, unsigned seed) {
  Rng rng(seed);
  Bytes out;
  out.reserve(size + 64);
  std::uint32_t id = 1000;
  while (out.size() < size) {
    if (rng.Below(3) == 0) {
      // A record: counter, flags, a name, a fixed-point value.
      unsigned char rec[24] = {};
      std::uint32_t v = id++;
      std::memcpy(rec, &v, 4);
      rec[4] = static_cast<unsigned char>(1u << rng.Below(8));
      const char* w = kWords[rng.Below(sizeof kWords / sizeof kWords[0])];
      // The name fills bytes 8 to 19. Shorter words are padded with zeros, while the 13 letters of
      // "configuration" are cut to 12 with no zero after them.
      std::strncpy(reinterpret_cast<char*>(rec + 8), w, 12);
      std::uint32_t value = rng.Below(5000) * 25;
      std::memcpy(rec + 20, &value, 4);
      out.insert(out.end(), rec, rec + sizeof rec);
    } else {
      // Opcode-like bytes: a skewed distribution over all 256 values.
      for (unsigned k = 0; k < 16; ++k) {
        const unsigned a = rng.Below(256);
        // Squaring favours small values: each draw below 16 gives 0. At odd positions the XOR
        // moves that peak to 0x8b.
        out.push_back(static_cast<unsigned char>(a * a / 256 ^ (k & 1 ? 0x8b : 0)));
      }
    }
  }
  out.resize(size);
  return out;
}

Bytes Random(std::size_t size, unsigned seed) {
  Rng rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(rng.Next());
  return out;
}

std::vector<Sample> Samples() {
  std::vector<Sample> s;
  s.push_back({"empty", {}});
  s.push_back({"one_byte", {'x'}});
  s.push_back({"text", Text(150000)});
  s.push_back({"binary", Binary(120000)});
  s.push_back({"zeros", Bytes(70000, 0)});
  s.push_back({"random", Random(40000)});

  // Runs far longer than a copy can be, and a block repeated right after
  // itself: copies of the greatest length.
  Bytes longest(5000, 'a');
  Bytes block = Random(700, 7);
  for (int i = 0; i < 6; ++i) longest.insert(longest.end(), block.begin(), block.end());
  s.push_back({"longest_matches", longest});

  // Blocks repeated exactly 1024, 2048 and 4096 bytes later, and short
  // repeats at 256, the farthest a copy of length 2 reaches.
  Bytes far;
  for (std::size_t gap : {1024u, 2048u, 4096u}) {
    // Seeding with the gap gives each round a block of its own.
    Bytes r = Random(gap, static_cast<unsigned>(gap));
    far.insert(far.end(), r.begin(), r.end());
    far.insert(far.end(), r.begin(), r.begin() + 300);
  }
  Bytes r = Random(256, 11);
  for (int i = 0; i < 4; ++i) far.insert(far.end(), r.begin(), r.end());
  s.push_back({"far_distances", far});

  Bytes every;
  // The first pass counts from 0 to 255, the second yields even values only, and the third steps
  // by 3, wrapping at 256.
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<unsigned char>(b * (k + 1)));
  s.push_back({"every_byte", every});
  return s;
}

}  // namespace varno::codec_corpus

// Deterministic inputs for the codec's tests, fuzz seeds and benchmarks:
// each kind stresses a different part of an imploded stream.

#ifndef VARNO_TESTS_SUPPORT_CODEC_CORPUS_H_
#define VARNO_TESTS_SUPPORT_CODEC_CORPUS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace varno::codec_corpus {

using Bytes = std::vector<unsigned char>;

// English-like text with lines and punctuation.
Bytes Text(std::size_t size, unsigned seed = 1);
// Structured binary: fixed-size records of counters, flags and names, mixed
// with skewed opcode-like bytes.
Bytes Binary(std::size_t size, unsigned seed = 2);
// Uniform random bytes: nothing to match.
Bytes Random(std::size_t size, unsigned seed = 3);

struct Sample {
  std::string name;
  Bytes data;
};

// The small varied set that round-trip tests run: empty, one byte, text,
// binary, zeros, random, the longest matches, matches at the largest
// distances, and every byte value.
std::vector<Sample> Samples();

}  // namespace varno::codec_corpus

#endif  // VARNO_TESTS_SUPPORT_CODEC_CORPUS_H_

// Our imploded-format codec against StormLib's on the same inputs: decoding
// throughput, encoding speed and encoded size, for text, binary and random
// data at each dictionary size.  After the usual Google Benchmark table it
// prints the ratios (ours / StormLib's).
//
//   codec_bench [--benchmark_filter=...] [--size_kib=N]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"
#include "support/codec_corpus.h"
#include "support/storm_oracle.h"

extern "C" {
// Both of these have C linkage, so the linker matches them by name alone: a parameter list that
// differs from the library's definition would still link and then misbehave at run time. Calls
// must be written ::implode and ::explode to keep them apart from the functions of the same name
// in varno.
unsigned int implode(unsigned int (*read_buf)(char*, unsigned int*, void*),
                     void (*write_buf)(char*, unsigned int*, void*), char* work_buf,
                     void* param, unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char*, unsigned int*, void*),
                     void (*write_buf)(char*, unsigned int*, void*), char* work_buf,
                     void* param);
}

namespace {

using Bytes = std::vector<unsigned char>;

// Input from memory, output into a buffer allocated once: the callbacks cost
// the same for both engines and next to nothing.
struct Pipe {
  const Bytes* in;
  std::size_t pos;
  // Carries no capacity: the write callbacks copy without a bounds check, so whoever sets up the
  // Pipe must size the buffer for the largest output.
  unsigned char* out;
  std::size_t written;
};

// Hands over the smaller of the request and what is left, so the input ends with a return of 0.
// With 5000 bytes and requests of 2048 the results are 2048, 2048, 904 and 0. The cast loses
// nothing because k never exceeds n.
std::uint16_t OurRead(unsigned char* b, std::uint16_t& n, void* c) {
  Pipe* p = static_cast<Pipe*>(c);
  std::size_t k = std::min<std::size_t>(n, p->in->size() - p->pos);
  std::memcpy(b, p->in->data() + p->pos, k);
  p->pos += k;
  return static_cast<std::uint16_t>(k);
}
void OurWrite(const unsigned char* b, std::uint16_t& n, void* c) {
  Pipe* p = static_cast<Pipe*>(c);
  std::memcpy(p->out + p->written, b, n);
  p->written += n;
}
unsigned int StormRead(char* b, unsigned int* n, void* c) {
  Pipe* p = static_cast<Pipe*>(c);
  std::size_t k = std::min<std::size_t>(*n, p->in->size() - p->pos);
  std::memcpy(b, p->in->data() + p->pos, k);
  p->pos += k;
  return static_cast<unsigned int>(k);
}
void StormWrite(char* b, unsigned int* n, void* c) {
  Pipe* p = static_cast<Pipe*>(c);
  std::memcpy(p->out + p->written, b, *n);
  p->written += *n;
}

struct Input {
  std::string kind;
  unsigned coding;
  Bytes data;
};

// Benchmarks keep pointers to the elements, so the vector must not grow once the first one is
// registered.
std::vector<Input>& Inputs() {
  static std::vector<Input> inputs;
  return inputs;
}

const unsigned kDictionaries[] = {1024, 2048, 4096};

void Decode(benchmark::State& state, const Input* input, unsigned dict, bool ours) {
  // StormLib makes the stream for both engines, outside the timed loop, so both decode identical
  // bytes.
  const Bytes stream = varno::storm::Implode(input->data, input->coding, dict);
  std::vector<unsigned char> out(input->data.size() + 65536);
  auto our_work = std::make_unique<varno::ExplodeWorkArea>();
  std::vector<char> storm_work(64 * 1024);
  for (auto _ : state) {
    // A new Pipe per iteration rewinds the input and overwrites the previous output, so nothing is
    // allocated here while the clock runs.
    Pipe p{&stream, 0, out.data(), 0};
    if (ours) {
      varno::explode(OurRead, OurWrite, our_work.get(), &p);
    } else {
      ::explode(StormRead, StormWrite, storm_work.data(), &p);
    }
    if (p.written != input->data.size()) state.SkipWithError("wrong output size");
  }
  // Counts decoded bytes, not the shorter or longer stream, so throughput compares across inputs
  // that compress differently.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->data.size()));
}

void Encode(benchmark::State& state, const Input* input, unsigned dict, bool ours) {
  // Data that does not compress can grow when encoded, hence room for twice the input plus 64 KiB.
  std::vector<unsigned char> out(input->data.size() * 2 + 65536);
  auto our_work = std::make_unique<varno::ImplodeWorkArea>();
  std::vector<char> storm_work(64 * 1024);
  std::size_t size = 0;
  for (auto _ : state) {
    Pipe p{&input->data, 0, out.data(), 0};
    if (ours) {
      varno::implode(OurRead, OurWrite, our_work.get(), &p, input->coding, dict);
    } else {
      // StormLib takes both settings by address, so each iteration passes fresh local copies and
      // the shared Input stays const.
      unsigned type = input->coding, dsize = dict;
      ::implode(StormRead, StormWrite, storm_work.data(), &p, &type, &dsize);
    }
    size = p.written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->data.size()));
  // A plain counter, reported as it stands and not divided by iterations. RatioReporter looks it
  // up under this exact name.
  state.counters["encoded_bytes"] = static_cast<double>(size);
}

// Collects each run's time per iteration and encoded size by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions the library also reports aggregates such as mean and median; those are
      // left out. Repeated runs share a name, so the last one's figures stay.
      if (r.run_type != Run::RT_Iteration) continue;
      time_[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto it = r.counters.find("encoded_bytes");
      if (it != r.counters.end()) size_[r.benchmark_name()] = it->second.value;
    }
  }

  // Speed ratios divide StormLib's time by ours and the size ratio divides our bytes by
  // StormLib's, so higher is better for speed and lower for size. Taking 4 ms against StormLib's
  // 12 ms prints 3.00. The time unit cancels out because every benchmark is registered with the
  // same one.
  void PrintRatios() const {
    std::printf("\nours / StormLib  (decode: speed ratio, goal >= 3; size: goal <= 1;"
                " encode: speed ratio, goal >= 0.5)\n");
    std::printf("%-8s %6s %10s %10s %10s   %12s %12s\n", "input", "dict", "decode", "size",
                "encode", "our bytes", "storm bytes");
    for (const Input& in : Inputs()) {
      for (unsigned dict : kDictionaries) {
        const std::string tag = in.kind + "/" + std::to_string(dict);
        // A run left out by --benchmark_filter has no entry and reads as 0, which the divisions
        // below test for.
        auto t = [&](const std::string& name) {
          auto it = time_.find(name);
          return it == time_.end() ? 0.0 : it->second;
        };
        auto s = [&](const std::string& name) {
          auto it = size_.find(name);
          return it == size_.end() ? 0.0 : it->second;
        };
        // These names must match, character for character, the ones main builds when registering,
        // for example decode/text/1024/ours.
        const double dec_ours = t("decode/" + tag + "/ours");
        const double dec_storm = t("decode/" + tag + "/stormlib");
        const double enc_ours = t("encode/" + tag + "/ours");
        const double enc_storm = t("encode/" + tag + "/stormlib");
        const double size_ours = s("encode/" + tag + "/ours");
        const double size_storm = s("encode/" + tag + "/stormlib");
        // Drops the row when neither of our engines' times was recorded, even if StormLib's were.
        if (dec_ours == 0 && enc_ours == 0) continue;
        std::printf("%-8s %6u %10.2f %10.4f %10.2f   %12.0f %12.0f\n", in.kind.c_str(), dict,
                    dec_ours > 0 ? dec_storm / dec_ours : 0.0,
                    size_storm > 0 ? size_ours / size_storm : 0.0,
                    enc_ours > 0 ? enc_storm / enc_ours : 0.0, size_ours, size_storm);
      }
    }
  }

 private:
  std::map<std::string, double> time_;
  std::map<std::string, double> size_;
};

}  // namespace

int main(int argc, char** argv) {
  std::size_t size = 2u << 20;
  // Read before the inputs are generated, since their size depends on it. The 11 is the length of
  // the prefix, so --size_kib=512 parses "512" and gives 524288 bytes.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size_kib=", 11) == 0) {
      size = std::strtoul(argv[i] + 11, nullptr, 10) * 1024;
    }
  }
  // All inputs go in before the loops below take their addresses; a later push_back could
  // reallocate the vector and leave the benchmarks with dangling pointers.
  Inputs().push_back({"text", varno::kLiteralCodingAscii, varno::codec_corpus::Text(size)});
  Inputs().push_back({"binary", varno::kLiteralCodingBinary, varno::codec_corpus::Binary(size)});
  Inputs().push_back({"random", varno::kLiteralCodingBinary, varno::codec_corpus::Random(size)});
  // All decoding runs first, then all encoding runs: one table each.
  for (bool decode : {true, false}) {
    for (const Input& in : Inputs()) {
      for (unsigned dict : kDictionaries) {
        const std::string tag = in.kind + "/" + std::to_string(dict);
        for (bool ours : {true, false}) {
          const std::string name =
              std::string(decode ? "decode/" : "encode/") + tag + (ours ? "/ours" : "/stormlib");
          // Three inputs, three dictionaries and two engines make 18 benchmarks per direction, 36
          // in all.
          benchmark::RegisterBenchmark(name.c_str(), decode ? Decode : Encode, &in, dict, ours)
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The maps are filled while the benchmarks run, so this has to come after them.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

// The floor under a host run's decoding: CPU time of reading every file
// named with libsndfile as 16-bit samples, in the blocks the wave layer
// reads (16384 frames), and of widening them to floats with a plain loop.
// Nothing of the component runs: these are the costs no change to it can
// remove.
//
//   decode_floor ROUNDS FILE [FILE ...]
//
// Prints the median and least CPU time (user + sys) of one round, which
// opens, reads and closes every file once.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr sf_count_t kBlockFrames = 16384;

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Reads one file through; with `widen`, also turns every block into floats.
// Returns the samples read, or -1 when the file does not open.
long long ReadThrough(const char* path, bool widen, std::vector<short>& shorts, std::vector<float>& floats,
                      float* sink) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) return -1;
  shorts.resize(size_t(kBlockFrames) * size_t(info.channels));
  floats.resize(shorts.size());
  long long total = 0;
  for (;;) {
    const sf_count_t got = sf_readf_short(file, shorts.data(), kBlockFrames);
    if (got <= 0) break;
    const size_t values = size_t(got) * size_t(info.channels);
    if (widen) {
      for (size_t i = 0; i < values; ++i) floats[i] = float(shorts[i]);
      *sink += floats[values - 1];
    }
    total += static_cast<long long>(values);
  }
  sf_close(file);
  return total;
}

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-22s median %7.2f ms  least %7.2f ms  (n=%zu)\n", what, times[times.size() / 2], times.front(),
              times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: decode_floor ROUNDS FILE [FILE ...]\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<short> shorts;
  std::vector<float> floats;
  float sink = 0.0f;
  for (int widen = 0; widen < 2; ++widen) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
      const double start = CpuMs();
      for (int i = 2; i < argc; ++i)
        if (ReadThrough(argv[i], widen != 0, shorts, floats, &sink) < 0) {
          std::fprintf(stderr, "decode_floor: cannot open %s\n", argv[i]);
          return 1;
        }
      times.push_back(CpuMs() - start);
    }
    Report(widen != 0 ? "decode + int16->float" : "decode", times);
  }
  return sink == 12345.0f ? 3 : 0;
}

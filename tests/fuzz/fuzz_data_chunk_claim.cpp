// libFuzzer target: the header walk that reads a sound file's claim of its
// data, over any bytes, under AddressSanitizer and UBSan. Built with
// VANTREL_BUILD_FUZZ (clang++); scripts/fuzz.sh builds and runs it. Given
// VANTREL_FUZZ_SEEDS=<folder>, it first writes a small file of every
// container libsndfile writes there, as the corpus to start from.
#include <sndfile.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wavio/DataChunkClaim.h"

namespace {

void WriteSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    int format;
  };
  const Seed seeds[] = {
      {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},     {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
      {"wavex", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},  {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24},
      {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},   {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {"aifc", SF_FORMAT_AIFF | SF_FORMAT_ULAW},     {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
      {"nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16},   {"svx", SF_FORMAT_SVX | SF_FORMAT_PCM_16},
      {"voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16},     {"voc8", SF_FORMAT_VOC | SF_FORMAT_PCM_U8},
      {"avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16},     {"mat4", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16},
      {"mat5", SF_FORMAT_MAT5 | SF_FORMAT_PCM_16},   {"wve", SF_FORMAT_WVE | SF_FORMAT_ALAW},
      {"mpc2k", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16}, {"sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16},
      {"ircam", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16}, {"paf", SF_FORMAT_PAF | SF_FORMAT_PCM_16},
      {"pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_16},
  };
  std::vector<short> samples(2 * 64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = short(i * 997);
  for (const Seed& seed : seeds) {
    const std::string path = folder + "/seed." + seed.name;
    // Stereo where the container holds it, else mono.
    SNDFILE* file = nullptr;
    for (int channels = 2; channels > 0 && file == nullptr; --channels) {
      SF_INFO info{};
      info.samplerate = 8000;
      info.channels = channels;
      info.format = seed.format;
      file = sf_open(path.c_str(), SFM_WRITE, &info);
    }
    if (file == nullptr) {
      std::fprintf(stderr, "no seed %s: %s\n", seed.name, sf_strerror(nullptr));
      continue;
    }
    sf_writef_short(file, samples.data(), 64);
    sf_close(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VANTREL_FUZZ_SEEDS")) WriteSeeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("claim", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  const int64_t fileBytes = int64_t(size);
  const DataChunkClaim claim = ReadDataChunkClaim(fd, fileBytes);
  // A claim's numbers are never negative, and the cut test holds for any.
  if (claim.known && (claim.offset < 0 || claim.bytes < 0 || claim.frames < -1)) std::abort();
  const bool cut = claim.CutShort(fileBytes);
  if (cut && !claim.known) std::abort();
  const int64_t held = claim.FramesHeld(fileBytes);
  if (claim.frames >= 0 && (held < 0 || held > claim.frames)) std::abort();
  return 0;
}

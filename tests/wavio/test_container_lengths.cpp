// Sound files whose header gives more data than the file holds are named
// damaged: a size is compared with what is left of the file. The files are
// made with libsndfile itself and their fields changed in the bytes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "wavio/SoundFile.h"

namespace {

constexpr int kFrames = 4000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// How a header states its length: a number of `width` bytes at `anchor`
// found in the file plus `shift`, counting `unit` per frame over `extra`.
enum class Field { Little, Big, SevenBit, Text };
struct LengthField {
  const char* anchor;  // text searched for; "" for the file's start
  int shift;
  int width;
  Field kind;
  int64_t extra;  // counted in the field besides the data (a chunk's head)
};

struct ContainerCase {
  const char* name;
  int format;
  int channels;
  LengthField length;
};

void Put(std::string& bytes, size_t at, const LengthField& f, uint64_t v) {
  for (int i = 0; i < f.width; ++i) {
    switch (f.kind) {
      case Field::Little: bytes[at + i] = char(v >> (8 * i)); break;
      case Field::Big: bytes[at + i] = char(v >> (8 * (f.width - 1 - i))); break;
      case Field::SevenBit: bytes[at + i] = char((v >> (7 * i)) & 0x7F); break;
      case Field::Text: bytes[at + f.width - 1 - i] = char('0' + v % 10), v /= 10; break;
    }
  }
}

bool Write(const std::string& path, const ContainerCase& c) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = c.channels;
  info.format = c.format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<short> samples(size_t(kFrames) * c.channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = short((i * 7919) % 50000 - 25000);
  const bool whole = sf_writef_short(file, samples.data(), kFrames) == kFrames;
  sf_close(file);
  return whole;
}

// Reads the file to its end; false when it does not open.
bool Drain(const std::string& path, DecodeProgress* progress, int64_t* frames) {
  SoundFileReader reader;
  if (!reader.Open(path)) return false;
  *frames = reader.Format().frames;
  std::vector<float> block(size_t(1000) * reader.Format().channels);
  while (reader.Read(block.data(), 1000) == 1000) {
  }
  *progress = reader.Progress();
  return true;
}


// A Wave64 whose data (or format) chunk gives 2^63 - 1 bytes: the size is
// compared with what is left of the file, never added to a position, so
// the file is named damaged or refused, never measured.
TEST(ContainerLengths, AChunkSizeNoFileHoldsIsNamedNotAddedUp) {
  TempDir dir;
  const std::string path = dir.File("huge.w64");
  const ContainerCase w64{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, {}};
  ASSERT_TRUE(Write(path, w64));
  const std::string whole = ReadAll(path);
  for (const char* chunk : {"data", "fmt "}) {
    SCOPED_TRACE(chunk);
    std::string bytes = whole;
    Put(bytes, bytes.find(chunk) + 16, {"", 0, 8, Field::Little, 0}, uint64_t(INT64_MAX));
    WriteAll(path, bytes);
    DecodeProgress progress;
    int64_t frames = 0;
    if (!Drain(path, &progress, &frames)) continue;
    EXPECT_FALSE(progress.Whole()) << progress.decoded << " of " << progress.promised;
    EXPECT_NE(progress.reason.find("bytes its header gives"), std::string::npos) << progress.reason;
  }
}

}  // namespace

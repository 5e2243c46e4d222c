// Every container libsndfile writes whose header gives its length is named
// damaged when cut in half or when its header gives twice its frames, as a
// cut WAV is: the reads end short of the frames the header gives, with
// where the data ends; one that gives none, when cut inside a frame. Whole
// files read whole. The files are made with
// libsndfile itself; the length fields are found in the bytes as each
// format lays them out.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "wavio/SoundFile.h"

namespace {

constexpr int kFrames = 4000;  // doubled, a NIST count keeps its digits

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
  const char* anchor;  // text searched for; "" for the file's start, null for no length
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

uint64_t Get(const std::string& bytes, size_t at, const LengthField& f) {
  uint64_t v = 0;
  for (int i = 0; i < f.width; ++i) {
    const uint64_t b = uint8_t(bytes[at + i]);
    switch (f.kind) {
      case Field::Little: v |= b << (8 * i); break;
      case Field::Big: v = v << 8 | b; break;
      case Field::SevenBit: v |= b << (7 * i); break;
      case Field::Text: v = v * 10 + (b - '0'); break;
    }
  }
  return v;
}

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

// The file's header with its length doubled.
std::string Doubled(std::string bytes, const LengthField& f) {
  const size_t anchor = f.anchor[0] == '\0' ? 0 : bytes.find(f.anchor);
  EXPECT_NE(anchor, std::string::npos) << f.anchor;
  const size_t at = anchor + size_t(f.shift);
  const uint64_t old = Get(bytes, at, f);
  Put(bytes, at, f, 2 * (old - f.extra) + f.extra);
  return bytes;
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

class ContainerLengths : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerLengths, CutOrDoubledIsNamedAsACutWavIs) {
  const ContainerCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(std::string("sound.") + c.name);
  ASSERT_TRUE(Write(path, c)) << sf_strerror(nullptr);
  const std::string whole = ReadAll(path);

  DecodeProgress progress;
  int64_t frames = 0;
  ASSERT_TRUE(Drain(path, &progress, &frames));
  EXPECT_TRUE(progress.Whole()) << progress.decoded << " of " << progress.promised << ": " << progress.reason;
  EXPECT_EQ(progress.decoded, kFrames);

  // A header without a length shows only a cut inside a frame: the half
  // cut off is an odd number of bytes, which cuts a 16-bit frame.
  const bool lengthless = c.length.anchor == nullptr;
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut in half" : "length doubled");
    if (!cut && lengthless) continue;
    WriteAll(path, cut ? whole.substr(0, whole.size() - (whole.size() / 2 | 1)) : Doubled(whole, c.length));
    if (!Drain(path, &progress, &frames)) continue;  // refused: named as not sound
    EXPECT_FALSE(progress.Whole()) << progress.decoded << " of " << progress.promised;
    EXPECT_EQ(progress.promised, lengthless ? progress.decoded + 1 : cut ? kFrames : 2 * kFrames);
    // What a cut WAV says: where its data ends, of what the header gives.
    EXPECT_EQ(progress.reason.rfind("the file ends ", 0), 0u) << progress.reason;
    EXPECT_NE(progress.reason.find(lengthless ? " bytes into its data, inside a frame of " : " bytes its header gives"),
              std::string::npos)
        << progress.reason;
    // Nothing past the file's bytes is made up.
    EXPECT_LE(progress.decoded, cut ? kFrames / 2 + 1 : kFrames);
    EXPECT_EQ(frames, progress.decoded);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ContainerLengths,
    ::testing::Values(
        ContainerCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {"data", 4, 4, Field::Little, 0}},
        ContainerCase{"wavex", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, {"data", 4, 4, Field::Little, 0}},
        ContainerCase{"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, {"ds64", 16, 8, Field::Little, 0}},
        ContainerCase{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, {"data", 16, 8, Field::Little, 24}},
        ContainerCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, {"COMM", 10, 4, Field::Big, 0}},
        ContainerCase{"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, {"", 8, 4, Field::Big, 0}},
        ContainerCase{"svx", SF_FORMAT_SVX | SF_FORMAT_PCM_16, 1, {"BODY", 4, 4, Field::Big, 0}},
        ContainerCase{"nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, 2, {"sample_count -i ", 16, 4, Field::Text, 0}},
        ContainerCase{"voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 2, {"", 27, 3, Field::Little, 12}},
        ContainerCase{"voc8", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 2, {"", 35, 3, Field::Little, 2}},
        ContainerCase{"avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16, 2, {"", 26, 4, Field::Big, 0}},
        ContainerCase{"mat4", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16, 2, {"wavedata", -12, 4, Field::Little, 0}},
        ContainerCase{"mat5", SF_FORMAT_MAT5 | SF_FORMAT_PCM_16, 2, {"wavedata", 12, 4, Field::Little, 0}},
        ContainerCase{
            "mat4be", SF_FORMAT_MAT4 | SF_FORMAT_DOUBLE | SF_ENDIAN_BIG, 1, {"wavedata", -12, 4, Field::Big, 0}},
        ContainerCase{
            "mat5be", SF_FORMAT_MAT5 | SF_FORMAT_FLOAT | SF_ENDIAN_BIG, 1, {"wavedata", 12, 4, Field::Big, 0}},
        ContainerCase{"wve", SF_FORMAT_WVE | SF_FORMAT_ALAW, 1, {"", 18, 4, Field::Big, 0}},
        ContainerCase{"mpc2k", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16, 2, {"", 30, 4, Field::Little, 0}},
        ContainerCase{"sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, {"", 10, 3, Field::SevenBit, 0}},
        ContainerCase{"ircam", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16, 2, {nullptr, 0, 0, Field::Little, 0}},
        ContainerCase{"paf", SF_FORMAT_PAF | SF_FORMAT_PCM_16, 2, {nullptr, 0, 0, Field::Little, 0}},
        ContainerCase{"pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_16, 2, {nullptr, 0, 0, Field::Little, 0}},
        ContainerCase{"htk", SF_FORMAT_HTK | SF_FORMAT_PCM_16, 1, {"", 0, 4, Field::Big, 0}},
        ContainerCase{"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, {"data", 4, 8, Field::Big, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A Wave64 whose data (or format) chunk gives 2^63 - 1 bytes or more: the size is
// compared with what is left of the file, never added to a position, so
// the file is named damaged or refused, never measured.
TEST(ContainerLengths, AChunkSizeNoFileHoldsIsNamedNotAddedUp) {
  TempDir dir;
  const std::string path = dir.File("huge.w64");
  const ContainerCase w64{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, {}};
  ASSERT_TRUE(Write(path, w64));
  const std::string whole = ReadAll(path);
  // 2^63 + 23 is negative as a signed size, and less the head's 24 bytes
  // no signed size at all (the fuzzer's find).
  for (const auto& [chunk, size] : {std::pair{"data", uint64_t(INT64_MAX)}, std::pair{"fmt ", uint64_t(INT64_MAX)},
                                    std::pair{"fmt ", (uint64_t(1) << 63) + 23}}) {
    SCOPED_TRACE(std::string(chunk) + " " + std::to_string(size));
    std::string bytes = whole;
    Put(bytes, bytes.find(chunk) + 16, {"", 0, 8, Field::Little, 0}, size);
    WriteAll(path, bytes);
    DecodeProgress progress;
    int64_t frames = 0;
    if (!Drain(path, &progress, &frames)) continue;
    EXPECT_FALSE(progress.Whole()) << progress.decoded << " of " << progress.promised;
    EXPECT_NE(progress.reason.find("bytes its header gives"), std::string::npos) << progress.reason;
    // Every frame the file holds is read.
    EXPECT_EQ(progress.decoded, kFrames);
  }
}

}  // namespace

// A read of a sound file that fails (an I/O error, a descriptor gone) ends
// its decode as failed with the system's reason, at its start or in its
// middle, in every encoding: the frames delivered are the file's frames as
// a read without the failure gives them, never silence a decoder made up
// for the bytes it did not get, and never a clean end of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/file_case_name.h"
#include "support/temp_dir.h"
#include "wavio/SoundFile.h"
#include "wavio/SoundFileReadSeam.h"

namespace {

constexpr int kRate = 16000;
constexpr int64_t kFrames = 40000;
constexpr int64_t kBlock = 1000;

std::vector<float> Noise() {
  std::vector<float> samples(kFrames);
  uint32_t state = 777;
  for (float& v : samples) {
    state = state * 1664525u + 1013904223u;
    v = float(int32_t(state >> 16) % 8000 - 4000);
  }
  return samples;
}

struct Drained {
  std::vector<float> frames;
  DecodeProgress progress;
};

// Reads `path` (mono) in blocks until a read comes back short.
Drained Drain(const std::string& path) {
  Drained out;
  SoundFileReader reader;
  EXPECT_TRUE(reader.Open(path)) << reader.Error();
  std::vector<float> block(kBlock);
  for (int64_t got = kBlock; got == kBlock;) {
    got = reader.Read(block.data(), kBlock);
    out.frames.insert(out.frames.end(), block.begin(), block.begin() + got);
  }
  out.progress = reader.Progress();
  return out;
}

// Fails the reads of one file while it lives.
class FailingReads {
 public:
  FailingReads(const std::string& path, int64_t fromByte, int error) {
    FailSoundFileReadsForTesting(path, fromByte, error);
  }
  ~FailingReads() { FailSoundFileReadsForTesting("", 0, 0); }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
};

struct EncodingCase {
  const char* name;
  SoundFileEncoding encoding;
  const char* container;
  bool decodesAtOpen;  // the decoder decodes its first block at the open
};

class SoundFileReadFailure : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(SoundFileReadFailure, EndsFailedWithTheReasonKeepingOnlyRealFrames) {
  const EncodingCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.name);
  const std::vector<float> samples = Noise();
  std::string error;
  ASSERT_TRUE(WriteSoundFile(path, {kRate, 1, c.encoding, c.container}, samples.data(), kFrames, &error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);

  const Drained whole = Drain(path);
  ASSERT_TRUE(whole.progress.Whole()) << whole.progress.reason;

  // From the first read after the open (the descriptor gone), then from the
  // middle of the file's bytes (an I/O error on the way).
  for (const int64_t fromByte : {int64_t(0), int64_t(st.st_size) / 2}) {
    SCOPED_TRACE("failing from byte " + std::to_string(fromByte));
    Drained failed;
    {
      FailingReads failing(path, fromByte, fromByte == 0 ? EBADF : EIO);
      failed = Drain(path);
    }
    const DecodeProgress& p = failed.progress;
    EXPECT_TRUE(p.ended);
    EXPECT_TRUE(p.decoderFailed);
    EXPECT_FALSE(p.Whole());
    EXPECT_NE(p.reason.find(std::strerror(fromByte == 0 ? EBADF : EIO)), std::string::npos) << p.reason;
    EXPECT_EQ(p.decoded, int64_t(failed.frames.size()));
    // Plain samples read nothing at the open; decoders that decode ahead
    // there deliver what they decoded.
    if (fromByte == 0 && !c.decodesAtOpen) {
      EXPECT_TRUE(failed.frames.empty()) << failed.frames.size() << " frames";
    }
    // Fewer than the whole, and each of them the file's own.
    EXPECT_LT(failed.frames.size(), whole.frames.size());
    ASSERT_LE(failed.frames.size(), whole.frames.size());
    for (size_t i = 0; i < failed.frames.size(); ++i)
      ASSERT_EQ(failed.frames[i], whole.frames[i]) << "frame " << i << " of " << failed.frames.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, SoundFileReadFailure,
                         ::testing::Values(EncodingCase{"pcm16.wav", SoundFileEncoding::Pcm16, "wav", false},
                                           EncodingCase{"float.wav", SoundFileEncoding::Float, "wav", false},
                                           EncodingCase{"ima.wav", SoundFileEncoding::ImaAdpcm, "wav", true},
                                           EncodingCase{"g723.au", SoundFileEncoding::G723, "au", false},
                                           EncodingCase{"pcm16.flac", SoundFileEncoding::Pcm16, "flac", true},
                                           EncodingCase{"opus.ogg", SoundFileEncoding::Opus, "ogg", true}),
                         FileCaseName());

// A file held by a lease is read through the lease's descriptor: its
// reads fail alike.
TEST(SoundFileReadFailure, AHeldFileFailsAlike) {
  TempDir dir;
  const std::string path = dir.File("held.wav");
  const std::vector<float> samples = Noise();
  ASSERT_TRUE(WriteSoundFile(path, {kRate, 1, SoundFileEncoding::Pcm16, "wav"}, samples.data(), kFrames));
  SoundFileLease lease;
  ASSERT_TRUE(lease.Hold(path));
  FailingReads failing(path, 0, EIO);
  const Drained failed = Drain(path);
  EXPECT_TRUE(failed.frames.empty());
  EXPECT_TRUE(failed.progress.decoderFailed);
  EXPECT_NE(failed.progress.reason.find(std::strerror(EIO)), std::string::npos) << failed.progress.reason;
}

}  // namespace

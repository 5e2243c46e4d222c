// A measurement whose file input fails to read (a descriptor gone, an I/O
// error) is never a clean end of the files: failing at its start, the first
// frame refuses with DamagedFile naming the file and the system's reason;
// failing on the way, the frames handed out before it are those of a run
// without the failure, and the end refuses alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vantrel/DebugTrace.h"
#include "frontend/measurement_run.h"
#include "wavio/SoundFileReadSeam.h"

namespace {

constexpr int kRate = 16000;
constexpr size_t kFrames = 3 * kRate;
constexpr int kLag = 160;
constexpr uint32_t kFrameLength = 512;

struct RunOutcome {
  int go = 0;
  int firstFrame = 0;
  std::vector<RecordedFrame> frames;
  RefusalCode code = RefusalCode::None;
  std::string why;
};

// Measures the pair with the reads of `failing` failing from byte
// `fromByte` on (none when `failing` is empty).
RunOutcome Measure(const std::string& reference, const std::string& test, const std::string& failing,
                   int64_t fromByte) {
  FrameRecorder system([&](SYSPARA& sys) { FileMeasurementSettings(sys, reference, test, 1, kRate); });
  RunOutcome run;
  EXPECT_NE(InitWithNewRecord(system, kFrameLength), 0) << system.LastRefusal().Text();
  FailSoundFileReadsForTesting(failing, fromByte, EIO);
  run.go = system.Go();
  if (run.go != 0) {
    auto frame = std::make_unique<FRAMEDATA>();
    for (int guard = 0; guard < 100000; ++guard) {
      frame->monitor.count = 0;
      const int goesOn = system.ProcessFrame(frame.get(), nullptr);
      if (guard == 0) run.firstFrame = goesOn;
      if (goesOn == 0) break;
    }
  }
  FailSoundFileReadsForTesting("", 0, 0);
  run.frames = std::move(system.frames);
  run.code = system.LastRefusalCode();
  run.why = system.LastRefusal().Text();
  return run;
}

class FileReadFailure : public ::testing::TestWithParam<SoundFileEncoding> {
 protected:
  FileReadFailure() {
    SetTraceMask(0);
    const std::vector<float> source = IntegerNoise(kFrames + kLag, 3, 3000.0);
    m_pair.rate = kRate;
    m_pair.reference.assign(source.begin() + kLag, source.end());
    m_pair.test.assign(source.begin(), source.begin() + kFrames);
    EXPECT_TRUE(
        WriteSoundFile(m_reference, {kRate, 1, SoundFileEncoding::Pcm16, "wav"}, m_pair.reference.data(), kFrames));
    EXPECT_TRUE(WriteSoundFile(m_test, {kRate, 1, GetParam(), "wav"}, m_pair.test.data(), kFrames));
  }

  TempDir m_dir;
  FilePair m_pair;
  std::string m_reference = m_dir.File("reference.wav");
  std::string m_test = m_dir.File("test.wav");
};

TEST_P(FileReadFailure, AtTheStartTheFirstFrameRefusesNamingTheFile) {
  const RunOutcome run = Measure(m_reference, m_test, m_test, 0);
  EXPECT_EQ(run.firstFrame, 0);
  // An IMA ADPCM decoder decodes its first block at the open: at most that one frame.
  EXPECT_LE(run.frames.size(), GetParam() == SoundFileEncoding::Pcm16 ? 0u : 1u);
  EXPECT_EQ(run.code, RefusalCode::DamagedFile) << run.why;
  EXPECT_NE(run.why.find(m_test), std::string::npos) << run.why;
  EXPECT_NE(run.why.find(std::strerror(EIO)), std::string::npos) << run.why;
}

TEST_P(FileReadFailure, OnTheWayTheFramesBeforeItStandAndTheEndRefuses) {
  const RunOutcome clean = Measure(m_reference, m_test, "", 0);
  ASSERT_EQ(clean.code, RefusalCode::None) << clean.why;
  ASSERT_GT(clean.frames.size(), 80u);

  // Three quarters through the test's bytes: the start-up search finds the delay before it.
  const RunOutcome run = Measure(m_reference, m_test, m_test, int64_t(std::filesystem::file_size(m_test)) * 3 / 4);
  EXPECT_NE(run.go, 0);
  EXPECT_EQ(run.code, RefusalCode::DamagedFile) << run.why;
  EXPECT_NE(run.why.find(m_test), std::string::npos) << run.why;
  EXPECT_NE(run.why.find(std::strerror(EIO)), std::string::npos) << run.why;
  ASSERT_GE(run.frames.size(), 10u);
  ASSERT_LT(run.frames.size(), clean.frames.size());
  // Every frame but the last (padded where the reads stopped) is the clean run's.
  for (size_t f = 0; f + 1 < run.frames.size(); ++f) {
    EXPECT_EQ(run.frames[f].delay, clean.frames[f].delay) << "frame " << f;
    EXPECT_EQ(run.frames[f].samples[1][0], clean.frames[f].samples[1][0]) << "frame " << f;
    EXPECT_EQ(run.frames[f].samples[0][0], clean.frames[f].samples[0][0]) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, FileReadFailure,
                         ::testing::Values(SoundFileEncoding::Pcm16, SoundFileEncoding::ImaAdpcm),
                         [](const auto& info) {
                           return std::string(info.param == SoundFileEncoding::Pcm16 ? "Pcm16" : "ImaAdpcm");
                         });

}  // namespace

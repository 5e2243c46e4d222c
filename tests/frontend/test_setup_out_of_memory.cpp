// Out of memory while Init or UpdateSysPara sets the front end up: every
// allocation failed in turn refuses with a Memory reason and leaves the
// object refused or as it was, and the same record given again with memory
// back measures the pair as a fresh object does, frame for frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantrel/DebugTrace.h"
#include "frontend/measurement_run.h"
#include "support/alloc_failure.h"
#include "support/temp_dir.h"

using ::testing::HasSubstr;

namespace {

struct PairCase {
  const char* name;
  int rate;
  int channels;
  int seconds;
  int lag;  // samples the test lags by
  int maxDelayMs;
  bool track;
  uint32_t frame;
};

// A short mono pair; a delay (700 ms) that a halved range would not hold;
// a tracked stereo pair, whose re-check set and frame sums take memory too.
const PairCase kPairs[] = {
    {"mono", kMeasureRate, 1, 2, 100, kMeasureMaxDelayMs, false, kMeasureFrame},
    {"700 ms in 1 s", 16000, 1, 5, 11200, 1000, false, 512},
    {"tracked stereo", kMeasureRate, 2, 2, 480, kMeasureMaxDelayMs, true, kMeasureFrame},
};

struct Frames {
  int goResult = 0;
  std::vector<int32_t> delays;
  std::vector<int32_t> statuses;
};

class SetupOutOfMemoryTest : public ::testing::TestWithParam<PairCase> {
 protected:
  SetupOutOfMemoryTest() {
    SetTraceMask(0);
    const PairCase& c = GetParam();
    const int64_t frames = int64_t(c.seconds) * c.rate;
    const std::vector<float> source = IntegerNoise(size_t(frames + c.lag) * c.channels, 11, 3000.0);
    const SoundFileSpec spec{c.rate, c.channels, SoundFileEncoding::Pcm16, "wav"};
    m_reference = m_dir.File("reference.wav");
    m_test = m_dir.File("test.wav");
    m_ok = WriteSoundFile(m_reference, spec, source.data() + size_t(c.lag) * c.channels, frames) &&
           WriteSoundFile(m_test, spec, source.data(), frames);
  }
  ~SetupOutOfMemoryTest() override { SetTraceMask(TRACE_MASK_BEFORE_LOAD); }

  // The algorithm's defaults set the pair's record, with the range of
  // m_rangeMs when it is set (the case's otherwise).
  std::unique_ptr<FrameRecorder> System() {
    return std::make_unique<FrameRecorder>([this](SYSPARA& sys) {
      const PairCase& c = GetParam();
      FileMeasurementSettings(sys, m_reference, m_test, c.channels, c.rate);
      sys.delayPara.maxDelayFileMs = m_rangeMs != 0 ? m_rangeMs : c.maxDelayMs;
      sys.delayPara.trackVariableDelay = c.track ? 1 : 0;
    });
  }
  // A record as the host hands it, made before any failure is armed.
  static std::unique_ptr<SYSPARA, void (*)(SYSPARA*)> Record(CMsystem& system) {
    return {static_cast<SYSPARA*>(system.CreateSysPara()), [](SYSPARA* s) { s->Destroy(); }};
  }
  int Init(CMsystem& system, SYSPARA& sys) const {
    CAlgorithmPara alg{GetParam().frame, GetParam().frame};
    return system.Init(sys, alg);
  }
  static Frames Measure(FrameRecorder& system) {
    Frames out;
    out.goResult = system.Go();
    if (out.goResult == 0) return out;
    auto frame = std::make_unique<FRAMEDATA>();
    while (system.ProcessFrame(frame.get(), nullptr) != 0) {
    }
    system.Stop();
    for (const RecordedFrame& f : system.frames) {
      out.delays.push_back(f.delay);
      out.statuses.push_back(f.status);
    }
    system.frames.clear();
    return out;
  }
  // What a fresh object measures with the pair's record.
  Frames Fresh() {
    auto system = System();
    auto sys = Record(*system);
    EXPECT_NE(Init(*system, *sys), 0) << system->LastRefusal().Text();
    return Measure(*system);
  }
  // The object given the pair's record again measures as a fresh one.
  void ExpectMeasuresAsFresh(FrameRecorder& system, SYSPARA& sys, const Frames& fresh) const {
    ASSERT_NE(system.UpdateSysPara(&sys), 0) << system.LastRefusal().Text();
    EXPECT_EQ(system.SysPara().delayPara.maxDelayFileMs, GetParam().maxDelayMs);
    const Frames again = Measure(system);
    EXPECT_EQ(again.goResult, fresh.goResult) << system.LastRefusal().Text();
    EXPECT_EQ(again.delays, fresh.delays);
    EXPECT_EQ(again.statuses, fresh.statuses);
  }

  TempDir m_dir;
  std::string m_reference, m_test;
  bool m_ok = false;
  int m_rangeMs = 0;
};

// The reference measures the truth, so that "as fresh" means right.
TEST_P(SetupOutOfMemoryTest, AFreshObjectFindsTheDelay) {
  ASSERT_TRUE(m_ok);
  const Frames fresh = Fresh();
  ASSERT_NE(fresh.goResult, 0);
  ASSERT_FALSE(fresh.delays.empty());
  const size_t middle = fresh.delays.size() / 2;
  EXPECT_EQ(fresh.delays[middle], GetParam().lag);
  EXPECT_EQ(fresh.statuses[middle] & 0xFFFF, DELAY_STATUS_RELIABLE);
}

TEST_P(SetupOutOfMemoryTest, EveryFailureInInitRefusesAndTheRecordGivenAgainMeasures) {
  ASSERT_TRUE(m_ok);
  const Frames fresh = Fresh();
  const int64_t requests = ForEachAllocationFailure([&](int64_t k) {
    SCOPED_TRACE(k);
    auto system = System();
    auto sys = Record(*system);
    int initialised = 0;
    bool reached = false;
    {
      FailNthAllocation failure(k);
      initialised = Init(*system, *sys);
      reached = failure.Reached();
    }
    if (!reached) return false;
    EXPECT_EQ(initialised, 0);
    EXPECT_EQ(system->LastRefusalCode(), RefusalCode::Memory) << system->LastRefusal().Text();
    EXPECT_THAT(system->LastRefusal().why, HasSubstr("out of memory"));
    EXPECT_EQ(system->Go(), 0);
    ExpectMeasuresAsFresh(*system, *sys, fresh);
    return true;
  });
  EXPECT_GT(requests, 0);
}

TEST_P(SetupOutOfMemoryTest, EveryFailureInUpdateSysParaRefusesAndTheRecordGivenAgainMeasures) {
  ASSERT_TRUE(m_ok);
  const Frames fresh = Fresh();
  // The object is set up for a shorter range first, so that the pair's
  // record sets the front end up anew.
  const int shorterMs = GetParam().maxDelayMs / 3;
  Frames before;
  {
    auto system = System();
    auto shorter = Record(*system);
    m_rangeMs = shorterMs;
    ASSERT_NE(Init(*system, *shorter), 0);
    before = Measure(*system);
    m_rangeMs = 0;
  }
  const int64_t requests = ForEachAllocationFailure([&](int64_t k) {
    SCOPED_TRACE(k);
    auto system = System();
    auto sys = Record(*system);
    m_rangeMs = shorterMs;
    EXPECT_NE(Init(*system, *sys), 0);
    m_rangeMs = 0;
    int updated = 0;
    bool reached = false;
    {
      FailNthAllocation failure(k);
      updated = system->UpdateSysPara(sys.get());
      reached = failure.Reached();
    }
    if (!reached) return false;
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(system->LastRefusalCode(), RefusalCode::Memory) << system->LastRefusal().Text();
    EXPECT_THAT(system->LastRefusal().why, HasSubstr("out of memory"));
    // Refused, or still measuring as it was set up.
    const Frames after = Measure(*system);
    if (after.goResult == 0) {
      EXPECT_EQ(system->LastRefusalCode(), RefusalCode::NotReady) << system->LastRefusal().Text();
    } else {
      EXPECT_EQ(after.delays, before.delays);
      EXPECT_EQ(after.statuses, before.statuses);
    }
    ExpectMeasuresAsFresh(*system, *sys, fresh);
    return true;
  });
  EXPECT_GT(requests, 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SetupOutOfMemoryTest, ::testing::ValuesIn(kPairs), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
});

}  // namespace

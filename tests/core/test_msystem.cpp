// CMsystem: construction and the stages, set-up, start and stop, copying,
// and the process exit when a stage cannot be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Vantrel/DebugTrace.h"
#include "Vantrel/RegistryTransfer.h"
#include "Vantrel/frontend/BuiltInStages.h"
#include "fake_stages.h"
#include "pattern_memory.h"
#include "platform/app.h"
#include "platform/debug_output.h"
#include "platform/dialog.h"
#include "platform/events.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test gets the `log` it reads and sets from the WithFakeStages base; the fake stages record
// their calls there and take their return values from it.
class MsystemTest : public ::testing::Test, public WithFakeStages {
 protected:
  // Tracing is on during every test so that refusals reach the captured debug output; the
  // destructor clears the mask again so later tests start with tracing off.
  MsystemTest() { SetTraceMask(TRACE_ORDINARY); }
  ~MsystemTest() override { SetTraceMask(0); }
};

// The stages are expected to be made as multiplexer, buffer, compensation, then buffer and
// compensation attached, and torn down in the reverse order of making.
TEST_F(MsystemTest, BuildsLinksAndDestroysStagesInOrder) {
  // A non-zero entry makes the comparison below show that the percentages come from the stages and
  // not from a zero default.
  log.usedInputs[0] = 17;
  {
    MinimalAlgorithm system;
    EXPECT_EQ(system.GetUsedBufferSpaceInPercent(), log.usedInputs);
    EXPECT_NE(system.StopEvent(), nullptr);
    // A zero-timeout wait returning WAIT_TIMEOUT means the stop event starts unsignalled.
    EXPECT_EQ(WaitForSingleObject(system.StopEvent(), 0), WAIT_TIMEOUT);
  }
  // The block above has closed, so the destroy events are already in the log when it is checked.
  EXPECT_THAT(log.events, ElementsAre("create mux", "create buffer", "create compensation", "attach buffer",
                                      "attach compensation", "destroy compensation", "destroy buffer", "destroy mux"));
}

// The members the constructor does not set are zero, whatever the memory
// held; the two it sets are 1.
TEST_F(MsystemTest, ConstructionLeavesCountersAtZeroAndTheFrameZeroed) {
  // The derived type exists only to reach the protected members the checks read.
  struct Inspected : MinimalAlgorithm {
    using MinimalAlgorithm::MinimalAlgorithm;
    std::vector<int64_t> Counters() const {
      return {m_algorithmPara.outputLength,
              m_algorithmPara.frameLength,
              m_frameCounter,
              m_samplePosition,
              m_stopped,
              m_resetAverageRequest,
              m_realtimeInputs[0],
              m_realtimeInputs[1],
              m_realtimeInputCount,
              m_endReached,
              m_verbosity,
              m_reserved,
              m_deliveredLength,
              m_frontEnd.ready};
    }
    const FRAMEDATA& OwnFrame() const { return m_frame; }
    int32_t FileEndHandling() const { return m_fileEndHandling; }
    int32_t FrameFlag() const { return m_frameFlag; }
  };
  // The object is built over memory filled with a pattern, so a member left unset by the
  // constructor would not read as zero by chance.
  OnPattern<Inspected> system(7);
  // One zero for each of the fourteen values Counters returns.
  EXPECT_EQ(system->Counters(), std::vector<int64_t>(14, 0));
  EXPECT_EQ(system->FileEndHandling(), 1);
  EXPECT_EQ(system->FrameFlag(), 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&system->OwnFrame());
  // Every byte counted as zero, padding included, means the whole frame was cleared and not only
  // its named fields.
  EXPECT_EQ(std::count(bytes, bytes + sizeof(FRAMEDATA), 0), static_cast<std::ptrdiff_t>(sizeof(FRAMEDATA)));
  EXPECT_EQ(system->SysPara().channels, 0);
}

// The object is released through a base pointer; "destroy mux" as the last event shows the
// teardown reached the last stage, as in the first test.
TEST_F(MsystemTest, DestroyReleasesThroughTheVirtualDestructor) {
  CMsystem* system = new MinimalAlgorithm;
  system->Destroy();
  EXPECT_EQ(log.events.back(), "destroy mux");
}

struct InitCase {
  const char* what;
  // flag is passed as Init's third argument.
  int realtime, compensationOn, trackVariableDelay, flag;
  uint32_t outputLength, frameLength;
  int expectedResult;
  uint32_t expectedDelivered;  // 0: the delay compensation is not initialised
};

// Example from the table: with tracking on, 256 of the output length is delivered even off real
// time; with nothing forcing it, the frame length 1024 is delivered.
TEST_F(MsystemTest, InitChoosesTheDeliveredLength) {
  const InitCase cases[] = {
      {"plain: frame length", 0, 1, 0, 0, 256, 1024, 1, 1024},
      {"tracking: output length even off real time", 0, 0, 1, 0, 256, 1024, 1, 256},
      {"real time with compensation", 1, 1, 0, 0, 256, 1024, 1, 256},
      {"real time without compensation", 1, 0, 0, 0, 256, 1024, 1, 1024},
      {"flag", 0, 1, 0, 1, 256, 1024, 1, 256},
      {"frame length 0", 0, 0, 0, 0, 256, 0, 0, 0},
      {"largest length a frame holds", 0, 0, 0, 0, 0, 2048, 1, 2048},
      // Longer ones need the host's sample buffers, which only ProcessFrame sees.
      {"one more than a frame holds", 0, 0, 0, 0, 0, 2049, 1, 2049},
      {"long frame, short output", 0, 0, 1, 0, 2048, 8192, 1, 2048},
      {"long frame delivered whole", 0, 0, 0, 0, 2048, 8192, 1, 8192},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh log and makers per case, so each case's call counts and arguments start clean.
    StageLog fresh;
    ScopedStageMakers makers(MakersFor(fresh));
    // The base defaults clear `realtime`; an algorithm that allows real
    // time sets it again in its own defaults.
    struct KeepRealtime : MinimalAlgorithm {
      int realtime = 0;
      // Runs the base defaults first, then restores the case's realtime value on top of them.
      void SetDefaultPara(SYSPARA* s, uint32_t flags) override {
        CMsystem::SetDefaultPara(s, flags);
        s->realtime = realtime;
      }
    } keeping;
    keeping.realtime = c.realtime;
    SYSPARA sys;
    MakeUsable(sys);
    sys.delayPara.compensationOn = c.compensationOn;
    sys.delayPara.trackVariableDelay = c.trackVariableDelay;
    CAlgorithmPara alg{c.outputLength, c.frameLength};
    // Cleared just before Init, so only Init's own set-up calls are counted.
    fresh.initCalls = 0;
    EXPECT_EQ(keeping.Init(sys, alg, c.flag), c.expectedResult);
    // A delivered length of 0 marks the case Init refuses (frame length 0), where the stage must
    // not be set up at all.
    if (c.expectedDelivered == 0) {
      EXPECT_EQ(fresh.initCalls, 0);
    } else {
      EXPECT_EQ(fresh.initCalls, 1);
      EXPECT_EQ(fresh.initOutputLength, c.expectedDelivered);
      EXPECT_EQ(fresh.initFrameLength, c.frameLength);
      // The stage gets the object's own copy of the record, not the caller's.
      EXPECT_EQ(fresh.initRecord, &keeping.SysPara());
      EXPECT_EQ(fresh.prepareCalls, 1);
    }
  }
}

TEST_F(MsystemTest, InitCopiesAppliesDefaultsAndPreparesOnlyAfterSuccess) {
  MinimalAlgorithm system;
  SYSPARA sys;
  MakeUsable(sys);
  sys.inputPara[1].fileName = "test.wav";
  sys.delayPara.maxTrackingStep = 7;  // a default overrides it
  CAlgorithmPara alg{480, 480};
  // Init is expected to return the prepare step's result, here 5, once the set-up succeeds.
  log.prepareResult = 5;
  EXPECT_EQ(system.Init(sys, alg), 5);
  EXPECT_EQ(system.SysPara().inputPara[1].fileName, "test.wav");
  // The 7 set above is replaced by the default 512.
  EXPECT_EQ(system.SysPara().delayPara.maxTrackingStep, 512);
  EXPECT_EQ(system.AlgorithmPara().frameLength, 480u);

  // With the stage's set-up failing, Init returns 0 and the prepare step is never reached.
  log.initResult = 0;
  log.prepareCalls = 0;
  EXPECT_EQ(system.Init(sys, alg), 0);
  EXPECT_EQ(log.prepareCalls, 0);
}

TEST_F(MsystemTest, InitAndUpdateRefuseRecordsTheFrontEndCannotIndex) {
  MinimalAlgorithm system;
  SYSPARA good;
  MakeUsable(good, 2);
  CAlgorithmPara alg{480, 480};
  // A good two-channel record is taken first, so each refusal can be checked as leaving it in
  // place.
  ASSERT_EQ(system.Init(good, alg), 1);

  struct Bad {
    const char* what;
    int channels, routedInput;
    const char* trace;
  } bads[] = {
      {"no channels", 0, 0, "channel count 0 outside 1..2"},
      {"three channels", 3, 0, "channel count 3 outside 1..2"},
      {"routing input 2", 2, 2, "routing input 2 of signal 1 channel 1 outside 0..1"},
      {"routing input -1", 1, -1, "routing input -1 of signal 1 channel 0 outside 0..1"},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    SYSPARA sys;
    MakeUsable(sys, 2);
    sys.channels = bad.channels;
    // clamp keeps the column inside the two a signal has: 0 channels and 1 channel write column 0,
    // 2 and 3 channels write column 1, always for signal 1.
    sys.routingTable[1][std::clamp(bad.channels - 1, 0, 1)].input = bad.routedInput;
    // A file name that would show in the kept record if a refused record were copied.
    sys.inputPara[0].fileName = "not taken";
    DebugOutputCapture capture;
    log.initCalls = 0;
    log.updateCalls = 0;
    EXPECT_EQ(system.Init(sys, alg), 0);
    EXPECT_EQ(system.UpdateSysPara(&sys), 0);
    // A refused record reaches neither the stage's set-up nor its update.
    EXPECT_EQ(log.initCalls + log.updateCalls, 0);
    EXPECT_THAT(capture.Text(), HasSubstr(std::string("CMsystem::Init(), ERROR: ") + bad.trace));
    EXPECT_THAT(capture.Text(), HasSubstr(std::string("CMsystem::UpdateSysPara(), ERROR: ") + bad.trace));
    EXPECT_EQ(system.SysPara().channels, 2);
    // The kept record is still the first good one.
    EXPECT_EQ(system.SysPara().inputPara[0].fileName, "");
  }
  // A routing entry of an unused channel is not looked at.
  SYSPARA mono;
  MakeUsable(mono, 1);
  // Column 1 is unused with one channel, so its out-of-range input 9 does not cause a refusal.
  mono.routingTable[0][1].input = 9;
  EXPECT_EQ(system.Init(mono, alg), 1);
  // A null record is refused.
  EXPECT_EQ(system.UpdateSysPara(nullptr), 0);
}

TEST_F(MsystemTest, RecordIsJudgedAfterTheAlgorithmsOwnDefaults) {
  // A mono algorithm sets channels and routing in its defaults.
  struct OwnChannels : MinimalAlgorithm {
    int channels = 1;
    void SetDefaultPara(SYSPARA* s, uint32_t flags) override {
      CMsystem::SetDefaultPara(s, flags);
      s->channels = channels;
      s->routingTable[0][0] = INPUTMUXPARA{0, 0};
      s->routingTable[1][0] = INPUTMUXPARA{1, 0};
    }
  } system;
  SYSPARA bare;  // channels and routing left to the algorithm
  // On their own, channel count 0 and routing input 5 would be refused; they pass because the
  // algorithm's defaults replace them before the check.
  bare.channels = 0;
  bare.routingTable[1][0].input = 5;
  bare.inputPara[0].fileName = "ref.wav";
  CAlgorithmPara alg{480, 480};
  EXPECT_EQ(system.Init(bare, alg), 1);
  EXPECT_EQ(system.SysPara().channels, 1);
  EXPECT_EQ(system.UpdateSysPara(&bare), 1);

  // Defaults that make a good record unusable refuse it; nothing is taken.
  system.channels = 3;
  SYSPARA good;
  MakeUsable(good, 2);
  good.inputPara[0].fileName = "other.wav";
  CAlgorithmPara otherAlg{256, 256};
  log.initCalls = log.updateCalls = 0;
  EXPECT_EQ(system.Init(good, otherAlg), 0);
  EXPECT_EQ(system.UpdateSysPara(&good), 0);
  EXPECT_EQ(log.initCalls + log.updateCalls, 0);
  EXPECT_EQ(system.SysPara().channels, 1);
  EXPECT_EQ(system.SysPara().inputPara[0].fileName, "ref.wav");
  EXPECT_EQ(system.AlgorithmPara().frameLength, 480u);
  // Go still succeeds because the stages stay set up for the records the object kept.
  EXPECT_EQ(system.Go(), 1);  // still set up for the records it kept
}

// Without an Init there is nothing to set up: refused, as Go would.
TEST_F(MsystemTest, UpdateSysParaBeforeAnyInitRefuses) {
  MinimalAlgorithm system;
  SYSPARA sys;
  MakeUsable(sys);
  log.updateResult = 1;
  EXPECT_EQ(system.UpdateSysPara(&sys), 0);
  EXPECT_EQ(system.LastRefusalCode(), RefusalCode::NotReady);
  // updateResult is 1, yet no record reached the stage: the refusal comes before forwarding.
  EXPECT_EQ(log.updateRecord, nullptr);
}

TEST_F(MsystemTest, UpdateSysParaCopiesAppliesDefaultsAndForwards) {
  MinimalAlgorithm system;
  SYSPARA sys;
  MakeUsable(sys);
  sys.inputPara[1].mode = INPUT_MODE_SOUND_DEVICE;  // the defaults make it a file again
  sys.levelPara.levelAlign = 1;
  CAlgorithmPara alg{480, 480};
  ASSERT_NE(system.Init(sys, alg), 0);
  log.updateResult = 3;
  EXPECT_EQ(system.UpdateSysPara(&sys), 3);
  // The stage is handed the object's own copy of the record.
  EXPECT_EQ(log.updateRecord, &system.SysPara());
  EXPECT_EQ(system.SysPara().levelPara.levelAlign, 1);
  EXPECT_EQ(system.SysPara().inputPara[1].mode, INPUT_MODE_FILE);
  // The defaults turned the input back into a file, so the system is not real time.
  EXPECT_EQ(system.IsRealtime(), 0);
}

// A record the front end is sized for alike is forwarded; one that needs
// other sizes sets the front end up again with Init's lengths and flag.
TEST_F(MsystemTest, UpdateSysParaSetsTheFrontEndUpAgainForARecordOfOtherSizes) {
  MinimalAlgorithm system;
  SYSPARA sys;
  MakeUsable(sys);
  CAlgorithmPara alg{480, 960};
  ASSERT_EQ(system.Init(sys, alg, 1), 1);  // the flag: the output length is delivered
  log.initCalls = log.updateCalls = 0;
  sys.inputPara[0].fileName = "other.wav";
  sys.levelPara.levelAlign = 1;
  // A new file name and level alignment do not change the sizes, so the record is only forwarded.
  EXPECT_EQ(system.UpdateSysPara(&sys), 1);
  EXPECT_EQ(log.initCalls, 0);
  EXPECT_EQ(log.updateCalls, 1);

  const struct {
    const char* what;
    // Non-capturing lambdas convert to this plain function pointer.
    void (*change)(SYSPARA&);
  } cases[] = {
      {"rate", [](SYSPARA& s) { s.inputPara[0].wave.sampleRate = 96000; }},
      {"test rate", [](SYSPARA& s) { s.inputPara[1].wave.sampleRate = 16000; }},
      {"channels", [](SYSPARA& s) { MakeUsable(s, 2); }},
      {"compensation", [](SYSPARA& s) { s.delayPara.compensationOn = 1; }},
      {"tracking", [](SYSPARA& s) { s.delayPara.trackVariableDelay = 1; }},
  };
  for (const auto& c : cases) {
    SYSPARA other;
    MakeUsable(other);
    c.change(other);
    log.initCalls = log.updateCalls = 0;
    log.initRecord = nullptr;
    EXPECT_EQ(system.UpdateSysPara(&other), 1) << c.what;
    EXPECT_EQ(log.initCalls, 1) << c.what;
    // A new set-up uses the lengths 480 and 960 from Init; because Init had the flag, the output
    // length 480 is the one delivered.
    EXPECT_EQ(log.initRecord, &system.SysPara()) << c.what;
    EXPECT_EQ(log.initOutputLength, 480u) << c.what;
    EXPECT_EQ(log.initFrameLength, 960u) << c.what;
    // Set up for it now: the same record again is forwarded.
    log.initCalls = 0;
    EXPECT_EQ(system.UpdateSysPara(&other), 1) << c.what;
    EXPECT_EQ(log.initCalls, 0) << c.what;
  }

  // A set-up that fails refuses the record, and Go with it, until one succeeds.
  log.initResult = 0;
  // sys differs from the last record set up (the tracking one), so a new set-up is tried, and it
  // fails.
  sys.inputPara[0].wave.sampleRate = 44100;
  EXPECT_EQ(system.UpdateSysPara(&sys), 0);
  // After the failed set-up, Go is refused too.
  EXPECT_EQ(system.Go(), 0);
  log.initResult = 1;
  log.initCalls = 0;
  EXPECT_EQ(system.UpdateSysPara(&sys), 1);
  EXPECT_EQ(log.initCalls, 1);
  EXPECT_EQ(system.Go(), 1);
}

TEST_F(MsystemTest, RealtimeInputListFollowsTheInputModes) {
  struct DeviceInputs : MinimalAlgorithm {
    int modes[2] = {INPUT_MODE_FILE, INPUT_MODE_FILE};
    void SetDefaultPara(SYSPARA* s, uint32_t flags) override {
      CMsystem::SetDefaultPara(s, flags);
      s->inputPara[0].mode = modes[0];
      s->inputPara[1].mode = modes[1];
    }
  } system;
  SYSPARA sys;
  MakeUsable(sys);
  CAlgorithmPara alg{480, 480};
  int* list = nullptr;

  system.modes[1] = INPUT_MODE_SOUND_DEVICE;
  log.initResult = 0;  // rebuilt even when the set-up fails
  system.Init(sys, alg);
  // The count is returned and list is pointed at the indices; with only input 1 on a sound device,
  // the list is {1}, the system is real time and the defaults turn tracking on.
  EXPECT_EQ(system.RealtimeInputs(&list), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(system.IsRealtime(), 1);
  EXPECT_EQ(system.SysPara().delayPara.tracking, 1);

  // A telephone input counts as real time as well, so both inputs are listed in index order.
  system.modes[0] = INPUT_MODE_TELEPHONE;
  system.Init(sys, alg);
  EXPECT_EQ(system.RealtimeInputs(&list), 2);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);

  // Synchronous inputs are not listed, and tracking goes back off.
  system.modes[0] = system.modes[1] = INPUT_MODE_SYNCHRONOUS;
  system.Init(sys, alg);
  EXPECT_EQ(system.RealtimeInputs(&list), 0);
  EXPECT_EQ(system.IsRealtime(), 0);
  EXPECT_EQ(system.SysPara().delayPara.tracking, 0);
}

TEST_F(MsystemTest, GoArmsEventsOnlyAfterASuccessfulStartAndStopSignals) {
  MinimalAlgorithm system;
  SYSPARA sys;
  MakeUsable(sys);
  sys.triggers.head->state = TRIGGER_DONE;
  CAlgorithmPara alg{480, 480};
  ASSERT_EQ(system.Init(sys, alg), 1);

  log.startResult = 0;
  // A failed start leaves the trigger untouched.
  EXPECT_EQ(system.Go(), 0);
  EXPECT_EQ(system.SysPara().triggers.head->state, TRIGGER_DONE);

  log.startResult = 1;
  // Stop signals the event; two waits that both succeed show it stays signalled, because it is
  // manual reset.
  EXPECT_EQ(system.Stop(), 1);
  EXPECT_EQ(WaitForSingleObject(system.StopEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(system.StopEvent(), 0), WAIT_OBJECT_0);  // manual reset
  // Go hands the stop event to the stage's start, unsignals it and arms a finished trigger.
  EXPECT_EQ(system.Go(), 1);
  EXPECT_EQ(log.startEvent, system.StopEvent());
  EXPECT_EQ(WaitForSingleObject(system.StopEvent(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(system.SysPara().triggers.head->state, TRIGGER_ARMED);

  sys.triggers.head->state = TRIGGER_OFF;
  ASSERT_EQ(system.Init(sys, alg), 1);
  EXPECT_EQ(system.Go(), 1);
  // A trigger that is off stays off through Go.
  EXPECT_EQ(system.SysPara().triggers.head->state, TRIGGER_OFF);
}

TEST_F(MsystemTest, GoAndFramesNeedASuccessfulInit) {
  MinimalAlgorithm system;
  auto frame = std::make_unique<FRAMEDATA>();
  EXPECT_EQ(system.Go(), 0);
  // Before any successful Init, frames are refused like Go.
  EXPECT_EQ(system.ProcessFrame(frame.get(), nullptr), 0);
  SYSPARA sys;
  MakeUsable(sys);
  CAlgorithmPara alg{480, 480};
  log.initResult = 0;
  EXPECT_EQ(system.Init(sys, alg), 0);
  EXPECT_EQ(system.Go(), 0);
  // Neither start nor frame processing reached the stage while the set-up was failing.
  EXPECT_EQ(log.startCalls + log.frameCalls, 0);
  log.initResult = 1;
  ASSERT_EQ(system.Init(sys, alg), 1);
  EXPECT_EQ(system.Go(), 1);
  EXPECT_EQ(system.ProcessFrame(frame.get(), nullptr), 1);

  // A copy makes stages of its own, which are not set up, so Go refuses until the copy gets its
  // own Init.
  MinimalAlgorithm copy(system);  // stages of its own, not set up yet
  EXPECT_EQ(copy.Go(), 0);
}

TEST_F(MsystemTest, ForwardsResetFreeAndWaitForOutputs) {
  MinimalAlgorithm system;
  log.resetResult = 7;
  log.waitResult = 0;
  EXPECT_EQ(system.Reset(), 7);
  system.Free();
  EXPECT_EQ(system.WaitForOutputs(0x1234u), 0);
  EXPECT_EQ(log.lastWaitArgument, 0x1234u);
  EXPECT_EQ(system.ResetAverage(), 1);
  EXPECT_EQ(system.SetParameters("x"), 0);
  EXPECT_EQ(system.ResultsAreValid(), 1);
  EXPECT_EQ(system.GetExtendedResultsStatus(), 0);
  EXPECT_EQ(system.ExtendedResults(CString("x"), 0), 1);
  // SetVerbousity is expected to return the level it set.
  EXPECT_EQ(system.SetVerbousity(3), 3);
  EXPECT_EQ(system.GetVerbousity(), 3);
}

TEST_F(MsystemTest, CreateObjectsMakesUnattachedStagesOfTheKnownTypes) {
  MinimalAlgorithm system;
  // The construction events are cleared, so only the three creations show.
  log.events.clear();
  // The results are cast to the stage types; the stages come back unattached, so the caller
  // destroys them.
  auto* buffer = static_cast<CDelayBuffer*>(system.CreateObjects(MSYSTEM_OBJECT_DELAY_BUFFER));
  auto* compensation = static_cast<CDelayCompensation*>(system.CreateObjects(MSYSTEM_OBJECT_DELAY_COMPENSATION));
  auto* mux = static_cast<CInputMux*>(system.CreateObjects(MSYSTEM_OBJECT_INPUT_MUX));
  EXPECT_THAT(log.events, ElementsAre("create buffer", "create compensation", "create mux"));
  buffer->Destroy();
  compensation->Destroy();
  mux->Destroy();

  DebugOutputCapture capture;
  // Unknown types, above or below the known ones, give null and trace the type number.
  EXPECT_EQ(system.CreateObjects(3), nullptr);
  EXPECT_EQ(system.CreateObjects(-1), nullptr);
  EXPECT_THAT(capture.Text(), HasSubstr("CMsystem::CreateObjects, unknown object type (3)\n"));
  EXPECT_THAT(capture.Text(), HasSubstr("CMsystem::CreateObjects, unknown object type (-1)\n"));
}

TEST_F(MsystemTest, CopiesOwnTheirStagesAndEvent) {
  MinimalAlgorithm original;
  SYSPARA sys;
  MakeUsable(sys);
  sys.inputPara[0].fileName = "ref.wav";
  CAlgorithmPara alg{256, 512};
  original.Init(sys, alg);
  original.SetVerbousity(4);
  {
    MinimalAlgorithm copy(original);
    // A copy owns a separate stop event.
    EXPECT_NE(copy.StopEvent(), original.StopEvent());
    EXPECT_EQ(copy.SysPara().inputPara[0].fileName, "ref.wav");
    // The copy's input pointer points into its own parameter array, not the original's.
    EXPECT_EQ(copy.SysPara().input[0], &copy.SysPara().inputPara[0]);
    EXPECT_EQ(copy.AlgorithmPara().outputLength, 256u);
    EXPECT_EQ(copy.GetVerbousity(), 4);

    MinimalAlgorithm assigned;
    HANDLE ownEvent = assigned.StopEvent();
    assigned = original;
    // Assignment copies the records but keeps the target's own stop event.
    EXPECT_EQ(assigned.StopEvent(), ownEvent);
    EXPECT_EQ(assigned.SysPara().inputPara[0].fileName, "ref.wav");
    EXPECT_EQ(assigned.Go(), 0);  // its own front end is not set up for these records
  }
  // Three objects, each destroyed its own three stages once; the original's still live.
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "destroy compensation"), 2);
  // The original's stages still answer after its copies are gone.
  EXPECT_EQ(original.Reset(), 1);
}

TEST_F(MsystemTest, TakesTheParentWindowFromTheApplicationsMainWindow) {
  CWinApp app("VantrelCoreTest");
  // The handle value is only compared, never used as a real window.
  CWnd mainWindow(reinterpret_cast<HWND>(0x5150));
  app.m_pMainWnd = &mainWindow;
  MinimalAlgorithm withWindow;
  EXPECT_EQ(withWindow.ParentWindow(), mainWindow.GetSafeHwnd());
  auto* record = static_cast<SYSPARA*>(withWindow.CreateSysPara());
  // A record made by the object gets the same parent window for its triggers; record->Destroy
  // releases it.
  EXPECT_EQ(record->triggers.head->parent, mainWindow.GetSafeHwnd());
  record->Destroy();
  app.m_pMainWnd = nullptr;
  MinimalAlgorithm withoutWindow;
  // Without a main window, the parent is null.
  EXPECT_EQ(withoutWindow.ParentWindow(), nullptr);
}

TEST_F(MsystemTest, RegistryTransferMovesATableThroughTheProfile) {
  CWinApp app("VantrelCoreTest");
  int level = 41;
  CString device("Line In");
  // The entry with a null name ends the table; type 9 is not a known type and is expected to be
  // traced as illegal.
  REGPARA table[] = {
      {"Level", REGPARA_INT, &level, nullptr, 0, nullptr},
      {"Bad", 9, nullptr, nullptr, 0, nullptr},
      {"Device", REGPARA_STRING, nullptr, &device, 0, "none"},
      {nullptr, 0, nullptr, nullptr, 0, nullptr},
  };
  MinimalAlgorithm system;
  DebugOutputCapture capture;
  // Direction 0 stores the table's values; after they are cleared, direction 1 is expected to read
  // them back.
  system.RegistryTransfer(0, "Settings", table);
  level = 0;
  device = "";
  system.RegistryTransfer(1, "Settings", table);
  EXPECT_EQ(level, 41);
  EXPECT_EQ(device, "Line In");
  EXPECT_THAT(capture.Text(), HasSubstr("Illegal registry parameter type (9)"));
}

using MsystemDeathTest = MsystemTest;

TEST_F(MsystemDeathTest, NoStageImplementationEndsTheProcessWithCode1) {
  // The threadsafe style re-runs the test binary for the child, so the child starts from a fresh
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // If the front end has stages of its own, taking the makers away cannot make construction fail,
  // so the test is skipped.
  if (CInputMux* builtIn = NewBuiltInInputMux()) {
    builtIn->Destroy();
    GTEST_SKIP() << "the front end's own stages are built in";
  }
  EXPECT_EXIT(
      {
        SetStageMakers(StageMakers{});  // the built-in stages: none yet
        SetTraceMask(TRACE_ORDINARY);
        MinimalAlgorithm system;
      },
      ::testing::ExitedWithCode(1), "CMsystem::CMsystem\\(\\), ERROR: out of memory");
}

TEST_F(MsystemDeathTest, FailingMultiplexerEndsBeforeTheBufferIsMadeAndTracesOnlyWhenAsked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the multiplexer maker fails; reaching either other maker would exit with 3 instead of 1,
  // which shows construction stops at the multiplexer.
  auto failMux = [] {
    StageMakers makers;
    makers.inputMux = []() -> CInputMux* { return nullptr; };
    makers.delayBuffer = []() -> CDelayBuffer* { std::_Exit(3); };  // must not be reached
    makers.delayCompensation = []() -> CDelayCompensation* { std::_Exit(3); };
    SetStageMakers(makers);
  };
  // With tracing off, the process must exit with code 1 and write nothing to stderr.
  EXPECT_EXIT(
      {
        failMux();
        SetTraceMask(0);
        MinimalAlgorithm system;
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(
      {
        failMux();
        SetTraceMask(TRACE_ORDINARY);
        MinimalAlgorithm system;
      },
      ::testing::ExitedWithCode(1), "ERROR: out of memory");
}

TEST_F(MsystemDeathTest, StageThatRefusesToBeAttachedEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This is set before the death statement, so the child also finds the compensation stage
  // refusing to be attached.
  log.attachCompensationResult = 0;
  EXPECT_EXIT({ MinimalAlgorithm system; }, ::testing::ExitedWithCode(1), "refused to be attached");
}

}  // namespace

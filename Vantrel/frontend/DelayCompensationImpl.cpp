// The delay compensation's construction, set-up and small operations.
#include "Vantrel/frontend/DelayCompensationImpl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "Mathlib/MathlibHandle.h"
#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/RefusalNote.h"
#include "Vantrel/SysPara.h"
#include "Vantrel/VantrelTrace.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/frontend/PowerOfTwo.h"
#include "Vantrel/stages/DelayBuffer.h"
#include "wavio/SoundFile.h"

// The int argument is ignored. Each object takes its own math library handle here, and only the
// destructor releases it; Free leaves it in place.
CDelayCompensationImpl::CDelayCompensationImpl(int) : m_mathlib(MathlibInit()) {}

CDelayCompensationImpl::~CDelayCompensationImpl() {
  // FreeWitness runs here as well as in Free, so the witness windows go with the object even when
  // Free was never called.
  if (m_mathlib != nullptr) MathlibFree(&m_mathlib);
  FreeWitness();
}

// Init refuses to run while no buffer is attached, so Attach must come first. It takes the pointer
// as given and always reports success.
int CDelayCompensationImpl::Attach(CDelayBuffer* delayBuffer) {
  m_delayBuffer = delayBuffer;
  return 1;
}

// The limit in milliseconds is the realtime field when the machine's settings say tracking, else
// the file field. It also reads m_frameLen, so it is only meaningful after Init has set the frame
// length. On failure, window, block and maxDelaySamples are left untouched.
bool CDelayCompensationImpl::ComputeSearchWindow(int rate, uint32_t* window, uint32_t* block,
                                                 int64_t* maxDelaySamples) const {
  DelaySearchRange range;
  const int32_t maxMs =
      m_machine.Settings().trackingMode != 0 ? m_sys->delayPara.maxDelayRealtimeMs : m_sys->delayPara.maxDelayFileMs;
  if (!ComputeDelaySearchRange(rate, uint32_t(maxMs), m_frameLen, &range)) return false;
  *window = range.window;
  *block = range.block;
  if (maxDelaySamples != nullptr) *maxDelaySamples = range.maxDelaySamples;
  return true;
}

// Returns 0 on any refusal. On success it returns the re-check set-up's result. The machine is
// configured twice: first with the tracking mode and the lengths, then again once the search block
// and maximum delay are known.
int CDelayCompensationImpl::Init(SYSPARA* sysPara, uint32_t outputLength, uint32_t frameLength) {
  if (sysPara == nullptr || frameLength == 0 || m_delayBuffer == nullptr) {
    TraceRefusal(RefusalCode::NotReady, "CDelayCompensationImpl::Init", -1, "no record, buffer or frame length");
    return 0;
  }
  m_outputLen = outputLength;
  m_frameLen = frameLength;
  m_sys = sysPara;
  const SYSPARA& sys = *sysPara;
  const DELAYPARAEXT& delay = sys.delayPara;

  if (!EstimationChannelIsValid(sys, "Init")) return 0;
  m_estimationChannel = delay.estimationChannel;

  DelayMachineSettings settings = m_machine.Settings();
  settings.trackingMode = 0;
  // Example: a realtime record whose second input is a sound device tracks. A realtime record of
  // two files does not, unless delay.tracking asks for it.
  if (sys.realtime != 0)
    settings.trackingMode = (IsRealtimeInput(sys.inputPara[0].mode) || IsRealtimeInput(sys.inputPara[1].mode)) ? 1 : 0;
  if (delay.tracking != 0) settings.trackingMode = 1;
  settings.frameLength = frameLength;
  settings.outputLength = outputLength;
  settings.sampleRate = sys.inputPara[0].wave.sampleRate;
  // SettleSearchRange and ComputeSearchWindow choose between the realtime and file maxDelay fields
  // by this tracking mode, so it must be in force before they run.
  m_machine.Configure(settings);

  // The last set-up's buffers go first: the plan then sees the memory a
  // fresh object would, and a set-up planned again for the same record
  // under the same limit comes out as the first did.
  m_delayBuffer->Free();
  m_energy.Free();
  m_machine.Estimator().FreeSets();
  // This may lower the record's maxDelay field, and ComputeSearchWindow below then reads the
  // narrowed value.
  if (!SettleSearchRange()) return 0;
  if (!ComputeSearchWindow(sys.inputPara[0].wave.sampleRate, &m_searchWindow, &settings.searchBlock,
                           &settings.maxDelay)) {
    TraceRefusal(RefusalCode::Window, "CDelayCompensationImpl::Init", 0, "%d Hz over %d ms is too long a search window",
                 sys.inputPara[0].wave.sampleRate,
                 settings.trackingMode != 0 ? delay.maxDelayRealtimeMs : delay.maxDelayFileMs);
    return 0;
  }
  m_machine.Configure(settings);
  if (!m_machine.PrepareCheck()) return 0;

  const int r0 = m_delayBuffer->Init(sysPara, int(frameLength), int(m_searchWindow));
  // m_ringLen is refreshed even when the buffer's Init failed. The output-length check only
  // applies to a buffer that did initialise.
  m_delayBuffer->GetFill(nullptr, &m_ringLen);
  if (r0 != 0 && int64_t(outputLength) > int64_t(m_ringLen)) {
    TraceRefusal(RefusalCode::Range, "CDelayCompensationImpl::Init", -1, "output length %u exceeds the ring of %d",
                 outputLength, m_ringLen);
    return 0;
  }

  if (r0 == 0) return r0;
  // Out of memory here and in the correlators is noted where it happens.
  if (!m_energy.Allocate(m_searchWindow / frameLength)) return 0;
  // Without a search the correlators are the smallest there are.
  const bool searches = delay.compensationOn != 0 || delay.trackVariableDelay != 0;
  CDelayEstimator& estimator = m_machine.Estimator();
  const int r1 =
      searches ? estimator.InitSearch(settings.searchBlock, m_searchWindow, frameLength) : estimator.InitSearch(4, 8);
  if (r1 == 0) return r1;
  const int r2 = InitRecheckSet(frameLength);
  if (r2 == 0) return r2;
  return InitWitness() ? r2 : 0;
}

int CDelayCompensationImpl::InitRecheckSet(uint32_t frameLength) {
  const SYSPARA& sys = *m_sys;
  const DELAYPARAEXT& delay = sys.delayPara;
  const uint32_t searchBlock = m_machine.Settings().searchBlock;
  // The block is a quarter of the search block once that block, rounded down to a multiple of 4,
  // exceeds 512; otherwise it is 128. Example: a search block of 4096 gives 1024, while 512 gives
  // 128.
  uint32_t rBlock = (searchBlock & ~3u) > 512 ? searchBlock / 4 : 128;
  if (delay.trackVariableDelay != 0) rBlock = std::min(rBlock, PowerOfTwoAtLeast(frameLength));
  rBlock = std::min<uint32_t>(rBlock, 4096);
  // Example: a block of 1024 gives a window of 4096. On a realtime record that drops to 2048, and
  // with any input above 32000 Hz the block drops to 512 and the window to 1024.
  uint32_t rWindow = std::max<uint32_t>(4 * rBlock, 512);
  if (sys.realtime != 0) {
    rWindow = std::min<uint32_t>(rWindow, 2048);
    for (const INPUTPARAEXT& input : sys.inputPara)
      if (input.wave.sampleRate > 32000) {
        rBlock = std::min<uint32_t>(rBlock, 512);
        rWindow = std::min<uint32_t>(rWindow, 1024);
      }
  }
  // The re-check reads its window from the ring.
  rWindow = std::min(rWindow, PowerOfTwoAtMost(uint32_t(std::max(m_ringLen, 1))));
  // The block never exceeds the window, even after the ring has shrunk the window.
  rBlock = std::min(rBlock, rWindow);
  return m_machine.Estimator().InitRecheck(rBlock, rWindow, m_ringLen);
}

namespace {

// The shorter of two file inputs, in samples; -1 when an input is not a
// file or its length cannot be read yet (Go says why).
int64_t FileInputFrames(const SYSPARA& sys) {
  // The first input that is not a file, or whose length cannot be read, ends the loop with -1. A
  // file paired with a device therefore gives -1, not the file's length.
  int64_t frames = -1;
  for (const INPUTPARAEXT& input : sys.inputPara) {
    if (input.mode != INPUT_MODE_FILE) return -1;
    const int64_t inputFrames = SoundFileFrames(input.fileName);
    if (inputFrames < 0) return -1;
    frames = frames < 0 ? inputFrames : std::min(frames, inputFrames);
  }
  return frames;
}

}  // namespace

bool CDelayCompensationImpl::SettleSearchRange() {
  SYSPARA& sys = *m_sys;
  DELAYPARAEXT& delay = sys.delayPara;
  // A reference into the record, so narrowing the range changes the caller's SYSPARA for later
  // reads.
  int32_t& maxMs = m_machine.Settings().trackingMode != 0 ? delay.maxDelayRealtimeMs : delay.maxDelayFileMs;
  const int rate = sys.inputPara[0].wave.sampleRate;
  // The rings hold the window and the inter-input offset, indexed by int.
  const double offset = InputOffsetSamples(sys);
  const double offsetRoom = double(INT_MAX) - double(DELAY_SEARCH_MAX_WINDOW) - 2.0 * double(m_frameLen);
  const uint64_t budget = DelaySearchMemoryBudget();
  const uint64_t offsetBytes =
      std::fabs(offset) <= offsetRoom ? uint64_t(std::fabs(offset)) * DELAY_SEARCH_BYTES_PER_OFFSET_SAMPLE : budget;
  if (std::fabs(offset) > offsetRoom || offsetBytes >= budget) {
    TraceRefusal(RefusalCode::Offset, "CDelayCompensationImpl::Init", -1,
                 "an input offset of %d ms (%.0f samples at %d Hz) is more than the buffers can hold",
                 delay.inputOffsetMs, offset, rate);
    return false;
  }
  // Without a search the ring only serves the fixed delay: the inputs' length does not narrow it.
  const bool searches = delay.compensationOn != 0 || delay.trackVariableDelay != 0;
  // Only untracked runs that search pass the file lengths. Every other case plans with -1.
  const int64_t inputFrames = m_machine.Settings().trackingMode == 0 && searches ? FileInputFrames(sys) : -1;
  m_rangeNarrowedForMemory = false;
  DelaySearchPlan plan;
  std::string why;
  // The plan gets the budget left over once the offset's bytes are taken.
  if (!PlanDelaySearch(rate, uint32_t(maxMs), m_frameLen, inputFrames, budget - offsetBytes, &plan, &why)) {
    // A plan without the asked range's size failed on its window.
    TraceRefusal(plan.askedBytes == 0 ? RefusalCode::Window : RefusalCode::Memory, "CDelayCompensationImpl::Init", -1,
                 "%s", why.c_str());
    return false;
  }
  if (plan.usedMs < plan.askedMs) {
    // Indexed by the narrowing kind; entry 0 is never printed, because narrowing only happens with
    // a cause.
    static const char* const kCause[] = {"", "the inputs are too short to fill its window",
                                         "its buffers would not fit in memory", "its transform cannot be built"};
    VANTREL_TRACE(TRACE_ORDINARY,
                  "CDelayCompensationImpl::Init(), WARNING: search range narrowed from %u to %u ms: %s\n", plan.askedMs,
                  plan.usedMs, kCause[int(plan.narrowing)]);
    maxMs = int32_t(plan.usedMs);
    // Cleared above, so this flag reflects only the latest Init.
    m_rangeNarrowedForMemory = plan.narrowing == DelaySearchNarrowing::Memory;
  }
  return true;
}

void CDelayCompensationImpl::Free() {
  // The estimator's sets and the math handle stay. The next Init frees those sets before it plans
  // again.
  if (m_delayBuffer != nullptr) m_delayBuffer->Free();
  m_energy.Free();
  FreeWitness();
}

int CDelayCompensationImpl::Reset() {
  // Without a buffer it returns 0, but still clears the energies and the witness.
  const int result = m_delayBuffer != nullptr ? m_delayBuffer->Reset() : 0;
  m_energy.Clear();
  m_witness.Forget();
  // The inputs start again from their beginning.
  m_samplesRead = 0;
  return result;
}

// Nothing to prepare; always succeeds.
int CDelayCompensationImpl::Prepare(SYSPARA*) { return 1; }

bool CDelayCompensationImpl::DelayMoved(DelayMoveSeen* move) const {
  const DelayMove& seen = m_machine.CheckedMove();
  // When no move was seen, move is left as it was.
  if (!seen.moved) return false;
  // The frames carry the delay negated.
  move->fromDelay = -seen.from;
  move->toDelay = -seen.to;
  move->beyond = seen.beyond;
  move->collapsed = seen.collapsed;
  move->correlation = seen.correlation;
  move->searchCorrelation = seen.searchCorrelation;
  move->atSample = seen.at;
  return true;
}

bool CDelayCompensationImpl::EstimationChannelIsValid(const SYSPARA& sys, const char* operation) {
  const int channels = sys.channels;
  const int channel = sys.delayPara.estimationChannel;
  // Channel counts are clamped to 1 through 2. With 0 channels, channel 0 is still accepted; with
  // 5 channels, only 0 and 1 are accepted.
  if (channel >= 0 && channel < std::clamp(channels, 1, 2)) return true;
  const std::string what = std::string("CDelayCompensationImpl::") + operation;
  TraceRefusal(RefusalCode::Range, what.c_str(), -1, "estimation channel %d of %d channels", channel, channels);
  return false;
}

int CDelayCompensationImpl::UpdateSysPara(SYSPARA* sysPara) {
  // The frames index the history and the rings by the estimation channel.
  if (sysPara == nullptr || !EstimationChannelIsValid(*sysPara, "UpdateSysPara")) return 0;
  m_sys = sysPara;
  m_estimationChannel = sysPara->delayPara.estimationChannel;
  return 1;
}

int CDelayCompensationImpl::WaitForOutputs(int argument) {
  // Without a buffer or a record, there is nothing to wait for, so it reports 1.
  if (m_delayBuffer == nullptr || m_sys == nullptr) return 1;
  return m_delayBuffer->OutputsIdle(m_sys->output, argument);
}

int32_t* CDelayCompensationImpl::GetUsedInputs() {
  // Gives nullptr until a buffer is attached.
  return m_delayBuffer != nullptr ? m_delayBuffer->GetUsedInputs() : nullptr;
}

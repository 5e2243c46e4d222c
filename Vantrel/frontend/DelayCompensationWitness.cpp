// The delay compensation's witness: a frame the state machine calls
// reliable is handed out uncertain where its own samples show the
// reference moved off the delay it carries, unpaired there or inverted
// (FrameWitness.h).
#include <algorithm>

#include "Vantrel/FrameData.h"
#include "Vantrel/SysPara.h"
#include "Vantrel/frontend/DelayCompensationImpl.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/stages/DelayBuffer.h"

bool CDelayCompensationImpl::InitWitness() {
  FreeWitness();
  const double rate = double(m_sys->inputPara[0].wave.sampleRate);
  if (!(rate > 0.0)) return true;
  if (!m_witness.Init(rate, m_outputLen)) return false;
  const size_t window = m_outputLen;
  m_witnessRef = AllocateZeroed<float>(window, "the frame witness's windows");
  m_witnessTest = AllocateZeroed<float>(window, "the frame witness's windows");
  if (m_witnessRef == nullptr || m_witnessTest == nullptr) {
    FreeWitness();
    return false;
  }
  return true;
}

void CDelayCompensationImpl::FreeWitness() {
  m_witness.Free();
  FreeArray(m_witnessRef);
  FreeArray(m_witnessTest);
}

int32_t CDelayCompensationImpl::WitnessFrame(int delay, int32_t status, float* (*samples)[2][2], bool fetchedWhole) {
  m_lastReason = m_machine.Reason();
  // Every frame at a delay feeds the witness's window of frames behind;
  // only a reliable one is judged.
  const int32_t word = StatusWord(status);
  if (m_witnessRef == nullptr) return status;
  if (word == DELAY_STATUS_CALCULATING || word == DELAY_STATUS_FIXED) {
    m_witness.Forget();
    return status;
  }
  const int channel = m_estimationChannel == 1 ? 1 : 0;
  const int c = std::min(channel, std::max(m_sys->channels, 1) - 1);
  // The frame's own samples of the estimation channel, as fetched for the
  // output (the same ring and padding), before their level is aligned;
  // fetched again only where the output holds none.
  const float* side[2] = {nullptr, nullptr};
  if (fetchedWhole && samples != nullptr) {
    side[0] = (*samples)[0][c];
    side[1] = (*samples)[1][c];
  }
  if (side[0] == nullptr || side[1] == nullptr) {
    int signalDelay[2];
    SignalDelays(delay, signalDelay);
    float* dest[2] = {m_witnessRef, m_witnessTest};
    for (int d = 0; d < 2; ++d) {
      const int code = m_delayBuffer->CopySamples(d, c, signalDelay[d], int(m_outputLen), dest[d], 1, 1);
      if (code != FETCH_COMPLETE && code != FETCH_PADDED) {
        m_witness.Forget();
        return status;
      }
      side[d] = dest[d];
    }
  }
  // The pair's polarity, not the frame's own sign: a frame pairing with
  // another part of a held note may turn it over.
  const int polarity = m_machine.Polarity();
  // Exact to half a sample, or, under a measured drift, within its reach.
  const double tolerance = m_machine.DriftMeasured() ? double(CReliableGate::kWithin) : 0.5;
  // The witness takes the test's lag; the delay here is the reference's.
  const WitnessVerdict verdict = m_witness.Judge(side[0], side[1], -delay, polarity, tolerance);
  // Only a frame whose samples show the reference elsewhere or inverted
  // loses its reliable word; one that holds too little evidence keeps it.
  if (word != DELAY_STATUS_RELIABLE || !verdict.ShowsOtherwise()) return status;
  m_lastReason = verdict.reason;
  return WithStatusWord(status, DELAY_STATUS_UNCERTAIN);
}

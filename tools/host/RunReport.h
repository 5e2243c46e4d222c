// What the host tells about the frames: by default one line per stretch of
// one delay, with --runs one line per run of frames with the same delay and
// status, with --frames one line per frame; then the summary. Frames are taken as they come; only the runs' and the
// summary's counters are kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "DelayStretches.h"
#include "FileMeasurement.h"

enum class FrameLines { None, Stretches, Runs, Every };

class RunReport {
 public:
  // `beforeLine` runs before each printed line (to clear a progress line).
  RunReport(FILE* out, const MeasurementPlan& plan, FrameLines lines, std::function<void()> beforeLine);
  void Add(const FrameLine& line);
  // Prints the last run.
  void Finish();
  // Whether files long enough to search never gave a reliable delay nor
  // more than a chance correlation.
  bool NothingCorrelated() const;
  // No frame of the run was reliable.
  bool NoneReliable() const;
  // `noCorrelation`: why the signals do not correlate, or why a clear peak
  // had too little data (a side too quiet for the search), when known;
  // `findings`: the search's rival peaks, and where the delay found at the
  // start stopped holding.
  void PrintSummary(bool levelAlign, const std::string& noCorrelation, const RunFindings& findings) const;

 private:
  void PrintRun() const;
  // One line when the search retried with the test's channels swapped.
  void PrintChannelSwap(ChannelSwap swap) const;
  // The files' lengths and the share of the longer one measured, when they differ.
  void PrintLengths() const;
  // Why no frame was reliable: the files too short, a clear delay beyond the
  // range, no correlation (and the levels that explain it), a repeating
  // signal, or the last estimate. `rivalInsideRange`: the last estimate lies
  // beyond the range, and a peak as strong inside it.
  void PrintNoDelay(const std::string& noCorrelation, bool rivalPeaks, bool rivalInsideRange) const;
  // Where the one delay of a run without --track stopped holding, and what
  // the correlation found there.
  void PrintMove(const DelayMoveSeen& move) const;
  // The frames show the move: a frame carried its delay reliably before it.
  // A move to a delay rests on frames that held the one it left; the
  // library's move alone may name a delay at the start that no frame held
  // (a search's pick settled on the samples after a step right after it).
  // A collapse names no delay moved to, only the correlation measured.
  bool FramesShow(const DelayMoveSeen& move) const;

  FILE* m_out;
  MeasurementPlan m_plan;
  FrameLines m_lines;
  std::function<void()> m_beforeLine;

  int64_t m_frames = 0;
  int64_t m_reliable = 0;
  int64_t m_reliableInverted = 0;               // reliable frames of negative quality
  std::map<int32_t, int64_t> m_reliableDelays;  // bounded by the search range
  std::map<int32_t, int64_t> m_firstReliableSample;  // the same delays: their first reliable frame's sample
  FrameLine m_last;
  DelayStretches m_stretches;

  // The run being gathered.
  bool m_inRun = false;
  FrameLine m_runFirst;
  int32_t m_runLastFrame = 0;
  int32_t m_runMinQuality = 0;
  int32_t m_runMaxQuality = 0;
};

// The console's default view of the frames: one line per stretch of frames
// that carry one delay, with its time span in the reference file and the
// share of it that was reliable; and the moments the reliable delay
// changed, for the summary. A status that flickers inside a stretch (the
// last frame past a file's end, a doubt of a frame or two) adds no line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FileMeasurement.h"

// "1:02.345" (or "1:02:03.456" from an hour on) for `sample` at `rate`.
std::string ClockText(int64_t sample, int rate);

class DelayStretches {
 public:
  DelayStretches(int sampleRate, uint32_t frameLength) : m_rate(sampleRate), m_frameLength(frameLength) {}

  // The frame's stretch goes on, or the one before ends: then its line is
  // printed when `out` is given (`beforeLine` first).
  template <typename BeforeLine>
  void Add(const FrameLine& line, FILE* out, BeforeLine&& beforeLine) {
    if (m_open && line.delaySamples != m_current.delay) Close(out, beforeLine);
    Extend(line);
  }
  template <typename BeforeLine>
  void Finish(FILE* out, BeforeLine&& beforeLine) {
    if (m_open) Close(out, beforeLine);
  }

  // "Delay changed: ..." lines, one per change of the reliable delay (the
  // first few; the rest counted).
  void PrintChanges(FILE* out) const;

 private:
  struct Stretch {
    int32_t delay = 0;
    int64_t firstSample = 0;
    int64_t endSample = 0;  // after its last frame
    int64_t frames = 0;
    int64_t reliable = 0;
    int64_t firstReliableSample = -1;
    int32_t otherStatus = 0;  // the status of its last frame that was not reliable
  };
  struct Change {
    int32_t from = 0, to = 0;
    int64_t atSample = 0;        // the first frame that carried the new delay
    int64_t reliableSample = 0;  // the first of them that was reliable
  };
  // Changes named one by one; a run with more names the rest by count.
  static constexpr size_t kChangesNamed = 5;

  void Extend(const FrameLine& line);
  template <typename BeforeLine>
  void Close(FILE* out, BeforeLine& beforeLine) {
    if (out != nullptr) {
      beforeLine();
      PrintStretch(out);
    }
    NoteChange();
    m_open = false;
  }
  void PrintStretch(FILE* out) const;
  void NoteChange();

  int m_rate;
  uint32_t m_frameLength;
  bool m_open = false;
  Stretch m_current;
  bool m_haveReliable = false;  // a stretch with reliable frames has closed
  int32_t m_lastReliableDelay = 0;
  std::vector<Change> m_changes;
  int64_t m_changeCount = 0;
};

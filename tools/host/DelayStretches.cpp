/*
 * Groups the frames, in arrival order, into stretches that carry one delay. Add either extends the
 * open stretch m_current through Extend or first closes it when the delay differs. Close prints
 * the stretch's line with PrintStretch when given a stream, and hands it to NoteChange, which
 * compares it with the last reliable delay. PrintChanges then names the first kChangesNamed
 * changes and counts the rest.
 */
#include "DelayStretches.h"

#include <cinttypes>

std::string ClockText(int64_t sample, int rate) {
  // Truncated to whole milliseconds, e.g. sample 998 at 16000 gives 62 ms, "0:00.062"; a rate of
  // zero or less prints as zero.
  const int64_t ms = rate > 0 ? sample * 1000 / rate : 0;
  const int64_t seconds = ms / 1000;
  char text[48];
  // From 3600 seconds on, hours lead and minutes wrap at 60.
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64, seconds / 3600,
                  seconds / 60 % 60, seconds % 60, ms % 1000);
  else
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%03" PRId64, seconds / 60, seconds % 60, ms % 1000);
  return text;
}

void DelayStretches::Extend(const FrameLine& line) {
  if (!m_open) {
    m_current = Stretch{};
    m_current.delay = line.delaySamples;
    m_current.firstSample = line.firstSample;
    m_open = true;
  }
  ++m_current.frames;
  m_current.endSample = line.firstSample + int64_t(m_frameLength);
  // Only frames whose low 16 bits equal 1 count as reliable; the first such frame marks where the
  // reliable part begins.
  if ((line.status & 0xFFFF) == 1) {
    if (m_current.reliable++ == 0) m_current.firstReliableSample = line.firstSample;
  } else {
    m_current.otherStatus = line.status;
  }
}

void DelayStretches::PrintStretch(FILE* out) const {
  const Stretch& s = m_current;
  const std::string span = ClockText(s.firstSample, m_rate) + "-" + ClockText(s.endSample, m_rate);
  std::string share;
  if (s.reliable == s.frames) {
    share = "all reliable";
  } else if (s.reliable == 0) {
    share = std::string("none reliable (") + StatusName(s.otherStatus) + ")";
  } else {
    // Rounded down, so that only all of them is 100.
    const int64_t tenths = s.reliable * 1000 / s.frames;
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 ".%" PRId64 " %% reliable", tenths / 10, tenths % 10);
    share = text;
  }
  std::fprintf(out, "%-19s  delay %7d samples (%9.3f ms)  %5" PRId64 " frame%s, %s\n", span.c_str(), s.delay,
               1000.0 * s.delay / m_rate, s.frames, s.frames == 1 ? " " : "s", share.c_str());
}

void DelayStretches::NoteChange() {
  // A stretch without reliable frames leaves the last reliable delay alone, so an unreliable gap
  // between two equal delays records no change.
  if (m_current.reliable == 0) return;
  if (m_haveReliable && m_current.delay != m_lastReliableDelay) {
    ++m_changeCount;
    // Every change is counted, but only the first few are kept for naming.
    if (m_changes.size() < kChangesNamed)
      m_changes.push_back({m_lastReliableDelay, m_current.delay, m_current.firstSample, m_current.firstReliableSample});
  }
  m_haveReliable = true;
  m_lastReliableDelay = m_current.delay;
}

void DelayStretches::PrintChanges(FILE* out) const {
  for (const Change& change : m_changes) {
    // The suffix is left out when the stretch's first frame was already reliable.
    const std::string reliable = change.reliableSample == change.atSample
                                     ? std::string()
                                     : " (reliable from " + ClockText(change.reliableSample, m_rate) + ")";
    std::fprintf(out, "Delay changed at %s: %d -> %d samples (%.3f -> %.3f ms)%s\n",
                 ClockText(change.atSample, m_rate).c_str(), change.from, change.to, 1000.0 * change.from / m_rate,
                 1000.0 * change.to / m_rate, reliable.c_str());
  }
  if (m_changeCount > int64_t(m_changes.size()))
    std::fprintf(out, "Delay changed %" PRId64 " more times; --runs or --csv shows every frame\n",
                 m_changeCount - int64_t(m_changes.size()));
}

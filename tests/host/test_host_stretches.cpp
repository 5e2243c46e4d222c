// The console's default lines: one per stretch of frames that carry one
// delay, with its span in the reference file and its reliable share, and
// the summary names each change of the reliable delay. Checked against the
// frame table of the same run, grouped by delay here.
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "host_command_fixture.h"

namespace {

constexpr int kRate = 16000;
constexpr int kFrame = 512;  // at 16 kHz

// "1:02.345" for a sample at kRate.
std::string Clock(long long sample) {
  const long long ms = sample * 1000 / kRate;
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

// The line a stretch of `rows` (one delay) should have.
std::string ExpectedLine(const std::vector<CsvRow>& rows) {
  long long reliable = 0;
  for (const CsvRow& row : rows) reliable += row.status == 1 ? 1 : 0;
  const long long frames = static_cast<long long>(rows.size());
  std::string share;
  if (reliable == frames) {
    share = "all reliable";
  } else if (reliable == 0) {
    share = "none reliable (";  // the status named after it is the run's own
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%lld %% reliable", reliable * 1000 / frames / 10,
                  reliable * 1000 / frames % 10);
    share = text;
  }
  char line[160];
  std::snprintf(line, sizeof line, "%-19s  delay %7d samples (%9.3f ms)  %5lld frame%s, %s",
                (Clock(rows.front().firstSample) + "-" + Clock(rows.back().firstSample + kFrame)).c_str(),
                rows.front().delay, 1000.0 * rows.front().delay / kRate, frames, frames == 1 ? " " : "s",
                share.c_str());
  return line;
}

class HostStretchTest : public HostCommandTest {
 protected:
  // 20 s: the test lags by 500 samples, from 10 s on by 520.
  void WriteStepPair() {
    const int64_t length = 20 * kRate, lead = 2000, step = 10 * kRate;
    const std::vector<float> source = IntegerNoise(size_t(length + lead), 41, 3000.0);
    std::vector<float> ref(length), test(length);
    for (int64_t n = 0; n < length; ++n) {
      ref[n] = source[lead + n];
      test[n] = source[lead + n - (n < step ? 500 : 520)];
    }
    Write("ref.wav", ref, 1, kRate);
    Write("test.wav", test, 1, kRate);
  }
};

TEST_F(HostStretchTest, EachStretchOfOneDelayIsOneLineAndTheSummaryNamesTheChange) {
  WriteStepPair();
  for (const char* mode : {"", "--track "}) {
    SCOPED_TRACE(mode);
    const HostRun run = RunPlain(std::string(mode) + "--csv table.csv ref.wav test.wav");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<CsvRow> rows = CsvRows(ReadAll(m_dir.File("table.csv")));
    ASSERT_GT(rows.size(), 600u);
    // The table's rows grouped by delay, and the changes of the reliable delay.
    std::vector<std::vector<CsvRow>> groups;
    std::vector<std::string> changes;
    int reliableDelay = 0;
    bool anyReliable = false;
    for (size_t k = 0; k < rows.size(); ++k) {
      if (groups.empty() || rows[k].delay != groups.back().front().delay) groups.emplace_back();
      groups.back().push_back(rows[k]);
    }
    for (const std::vector<CsvRow>& group : groups) {
      const CsvRow* firstReliable = nullptr;
      for (const CsvRow& row : group)
        if (row.status == 1 && firstReliable == nullptr) firstReliable = &row;
      if (firstReliable == nullptr) continue;
      if (anyReliable && group.front().delay != reliableDelay)
        changes.push_back("Delay changed at " + Clock(group.front().firstSample) + ": " +
                          std::to_string(reliableDelay) + " -> " + std::to_string(group.front().delay) + " samples");
      anyReliable = true;
      reliableDelay = group.front().delay;
    }
    const std::regex stretch("^[0-9]+:[0-9]{2}\\.[0-9]{3}-.*");
    std::vector<std::string> printed;
    for (const std::string& line : Lines(run.out))
      if (std::regex_match(line, stretch)) printed.push_back(line);
    ASSERT_EQ(printed.size(), groups.size()) << run.out;
    for (size_t g = 0; g < groups.size(); ++g)
      EXPECT_EQ(printed[g].rfind(ExpectedLine(groups[g]), 0), 0u) << printed[g];
    for (const std::string& change : changes) EXPECT_NE(run.out.find(change), std::string::npos) << change << run.out;
    if (std::string(mode).empty()) {
      // One delay, the first, throughout: one line, and nothing changed.
      EXPECT_EQ(groups.size(), 1u);
      EXPECT_EQ(run.out.find("Delay changed"), std::string::npos) << run.out;
    } else {
      // A step is a line or two, not a run for every change of status.
      EXPECT_LE(groups.size(), 4u) << run.out;
      ASSERT_EQ(changes.size(), 1u) << run.out;
      EXPECT_NE(changes[0].find("500 -> 520"), std::string::npos) << changes[0];
    }
  }
}

}  // namespace

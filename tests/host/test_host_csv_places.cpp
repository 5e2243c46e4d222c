// Where a table may go beyond a plain file: a name as long as the folder
// takes, and a FIFO, which is refused at once when no program reads it and
// written like any table when one does, however slowly.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host_command_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST_F(HostCommandTest, ATableNameAsLongAsTheFolderTakesIsWritten) {
  WritePair(300, "ref.wav", "test.wav");
  fs::create_directory(m_dir.File("tables"));
  // The temporary name once added 8 bytes to these: "File name too long".
  for (const size_t length : {248u, 251u, 255u}) {
    const std::string name = std::string(length - 4, 't') + ".csv";
    const HostRun run = Run("--csv tables/" + name + " ref.wav test.wav");
    EXPECT_EQ(run.exitCode, 0) << length << ": " << run.err;
    EXPECT_EQ(ReadAll(m_dir.File("tables/" + name)).rfind("frame,delay_samples,", 0), 0u) << length;
    fs::remove(m_dir.File("tables/" + name));
    // Nothing is left beside it.
    EXPECT_TRUE(fs::is_empty(m_dir.File("tables"))) << length;
  }
}

TEST_F(HostCommandTest, AFifoNobodyReadsIsRefusedAtOnce) {
  WritePair(300, "ref.wav", "test.wav");
  ASSERT_EQ(mkfifo(m_dir.File("table.fifo").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  // Before, the run waited in open for ever (here until the fixture's timeout).
  const HostRun run = Run("--csv table.fifo ref.wav test.wav");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.errLines.size(), 1u) << run.err;
  EXPECT_EQ(run.errLines[0],
            "vantrel-host: cannot write table.fifo: it is a FIFO that no program reads; start its reader first");
  EXPECT_EQ(run.out.find("Summary"), std::string::npos) << "measured anyway: " << run.out;
}

TEST_F(HostCommandTest, AFifoWithASlowReaderGetsTheWholeTable) {
  // 80 s at 8 kHz: a table of over 1200 rows, more than a pipe holds.
  WritePair(300, "ref.wav", "test.wav", 80, 8000);
  ASSERT_EQ(mkfifo(m_dir.File("table.fifo").c_str(), 0600), 0);
  const int reader = open(m_dir.File("table.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t host =
      StartHost({"--quiet", "--csv", "table.fifo", "ref.wav", "test.wav"}, devNull, m_dir.File("stderr.txt"));
  // Let the pipe fill: a writer left non-blocking would fail here.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::string table;
  for (;;) {
    pollfd wait{reader, POLLIN, 0};
    if (poll(&wait, 1, 120000) <= 0) break;
    char chunk[4096];
    const ssize_t n = read(reader, chunk, sizeof chunk);
    if (n <= 0) break;  // 0: the host closed the table
    table.append(chunk, size_t(n));
  }
  close(reader);
  close(devNull);
  EXPECT_EQ(WaitChild(host), 0) << ReadAll(m_dir.File("stderr.txt"));
  const std::vector<CsvRow> rows = CsvRows(table);
  EXPECT_EQ(table.rfind("frame,delay_samples,", 0), 0u);
  ASSERT_GT(rows.size(), 1200u);
  EXPECT_EQ(rows.back().frame, int(rows.size()) - 1);
}

}  // namespace

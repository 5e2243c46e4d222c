// How a run ends other than at the files' end: a signal removes the
// unfinished table and says which signal ended the run; a reader of the
// output that goes away ends the host by SIGPIPE (141), or, with SIGPIPE
// ignored, stops the run at the first failed write.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "host_command_fixture.h"

namespace {

namespace fs = std::filesystem;

bool HasTemporaryTable(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".table.csv.", 0) == 0) return true;
  return false;
}

TEST_F(HostCommandTest, ASignalThatEndsTheRunRemovesTheTableAndSaysWhy) {
  // Long enough that every signal comes while the table is written.
  WritePair(100, "ref.wav", "test.wav", 200, 8000);
  struct Case {
    int signal;
    const char* says;
  };
  const int nullOut = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(nullOut, 0);
  for (const Case& c :
       {Case{SIGQUIT, "(SIGQUIT)"}, Case{SIGUSR1, "SIGUSR1"}, Case{SIGXFSZ, "(SIGXFSZ)"}, Case{SIGTERM, "(SIGTERM)"}}) {
    SCOPED_TRACE(c.says);
    const std::string err = m_dir.File("stderr.txt");
    const pid_t child = StartHost({"--quiet", "--csv", "table.csv", "ref.wav", "test.wav"}, nullOut, err);
    ASSERT_GT(child, 0);
    for (int wait = 0; wait < 400 && !HasTemporaryTable(m_dir.File("")); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(HasTemporaryTable(m_dir.File("")));
    ASSERT_EQ(kill(child, c.signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended by itself before the signal came";
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_FALSE(HasTemporaryTable(m_dir.File("")));
    EXPECT_FALSE(fs::exists(m_dir.File("table.csv")));
    EXPECT_NE(ReadAll(err).find(c.says), std::string::npos) << ReadAll(err);
  }
  close(nullOut);
}

// The signal comes the moment the temporary table appears, when the run
// has made the file and may not yet know it must remove it: the file goes
// all the same. A signal let in between making the file and guarding it
// left the file behind in 2 to 6 of 60 runs (about 3 s).
TEST_F(HostCommandTest, ASignalAsTheTemporaryTableAppearsLeavesNothingBehind) {
  constexpr int kRuns = 60;
  WritePair(100, "ref.wav", "test.wav", 20, 8000);
  const int nullOut = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, m_dir.Path().c_str(), IN_CREATE), 0);
  int leftBehind = 0, unsignalled = 0;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t child = StartHost({"--quiet", "--csv", "table.csv", "ref.wav", "test.wav"}, nullOut, "/dev/null");
    ASSERT_GT(child, 0);
    alignas(inotify_event) char events[4096];
    for (bool seen = false; !seen;) {
      const ssize_t length = read(watch, events, sizeof events);
      ASSERT_GT(length, 0);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string(event->name).rfind(".table.csv.", 0) == 0) seen = true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFSIGNALED(status)) ++unsignalled;
    if (HasTemporaryTable(m_dir.Path())) {
      ++leftBehind;
      for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        if (entry.path().filename().string().rfind(".table.csv.", 0) == 0) fs::remove(entry.path());
    }
  }
  close(watch);
  close(nullOut);
  EXPECT_EQ(leftBehind, 0) << "of " << kRuns << " runs";
  EXPECT_EQ(unsignalled, 0) << "runs that ended before the signal came";
}

// With SIGPIPE ignored, a reader that goes away shows as a failed write: the
// run stops there and says so, instead of measuring to the end first.
TEST_F(HostCommandTest, ATableWhoseReaderWentAwayStopsAtTheFirstFailedWrite) {
  WritePair(100, "ref.wav", "test.wav", 200, 8000);
  const std::string command = "trap '' PIPE; (" + Command("--csv - ref.wav test.wav") + " 2>'" +
                              m_dir.File("stderr.txt") + "' </dev/null; echo $? >'" + m_dir.File("rc.txt") +
                              "') | head -n 1 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string err = ReadAll(m_dir.File("stderr.txt"));
  EXPECT_EQ(ReadAll(m_dir.File("rc.txt")), "1\n");
  EXPECT_NE(err.find("vantrel-host: cannot write the table to the standard output: Broken pipe"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("Delay found"), std::string::npos) << "measured to the end: " << err;
}

// `vantrel-host ... | head -1`: the host ends as SIGPIPE ends any filter,
// exit 141 and nothing said; with a table in a file, that table is removed
// and the ending named, as for any ending signal.
TEST_F(HostCommandTest, AReaderOfTheOutputThatGoesAwayEndsTheHostBySigpipe) {
  // Frame lines far beyond what a pipe holds.
  WritePair(100, "ref.wav", "test.wav", 200, 8000);
  struct Case {
    const char* arguments;
    const char* says;  // null: nothing
  };
  for (const Case& c : {Case{"--frames ref.wav test.wav", nullptr},
                        Case{"--frames --csv table.csv ref.wav test.wav", "(SIGPIPE); the run ended"}}) {
    SCOPED_TRACE(c.arguments);
    const std::string command = "(" + Command(c.arguments) + " 2>'" + m_dir.File("stderr.txt") + "' </dev/null; echo $? >'" +
                                m_dir.File("rc.txt") + "') | head -n 1 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(m_dir.File("rc.txt")), "141\n");
    const std::string err = ReadAll(m_dir.File("stderr.txt"));
    if (c.says == nullptr)
      EXPECT_EQ(err.find("vantrel-host:"), std::string::npos) << err;  // the progress lines alone
    else
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_FALSE(HasTemporaryTable(m_dir.File("")));
    EXPECT_FALSE(fs::exists(m_dir.File("table.csv")));
  }
}

}  // namespace

// The command line's edges: "--" ends the options, a value may be joined to
// its option with "=", "-" is no file, the trace mask has one written form,
// and --quiet leaves the summary alone.
#include <filesystem>
#include <string>
#include <vector>

#include "host_command_fixture.h"

namespace {

// Run puts --quiet first, so the host sees "--quiet -- -x.wav -y.wav". The names after "--" must
// be taken as the reference and the test, and the 1234-sample lag that WritePair built into them
// must come back as the delay.
TEST_F(HostCommandTest, AfterTheEndOfOptionsAFileMayBeginWithADash) {
  WritePair(1234, "-x.wav", "-y.wav");
  const HostRun run = Run("-- -x.wav -y.wav");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Delay found: 1234 samples"), std::string::npos) << run.out;
  // Before it, the same name is still an unknown option.
  EXPECT_EQ(Run("-x.wav -y.wav").exitCode, 2);
}

// Each option gets its value through "=". The summary's "within +-500 ms" shows the range took
// effect, and the table file must begin with the header's first columns (rfind at 0 is a
// starts-with test).
TEST_F(HostCommandTest, AValueJoinedToItsOptionCountsAsOneFollowingIt) {
  WritePair(300, "ref.wav", "test.wav");
  const HostRun run = Run("--max-delay-ms=500 --channel=0 --csv=table.csv ref.wav test.wav");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("within +-500 ms"), std::string::npos) << run.out;
  EXPECT_EQ(ReadAll(m_dir.File("table.csv")).rfind("frame,delay_samples,", 0), 0u);
  // Joined, a value that begins with a dash is plainly meant as one.
  EXPECT_EQ(Run("--csv=-t.csv ref.wav test.wav").exitCode, 0);
  // The joined value "-t.csv" is taken as the table's name, not as an option, so a file of that
  // name appears in the folder.
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("-t.csv")));
  struct Case {
    const char* arguments;
    const char* message;
  };
  // Every refusal is a usage error: exit 2 and exactly one stderr line, the host's name and then
  // the message. An empty joined value, a value given to a flag, an unknown option (named with its
  // value) and "-" in either file's place are all refused.
  for (const Case& c : {Case{"--max-delay-ms=0 ref.wav test.wav", "--max-delay-ms takes 1..240000"},
                        Case{"--max-delay-ms= ref.wav test.wav", "--max-delay-ms takes 1..240000"},
                        Case{"--csv= ref.wav test.wav", "--csv needs a file name (- for stdout)"},
                        Case{"--track=yes ref.wav test.wav", "--track takes no value"},
                        Case{"--colour=red ref.wav test.wav", "unknown option --colour=red (--help lists them)"},
                        Case{"- test.wav", "standard input cannot be measured: each file is read twice; save it to "
                                           "a file first (a file named - is ./-)"},
                        Case{"ref.wav -", "standard input cannot be measured: each file is read twice; save it to "
                                          "a file first (a file named - is ./-)"}}) {
    const HostRun refused = Run(c.arguments);
    EXPECT_EQ(refused.exitCode, 2) << c.arguments;
    EXPECT_EQ(refused.errLines, std::vector<std::string>{std::string("vantrel-host: ") + c.message}) << c.arguments;
  }
}

TEST_F(HostCommandTest, TheTraceMaskHasOneWrittenForm) {
  struct Case {
    const char* mask;
    const char* stored;  // null: refused
  };
  // Accepted masks are hex, with either case of prefix and digits, or plain decimal ("1040" is
  // 0x410), and are stored as 0x with upper-case digits. Refused: a sign, a leading zero, a space
  // before or after (quoted so the shell passes it through), a bare "0x", anything above 32 bits
  // and exponent form.
  for (const Case& c : {Case{"0x410", "0x410"}, Case{"0X1f", "0x1F"}, Case{"1040", "0x410"}, Case{"0", "0x0"},
                        Case{"0xFFFFFFFF", "0xFFFFFFFF"}, Case{"-0", nullptr}, Case{"010", nullptr},
                        Case{"' 16'", nullptr}, Case{"'16 '", nullptr}, Case{"+16", nullptr}, Case{"0x", nullptr},
                        Case{"0x100000000", nullptr}, Case{"4294967296", nullptr}, Case{"1e3", nullptr}}) {
    SCOPED_TRACE(c.mask);
    const HostRun run = RunPlain(std::string("--set-trace-mask ") + c.mask);
    if (c.stored != nullptr) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_NE(run.out.find(std::string("Trace mask ") + c.stored + " stored"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.exitCode, 2) << run.out;
      ASSERT_FALSE(run.errLines.empty());
      // Only the last stderr line is checked, so any lines before the refusal do not count.
      EXPECT_EQ(run.errLines.back().rfind("vantrel-host: ", 0), 0u) << run.err;
    }
  }
  // Stores 0 again, so the registry does not keep the all-bits mask from the 0xFFFFFFFF case.
  RunPlain("--set-trace-mask 0");
}

TEST_F(HostCommandTest, QuietPrintsTheSummaryAlone) {
  WritePair(300, "ref.wav", "test.wav");
  for (const char* arguments : {"ref.wav test.wav", ""}) {  // a pair, and the demonstration pair
    SCOPED_TRACE(arguments);
    const HostRun run = Run(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Delay found"), std::string::npos) << run.out;
    for (const char* chatter : {"Reference:", "Test:", "Searching", "Demonstration pair"})
      EXPECT_EQ(run.out.find(chatter), std::string::npos) << run.out;
  }
}

}  // namespace

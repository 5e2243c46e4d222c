// A file that libsndfile refuses closes each descriptor it took exactly
// once: a second close of a number could close another thread's file that
// took it meanwhile (libsndfile closes a descriptor it is given when its
// open fails; it now reads through callbacks and is given none). Counted at the close itself, with no timing involved;
// then shown with two threads as a host sees it.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "wavio/SoundFile.h"

namespace {

std::mutex g_closesLock;
bool g_counting = false;
std::map<int, int> g_closes;  // descriptor number -> closes while counting

}  // namespace

// Every close of the process, libsndfile's too, comes here first.
extern "C" int close(int fd) {
  {
    std::lock_guard<std::mutex> lock(g_closesLock);
    if (g_counting) ++g_closes[fd];
  }
  return int(syscall(SYS_close, fd));
}

namespace {

// The closes `operation` makes, by descriptor number.
template <typename Operation>
std::map<int, int> ClosesOf(Operation operation) {
  {
    std::lock_guard<std::mutex> lock(g_closesLock);
    g_closes.clear();
    g_counting = true;
  }
  operation();
  std::lock_guard<std::mutex> lock(g_closesLock);
  g_counting = false;
  return g_closes;
}

void WriteText(const std::string& path) {
  std::ofstream(path) << "this is a text file that only calls itself a sound file; it goes on for a while\n";
}

TEST(SoundFileDescriptors, AFileLibsndfileRefusesClosesEachDescriptorOnce) {
  TempDir dir;
  const std::string text = dir.File("text.wav");
  WriteText(text);
  for (const bool leased : {false, true}) {
    SCOPED_TRACE(leased ? "held by a lease" : "opened by the reader");
    const std::map<int, int> closes = ClosesOf([&] {
      SoundFileLease lease;
      if (leased) {
        ASSERT_TRUE(lease.Hold(text));
      }
      SoundFileReader reader;
      EXPECT_FALSE(reader.Open(text));
      EXPECT_NE(reader.Error().find("text.wav"), std::string::npos) << reader.Error();
    });
    // The reader's (or the lease's) own descriptor, once.
    EXPECT_EQ(closes.size(), 1u);
    for (const auto& [fd, count] : closes) EXPECT_EQ(count, 1) << "descriptor " << fd;
  }
}

// One thread reads good files while another opens a text file named .wav.
// Without the mend 7 of 10 runs failed, 1 to 19 of the 5000 good reads
// coming out short or failing, the descriptor they read closed under them.
TEST(SoundFileDescriptors, AFailedOpenOnOneThreadLeavesAnotherThreadsFilesAlone) {
  constexpr int kFrames = 4000;
  constexpr int kRounds = 5000;
  constexpr int64_t kBlock = 100;  // small reads keep each file open across many of the other's tries
  TempDir dir;
  const std::string text = dir.File("text.wav");
  WriteText(text);
  std::vector<float> signal(kFrames);
  for (int i = 0; i < kFrames; ++i) signal[i] = float((i * 7919) % 65536 - 32768);
  const std::string good = dir.File("good.wav");
  ASSERT_TRUE(WriteSoundFile(good, {8000, 1, SoundFileEncoding::Pcm16, "wav"}, signal.data(), kFrames));

  std::atomic<bool> done{false};
  std::atomic<int> textOpened{0};
  std::thread refuser([&] {
    while (!done) {
      SoundFileReader reader;
      if (reader.Open(text)) ++textOpened;
    }
  });
  int wrong = 0;
  std::vector<float> read(kFrames + 1);
  for (int round = 0; round < kRounds; ++round) {
    SoundFileReader reader;
    if (!reader.Open(good)) {
      ++wrong;
      continue;
    }
    int64_t got = 0;
    for (int64_t n = 1; n > 0 && got <= kFrames; got += n)
      n = reader.Read(read.data() + got, std::min(kBlock, kFrames + 1 - got));
    if (got != kFrames || !std::equal(signal.begin(), signal.end(), read.begin())) ++wrong;
  }
  done = true;
  refuser.join();
  EXPECT_EQ(wrong, 0) << "of " << kRounds;
  EXPECT_EQ(textOpened, 0);
}

}  // namespace

// The delay confirmation on its own: which delays count as the confirmed
// one with and without the re-check, where a measured drift carries it,
// how long a confirmation holds, and what a rejection leaves. Positions
// are worked out by hand from the confirmations fed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Vantrel/frontend/DelayConfirmation.h"

namespace {

void Frames(CDelayConfirmation& confirmation, int frames, bool rechecking) {
  for (int i = 0; i < frames; ++i) confirmation.NextFrame(rechecking);
}

// A search confirms `delay` and the re-check renews it every frame for `frames` frames.
void SearchedAndRenewed(CDelayConfirmation& confirmation, int delay, int frames) {
  confirmation.Confirm(delay, 90.0f);
  for (int k = 0; k < frames; ++k) {
    Frames(confirmation, 1, true);
    confirmation.Confirm(delay, 90.0f, ConfirmedBy::Recheck);
  }
}

TEST(DelayConfirmation, AConfirmedDelayCountsWithinThreeSamplesUntilRejected) {
  CDelayConfirmation confirmation;
  EXPECT_FALSE(confirmation.At(0));
  confirmation.Confirm(500, -72.5f);
  EXPECT_EQ(confirmation.Quality(), 72.5f);
  for (int delay : {497, 500, 503}) EXPECT_TRUE(confirmation.At(delay)) << delay;
  for (int delay : {496, 504, -500}) EXPECT_FALSE(confirmation.At(delay)) << delay;
  // Without the re-check no drift is followed: the delay stays confirmed.
  Frames(confirmation, 1000, false);
  EXPECT_TRUE(confirmation.At(500));
  EXPECT_TRUE(confirmation.Near(508));
  EXPECT_FALSE(confirmation.Near(509));

  confirmation.Reject(500);
  EXPECT_FALSE(confirmation.Confirmed());
  EXPECT_FALSE(confirmation.At(500));
  EXPECT_FALSE(confirmation.Near(500));
  EXPECT_TRUE(confirmation.Rejected());
  EXPECT_EQ(confirmation.RejectedDelay(), 500);
  confirmation.Confirm(540, 90.0f);  // any confirmation ends the rejection
  EXPECT_FALSE(confirmation.Rejected());
  confirmation.Reject(540);
  confirmation.Clear();  // a new run
  EXPECT_FALSE(confirmation.Rejected());
  EXPECT_FALSE(confirmation.Confirmed());
}

TEST(DelayConfirmation, UnderAMeasuredDriftTheConfirmedDelayMovesOnAndHoldsSixteenFrames) {
  CDelayConfirmation confirmation;
  // Two sample every 16 frames: 1/8 sample per frame, upward.
  confirmation.Confirm(100, 90.0f);
  Frames(confirmation, 16, true);
  confirmation.Confirm(102, 90.0f);
  EXPECT_EQ(confirmation.DriftPerFrame(), 0.125);
  EXPECT_TRUE(confirmation.Drifting());
  EXPECT_TRUE(confirmation.AlongDrift(1));
  EXPECT_FALSE(confirmation.AlongDrift(-1));

  // 8 frames on: half a sample behind the tracker's steps, plus 1 sample.
  Frames(confirmation, 8, true);
  EXPECT_EQ(confirmation.Drifted(), 103.5);
  EXPECT_TRUE(confirmation.At(103));
  EXPECT_TRUE(confirmation.At(106));
  EXPECT_FALSE(confirmation.At(100));  // left behind by the drift
  int64_t predicted = 0;
  ASSERT_TRUE(confirmation.PredictThroughPause(&predicted));
  EXPECT_EQ(predicted, 104);
  // A peak 3..8 samples off where the drift has taken the delay is a mean
  // of blocks from before a pause.
  struct Case {
    int64_t found;
    bool stale;
  };
  for (const Case& c : {Case{99, true}, Case{100, true}, Case{101, false}, Case{103, false}, Case{108, true}, Case{95, false}})
    EXPECT_EQ(confirmation.StaleMean(c.found), c.stale) << c.found;

  // Without the re-check the delay confirmed is where it was confirmed.
  confirmation.NextFrame(false);
  EXPECT_TRUE(confirmation.At(100));

  // Past 16 frames the confirmation no longer holds where the re-check runs.
  confirmation.Confirm(103, 90.0f);
  Frames(confirmation, 16, true);
  EXPECT_TRUE(confirmation.Fresh());
  EXPECT_TRUE(confirmation.At(105));
  confirmation.NextFrame(true);
  EXPECT_FALSE(confirmation.Fresh());
  EXPECT_FALSE(confirmation.At(105));
  EXPECT_FALSE(confirmation.PredictThroughPause(&predicted));
  // The drift's line holds on: a peak at the delay it left is stale until
  // the measure has faded.
  EXPECT_TRUE(confirmation.StaleMean(102));
  Frames(confirmation, 240, true);
  EXPECT_FALSE(confirmation.StaleMean(103));
}

TEST(DelayConfirmation, ReCheckConfirmationsOfADelayLeftBehindDoNotWalkTheDriftsLine) {
  // Confirmed one sample further each frame for 64 frames; then the
  // re-check's peak stays at 164 (the tracker stopped following) while the
  // drift goes on.
  CDelayConfirmation confirmation;
  for (int k = 0; k <= 64; ++k) {
    if (k > 0) Frames(confirmation, 1, true);
    confirmation.Confirm(100 + k, 90.0f, ConfirmedBy::Recheck);
  }
  ASSERT_NEAR(confirmation.DriftPerFrame(), 1.0, 1e-9);
  for (int k = 0; k < 10; ++k) {
    Frames(confirmation, 1, true);
    if (!confirmation.StaleMean(164)) confirmation.Confirm(164, 90.0f, ConfirmedBy::Recheck);
  }
  // The line moved on about a sample a frame; confirmations that followed
  // each other would hold it near 165.5. The delay left behind, more than
  // a drift's step off the line by now, is still a stale mean.
  EXPECT_GT(confirmation.Drifted(), 172.0);
  EXPECT_TRUE(confirmation.StaleMean(164));
  // A delay on the line confirms; the line leans toward it.
  confirmation.Confirm(174, 90.0f, ConfirmedBy::Recheck);
  EXPECT_NEAR(confirmation.Drifted(), 174.0, 0.6);
  EXPECT_NEAR(confirmation.Evidence().line, 174.0, 0.6);
}

TEST(DelayConfirmation, AConfirmationOffTheDriftOrANewRunStartsTheMeasureAfresh) {
  CDelayConfirmation confirmation;
  confirmation.Confirm(100, 90.0f);
  Frames(confirmation, 16, true);
  confirmation.Confirm(102, 90.0f);
  Frames(confirmation, 16, true);
  confirmation.Confirm(150, 90.0f);  // 46 samples off the drift's prediction
  EXPECT_EQ(confirmation.DriftPerFrame(), 0.0);
  EXPECT_FALSE(confirmation.Drifting());
  int64_t predicted = 0;
  EXPECT_FALSE(confirmation.PredictThroughPause(&predicted));
  Frames(confirmation, 16, true);
  confirmation.Clear();  // a new run
  confirmation.Confirm(152, 90.0f);
  EXPECT_EQ(confirmation.DriftPerFrame(), 0.0);
  EXPECT_EQ(confirmation.Drifted(), 152.0);
}

TEST(DelayConfirmation, WithNoDriftMeasuredAReCheckPeaksWanderLeavesTheDelayWhereTheBlocksPlacedIt) {
  // A search confirms 1600 and the re-check renews it every frame for 200
  // frames; 17 frames on (the re-check's history filled again) the
  // re-check's peaks come elsewhere, in the order given. On an echo's or a
  // background's broad lobe the peak wanders a few samples either way,
  // and the tracker's steps after it make the blocks look fed along a
  // line: no delay is placed exactly (0 below) until the peak comes back
  // to 1600. A step is a peak further off over blocks all fed at it, and
  // it is not a drift; a measured drift moves the delay placed.
  struct Peak {
    int delay;
    bool atOneDelay;
  };
  struct Case {
    const char* what;
    std::vector<Peak> peaks;
    int placed;
    bool drifting = false;
  };
  std::vector<Peak> drift;
  for (int k = 1; k <= 16; ++k) drift.push_back({1600 + k, false});
  const Case cases[] = {
      {"a sample off", {{1601, true}}, 0},
      {"three off", {{1597, true}}, 0},
      {"along the tracker's steps", {{1598, false}}, 0},
      {"further off, along the tracker's steps", {{1606, false}}, 0},
      {"a wander, on along the steps, and back", {{1603, true}, {1605, false}, {1600, false}}, 1600},
      {"a wander, then back", {{1602, true}, {1600, true}}, 1600},
      {"a step of four", {{1604, true}}, 1604},
      {"a step of eight", {{1608, true}}, 1608},
      {"a drift of a sample every 17 frames", drift, 1616, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDelayConfirmation confirmation;
    SearchedAndRenewed(confirmation, 1600, 200);
    for (const Peak& peak : c.peaks) {
      Frames(confirmation, 17, true);
      confirmation.Confirm(peak.delay, 90.0f, ConfirmedBy::Recheck, {}, 0, peak.atOneDelay);
    }
    EXPECT_EQ(confirmation.Drifting(), c.drifting);
    EXPECT_EQ(confirmation.DriftNow(1024).measured, c.drifting);
    EXPECT_EQ(confirmation.Evidence().by == ConfirmedBy::Nobody, c.placed == 0);
    EXPECT_EQ(confirmation.Evidence().delay, c.placed);
    if (!c.drifting) {
      EXPECT_EQ(confirmation.Evidence().line, double(c.placed));
    }
  }
}

TEST(DelayConfirmation, UnderADriftASearchsMeanStandsForTheMiddleOfItsBlocks) {
  // The re-check confirms a delay drifting a sample a frame from 300 to
  // 340; then for 20 frames a search runs, and confirms the mean of its
  // blocks of the last 12 frames: 354, where the drift stood in their
  // middle, while it has reached 360 by their end.
  CDelayConfirmation confirmation;
  confirmation.Confirm(300, 90.0f);
  for (int k = 1; k <= 40; ++k) {
    Frames(confirmation, 1, true);
    confirmation.Confirm(300 + k, 90.0f, ConfirmedBy::Recheck, {}, 0, false);
  }
  Frames(confirmation, 20, true);
  confirmation.Confirm(354, 90.0f);
  confirmation.ConfirmedAsMeanOver(12.0);
  ASSERT_TRUE(confirmation.Drifting());
  // The rate measured is (40 + 14) / 60 samples a frame.
  EXPECT_NEAR(confirmation.Evidence().line, 354.0 + 6.0 * 0.9 + 0.5, 1e-9);
  EXPECT_NEAR(confirmation.Drifted(), 360.0, 0.5);
}

TEST(DelayConfirmation, ADriftCountsOnlyWhereTheConfirmationsMovedFurtherThanTheirPlacement) {
  // After a search's 1600 and its renewals, the re-check confirms the
  // delays given, a number of frames apart. Each end of a span is placed
  // within about a sample, so a drift the gate may follow must have moved
  // more than two samples; below that the one delay confirmed stands. The
  // first two are what a close echo's merged lobe did: a step to its flank
  // and a sample's wander on it, which measured "a sample a frame".
  struct Case {
    const char* what;
    int frames;  // between confirmations
    std::vector<int> delays;
    bool measured;
  };
  const Case cases[] = {
      {"a step to a lobe's flank, then a sample's wander", 1, {1619, 1620}, false},
      {"two samples over 26 frames", 13, {1601, 1602}, false},
      {"a sample a frame over 8 frames", 1, {1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608}, true},
      {"a sample every 4 frames over 16 frames", 4, {1601, 1602, 1603, 1604}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDelayConfirmation confirmation;
    SearchedAndRenewed(confirmation, 1600, 20);
    for (const int delay : c.delays) {
      Frames(confirmation, c.frames, true);
      confirmation.Confirm(delay, 90.0f, ConfirmedBy::Recheck, {}, 0, true);
    }
    const DriftEvidence drift = confirmation.DriftNow(1024);
    EXPECT_EQ(drift.measured, c.measured);
    if (c.measured) {
      EXPECT_GT(std::fabs(drift.perSample), drift.perSampleError);
    }
  }
}

TEST(DelayConfirmation, ADriftsFirstEndIsPlacedAsLooselyAsTheLoosestConfirmationThere) {
  // Under an echo of 0.5 a third of a millisecond on (16 samples at
  // 48 kHz), the re-check's blocks lean to 1603, first a sample apart, then
  // two; later blocks place the direct path's 1600 to a sample. A move of
  // 3 samples is no further than the two ends' placement (2 and 1): no
  // drift. Measured from the first confirmation's precision alone, it was
  // one, and a drift's line carried frames off 1600.
  CDelayConfirmation confirmation;
  confirmation.Confirm(1603, 90.0f, ConfirmedBy::Recheck, {}, 1, true);
  for (int k = 0; k < 3; ++k) {
    Frames(confirmation, 1, true);
    confirmation.Confirm(1603, 90.0f, ConfirmedBy::Recheck, {}, 2, true);
  }
  Frames(confirmation, 37, true);
  confirmation.Confirm(1600, 90.0f, ConfirmedBy::Recheck, {}, 1, true);
  EXPECT_FALSE(confirmation.DriftNow(1024).measured);
}

TEST(DelayConfirmation, BlocksThatLeftTheDelayOpenLeaveItOpenWhileTheyStayInTheMean) {
  // The re-check's mean over blocks from 1000 on tops on a merged lobe's
  // flank: its sharpened top lies 22 samples off. A frame later, one more
  // block in, the same pick reads the flank as placed within 2 (a pick a
  // sample over is a wander, exact for no frame); a frame after that, one
  // block in and the first out, the sharpened top fell back inside the
  // reach searched and the blocks read as placed within 1. Most of the
  // blocks are the same, and so is what they can place. Once every one of
  // them has left the mean, the newer blocks speak for themselves.
  struct Renewal {
    SampleSpan blocks;
    int precision;  // the blocks' own
    int carried;    // what the confirmation carries
  };
  const Renewal renewals[] = {
      {{1000, 5000}, 22, 22}, {{1000, 6000}, 2, 22}, {{2000, 7000}, 1, 22}, {{7000, 12000}, 0, 0}};
  CDelayConfirmation confirmation;
  confirmation.Confirm(1600, 90.0f);
  for (const Renewal& r : renewals) {
    Frames(confirmation, 1, true);
    confirmation.Confirm(1619, 90.0f, ConfirmedBy::Recheck, r.blocks, r.precision, true);
    EXPECT_EQ(confirmation.Evidence().precision, r.carried) << r.blocks.first << ".." << r.blocks.end;
  }
  // A search's confirmation carries its own.
  confirmation.Confirm(1600, 90.0f, ConfirmedBy::Recheck, {11000, 12000}, 9, true);
  confirmation.Confirm(1600, 90.0f, ConfirmedBy::Search, {11000, 13000}, 0);
  EXPECT_EQ(confirmation.Evidence().precision, 0);
}

TEST(DelayConfirmation, AMoveWithinItsOwnPlacementLeavesTheDelayWhereTheBlocksPlacedIt) {
  // A search confirms 1200 and the re-check renews it for 20 frames; three
  // frames on, over blocks fed along the tracker's steps, it confirms 1202.
  // Two samples in 23 frames show as a drift, but one within the placement
  // of its two ends: 1202 is the peak wandering, not the delay placed, and
  // a frame carrying it is not exact until the peak comes back.
  CDelayConfirmation confirmation;
  SearchedAndRenewed(confirmation, 1200, 20);
  Frames(confirmation, 3, true);
  confirmation.Confirm(1202, 90.0f, ConfirmedBy::Recheck, {}, 1, false);
  EXPECT_TRUE(confirmation.Drifting());
  EXPECT_FALSE(confirmation.DriftNow(1024).measured);
  EXPECT_EQ(confirmation.Evidence().by, ConfirmedBy::Nobody);
  Frames(confirmation, 1, true);
  confirmation.Confirm(1200, 90.0f, ConfirmedBy::Recheck, {}, 0, false);
  EXPECT_EQ(confirmation.Evidence().delay, 1200);
}

TEST(DelayConfirmation, BlocksAtOneDelayThatLeftItOpenMeasureNoDrift) {
  // After a search's 900 and its renewals, the re-check's blocks, all fed
  // at 900, top on a close echo's merged lobe: 904 and 903, their sharpened
  // tops 4 and 3 samples further (precision 7 and 6). Then the lobe parts
  // and the blocks place 900 again. Measured from 904, the confirmations
  // would have drifted 4 samples in 40 frames, and a tracker's step 3 past
  // 900 would have counted as on the drift's line.
  CDelayConfirmation confirmation;
  SearchedAndRenewed(confirmation, 900, 20);
  for (int k = 0; k < 7; ++k) {
    Frames(confirmation, 1, true);
    confirmation.Confirm(904, 80.0f, ConfirmedBy::Recheck, {}, 7, true);
  }
  Frames(confirmation, 2, true);
  confirmation.Confirm(903, 80.0f, ConfirmedBy::Recheck, {}, 6, true);
  Frames(confirmation, 31, true);
  confirmation.Confirm(900, 80.0f, ConfirmedBy::Recheck, {}, 1, true);
  EXPECT_FALSE(confirmation.Drifting());
  EXPECT_FALSE(confirmation.DriftNow(1024).measured);
  EXPECT_EQ(confirmation.Evidence().delay, 900);
  // Blocks fed along the tracker's steps are spread by the drift they
  // followed: however far apart their peaks lie, they measure it.
  CDelayConfirmation following;
  following.Confirm(300, 90.0f);
  for (int k = 1; k <= 16; ++k) {
    Frames(following, 1, true);
    following.Confirm(300 + k, 90.0f, ConfirmedBy::Recheck, {}, 6, false);
  }
  EXPECT_TRUE(following.DriftNow(1024).measured);
}

TEST(DelayConfirmation, ReCheckBlocksOlderThanTheSearchsMeasureNoDriftFromIt) {
  // A file's search read ahead to 2.3 s (its blocks 85440-108992) and
  // placed 1600; the frames are then handed out from the start, and 19
  // frames later the re-check, over blocks from before the search's,
  // places 1597 (an echo of 0.9 at 48 samples leans its lobe). Counted
  // over those 19 frames that was a drift of 3 samples, and frames 3 off
  // were followed as on its line. Stream order must decide instead: the
  // re-check's blocks lie 86000 samples before the search's.
  CDelayConfirmation confirmation;
  confirmation.Confirm(1600, 80.0f, ConfirmedBy::Search, {85440, 108992});
  Frames(confirmation, 19, true);
  for (int k = 0; k < 40; ++k) {
    Frames(confirmation, 1, true);
    const int64_t end = 19907 + 1024 * k;
    confirmation.Confirm(1597, 67.0f, ConfirmedBy::Recheck, {end - 17408, end}, 0, true);
    ASSERT_FALSE(confirmation.Drifting()) << "frame " << k + 19;
  }
}

TEST(DelayConfirmation, OnlyAnExactReCheckConfirmationJustMadeTakesTheDelayBackToIt) {
  // A search placed 3200; a jump back from a chance peak left the delay in
  // force a sample or three off. A re-check confirmation of 3200 in this
  // frame, over blocks all fed at one delay whose own peaks all lie there,
  // says how far to go; nothing else does.
  struct Case {
    const char* what;
    int delay;
    int precision;
    bool atOneDelay;
    int framesAfter;
    int inForce;
    int offset;
  };
  const Case cases[] = {
      {"a sample off", 3200, 0, true, 0, 3199, 1},
      {"three off", 3200, 0, true, 0, 3203, -3},
      {"four off", 3200, 0, true, 0, 3196, 0},
      {"at it", 3200, 0, true, 0, 3200, 0},
      {"blocks that placed it within a sample", 3200, 1, true, 0, 3199, 0},
      {"blocks fed along the tracker's steps", 3200, 0, false, 0, 3199, 0},
      {"a frame after the confirmation", 3200, 0, true, 1, 3199, 0},
      {"a wander off the delay placed", 3201, 0, true, 0, 3199, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDelayConfirmation confirmation;
    SearchedAndRenewed(confirmation, 3200, 20);
    Frames(confirmation, 1, true);
    confirmation.Confirm(c.delay, 90.0f, ConfirmedBy::Recheck, {}, c.precision, c.atOneDelay);
    Frames(confirmation, c.framesAfter, true);
    EXPECT_EQ(confirmation.ExactOffsetFrom(c.inForce), c.offset);
  }
}

}  // namespace

// Test seam: makes the reads of one sound file fail as a disk's would, with
// no timing involved. Not installed.
#pragma once

#include <cstdint>
#include <string>

// From now on, reads after the open of a reader of `path` (as it was given
// to SoundFileReader::Open) that reach byte `fromByte` of the file or
// beyond deliver the bytes before it and then fail with `error` (an errno
// value). An empty path ends the failures.
void FailSoundFileReadsForTesting(const std::string& path, int64_t fromByte, int error);

// What a sound file's header says about its sample data (WAV, RF64, Wave64,
// AIFF, 8SVX, AU, NIST, VOC, AVR, WVE, MPC 2000, MIDI sample dump, MATLAB;
// of IRCAM, PARIS and PVF, which give no length, where whole frames end), read
// from the bytes themselves. libsndfile quietly shortens a data chunk that runs past the end
// of the file to what is there, so a file cut short reads as a shorter file;
// comparing the header's claim with the file's size tells the two apart.
#pragma once

#include <cstdint>

struct DataChunkClaim {
  bool known = false;         // a header with a data size (or AIFF frame count) was found
  int64_t offset = 0;         // byte at which the data begins
  int64_t bytes = 0;          // data bytes the header gives
  int64_t frames = -1;        // sample frames those bytes hold; -1 when the encoding does not tell
  bool uncompressed = false;  // PCM, float or 8-bit companded: every byte is there or not
  // The header gives no length: the claim is the file's data up to whole
  // frames, more than the file holds only where its last frame is cut off.
  bool lengthless = false;

  // The header promises more data than a file of `fileBytes` holds.
  // Compared with what is left of the file, as a sum could overflow.
  bool CutShort(int64_t fileBytes) const { return known && bytes > fileBytes - offset; }
  // The frames the bytes of a file of `fileBytes` hold of those the header
  // gives, in proportion to its data bytes there (rounded up).
  int64_t FramesHeld(int64_t fileBytes) const;
};

// Reads the claim from the first bytes of the open file `fd` (by pread, so
// the file's offset stays); an unknown or streamed layout gives known false.
DataChunkClaim ReadDataChunkClaim(int fd, int64_t fileBytes);

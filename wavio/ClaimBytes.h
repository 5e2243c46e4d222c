// Byte reading for the header readers of DataChunkClaim: fields at a
// position of an open file, by pread, in either byte order. Internal.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "wavio/DataChunkClaim.h"

namespace claim_bytes {

inline bool ReadAt(int fd, int64_t at, void* into, size_t size) {
  if (at < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, static_cast<char*>(into) + done, size - done, off_t(at + int64_t(done)));
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

inline uint64_t Little(const unsigned char* p, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline uint64_t BigN(const unsigned char* p, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
  return v;
}

inline uint32_t Big(const unsigned char* p) { return uint32_t(BigN(p, 4)); }

}  // namespace claim_bytes

// The readers of the containers whose header gives their length in fixed
// fields (HeaderClaims.cpp); each gives known false where it finds none.
DataChunkClaim ReadAuClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadNistClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadVocClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadAvrClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadWveClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadMpc2kClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadSdsClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadMat4Claim(int fd, int64_t fileBytes);
DataChunkClaim ReadMat5Claim(int fd, int64_t fileBytes);
// IRCAM, Ensoniq PARIS and Portable Voice Format give no length: only a
// last frame cut off inside shows a cut (LengthlessClaims.cpp).
DataChunkClaim ReadIrcamClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadPafClaim(int fd, int64_t fileBytes);
DataChunkClaim ReadPvfClaim(int fd, int64_t fileBytes);

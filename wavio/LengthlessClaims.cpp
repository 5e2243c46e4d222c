// Containers whose header gives no length (IRCAM, Ensoniq PARIS, Portable
// Voice Format): their data runs to the file's end, so a cut shows only
// where it leaves a last frame in part; the claim is the data rounded up
// to whole frames.
#include <cstdio>
#include <cstring>
#include <string>

#include "wavio/ClaimBytes.h"

using claim_bytes::Big;
using claim_bytes::Little;
using claim_bytes::ReadAt;

namespace {

constexpr int64_t kIrcamHeaderBytes = 1024;
constexpr int64_t kPafHeaderBytes = 2048;
// More channels than any recording has: a header that gives more is not read.
constexpr int64_t kMaxChannels = 1024;
// "PVF1\n" and a line "channels rate bits\n".
constexpr int kPvfHeadMax = 64;

DataChunkClaim WholeFrames(int64_t offset, int64_t fileBytes, int64_t frameBytes) {
  DataChunkClaim claim;
  if (frameBytes <= 0 || offset > fileBytes) return claim;
  claim.known = true;
  claim.lengthless = true;
  claim.uncompressed = true;
  claim.offset = offset;
  claim.frames = (fileBytes - offset + frameBytes - 1) / frameBytes;
  claim.bytes = claim.frames * frameBytes;
  return claim;
}

}  // namespace

DataChunkClaim ReadIrcamClaim(int fd, int64_t fileBytes) {
  unsigned char head[16];
  if (fileBytes < kIrcamHeaderBytes || !ReadAt(fd, 0, head, sizeof head)) return {};
  // The marker's third byte: 1 and 3 little-endian fields, 2 and 4 big-endian.
  const bool little = head[2] == 1 || head[2] == 3;
  const auto field = [&](int at) { return little ? uint32_t(Little(head + at, 4)) : Big(head + at); };
  const int64_t channels = field(8);
  int64_t sampleBytes = 0;
  switch (field(12)) {
    case 0x1:
    case 0x10001:
    case 0x20001: sampleBytes = 1; break;  // 8-bit, A-law, u-law
    case 0x2: sampleBytes = 2; break;
    case 0x4:
    case 0x40004: sampleBytes = 4; break;  // float, 32-bit
    case 0x8: sampleBytes = 8; break;      // double
    default: return {};
  }
  if (channels <= 0 || channels > kMaxChannels) return {};
  return WholeFrames(kIrcamHeaderBytes, fileBytes, channels * sampleBytes);
}

DataChunkClaim ReadPafClaim(int fd, int64_t fileBytes) {
  unsigned char head[24];
  if (fileBytes < kPafHeaderBytes || !ReadAt(fd, 0, head, sizeof head)) return {};
  const bool little = head[0] == 'f';  // "fap ", else " paf"
  const auto field = [&](int at) { return little ? uint32_t(Little(head + at, 4)) : Big(head + at); };
  const int64_t channels = field(20);
  // 0 16-bit, 2 8-bit; 24-bit packs blocks of ten samples, which this does not follow.
  const uint32_t format = field(16);
  if ((format != 0 && format != 2) || channels <= 0 || channels > kMaxChannels) return {};
  return WholeFrames(kPafHeaderBytes, fileBytes, channels * (format == 0 ? 2 : 1));
}

DataChunkClaim ReadPvfClaim(int fd, int64_t fileBytes) {
  char head[kPvfHeadMax + 1] = {};
  if (!ReadAt(fd, 0, head, size_t(fileBytes < kPvfHeadMax ? fileBytes : kPvfHeadMax))) return {};
  const char* line = head + 5;
  const char* end = std::strchr(line, '\n');
  if (end == nullptr) return {};
  const std::string text(line, end);
  int channels = 0, rate = 0, bits = 0;
  if (std::sscanf(text.c_str(), "%d %d %d", &channels, &rate, &bits) != 3) return {};
  if (channels <= 0 || channels > kMaxChannels || (bits != 8 && bits != 16 && bits != 32)) return {};
  return WholeFrames(end + 1 - head, fileBytes, int64_t(channels) * (bits / 8));
}

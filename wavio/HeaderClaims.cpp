// The claims of containers whose header gives the length in fixed fields
// rather than in chunks: AU, NIST SPHERE, Creative VOC, Audio Visual
// Research, Psion WVE, Akai MPC 2000, MIDI sample dump and MATLAB 4 and 5.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "wavio/ClaimBytes.h"

using claim_bytes::Big;
using claim_bytes::BigN;
using claim_bytes::Little;
using claim_bytes::ReadAt;

namespace {

// a x b, held at the largest count where it would overflow: a header's
// fields multiply to any size, and one past every file is all that counts.
int64_t Product(int64_t a, int64_t b) {
  int64_t p = 0;
  return __builtin_mul_overflow(a, b, &p) ? std::numeric_limits<int64_t>::max() : p;
}

DataChunkClaim Claim(int64_t offset, int64_t bytes, int64_t frames, bool uncompressed = true) {
  DataChunkClaim claim;
  claim.known = true;
  claim.offset = offset;
  claim.bytes = bytes;
  claim.frames = frames;
  claim.uncompressed = uncompressed;
  return claim;
}

// Blocks and elements walked before the samples; a writer puts a few first.
constexpr int kMaxVocBlocks = 64;
constexpr int kMaxMat5Elements = 16;

// NIST SPHERE's header is text: "NIST_1A", its size, then "name -type value"
// lines up to "end_head". Its size is 1024 bytes as a rule.
constexpr int64_t kNistMaxHeader = 64 * 1024;

// The integer of a "name -i value" line of a NIST header; -1 when absent.
int64_t NistField(const std::string& header, const char* name) {
  const std::string key = std::string("\n") + name + " -i ";
  const size_t at = header.find(key);
  if (at == std::string::npos) return -1;
  const char* digits = header.c_str() + at + key.size();
  char* end = nullptr;
  const long long value = std::strtoll(digits, &end, 10);
  return end == digits || value < 0 ? -1 : int64_t(value);
}

// An SDS packet: F0 7E channel 02 number, 120 data bytes, checksum, F7.
constexpr int64_t kSdsPacketBytes = 127;
constexpr int64_t kSdsPacketData = 120;
constexpr int64_t kSdsHeaderBytes = 21;

// MATLAB 4's matrix head: type, rows, columns, imaginary flag, name length.
constexpr int64_t kMat4HeadBytes = 20;
constexpr int64_t kMat5HeaderBytes = 128;
constexpr uint32_t kMat5Matrix = 14;

// Bytes of one element of a MATLAB 4 precision digit; 0 for none.
int Mat4ElementBytes(uint32_t precision) {
  static constexpr int kBytes[] = {8, 4, 4, 2, 2, 1};
  return precision < 6 ? kBytes[precision] : 0;
}

// Bytes of one element of a MATLAB 5 data type; 0 for one that holds no samples.
int Mat5ElementBytes(uint32_t type) {
  switch (type) {
    case 1:
    case 2: return 1;  // int8, uint8
    case 3:
    case 4: return 2;  // int16, uint16
    case 5:
    case 6:
    case 7: return 4;  // int32, uint32, single
    case 9:
    case 12:
    case 13: return 8;  // double, int64, uint64
    default: return 0;
  }
}

}  // namespace

DataChunkClaim ReadAuClaim(int fd, int64_t fileBytes) {
  unsigned char head[24];
  if (fileBytes < 24 || !ReadAt(fd, 0, head, sizeof head)) return {};
  const uint32_t size = Big(head + 8);
  if (size == 0xFFFFFFFFu) return {};  // written as a stream
  // Bits per sample of each encoding; 0 for one this reader does not know.
  int bits = 0;
  switch (Big(head + 12)) {
    case 1:
    case 2:
    case 27: bits = 8; break;  // u-law, 8-bit PCM, A-law
    case 3: bits = 16; break;
    case 4: bits = 24; break;
    case 5:
    case 6: bits = 32; break;  // 32-bit PCM, float
    case 7: bits = 64; break;  // double
    case 23: bits = 4; break;  // G.721
    case 25: bits = 3; break;  // G.723, 24 kbit/s
    case 26: bits = 5; break;  // G.723, 40 kbit/s
    default: break;
  }
  const uint32_t channels = Big(head + 20);
  const int64_t frames = bits > 0 && channels > 0 ? int64_t(size) * 8 / (int64_t(bits) * channels) : -1;
  return Claim(Big(head + 4), size, frames, bits >= 8);
}

DataChunkClaim ReadNistClaim(int fd, int64_t fileBytes) {
  char start[17] = {};  // ends in a 0 for strtoll
  if (fileBytes < 16 || !ReadAt(fd, 0, start, 16)) return {};
  const int64_t headerBytes = std::strtoll(start + 8, nullptr, 10);
  if (headerBytes < 16 || headerBytes > kNistMaxHeader || headerBytes > fileBytes) return {};
  std::string header(size_t(headerBytes), '\0');
  if (!ReadAt(fd, 0, header.data(), header.size())) return {};
  header.resize(std::strlen(header.c_str()));
  // A shortened or otherwise packed stream does not give its bytes.
  if (header.find("shorten") != std::string::npos || header.find("wavpack") != std::string::npos ||
      header.find("shortpack") != std::string::npos)
    return {};
  const int64_t frames = NistField(header, "sample_count");
  const int64_t channels = NistField(header, "channel_count");
  const int64_t sampleBytes = NistField(header, "sample_n_bytes");
  if (frames < 0 || channels <= 0 || sampleBytes <= 0) return {};
  return Claim(headerBytes, Product(Product(frames, channels), sampleBytes), frames);
}

DataChunkClaim ReadVocClaim(int fd, int64_t fileBytes) {
  unsigned char start[26];
  if (fileBytes < 26 || !ReadAt(fd, 0, start, sizeof start)) return {};
  int64_t at = int64_t(Little(start + 20, 2));
  int channels = 1;  // of the next 8-bit block, as an extended block sets it
  // The first sound block: 1 (8-bit, after a 2-byte head) or 9 (any PCM, after 12 bytes).
  for (int block = 0; block < kMaxVocBlocks && at + 4 <= fileBytes; ++block) {
    unsigned char head[16] = {};
    if (!ReadAt(fd, at, head, 4)) return {};
    const int type = head[0];
    const int64_t size = int64_t(Little(head + 1, 3));
    if (type == 0) return {};  // the end, no sound before it
    if (type == 1 || type == 9) {
      const int headBytes = type == 1 ? 2 : 12;
      if (size < headBytes || !ReadAt(fd, at + 4, head + 4, size_t(headBytes))) return {};
      int sampleBytes = 1;
      if (type == 1) {
        if (head[5] != 0) return {};  // packed ADPCM
      } else {
        const int codec = int(Little(head + 10, 2));
        channels = head[9];
        sampleBytes = head[8] / 8;
        // Only unsigned 8-bit, signed 16-bit, A-law and u-law store each sample whole.
        if (codec != 0 && codec != 4 && codec != 6 && codec != 7) return {};
      }
      if (channels <= 0 || sampleBytes <= 0) return {};
      const int64_t bytes = size - headBytes;
      return Claim(at + 4 + headBytes, bytes, bytes / (int64_t(channels) * sampleBytes));
    }
    if (type == 8 && size >= 4) {
      unsigned char extended[4];
      if (!ReadAt(fd, at + 4, extended, sizeof extended)) return {};
      channels = extended[3] + 1;
    }
    if (size > fileBytes - (at + 4)) return {};
    at += 4 + size;
  }
  return {};
}

// Audio Visual Research: a 128-byte big-endian header; the frames at byte 26.
DataChunkClaim ReadAvrClaim(int fd, int64_t fileBytes) {
  unsigned char head[30];
  if (fileBytes < 128 || !ReadAt(fd, 0, head, sizeof head)) return {};
  const int channels = BigN(head + 12, 2) != 0 ? 2 : 1;
  const int sampleBytes = int(BigN(head + 14, 2) + 7) / 8;
  const int64_t frames = Big(head + 26);
  if (sampleBytes <= 0) return {};
  return Claim(128, Product(frames, int64_t(channels) * sampleBytes), frames);
}

// Psion WVE: A-law, mono; the sample count at byte 18 of a 32-byte header.
DataChunkClaim ReadWveClaim(int fd, int64_t fileBytes) {
  unsigned char head[22];
  if (fileBytes < 32 || !ReadAt(fd, 0, head, sizeof head)) return {};
  const int64_t samples = Big(head + 18);
  return Claim(32, samples, samples);
}

// Akai MPC 2000: 16-bit PCM after a 42-byte header, the stereo flag at
// byte 21 and the frames at byte 30 (little-endian).
DataChunkClaim ReadMpc2kClaim(int fd, int64_t fileBytes) {
  unsigned char head[34];
  if (fileBytes < 42 || !ReadAt(fd, 0, head, sizeof head)) return {};
  const int channels = head[21] != 0 ? 2 : 1;
  const int64_t frames = int64_t(Little(head + 30, 4));
  return Claim(42, Product(frames, 2 * channels), frames);
}

// MIDI sample dump: a dump header with the sample's length in words (three
// 7-bit bytes, low first), then packets of 120 data bytes, each sample in
// as many 7-bit bytes as its width needs.
DataChunkClaim ReadSdsClaim(int fd, int64_t fileBytes) {
  unsigned char head[kSdsHeaderBytes];
  if (fileBytes < kSdsHeaderBytes || !ReadAt(fd, 0, head, sizeof head)) return {};
  const int bits = head[6];
  if (bits < 8 || bits > 28) return {};
  const int64_t samplesPerPacket = kSdsPacketData / ((bits + 6) / 7);
  const int64_t frames = int64_t(head[10]) | int64_t(head[11]) << 7 | int64_t(head[12]) << 14;
  const int64_t packets = (frames + samplesPerPacket - 1) / samplesPerPacket;
  return Claim(kSdsHeaderBytes, packets * kSdsPacketBytes, frames);
}

// MATLAB 4: matrices one after another, the first the sample rate, the
// next the samples, a row per channel.
DataChunkClaim ReadMat4Claim(int fd, int64_t fileBytes) {
  int64_t at = 0;
  for (int matrix = 0; matrix < 2 && at + kMat4HeadBytes <= fileBytes; ++matrix) {
    unsigned char head[kMat4HeadBytes];
    if (!ReadAt(fd, at, head, sizeof head)) return {};
    uint32_t type = uint32_t(Little(head, 4));
    const bool big = type > 9999;
    if (big) type = Big(head);
    const auto field = [&](int i) { return int64_t(big ? Big(head + 4 * i) : Little(head + 4 * i, 4)); };
    const int64_t rows = field(1), columns = field(2), nameBytes = field(4);
    const int elementBytes = Mat4ElementBytes(type / 10 % 10);
    if (type > 9999 || elementBytes == 0) return {};
    const int64_t dataAt = at + kMat4HeadBytes + nameBytes;
    const int64_t bytes = Product(Product(rows, columns), elementBytes * (field(3) != 0 ? 2 : 1));
    if (matrix == 1) return Claim(dataAt, bytes, columns);
    if (nameBytes > fileBytes - at - kMat4HeadBytes || bytes > fileBytes - dataAt) return {};
    at = dataAt + bytes;
  }
  return {};
}

// MATLAB 5: after a 128-byte header, tagged elements (type, size; a small
// one holds both in one word and its data in the next); the samples are
// the first matrix of more than one element, a row per channel.
DataChunkClaim ReadMat5Claim(int fd, int64_t fileBytes) {
  unsigned char endian[2];
  if (fileBytes < kMat5HeaderBytes + 8 || !ReadAt(fd, 126, endian, 2)) return {};
  const bool big = endian[0] == 'M';
  const auto word = [&](const unsigned char* p) { return big ? Big(p) : uint32_t(Little(p, 4)); };
  int64_t at = kMat5HeaderBytes;
  for (int element = 0; element < kMaxMat5Elements && at + 8 <= fileBytes; ++element) {
    unsigned char tag[8];
    if (!ReadAt(fd, at, tag, sizeof tag)) return {};
    if (word(tag) != kMat5Matrix) return {};
    const int64_t size = word(tag + 4);
    // Its parts: flags, dimensions, name, data.
    int64_t part = at + 8;
    int64_t rows = 0, columns = 0;
    for (int index = 0; index < 4 && part + 8 <= fileBytes; ++index) {
      unsigned char head[16];
      if (!ReadAt(fd, part, head, 8)) return {};
      const uint32_t first = word(head);
      const bool small = (first >> 16) != 0;
      const uint32_t type = small ? (first & 0xFFFF) : first;
      const int64_t bytes = small ? (first >> 16) : word(head + 4);
      if (index == 1) {
        if (small || bytes < 8 || !ReadAt(fd, part + 8, head + 8, 8)) return {};
        rows = word(head + 8);
        columns = word(head + 12);
      }
      if (index == 3 && Product(rows, columns) > 1) {
        if (small || Mat5ElementBytes(type) == 0 || rows <= 0) return {};
        return Claim(part + 8, bytes, bytes / (rows * Mat5ElementBytes(type)));
      }
      if (small) {
        part += 8;
      } else {
        if (bytes > fileBytes - (part + 8)) return {};
        part += 8 + (bytes + 7) / 8 * 8;
      }
    }
    if (size > fileBytes - (at + 8)) return {};
    at += 8 + size;
  }
  return {};
}

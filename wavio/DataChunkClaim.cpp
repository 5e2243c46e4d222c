#include "wavio/DataChunkClaim.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wavio/ClaimBytes.h"

using claim_bytes::Big;
using claim_bytes::Little;
using claim_bytes::ReadAt;

namespace {

// Chunks walked before the data chunk; real files have a handful.
constexpr int kMaxChunks = 256;

// How a container lays out its chunks: WAV and AIFF name them by four
// characters with a 32-bit size (little- and big-endian); Wave64 by GUIDs,
// whose last twelve bytes its own chunks share, with a 64-bit size that
// counts the chunk's head too.
struct ChunkLayout {
  int64_t first = 12;  // byte of the first chunk's head
  int idBytes = 4;
  int sizeBytes = 4;
  bool bigEndian = false;
  bool sizeCountsHead = false;
  int64_t align = 2;
  const unsigned char* idTail = nullptr;  // of Wave64's ids; null for the others
};

constexpr unsigned char kWave64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr ChunkLayout kWavChunks{};
constexpr ChunkLayout kWave64Chunks{40, 16, 8, false, true, 8, kWave64Tail};
constexpr ChunkLayout kAiffChunks{12, 4, 4, true, false, 2, nullptr};

// Calls `visit(id, bodyAt, bodyBytes)` for each chunk, its four-character
// id, its body's first byte and the size its head gives, until it returns
// true, a chunk runs past the file's end or one cannot be read. A size is
// only ever compared with what is left of the file, never added to a
// position: a damaged head can give any size up to 2^64 - 1.
template <typename Visit>
void WalkChunks(int fd, int64_t fileBytes, const ChunkLayout& layout, Visit visit) {
  const int headBytes = layout.idBytes + layout.sizeBytes;
  int64_t at = layout.first;
  for (int chunk = 0; chunk < kMaxChunks && at + headBytes <= fileBytes; ++chunk) {
    unsigned char head[24];
    if (!ReadAt(fd, at, head, size_t(headBytes))) return;
    if (layout.idTail != nullptr && std::memcmp(head + 4, layout.idTail, 12) != 0) return;
    const unsigned char* size = head + layout.idBytes;
    uint64_t given = layout.bigEndian ? Big(size) : Little(size, layout.sizeBytes);
    if (layout.sizeCountsHead) {
      if (given < uint64_t(headBytes)) return;
      given -= uint64_t(headBytes);
    }
    if (given > uint64_t(INT64_MAX)) return;  // more than any file
    const int64_t body = int64_t(given);
    const int64_t bodyAt = at + headBytes;
    if (visit(reinterpret_cast<const char*>(head), bodyAt, body)) return;
    if (body > fileBytes - bodyAt) return;  // no chunk can follow it
    at = bodyAt + body;
    at += (layout.align - at % layout.align) % layout.align;
  }
}

// WAV format tags.
constexpr uint32_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11, kExtensible = 0xFFFE;

struct WavFormat {
  uint32_t tag = 0;
  uint32_t blockAlign = 0;
  uint32_t samplesPerBlock = 0;  // ADPCM only
};

// The frames `bytes` of data hold, or -1 when the format does not tell.
int64_t WavFrames(const WavFormat& format, int64_t bytes, int64_t factFrames) {
  switch (format.tag) {
    case kPcm:
    case kFloat:
    case kALaw:
    case kMuLaw: return format.blockAlign > 0 ? bytes / format.blockAlign : -1;
    case kImaAdpcm:
    case kMsAdpcm:
      if (factFrames >= 0) return factFrames;
      if (format.blockAlign == 0) return -1;
      // A size no file holds may give more frames than a count can.
      if (int64_t frames = 0;
          !__builtin_mul_overflow(bytes / format.blockAlign, int64_t(format.samplesPerBlock), &frames))
        return frames;
      return -1;
    default: return factFrames;
  }
}

// WAV, RF64 and Wave64 carry the same format, fact and data chunks.
DataChunkClaim ReadWav(int fd, int64_t fileBytes, const ChunkLayout& layout) {
  DataChunkClaim claim;
  WavFormat format;
  int64_t factFrames = -1;
  int64_t ds64DataBytes = -1;
  bool formatBroken = false;
  WalkChunks(fd, fileBytes, layout, [&](const char* id, int64_t bodyAt, int64_t size) {
    if (std::memcmp(id, "fmt ", 4) == 0) {
      unsigned char fmt[40] = {};
      formatBroken = size < 16 || !ReadAt(fd, bodyAt, fmt, size_t(size < 40 ? size : 40));
      if (formatBroken) return true;
      format.tag = uint32_t(Little(fmt, 2));
      format.blockAlign = uint32_t(Little(fmt + 12, 2));
      format.samplesPerBlock = size >= 20 ? uint32_t(Little(fmt + 18, 2)) : 0;
      if (format.tag == kExtensible && size >= 26) format.tag = uint32_t(Little(fmt + 24, 2));
    } else if (std::memcmp(id, "ds64", 4) == 0 && size >= 16) {
      // RF64: the data chunk's 64-bit size, which its own head leaves at all ones.
      unsigned char sizes[16];
      if (ReadAt(fd, bodyAt, sizes, sizeof sizes)) ds64DataBytes = int64_t(Little(sizes + 8, 8));
    } else if (std::memcmp(id, "fact", 4) == 0 && size >= 4) {
      unsigned char frames[4];
      if (ReadAt(fd, bodyAt, frames, sizeof frames)) factFrames = int64_t(Little(frames, 4));
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (layout.sizeBytes == 4 && size == 0xFFFFFFFFll && ds64DataBytes >= 0) size = ds64DataBytes;
      // 0 and all ones mark a data chunk written as a stream, of no stated size.
      if (size == 0 || (layout.sizeBytes == 4 && size == 0xFFFFFFFFll) || size < 0) return true;
      claim.known = true;
      claim.offset = bodyAt;
      claim.bytes = size;
      claim.frames = WavFrames(format, size, factFrames);
      claim.uncompressed = format.tag == kPcm || format.tag == kFloat || format.tag == kALaw || format.tag == kMuLaw;
      return true;
    }
    return false;
  });
  return formatBroken ? DataChunkClaim{} : claim;
}

// Bits of one sample of an AIFF-C compression that stores every sample
// whole; 0 for one that does not (its data size does not follow from the
// frame count).
int AiffcBits(const unsigned char* type, int sampleBits) {
  const auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
  if (is("NONE") || is("twos") || is("sowt") || is("raw ") || is("in24") || is("42ni") || is("in32") || is("23ni"))
    return sampleBits;
  if (is("fl32") || is("FL32")) return 32;
  if (is("fl64") || is("FL64")) return 64;
  if (is("alaw") || is("ALAW") || is("ulaw") || is("ULAW")) return 8;
  return 0;
}

// A writer that streams an AIFF states sizes it cannot know yet, just
// below 2 GB (sox: 0x7F000000 and up).
constexpr int64_t kAiffStreamedSize = 0x7F000000;

// An AIFF's frame count is in its COMM chunk, its samples in SSND: the
// header promises the bytes of that many frames from where SSND's begin.
DataChunkClaim ReadAiff(int fd, int64_t fileBytes, bool compressible) {
  int64_t frames = -1, frameBytes = 0, dataAt = -1;
  bool streamed = false;
  WalkChunks(fd, fileBytes, kAiffChunks, [&](const char* id, int64_t bodyAt, int64_t size) {
    if (std::memcmp(id, "COMM", 4) == 0 && size >= 18) {
      unsigned char comm[22] = {};
      if (!ReadAt(fd, bodyAt, comm, size_t(compressible && size >= 22 ? 22 : 18))) return true;
      const int channels = int(comm[0]) << 8 | comm[1];
      const int sampleBits = int(comm[6]) << 8 | comm[7];
      const int bits = compressible ? (size >= 22 ? AiffcBits(comm + 18, sampleBits) : 0) : sampleBits;
      frames = Big(comm + 2);
      frameBytes = int64_t(channels) * ((bits + 7) / 8);
    } else if (std::memcmp(id, "SSND", 4) == 0 && size >= 8) {
      unsigned char skip[4];
      if (!ReadAt(fd, bodyAt, skip, sizeof skip)) return true;
      dataAt = bodyAt + 8 + Big(skip);
      streamed = size >= kAiffStreamedSize;
    }
    return frames >= 0 && dataAt >= 0;
  });
  DataChunkClaim claim;
  if (frames < 0 || dataAt < 0 || frameBytes <= 0 || streamed) return claim;
  claim.known = true;
  claim.offset = dataAt;
  claim.bytes = frames * frameBytes;
  claim.frames = frames;
  claim.uncompressed = true;
  return claim;
}

// Amiga 8SVX and 16SV: IFF chunks, the samples in BODY, a CHAN chunk of 6
// for stereo; a compressed one does not give its frames by its bytes.
DataChunkClaim ReadSvx(int fd, int64_t fileBytes, int sampleBytes) {
  DataChunkClaim claim;
  int channels = 1;
  bool compressed = false;
  WalkChunks(fd, fileBytes, kAiffChunks, [&](const char* id, int64_t bodyAt, int64_t size) {
    unsigned char field[16];
    if (std::memcmp(id, "VHDR", 4) == 0 && size >= 16 && ReadAt(fd, bodyAt, field, 16)) {
      compressed = field[15] != 0;
    } else if (std::memcmp(id, "CHAN", 4) == 0 && size >= 4 && ReadAt(fd, bodyAt, field, 4)) {
      channels = Big(field) == 6 ? 2 : 1;
    } else if (std::memcmp(id, "BODY", 4) == 0) {
      claim.known = true;
      claim.offset = bodyAt;
      claim.bytes = size;
      claim.frames = compressed ? -1 : size / (int64_t(channels) * sampleBytes);
      claim.uncompressed = !compressed;
      return true;
    }
    return false;
  });
  return claim;
}

}  // namespace

DataChunkClaim ReadDataChunkClaim(int fd, int64_t fileBytes) {
  unsigned char magic[40] = {};
  if (fileBytes < 12 || !ReadAt(fd, 0, magic, size_t(std::min<int64_t>(fileBytes, sizeof magic)))) return {};
  if (std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
    return ReadWav(fd, fileBytes, kWavChunks);
  if (fileBytes >= 40 && std::memcmp(magic, "riff", 4) == 0 && std::memcmp(magic + 24, "wave", 4) == 0 &&
      std::memcmp(magic + 28, kWave64Tail, 12) == 0)
    return ReadWav(fd, fileBytes, kWave64Chunks);
  if (std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "AIFF", 4) == 0)
    return ReadAiff(fd, fileBytes, false);
  if (std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "AIFC", 4) == 0)
    return ReadAiff(fd, fileBytes, true);
  if (std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "8SVX", 4) == 0) return ReadSvx(fd, fileBytes, 1);
  if (std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "16SV", 4) == 0) return ReadSvx(fd, fileBytes, 2);
  if (std::memcmp(magic, "RF64", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
    return ReadWav(fd, fileBytes, kWavChunks);
  if (std::memcmp(magic, ".snd", 4) == 0) return ReadAuClaim(fd, fileBytes);
  if (std::memcmp(magic, "NIST_1A\n", 8) == 0) return ReadNistClaim(fd, fileBytes);
  if (fileBytes >= 20 && std::memcmp(magic, "Creative Voice File\x1A", 20) == 0) return ReadVocClaim(fd, fileBytes);
  if (std::memcmp(magic, "2BIT", 4) == 0) return ReadAvrClaim(fd, fileBytes);
  if (fileBytes >= 16 && std::memcmp(magic, "ALawSoundFile**", 15) == 0) return ReadWveClaim(fd, fileBytes);
  if (magic[0] == 0xF0 && magic[1] == 0x7E && magic[3] == 0x01) return ReadSdsClaim(fd, fileBytes);
  if (magic[0] == 0x01 && magic[1] == 0x04) return ReadMpc2kClaim(fd, fileBytes);
  if (magic[0] == 0x64 && magic[1] == 0xA3 && magic[2] >= 1 && magic[2] <= 4) return ReadIrcamClaim(fd, fileBytes);
  if (std::memcmp(magic, " paf", 4) == 0 || std::memcmp(magic, "fap ", 4) == 0) return ReadPafClaim(fd, fileBytes);
  if (std::memcmp(magic, "PVF1\n", 5) == 0) return ReadPvfClaim(fd, fileBytes);
  if (fileBytes >= 128 && std::memcmp(magic, "MATLAB 5.0 MAT-file", 19) == 0) return ReadMat5Claim(fd, fileBytes);
  // MATLAB 4 has no magic: a 1 x 1 double matrix of the rate, named "samplerate".
  if (fileBytes >= 40 && std::memcmp(magic + 20, "samplerate", 10) == 0) return ReadMat4Claim(fd, fileBytes);
  return {};
}

int64_t DataChunkClaim::FramesHeld(int64_t fileBytes) const {
  if (frames < 0 || !CutShort(fileBytes)) return frames;
  if (bytes <= 0) return 0;  // data that begins past the file's end
  const int64_t there = std::max<int64_t>(fileBytes - offset, 0);
  // Rounded up: the claim's own frames are rounded down from its bytes, and
  // a frame wholly there must not be lost to that.
  return int64_t(((__int128)frames * there + bytes - 1) / bytes);
}

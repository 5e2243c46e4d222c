#include "wavio/SoundFileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "wavio/SoundFileReadSeam.h"

namespace {

struct ReadFault {
  std::string path;
  int64_t fromByte = 0;
  int error = 0;
};

std::mutex g_faultLock;
ReadFault g_fault;
// Whether a fault is set: readers of other threads take no lock otherwise.
std::atomic<bool> g_faultSet{false};

// Of `count` bytes from `position`, those the test seam lets through; sets
// *error when it fails the rest.
int64_t AllowedBytes(const SoundFileBytes& bytes, int64_t count, int* error) {
  if (!g_faultSet.load(std::memory_order_acquire)) return count;
  const std::lock_guard<std::mutex> lock(g_faultLock);
  if (!bytes.opened || g_fault.path.empty() || g_fault.path != bytes.path) return count;
  if (bytes.position + count <= g_fault.fromByte) return count;
  *error = g_fault.error;
  return bytes.position < g_fault.fromByte ? g_fault.fromByte - bytes.position : 0;
}

SoundFileBytes& Of(void* user) { return *static_cast<SoundFileBytes*>(user); }

sf_count_t Length(void* user) {
  struct stat st {};
  return fstat(Of(user).fd, &st) == 0 ? sf_count_t(st.st_size) : -1;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  SoundFileBytes& bytes = Of(user);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = bytes.position;
  if (whence == SEEK_END) base = Length(user);
  // A position before the start or past what a count holds is refused, as lseek refuses it.
  if (base < 0 || (offset < 0 && offset < -base) || (offset > 0 && offset > INT64_MAX - base)) return -1;
  bytes.position = base + offset;
  return bytes.position;
}

sf_count_t Read(void* destination, sf_count_t count, void* user) {
  SoundFileBytes& bytes = Of(user);
  if (count <= 0 || bytes.failure != 0) return 0;
  int seamError = 0;
  const int64_t allowed = AllowedBytes(bytes, count, &seamError);
  int64_t done = 0;
  while (done < allowed) {
    const ssize_t got =
        pread(bytes.fd, static_cast<char*>(destination) + done, size_t(allowed - done), off_t(bytes.position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      bytes.failure = errno;
      break;
    }
    if (got == 0) break;  // the end of the file
    done += got;
  }
  if (bytes.failure == 0 && done == allowed && seamError != 0) bytes.failure = seamError;
  bytes.position += done;
  return done;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return Of(user).position; }

}  // namespace

SF_VIRTUAL_IO* SoundFileByteCallbacks() {
  static SF_VIRTUAL_IO callbacks{Length, Seek, Read, Write, Tell};
  return &callbacks;
}

void FailSoundFileReadsForTesting(const std::string& path, int64_t fromByte, int error) {
  const std::lock_guard<std::mutex> lock(g_faultLock);
  g_fault = ReadFault{path, fromByte, error};
  g_faultSet.store(!path.empty(), std::memory_order_release);
}

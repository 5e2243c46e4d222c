/*
 * Opens a folder by walking its path one name at a time from the root or the working folder,
 * without letting the kernel follow any link. Each entry is opened with O_NOFOLLOW. A link is read
 * and its target's names walked in turn only when its owner and its place pass the steady checks,
 * up to kSteadyPathMaxLinks links. Walk holds one folder descriptor at a time, closing the
 * previous one as it moves on, and hands the last one to the result. The result is steady only for
 * an absolute path that followed no link and whose every folder passed SteadyEntry against its
 * parent.
 */
#include "platform/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>

#include "platform/steady_path.h"

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The walk's state: the folder held and its name for messages.
class Walk {
 public:
  explicit Walk(bool create) : m_create(create) {}
  ~Walk() { Hold(-1, {}); }

  FolderWalk To(const std::string& path) {
    FolderWalk result;
    const bool absolute = !path.empty() && path[0] == '/';
    // Hold closes any earlier descriptor; a failed open leaves -1, which the next line checks.
    Hold(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC), absolute ? "/" : "");
    if (m_folder < 0) return Failed(path, errno);
    std::deque<std::string> names;
    PrependPathNames(path, &names);
    // The working folder itself is not judged: only a whole path can be steady.
    bool steady = absolute;
    int links = 0;
    while (!names.empty()) {
      const std::string name = names.front();
      names.pop_front();
      if (name == ".") continue;
      const int entry = OpenEntry(name);
      if (entry < 0) return Failed(path, errno);
      struct stat here {
      }, info{};
      if (fstat(m_folder, &here) != 0 || fstat(entry, &info) != 0) {
        const int failure = errno;
        close(entry);
        return Failed(path, failure);
      }
      const std::string shown = Joined(m_shown, name);
      if (S_ISLNK(info.st_mode)) {
        steady = false;
        // Another user's link, or one another user could swap, is never followed.
        if (!TrustedOwner(info.st_uid) || !SteadyEntry(here, info)) {
          close(entry);
          result.error = "will not follow " + shown + ", a link another user made or can replace";
          return result;
        }
        char target[PATH_MAX];
        // An empty name on an O_PATH descriptor of a link reads the link itself.
        const ssize_t length = readlinkat(entry, "", target, sizeof target);
        close(entry);
        // A target that fills the whole buffer may have been cut short, so it is refused like a
        // loop.
        if (++links > kSteadyPathMaxLinks || length <= 0 || size_t(length) >= sizeof target)
          return Failed(path, length <= 0 ? errno : ELOOP);
        // A relative target resolves from the folder still held, which is the link's parent.
        if (target[0] == '/') {
          Hold(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/");
          if (m_folder < 0) return Failed(path, errno);
        }
        PrependPathNames(std::string(target, size_t(length)), &names);
        continue;
      }
      if (!S_ISDIR(info.st_mode)) {
        close(entry);
        return Failed(path, ENOTDIR);
      }
      steady = steady && SteadyEntry(here, info);
      Hold(entry, shown);
    }
    result.folder = m_folder;
    result.steady = steady;
    // The result now owns the descriptor; -1 keeps the destructor from closing it.
    m_folder = -1;
    return result;
  }

 private:
  // The entry `name` of the held folder, not followed; made first when it
  // is missing and the walk creates.
  int OpenEntry(const std::string& name) {
    int entry = openat(m_folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry >= 0 || errno != ENOENT || !m_create) return entry;
    // EEXIST is let through because the folder may appear between the first openat and mkdirat;
    // the open is then tried again.
    if (mkdirat(m_folder, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    return openat(m_folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }

  FolderWalk Failed(const std::string& path, int error) {
    FolderWalk result;
    result.error = "cannot reach " + path + ": " + std::strerror(error);
    return result;
  }

  void Hold(int fd, const std::string& shown) {
    if (m_folder >= 0) close(m_folder);
    m_folder = fd;
    m_shown = shown;
  }

  bool m_create;
  int m_folder = -1;
  std::string m_shown;  // the held folder's name as walked, for messages
};

}  // namespace

FolderWalk WalkToFolder(const std::string& path, bool create) { return Walk(create).To(path); }

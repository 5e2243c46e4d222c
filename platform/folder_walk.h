// Internal: reaching a folder a name at a time from a held descriptor, each
// name opened without following it, so that what is judged is what is used
// and nothing another user changes afterwards moves the folder elsewhere.
// A link on the way is followed only when its owner is the user or root and
// nobody else can replace it (the folder holding it is the user's or root's
// and closed to other writers, or sticky as /tmp is); any other link is
// refused, with a line naming it.
#pragma once

#include <string>

struct FolderWalk {
  int folder = -1;      // an O_PATH descriptor of the folder reached; the caller closes it
  bool steady = false;  // no step could have been changed by another user, and no link was met
  std::string error;    // empty when reached
};

// Walks to `path` (absolute, or from the working folder). With `create`,
// missing folders are made on the way, 0700, each in the folder held for it.
FolderWalk WalkToFolder(const std::string& path, bool create);

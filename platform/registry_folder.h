// Internal: the folder of one hive, reached a name at a time from held
// descriptors (folder_walk.h), judged once per operation and then used as
// judged: a link another user made or could replace is refused on the way.
// When no step could be changed by another user and none was a link, the
// hive is opened by its name. Otherwise SQLite reaches the hive through the
// held descriptor, so a folder another user swaps in afterwards is not the
// one read or written.
#pragma once

#include <string>

namespace registry_store {

class HiveFolder {
 public:
  HiveFolder() = default;
  ~HiveFolder();
  HiveFolder(const HiveFolder&) = delete;
  HiveFolder& operator=(const HiveFolder&) = delete;

  // Reaches and judges the folder of the hive `file`: it must be the user's
  // own and closed to other writers. With `create`, missing folders on the
  // way are made (0700). Empty when it may be used, else the reason.
  std::string Open(const std::string& file, bool create);

  // The hive, not followed when it is a link: there, and writable by its
  // permission bits (honoured even for root).
  bool HiveExists() const;
  bool HiveWritable() const;
  // A link in the hive's place, which is never followed.
  bool HiveIsLink() const;

  // What to give sqlite3_open_v2 for the hive: its name and VFS (null: the
  // default one). Valid while this lives.
  const std::string& SqliteName() const { return m_sqliteName; }
  const char* SqliteVfs() const;

 private:
  int m_folder = -1;
  std::string m_hive;  // the hive's name in the folder
  std::string m_sqliteName;
  bool m_held = false;  // reached through the descriptor
};

}  // namespace registry_store

// The user's pages keep up with the program: every frame status has its row
// (name and number) in the README and in the host's manual, every refusal
// code its row in the library's page, and every column the host writes to
// its table a row in the manual's table of columns.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Vantrel/FrameData.h"
#include "Vantrel/Refusal.h"
#include "host_command_fixture.h"

namespace {

std::string Page(const std::string& relative) {
  return ReadAll((std::filesystem::path(VANTREL_SOURCE_DIR) / relative).string());
}

// Whether `page` has a table row that begins with `cells` (the first
// cells, each with its " | " between).
bool HasRow(const std::string& page, const std::string& cells) {
  return page.find("\n| " + cells + " |") != std::string::npos;
}

TEST(HostDocs, EveryStatusHasItsRowWithNameAndNumber) {
  struct Status {
    int32_t code;
    const char* name;  // as the host prints it
  };
  const std::string readme = Page("README.md");
  const std::string manual = Page("docs/host.md");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const Status& s : {Status{DELAY_STATUS_RELIABLE, "reliable"}, Status{DELAY_STATUS_UNCERTAIN, "uncertain"},
                          Status{DELAY_STATUS_CALCULATING, "searching"}, Status{DELAY_STATUS_HELD, "held"},
                          Status{DELAY_STATUS_SNAPPED, "snapped"}, Status{DELAY_STATUS_FIXED, "fixed"},
                          Status{DELAY_STATUS_CLAMPED, "clamped"}}) {
    const std::string row = std::string(s.name) + " | " + std::to_string(s.code);
    EXPECT_TRUE(HasRow(readme, row)) << "README.md has no row " << row;
    EXPECT_TRUE(HasRow(manual, row)) << "docs/host.md has no row " << row;
  }
}

TEST(HostDocs, EveryRefusalCodeHasItsRow) {
  const std::string library = Page("docs/library.md");
  ASSERT_FALSE(library.empty());
  for (int32_t code = int32_t(RefusalCode::None); code <= int32_t(RefusalCode::DamagedFile); ++code) {
    const std::string name = RefusalCodeName(RefusalCode(code));
    // "| 3 `FormatMismatch` | format mismatch |"
    const size_t row = library.find("\n| " + std::to_string(code) + " `");
    ASSERT_NE(row, std::string::npos) << "docs/library.md has no row for code " << code;
    const std::string line = library.substr(row + 1, library.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find("` | " + name + " | "), std::string::npos) << line;
  }
}

TEST_F(HostCommandTest, EveryColumnOfTheTableHasItsRowInTheManual) {
  WritePair(300, "ref.wav", "test.wav");
  ASSERT_EQ(Run("--csv table.csv ref.wav test.wav").exitCode, 0);
  const std::vector<std::string> lines = Lines(ReadAll(m_dir.File("table.csv")));
  ASSERT_FALSE(lines.empty());
  const std::string manual = Page("docs/host.md");
  std::istringstream header(lines[0]);
  int columns = 0;
  for (std::string column; std::getline(header, column, ','); ++columns)
    EXPECT_TRUE(HasRow(manual, "`" + column + "`")) << "docs/host.md has no row for the column " << column;
  EXPECT_GE(columns, 11);
}

}  // namespace

// Downloaded archives are hostile until verified: anything but plain files
// and folders under the destination is refused.
#include "platform/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// One member of the tar archive a test builds. `type` is a libarchive file type such as AE_IFREG,
// and `mode` holds the permission bits, written as given. `link` is used only for symlinks and for
// regular files that Archive should write as hard links.
struct Entry {
  std::string name;
  mode_t type;
  unsigned mode;
  std::string content;
  std::string link;  // symlink target or hard-link name
};

// The default content "x" gives each file a non-empty body, so a data block follows its header.
Entry File(std::string name, std::string content = "x", unsigned mode = 0644) {
  return {std::move(name), AE_IFREG, mode, std::move(content), ""};
}
Entry Folder(std::string name, unsigned mode = 0755) {
  return {std::move(name), AE_IFDIR, mode, "", ""};
}
// Builds an entry of any type with no content. Passing AE_IFREG with a non-empty `link` makes
// Archive write a hard link to that name instead of a regular file.
Entry Special(std::string name, mode_t type, std::string link = "") {
  return {std::move(name), type, 0644, "", std::move(link)};
}

class Unpack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps concurrent runs apart. "out" sits inside root_, so an entry that
    // climbs one level lands in root_, where the tests look for it.
    root_ = fs::temp_directory_path() / ("tavrin-unpack-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "out");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the entries as a gzip-compressed pax tar at root_/a.tar.gz and returns that path; each
  // call overwrites the last archive. No libarchive return code is checked, so a failed write
  // shows only in what the unpacker later reports.
  std::string Archive(const std::vector<Entry>& entries) {
    const std::string path = (root_ / "a.tar.gz").string();
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_filename(writer, path.c_str());
    for (const Entry& e : entries) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, e.name.c_str());
      archive_entry_set_filetype(entry, e.type);
      archive_entry_set_perm(entry, e.mode);
      if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
      if (e.type == AE_IFREG && !e.link.empty()) archive_entry_set_hardlink(entry, e.link.c_str());
      // The size is the content length. Folders and special entries get 0, so no data is written
      // after their header.
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
      archive_write_header(writer, entry);
      if (!e.content.empty()) archive_write_data(writer, e.content.data(), e.content.size());
      archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return path;
  }
  std::string Out() const { return (root_ / "out").string(); }

  fs::path root_;
};

TEST_F(Unpack, WritesFilesWithTheirModes) {
  // The "./" folder and the "./"-prefixed path show that leading dot segments are accepted. The
  // mode 04755 must come out as 0755.
  const auto done =
      platform::UnpackTarGz(Archive({Folder("./"), Folder("tavrin-4.16.0/", 0700),
                                     File("tavrin-4.16.0/bin/tavrin", "program", 04755),
                                     File("./tavrin-4.16.0/share/لغة/ar.json", "{}", 0600)}),
                            Out());
  ASSERT_TRUE(done.ok()) << done.error().message;
  const fs::path top = root_ / "out" / "tavrin-4.16.0";
  struct stat info {};
  ASSERT_EQ(stat((top / "bin" / "tavrin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);  // the set-id bit is dropped
  ASSERT_EQ(stat((top / "share" / "لغة" / "ar.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  std::ifstream file(top / "bin" / "tavrin");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "program");
}

TEST_F(Unpack, RefusesEntriesThatReachOutsideOrAreNotPlain) {
  fs::create_directories(root_ / "elsewhere");
  const std::vector<std::vector<Entry>> hostile = {
      {File("../escaped")},
      {File("a/../../escaped")},
      {File("/tmp/absolute")},
      {Special("link", AE_IFLNK, (root_ / "elsewhere").string())},
      {File("a"), Special("b", AE_IFREG, "a")},  // a hard link
      {Special("fifo", AE_IFIFO)},
      {File("twice", "1"), File("twice", "2")},
      {File("file"), File("file/below")},
  };
  // Each case starts from a fresh, empty destination. The checks then look at the three places an
  // escape would reach: root_/escaped, the "elsewhere" folder and /tmp/absolute. A refused archive
  // that still wrote one of them fails.
  for (const auto& entries : hostile) {
    // The last entry names the case, because in the two-entry cases it is the one that must be
    // refused.
    SCOPED_TRACE(entries.back().name);
    fs::remove_all(Out());
    fs::create_directories(Out());
    const auto done = platform::UnpackTarGz(Archive(entries), Out());
    EXPECT_FALSE(done.ok());
    EXPECT_FALSE(fs::exists(root_ / "escaped"));
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    EXPECT_FALSE(fs::exists("/tmp/absolute"));
  }
}

TEST_F(Unpack, RefusesDamagedOrOversizedArchives) {
  // This 300000-byte file is over the 100000-byte maxTotalBytes set below. The two later calls use
  // the default limits.
  const std::string good = Archive({File("big", std::string(300000, 'x'))});
  platform::UnpackLimits small;
  small.maxTotalBytes = 100000;
  EXPECT_FALSE(platform::UnpackTarGz(good, Out(), small).ok());

  fs::remove_all(Out());
  fs::create_directories(Out());
  // Halving the file cuts the gzip stream in the middle, so the unpacker must report the
  // truncation rather than succeed.
  fs::resize_file(good, fs::file_size(good) / 2);
  EXPECT_FALSE(platform::UnpackTarGz(good, Out()).ok());
  std::ofstream(root_ / "not.tar.gz") << "not an archive";
  EXPECT_FALSE(platform::UnpackTarGz((root_ / "not.tar.gz").string(), Out()).ok());
}

}  // namespace
}  // namespace tavrin

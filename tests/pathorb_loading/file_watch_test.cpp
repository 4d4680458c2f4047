// The watched file changes when a writer closes it or a file is renamed into its place;
// a write still under way, or another file of the folder, is no change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "loading/fileWatch.h"
#include "temp_dir.h"

namespace {

TEST(FileWatch, ClosedWriteAndRenameAreChangesPartialWritesAreNot) {
    TempDir dir;
    dir.write("points.csv", "1,2,3\n");
    FileWatch watch;
    std::string why;
    ASSERT_TRUE(watch.watch(dir.file("points.csv"), why)) << why;
    EXPECT_FALSE(watch.changed());

    // A writer that has not closed the file yet.
    const int writer = ::open(dir.file("points.csv").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "4,5", 3), 3);
    EXPECT_FALSE(watch.changed()) << "a partial write";
    ASSERT_EQ(::write(writer, ",6\n", 3), 3);
    ::close(writer);
    EXPECT_TRUE(watch.changed()) << "closed after writing";
    EXPECT_FALSE(watch.changed()) << "told once";

    dir.write("other.csv", "7,8,9\n");
    EXPECT_FALSE(watch.changed()) << "another file of the folder";

    dir.write("points.csv.tmp", "7,8,9\n");
    EXPECT_FALSE(watch.changed());
    ASSERT_EQ(std::rename(dir.file("points.csv.tmp").c_str(), dir.file("points.csv").c_str()), 0);
    EXPECT_TRUE(watch.changed()) << "renamed into place";

    watch.stop();
    dir.write("points.csv", "1,1,1\n");
    EXPECT_FALSE(watch.changed()) << "no longer watched";
}

// A path that is a symbolic link to a file elsewhere changes when its target is written.
TEST(FileWatch, SymbolicLinkChangesWithItsTarget) {
    TempDir linkDir;
    TempDir targetDir;
    targetDir.write("track.csv", "1,2,3\n");
    ASSERT_EQ(::symlink(targetDir.file("track.csv").c_str(), linkDir.file("points.csv").c_str()), 0);
    FileWatch watch;
    std::string why;
    ASSERT_TRUE(watch.watch(linkDir.file("points.csv"), why)) << why;
    EXPECT_FALSE(watch.changed());
    targetDir.write("track.csv", "4,5,6\n");
    EXPECT_TRUE(watch.changed()) << "the target rewritten";
    targetDir.write("other.csv", "4,5,6\n");
    EXPECT_FALSE(watch.changed()) << "another file of the target's folder";
}

TEST(FileWatch, MissingFolderIsRefusedWithItsReason) {
    FileWatch watch;
    std::string why;
    EXPECT_FALSE(watch.watch("/nonexistent-folder-of-pathorb/points.csv", why));
    EXPECT_EQ(why, "/nonexistent-folder-of-pathorb: No such file or directory");
    EXPECT_FALSE(watch.watching());
}

}  // namespace

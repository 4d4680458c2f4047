// Paths named by commands while listening beyond loopback stay in the working directory,
// also where symbolic links lead elsewhere; on loopback every path is allowed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "player/launchSettings.h"
#include "player/pathConfinement.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// An empty reason means that the path is allowed.
constexpr const char* kAllowed = "";
// The sender is on loopback in both tests and yet is refused paths in the first: the listening
// address in the settings decides, not where the command came from.
const ReplyTarget kSender{"127.0.0.1", 9000};
constexpr const char* kAbsolute = "absolute paths are refused while listening beyond loopback";
constexpr const char* kParent = "\"..\" is refused while listening beyond loopback";
constexpr const char* kOutside =
    "paths that lead outside the working directory are refused while listening beyond loopback";
constexpr const char* kLinkToWrite = "writing through a symbolic link is refused while listening beyond loopback";

// root/outside.csv beside root/work, the working directory while the test runs:
// work/inside.csv, work/sub/, and links to a file and a folder outside, to a file inside,
// to a folder inside, and one that points nowhere yet.
class Confinement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.valid());
        fs::create_directories(root.file("work/sub"));
        root.write("outside.csv", "1,2,3\n");
        root.write("work/inside.csv", "1,2,3\n");
        // A relative target is resolved from the folder that holds the link, here work, and so
        // leads to root/outside.csv.
        fs::create_symlink("../outside.csv", root.file("work/link.csv"));
        fs::create_directory_symlink(root.file(""), root.file("work/away"));
        fs::create_symlink("inside.csv", root.file("work/inlink.csv"));
        fs::create_directory_symlink("sub", root.file("work/sublink"));
        // The target does not exist, and creating the link does not require it to. A write that
        // followed the link would create the file outside the working directory.
        fs::create_symlink(root.file("planted.png"), root.file("work/planted.png"));
        // The working directory belongs to the whole process, so it is noted before the change and
        // put back in TearDown for the tests that follow. That runs before root is destroyed, so
        // the process has left the folder by then.
        previous = fs::current_path();
        fs::current_path(root.file("work"));
        // Listens on every interface, which counts as beyond loopback; a default LaunchSettings
        // counts as loopback.
        beyond.listenAddress = "0.0.0.0";
    }
    void TearDown() override { fs::current_path(previous); }

    TempDir root;
    fs::path previous;
    LaunchSettings beyond;
};

struct Case {
    const char* path;
    PathUse use;
    const char* reason;
};

TEST_F(Confinement, BeyondLoopbackPathsStayInTheWorkingDirectory) {
    // Held in a named string because the case table keeps only a pointer to its text.
    const std::string outsideFile = root.file("outside.csv");
    // A link on the way is followed and judged by where it ends: sublink/shot.png is allowed,
    // away/shot.png is not. A link as the last part is refused for writing even when it stays
    // inside, as inlink.csv shows. ".." is refused by its mere presence, though sub/../inside.csv
    // would end inside. Names that do not exist yet are judged by the folders that do.
    const Case cases[] = {
        {"inside.csv", PathUse::read, kAllowed},
        {"sub/new/frames", PathUse::write, kAllowed},
        {"missing.csv", PathUse::read, kAllowed},
        {"./inside.csv", PathUse::read, kAllowed},
        {"inlink.csv", PathUse::read, kAllowed},
        {"sublink/shot.png", PathUse::write, kAllowed},
        {"link.csv", PathUse::read, kOutside},
        {"away/outside.csv", PathUse::read, kOutside},
        {"away/missing.csv", PathUse::read, kOutside},
        {"away/shot.png", PathUse::write, kOutside},
        {"away/new/frames", PathUse::write, kOutside},
        {"away", PathUse::write, kLinkToWrite},
        {"away/", PathUse::write, kLinkToWrite},
        {"planted.png", PathUse::write, kLinkToWrite},
        {"inlink.csv", PathUse::write, kLinkToWrite},
        {"../outside.csv", PathUse::read, kParent},
        {"sub/..", PathUse::write, kParent},
        {"sub/../inside.csv", PathUse::read, kParent},
        {outsideFile.c_str(), PathUse::read, kAbsolute},
        {"/tmp/shot.png", PathUse::write, kAbsolute},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(confinementViolation(beyond, kSender, c.path, c.use), c.reason)
            << c.path << (c.use == PathUse::read ? " read" : " written");
    }
}

TEST_F(Confinement, OnLoopbackEveryPathIsAllowed) {
    // Only the settings differ from the test before; the sender is the same.
    const LaunchSettings loopback;
    for (const char* path : {"link.csv", "away/shot.png", "planted.png", "../outside.csv", "/etc/hostname"}) {
        EXPECT_EQ(confinementViolation(loopback, kSender, path, PathUse::write), "") << path;
        EXPECT_EQ(confinementViolation(loopback, kSender, path, PathUse::read), "") << path;
    }
}

}  // namespace

// A failed load's reason as a peer gets it: whole on loopback, beyond loopback cut after
// the number of the line it names, so that nothing the line holds leaves the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "loading/loadFailure.h"

namespace {

struct Case {
    const char* host;
    const char* path;
    const char* failure;
    const char* told;
};

TEST(LoadFailure, BeyondLoopbackAPeerLearnsTheLineNumberOnly) {
    const Case cases[] = {
        {"127.0.0.1", "a.csv", "a.csv: line 2: \"secret,1\" holds a field that is not a number",
         "a.csv: line 2: \"secret,1\" holds a field that is not a number"},
        {"127.3.4.5", "a.csv", "a.csv: line 2: \"secret\"", "a.csv: line 2: \"secret\""},
        {"192.0.2.7", "a.csv", "a.csv: line 2: \"secret,1\" holds a field that is not a number", "a.csv: line 2"},
        {"10.0.0.1", "a.csv", "a.csv: line 12345: \"x\"", "a.csv: line 12345"},
        {"192.0.2.7", "line 3.csv", "line 3.csv: line 7: \"secret\"", "line 3.csv: line 7"},
        {"192.0.2.7", "t.csv", "t.csv: the time clock cannot play it: line 4: time 0.5 goes back from 1",
         "t.csv: the time clock cannot play it: line 4"},
        {"192.0.2.7", "a.csv", "a.csv: holds no row", "a.csv: holds no row"},
        {"192.0.2.7", "a.csv", "a.csv: cannot be opened", "a.csv: cannot be opened"},
        {"127.0.0.1", "a.csv", "a.csv: cannot be opened: No such file or directory (looked for in /srv/show)",
         "a.csv: cannot be opened: No such file or directory (looked for in /srv/show)"},
        {"192.0.2.7", "a.csv", "a.csv: cannot be opened: No such file or directory (looked for in /srv/show)",
         "a.csv: cannot be opened: No such file or directory"},
        {"not an address", "a.csv", "a.csv: line 9: \"secret\"", "a.csv: line 9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadFailureFor(LaunchSettings{}, {c.host, 9000}, c.path, c.failure), c.told)
            << c.host << " " << c.failure;
    }
}

TEST(LoadFailure, AMissingRelativeFileNamesTheFolderItWasLookedForIn) {
    char* cwd = ::getcwd(nullptr, 0);
    const std::string here(cwd);
    std::free(cwd);
    EXPECT_EQ(openFailureReason("a.csv", ENOENT),
              "cannot be opened: No such file or directory (looked for in " + here + ")");
    EXPECT_EQ(openFailureReason("data/a.csv", ENOENT),
              "cannot be opened: No such file or directory (looked for in " + here + "/data)");
    // An absolute name says where it was looked for; other errors are no matter of folders.
    EXPECT_EQ(openFailureReason("/data/a.csv", ENOENT), "cannot be opened: No such file or directory");
    EXPECT_EQ(openFailureReason("a.csv", EACCES), "cannot be opened: Permission denied");
}

TEST(LoadFailure, Utf16TextIsToldFromUtf8) {
    const struct {
        std::string bytes;
        bool utf16;
    } cases[] = {
        {std::string("\xff\xfe", 2), true},                    // little-endian mark alone
        {std::string("\xfe\xff\0001", 4), true},               // big-endian mark
        {std::string("1\0,\0002\0,\0003\0\n\0", 12), true},    // no mark, little-endian
        {std::string("\0001\0,\0002\0,\0003\0\n", 12), true},  // no mark, big-endian
        {std::string("1\0,\0002\0,\0003\0\n\0"
                     "\xe9\0\x34\0",
                     16),
         true},                                          // a character beyond ASCII
        {"1,2,3\n4,5,6\n", false},                       // UTF-8
        {"\xef\xbb\xbfx,y,z\n1,2,3\n", false},           // UTF-8 with its mark
        {std::string("1,\0002,3\n4,5,6\n", 12), false},  // one stray zero byte
        {std::string("1\0,\0", 4), false},               // too short to tell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looksLikeUtf16(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.utf16)
            << testing::PrintToString(c.bytes);
    }
}

}  // namespace

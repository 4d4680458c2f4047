// A failed load's reason as a peer gets it: whole on loopback, beyond loopback cut after
// the number of the line it names, so that nothing the line holds leaves the machine.
#include <gtest/gtest.h>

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
        {"not an address", "a.csv", "a.csv: line 9: \"secret\"", "a.csv: line 9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadFailureFor(LaunchSettings{}, {c.host, 9000}, c.path, c.failure), c.told)
            << c.host << " " << c.failure;
    }
}

}  // namespace

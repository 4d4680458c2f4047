// Where the controller listens for the Done reply: the visualizer answers on the host
// the controller names, so a loopback host is also where the controller listens.
#include "link.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyListenAddress, TheLoopbackAddressTheHostNames) {
    struct Case {
        const char* host;
        const char* listen;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1"},      // the default link, as ever
        {"127.0.0.1", "127.0.0.1"},      //
        {"127.0.0.2", "127.0.0.2"},      // a visualizer listening on another loopback address
        {"127.255.0.9", "127.255.0.9"},  //
        {"192.0.2.1", "127.0.0.1"},      // not this machine's loopback: the visualizer will not
        {"0.0.0.0", "127.0.0.1"},        // answer there, and the controller stays on loopback
    };
    for (const Case& c : cases) EXPECT_EQ(replyListenAddress(c.host), c.listen) << c.host;
}

}  // namespace

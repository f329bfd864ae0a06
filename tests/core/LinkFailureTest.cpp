/*
 * Checks the sentence that LinkFailure::Describe builds from a host, a port and the raw reason of
 * a failed link. A table pairs raw reasons with the expected sentences, and each pair is compared
 * exactly, with h and 7 as the address.
 */
#include "core/LinkFailure.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// The link's own words for a failure, as TCP and the socket raise them, become the reason a
// user reads: the same few words whatever the system's message.
TEST(LinkFailureTest, NamesTheServerAndTheReasonInPlainWords)
{
    struct Case {
        const char* reason;
        const char* expected;
    };
    const Case cases[] = {
        { "Connect to 127.0.0.1:1: Connection refused", "cannot connect to h:7: refused" },
        { "Host nowhere.invalid does not resolve: Name or service not known", "cannot connect to h:7: not resolved" },
        { "Host h has no IPv4 address", "cannot connect to h:7: not resolved" },
        { "Connect to 10.0.0.1:7: no answer within 10000 ms", "cannot connect to h:7: timed out" },
        { "Connect to 10.0.0.1:7: Connection timed out", "cannot connect to h:7: timed out" },
        { "Connect to 10.0.0.1:7: Network is unreachable", "cannot connect to h:7: unreachable" },
        { "closed by the server", "lost the link to h:7: closed by the server" },
        { "recv: Connection reset by peer", "lost the link to h:7: closed by the server" },
        { "protocol error: a frame without its mark",
            "lost the link to h:7: a protocol error (a frame without its mark)" },
        { "protocol error: Payload too short", "lost the link to h:7: a protocol error (Payload too short)" },
        { "Connect to 1.2.3.4:7: Permission denied", "cannot connect to h:7: Connect to 1.2.3.4:7: Permission denied" },
        { "", "lost the link to h:7: no reason given" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkFailure::Describe("h", 7, c.reason), c.expected) << c.reason;
}

} // namespace
} // namespace norvash

// Where the web page's server listens: [ADDRESS:]PORT, an IPv6 address in brackets, 127.0.0.1
// when no address is given; anything else is none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/server.h"

namespace {

// Checks ParseServeAddress against a table of texts and IsLoopback against two lists of hosts.
// Each row pairs a text with the host and port it must give, or with nullopt where the parser must
// return nothing.
struct AddressCase {
    const char* text;
    std::optional<std::pair<std::string, int>> address;  // host and port; none when refused
};

TEST(ServeAddress, TheTextNamesAHostAndAPortOrNothing) {
    // The port is tried on both sides of its bounds: 0 and 65535 pass, -1 and 65536 do not. An
    // IPv6 address without brackets is refused, since its own colons would blur where the port
    // begins.
    const AddressCase cases[] = {
        {"8080", {{"127.0.0.1", 8080}}},
        {"0", {{"127.0.0.1", 0}}},
        {"0.0.0.0:80", {{"0.0.0.0", 80}}},
        {"localhost:65535", {{"localhost", 65535}}},
        {"[::1]:8080", {{"::1", 8080}}},
        {"", std::nullopt},
        {"port", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"8080x", std::nullopt},
        {":8080", std::nullopt},
        {"::1:8080", std::nullopt},
        {"[]:8080", std::nullopt},
        {"host:", std::nullopt},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<ServeAddress> address = ParseServeAddress(c.text);
        // A mismatch ends the test here, so below this line c.address holds a value whenever
        // address does.
        ASSERT_EQ(address.has_value(), c.address.has_value());
        if (address) {
            EXPECT_EQ(address->host, c.address->first);
            EXPECT_EQ(address->port, c.address->second);
        }
    }
}

TEST(ServeAddress, LoopbackAddressesAreThisMachinesOwn) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"}) {
        EXPECT_TRUE(IsLoopback(host)) << host;
    }
    for (const char* host : {"0.0.0.0", "192.168.1.5", "::", "localhost.example"}) {
        EXPECT_FALSE(IsLoopback(host)) << host;
    }
}

}  // namespace

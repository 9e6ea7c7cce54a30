/*
 * Table of address texts checked for validity, split host, port and known-hosts name. The port
 * defaults to 22, and the bracketed "[host]:port" form appears only for other ports. A bare IPv6
 * address is taken whole as the host, while brackets let a port follow. Host and port are checked
 * even for invalid input, but the known-hosts name only for valid input.
 */
#include "connectors/ssh/QVSSHHostAddress.h"

#include <gtest/gtest.h>

TEST(QVSSHHostAddressTest, SplitsHostAndPort)
{
    struct Case
    {
        const char *text;
        bool valid;
        const char *host;
        int port;
        const char *knownHostName;
    };
    const Case cases[] = {
        {"example.com", true, "example.com", 22, "example.com"},
        {"example.com:2222", true, "example.com", 2222, "[example.com]:2222"},
        {"example.com:22", true, "example.com", 22, "example.com"},
        {"192.0.2.7:2200", true, "192.0.2.7", 2200, "[192.0.2.7]:2200"},
        {"2001:db8::1", true, "2001:db8::1", 22, "2001:db8::1"},
        {"::1", true, "::1", 22, "::1"},
        {"[2001:db8::1]:2222", true, "2001:db8::1", 2222, "[2001:db8::1]:2222"},
        {"[::1]", true, "::1", 22, "::1"},
        {"example.com:", false, "example.com", 22, ""},
        {"example.com:0", false, "example.com", 22, ""},
        {"example.com:65536", false, "example.com", 22, ""},
        {"example.com:ssh", false, "example.com", 22, ""},
        {":2222", false, "", 2222, ""},
        {"[::1]2222", false, "::1", 22, ""},
        {"[::1", false, "", 22, ""},
        {"", false, "", 22, ""},
    };
    for (const Case &c : cases) {
        const QVSSHHostAddress address(QString::fromUtf8(c.text));
        EXPECT_EQ(address.isValid(), c.valid) << c.text;
        EXPECT_EQ(address.host(), QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(address.port(), c.port) << c.text;
        if (c.valid) {
            EXPECT_EQ(address.knownHostName(), QString::fromUtf8(c.knownHostName)) << c.text;
        }
    }
}

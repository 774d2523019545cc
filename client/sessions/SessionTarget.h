#pragma once

#include <cstdint>
#include <string>

#include <QString>

// Where a session goes: host and TCP port, from a target text "host" or
// "host:port" (port 8900 when there is no ":").
struct SessionTarget {
    std::string host;
    std::uint16_t port = 0;

    // Throws std::invalid_argument when the port text is not a whole number
    // from 0 to 65535.
    static SessionTarget parse(const QString& text);
};

#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/JobOffers.h"
#include "common/WireRecords.h"

// A scanner-list server on 127.0.0.1 for answers the real server never gives
// (version verdicts other than 0, any line count). Serves sessions one after
// the other until destroyed. Without offers it is a server of today's wire:
// the code after the list that is not 999 ends the session at once.
class FakeServer {
public:
    struct Script {
        std::int32_t verdict = 0;  // as it goes on the wire, named or not
        std::int32_t count = 3;    // lines announced, the empty first one included
        std::vector<std::string> names{"Scanner A", "Scanner B"};
        bool resetAfterCommand = false;  // drops the connection with a reset instead of the list
        // The answer to C_JobOffers, for a server with the job extension.
        std::optional<lq::JobOffers> offers;
    };

    // What the client sent in its last session.
    struct Received {
        lq::VersionBlock version;
        std::string token;
        std::int32_t command = 0;
        // The first code after the list, and, when the offers were answered,
        // the one after them.
        std::int32_t afterList = 0;
        std::int32_t end = 0;
    };

    explicit FakeServer(Script script);
    ~FakeServer();

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return port_; }
    int sessions() const;
    Received received() const;

private:
    void serve();

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    int sessions_ = 0;
    Received received_;
    std::thread thread_;
};

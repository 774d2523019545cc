#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "common/UniqueFd.h"

namespace lq {

class ControlTarget;

// The local control channel: a SOCK_SEQPACKET Unix socket (mode 0660) on
// which a control program switches the listeners off and on and asks their
// state, one client and one 4-byte command at a time.
class ControlPipe {
public:
    // Command codes and their log texts.
    static constexpr std::uint32_t kShutdown = 10;
    static constexpr std::uint32_t kStart = 11;
    static constexpr std::uint32_t kRestart = 13;
    static constexpr std::uint32_t kReportState = 14;

    explicit ControlPipe(ControlTarget& service);
    ~ControlPipe();
    ControlPipe(const ControlPipe&) = delete;
    ControlPipe& operator=(const ControlPipe&) = delete;

    // $LANTERNQUILL_PIPE, else /run/lanternquill/LanternquillPipe.
    static std::string DefaultPath();

    // Creates the socket at path; on failure logs the system error number and
    // returns false. A stale socket left by an ended server is replaced; one
    // that a running server answers on is not.
    bool CreateControlPipe(const std::string& path);
    // The system error number of the last failed creation; 0 after success.
    int Error() const { return error_; }

    // Starts ControlPipeThread; it runs until this object ends.
    void start();

    // One message of a client: `received` is its whole length (it may be
    // longer than the 4 bytes given). Carries out a command and returns its
    // reply; nothing for a message that is no command. `port` is the port
    // of the next Start or Restart, kept from one message to the next.
    std::optional<std::uint32_t> HandleMessage(const unsigned char* bytes, long received, std::uint16_t& port);

private:
    void ControlPipeThread();
    void serveClient(int client, std::uint16_t& port);
    bool reload(std::uint16_t& port);

    ControlTarget& service_;
    std::string path_;
    int error_ = 0;
    UniqueFd listen_;
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace lq

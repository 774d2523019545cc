#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "UniqueFd.h"

namespace lq {

class TLanternquill;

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

    explicit ControlPipe(TLanternquill& service);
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

private:
    void ControlPipeThread();
    void serveClient(int client, std::uint16_t& port);
    bool reload(std::uint16_t& port);

    TLanternquill& service_;
    std::string path_;
    int error_ = 0;
    UniqueFd listen_;
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace lq

#pragma once

#include <atomic>
#include <memory>

#include <QString>

#include "client/sessions/ScanJobHost.h"

class SessionContext;
class SessionWindow;
class Tfrm_Process;

// The host of the sessions the main window starts, which it sees only as a
// SessionWindow: every call from the worker is handed to the window's thread
// through the session's context, either posted (the session goes on) or
// called (the session waits for the answer). The page prompt's buttons reach
// the session as commands.
class WindowHost : public ScanJobHost {
public:
    WindowHost(SessionContext& ctx, SessionWindow& window, Tfrm_Process* prompt);

    // The sessions the window starts, run on the worker thread.
    void listScanners();
    void preview();
    // What the server offers, for a scan that names its scanner and so
    // runs no list.
    void askOffers();

    lq::ByteStream& connect(const std::string& host, std::uint16_t port) override;
    void disconnect() override;
    void wait(std::chrono::microseconds time) override;
    bool stopRequested() const override;
    void status(SessionStatus status, bool error) override;
    void failure(const SessionFailure& failure) override;
    void versionVerdict(lq::protocol::VersionVerdict verdict) override;

    void pageNumber(std::int32_t page) override;
    bool checkDestinationFolder() override;
    void transferProgress(std::uint64_t received, std::uint64_t announced) override;
    void fileReceived(const QString& path) override;
    int quantity() override;
    int delaySeconds() override;
    void openPrompt(bool timed) override;
    PromptCommand nextPromptCommand() override;
    void promptAnswered(bool havePage) override;
    void timedPromptPage(int pageCount) override;
    void closeTimedPrompt() override;

private:
    // The latest page number or progress; at most one is on its way to the
    // window, so a server sending faster than the window shows cannot pile
    // them up.
    struct PageNumber {
        std::atomic<std::int32_t> page{0};
        std::atomic<bool> posted{false};
    };
    struct Progress {
        std::atomic<std::uint64_t> received{0};
        std::atomic<std::uint64_t> announced{0};
        std::atomic<bool> posted{false};
    };

    SessionContext& ctx_;
    SessionWindow& window_;
    Tfrm_Process* prompt_;
    std::shared_ptr<PageNumber> pageNumber_ = std::make_shared<PageNumber>();
    std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
};

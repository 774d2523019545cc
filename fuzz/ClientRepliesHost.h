#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "client/sessions/ScanJobHost.h"
#include "common/MemoryStream.h"

// The window as a fuzzer plays it: every session the client opens reads the
// same server replies from memory; waits return at once; the page prompt is
// answered from a script; nothing else is shown.
class ClientRepliesHost : public ScanJobHost {
public:
    explicit ClientRepliesHost(std::string replies) : replies_(std::move(replies)) {}

    lq::ByteStream& connect(const std::string&, std::uint16_t) override
    {
        sessions_.push_back(std::make_unique<lq::MemoryStream>(replies_));
        return *sessions_.back();
    }
    void disconnect() override {}
    void wait(std::chrono::microseconds) override {}
    bool stopRequested() const override { return false; }
    void status(SessionStatus, bool) override {}
    void failure(const SessionFailure&) override {}
    void versionVerdict(lq::protocol::VersionVerdict) override {}
    void pageNumber(std::int32_t) override {}
    bool checkDestinationFolder() override { return true; }
    int quantity() override { return quantity_; }
    int delaySeconds() override { return 0; }
    void openPrompt(bool) override {}
    PromptCommand nextPromptCommand() override
    {
        const PromptCommand c = commands_.empty() ? PromptCommand::Cancel : commands_.front();
        if (!commands_.empty()) commands_.pop_front();
        return c;
    }
    void promptAnswered(bool) override {}
    void timedPromptPage(int) override {}
    void closeTimedPrompt() override {}

    void setQuantity(int quantity) { quantity_ = quantity; }
    void addCommand(PromptCommand command) { commands_.push_back(command); }

private:
    std::string replies_;
    std::vector<std::unique_ptr<lq::MemoryStream>> sessions_;
    std::deque<PromptCommand> commands_;
    int quantity_ = 1;
};

#pragma once

#include <string>

#include "common/ByteStream.h"

namespace lq {

// An in-memory stream: reads come from a fixed input, writes are collected.
// Reads may be limited to small pieces to exercise item boundaries.
class MemoryStream : public ByteStream {
public:
    explicit MemoryStream(std::string input = {}, std::size_t maxPiece = 0)
        : input_(std::move(input)), maxPiece_(maxPiece)
    {
    }

    std::size_t read(void* data, std::size_t n) override;
    void write(const void* data, std::size_t n) override;
    // The rest of the input is dropped; later writes fail.
    void shutdown() noexcept override;
    bool peerClosed() override { return remaining() == 0; }

    const std::string& written() const { return output_; }
    std::size_t remaining() const { return input_.size() - position_; }

private:
    std::string input_;
    std::size_t position_ = 0;
    std::size_t maxPiece_;
    std::string output_;
    bool shut_ = false;
};

}  // namespace lq

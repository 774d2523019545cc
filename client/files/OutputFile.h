#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "common/ByteStream.h"

// A received file in the destination folder: created anew (never over an
// existing file), set to its announced size in one step, written as the bytes
// arrive, and cut to what arrived when it is closed, however the transfer
// ended. Nothing of it is held in memory beyond one piece.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when a file of that name exists already. Throws SessionFailure
    // (FileCreate) when it cannot be made.
    bool create(const QString& path, std::uint64_t announced);

    // Copies the announced bytes from the stream as they come, telling
    // `progress` the bytes so far after each piece. Throws
    // lq::StreamClosedError when the stream ends first, the stream's own
    // failures, and SessionFailure (FileWrite) when the file refuses them.
    void receive(lq::ByteStream& stream, const std::function<void(std::uint64_t)>& progress = {});

    // Closes the file at the length that arrived; nothing when none is open.
    void close() noexcept;

    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    std::uint64_t announced() const { return announced_; }
    std::uint64_t received() const { return received_; }

private:
    int fd_ = -1;
    QString path_;
    std::uint64_t announced_ = 0;
    std::uint64_t received_ = 0;
};

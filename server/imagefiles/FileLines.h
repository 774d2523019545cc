#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "server/imagefiles/PageLines.h"

namespace lq {

// The first rows of a JPEG or PNG file, decoded one at a time into the
// stored rows of a page: for writing a page that was never held whole once
// more, at the height that came, from the file it was first written into.
// PNG comes back as it was written; JPEG is decoded as any reader would.
class FileLines final : public PageLines {
public:
    enum class Format { Jpeg, Png };

    // Reads file (kept open by the caller) from its start; rows: how many
    // are given (at most the file's height).
    FileLines(FILE* file, Format format, int rows);
    ~FileLines() override;
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    // The file's width and the page's depth (1, 8 or 24); 0 when the file
    // could not be read.
    int Width() const { return width_; }
    int Depth() const { return depth_; }

    int Height() const override { return failed_ ? 0 : rows_; }
    const std::uint8_t* Row(int y) override;
    bool AtStart() const override { return next_ <= 1; }
    void ReadAll() override {}
    bool Ended() const override { return true; }
    bool Failed() const override { return failed_; }
    DeviceStatus Status() const override { return failed_ ? DeviceStatus::IoError : DeviceStatus::Good; }
    std::string Failure() const override { return failure_; }

private:
    struct Decoder;

    void Fail(const std::string& text);

    std::unique_ptr<Decoder> decoder_;
    int rows_;
    int width_ = 0;
    int depth_ = 0;
    int next_ = 0;  // the row the next read gives
    std::vector<std::uint8_t> row_;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace lq

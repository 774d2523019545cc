#include "client/sessions/PreviewPicture.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// BITMAPFILEHEADER and BITMAPINFOHEADER together.
constexpr std::size_t kHead = 54;
// Rows are read in pieces of about this size, straight from the socket.
constexpr std::size_t kPiece = 256 * 1024;

std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct PlainBmp {
    int width = 0;
    int rows = 0;
    bool bottomUp = true;
    std::uint32_t offset = 0;
    std::size_t stride = 0;
};

// The layout of an uncompressed 24-bit BMP whose rows all lie within the
// file; anything else is left to Qt.
std::optional<PlainBmp> plainBmp(const unsigned char* head, std::int32_t length)
{
    if (head[0] != 'B' || head[1] != 'M') return std::nullopt;
    const std::uint32_t offset = le32(head + 10);
    const std::uint32_t infoSize = le32(head + 14);
    const auto width = static_cast<std::int32_t>(le32(head + 18));
    const auto height = static_cast<std::int32_t>(le32(head + 22));
    if (infoSize < 40 || le16(head + 26) != 1 || le16(head + 28) != 24 || le32(head + 30) != 0) return std::nullopt;
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    PlainBmp bmp;
    bmp.width = width;
    bmp.rows = height < 0 ? -height : height;
    bmp.bottomUp = height > 0;
    bmp.offset = offset;
    bmp.stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    const auto size = static_cast<std::uint64_t>(length);
    if (offset < kHead + (infoSize - 40) || offset > size) return std::nullopt;
    if (static_cast<std::uint64_t>(bmp.stride) * static_cast<std::uint64_t>(bmp.rows) > size - offset)
        return std::nullopt;
    return bmp;
}

void readAll(lq::ByteStream& stream, char* data, std::size_t n)
{
    stream.readExact(data, n, "the preview");
}

void skip(lq::ByteStream& stream, std::uint64_t n)
{
    char scratch[4096];
    while (n > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
        readAll(stream, scratch, take);
        n -= take;
    }
}

// The rest of a file whose first bytes are `head`, read whole and decoded
// by Qt. The buffer grows as the bytes come, so an announced length costs
// nothing before they do.
QImage readWhole(lq::ByteStream& stream, QByteArray data, std::int32_t length)
{
    while (data.size() < length) {
        const qsizetype have = data.size();
        const qsizetype grow =
            std::min<qsizetype>(length - have, std::max<qsizetype>(have, static_cast<qsizetype>(kPiece)));
        data.resize(have + grow);
        readAll(stream, data.data() + have, static_cast<std::size_t>(grow));
    }
    return QImage::fromData(data);
}

void toRgb32(const unsigned char* bgr, QRgb* line, int width)
{
    for (int x = 0; x < width; ++x, bgr += 3) line[x] = qRgb(bgr[2], bgr[1], bgr[0]);
}

}  // namespace

QImage readPreviewPicture(lq::ByteStream& stream, std::int32_t length)
{
    if (length <= 0) return {};
    if (static_cast<std::size_t>(length) < kHead) return readWhole(stream, {}, length);
    unsigned char head[kHead];
    readAll(stream, reinterpret_cast<char*>(head), kHead);
    const std::optional<PlainBmp> bmp = plainBmp(head, length);
    if (!bmp) return readWhole(stream, QByteArray(reinterpret_cast<const char*>(head), kHead), length);

    skip(stream, bmp->offset - kHead);
    QImage image(bmp->width, bmp->rows, QImage::Format_RGB32);
    const std::uint64_t pixels = static_cast<std::uint64_t>(bmp->stride) * bmp->rows;
    if (image.isNull()) {
        // Too large to hold: the bytes are still the session's to read.
        skip(stream, static_cast<std::uint64_t>(length) - bmp->offset);
        return {};
    }

    // Whole rows are converted as soon as they are in; a row cut by the end
    // of a read waits at the front of the buffer for its rest.
    std::vector<unsigned char> buffer(std::max(bmp->stride, kPiece / bmp->stride * bmp->stride));
    std::uint64_t left = pixels;
    std::size_t filled = 0;
    int row = 0;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - filled, left));
        const std::size_t got = stream.read(buffer.data() + filled, want);
        if (got == 0) throw lq::StreamClosedError("stream closed while reading the preview");
        filled += got;
        left -= got;
        const std::size_t whole = filled / bmp->stride;
        for (std::size_t i = 0; i < whole; ++i, ++row) {
            const int line = bmp->bottomUp ? bmp->rows - 1 - row : row;
            toRgb32(buffer.data() + i * bmp->stride, reinterpret_cast<QRgb*>(image.scanLine(line)), bmp->width);
        }
        const std::size_t used = whole * bmp->stride;
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
    }
    skip(stream, static_cast<std::uint64_t>(length) - bmp->offset - pixels);
    return image;
}

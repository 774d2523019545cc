// The preview's file turned into a picture as its bytes arrive: the server's
// BMP row by row, anything else through Qt, and never a byte more than the
// file's length taken from the session.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>

#include "client/sessions/PreviewPicture.h"
#include "common/ByteStream.h"
#include "common/MemoryStream.h"

namespace {

void put16(std::string& s, int v)
{
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& s, std::int64_t v)
{
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The colour of a test pixel: every row and column different.
QRgb colour(int x, int y)
{
    return qRgb(10 + x * 20, 200 - y * 30, (x * 7 + y * 11) & 0xff);
}

// A 24-bit BMP as the server writes it (bottom-up) or stored top-down,
// with `gap` bytes between the headers and the pixels and `tail` bytes
// after them.
std::string bmp(int width, int height, bool topDown, int gap = 0, int tail = 0)
{
    const int stride = (width * 3 + 3) & ~3;
    std::string pixels;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const QRgb c = colour(x, y);
            pixels += static_cast<char>(qBlue(c));
            pixels += static_cast<char>(qGreen(c));
            pixels += static_cast<char>(qRed(c));
        }
        pixels.append(static_cast<std::size_t>(stride - width * 3), '\0');
    }
    const int offset = 54 + gap;
    std::string s = "BM";
    put32(s, offset + static_cast<std::int64_t>(pixels.size()) + tail);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, width);
    put32(s, topDown ? -height : height);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, static_cast<std::int64_t>(pixels.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    s.append(static_cast<std::size_t>(gap), 'g');
    s += pixels;
    s.append(static_cast<std::size_t>(tail), 't');
    return s;
}

std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, colour(x, y));
    return image;
}

// Every pixel as made, and what follows the file still unread.
TEST(PreviewPicture, TheServersBmpAndOtherFilesBecomeThePicture)
{
    const QImage gray = testImage(6, 4).convertToFormat(QImage::Format_Grayscale8);
    struct Case {
        const char* name;
        std::string file;
        QImage expected;
    };
    const Case cases[] = {
        {"bottom-up, rows padded", bmp(5, 3, false), testImage(5, 3)},
        {"top-down", bmp(5, 3, true), testImage(5, 3)},
        {"pixels after a gap, bytes after them", bmp(4, 2, false, 10, 6), testImage(4, 2)},
        {"a PNG", encoded(testImage(7, 5), "PNG"), testImage(7, 5)},
        {"an 8-bit BMP with a palette", encoded(gray, "BMP"), gray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of 7 bytes cut rows and headers anywhere.
        for (const std::size_t piece : {std::size_t{0}, std::size_t{7}}) {
            lq::MemoryStream stream(c.file + "NEXT", piece);
            const QImage picture = readPreviewPicture(stream, static_cast<std::int32_t>(c.file.size()));
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), c.expected.convertToFormat(QImage::Format_RGB32));
            EXPECT_EQ(stream.remaining(), 4U);
        }
    }
    // The same bytes through Qt's own reader give the same picture.
    const std::string file = bmp(5, 3, false);
    lq::MemoryStream stream(file);
    EXPECT_EQ(readPreviewPicture(stream, static_cast<std::int32_t>(file.size())),
              QImage::fromData(QByteArray::fromStdString(file)).convertToFormat(QImage::Format_RGB32));
}

TEST(PreviewPicture, BadFilesGiveNoPictureAndShortOnesFail)
{
    // Rows that would run past the announced length are never read past
    // it: the file goes to Qt (which makes what it can of it) and the session
    // reads exactly the file.
    std::string tooShort = bmp(5, 3, false);
    tooShort.resize(tooShort.size() - 8);
    lq::MemoryStream cut(tooShort + "NEXT");
    readPreviewPicture(cut, static_cast<std::int32_t>(tooShort.size()));
    EXPECT_EQ(cut.remaining(), 4U);

    const std::string garbage(100, 'x');
    lq::MemoryStream noise(garbage);
    EXPECT_TRUE(readPreviewPicture(noise, 100).isNull());

    // The stream ends before the announced length: a failure, not a picture.
    const std::string file = bmp(5, 3, false);
    for (const std::size_t keep : {std::size_t{20}, std::size_t{60}, file.size() - 1}) {
        lq::MemoryStream ended(file.substr(0, keep));
        EXPECT_THROW(readPreviewPicture(ended, static_cast<std::int32_t>(file.size())), lq::StreamClosedError) << keep;
    }
}

}  // namespace

#pragma once

#include <cstdint>

#include <QImage>

#include "common/ByteStream.h"

// Reads a preview's file of exactly `length` bytes from the stream and
// returns its picture (null when the bytes are no picture Qt can read). The
// server's plain 24-bit BMP is turned into the picture row by row as it
// arrives, so no copy of the whole file is held and no decoding pass follows
// the last byte; any other file is read whole and handed to Qt's image
// readers. Throws StreamClosedError when the stream ends early.
QImage readPreviewPicture(lq::ByteStream& stream, std::int32_t length);

#pragma once

#include <optional>

#include <QString>

// The part of the glass a scan takes, in millimetres from the top left corner
// of the scanner's area. An empty region (no width or no height) is the whole
// page.
struct ScanRegion {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool isWhole() const { return !(width > 0) || !(height > 0); }

    // "LEFT,TOP,WIDTH,HEIGHT" in millimetres (a dot for decimals); empty when
    // the text is no such region (four numbers, none negative, width and
    // height above 0).
    static std::optional<ScanRegion> parse(const QString& text);
    // The same form; empty for the whole page.
    QString text() const;

    bool operator==(const ScanRegion&) const = default;
};

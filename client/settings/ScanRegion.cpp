/*
 * Converts a region to and from four comma-separated numbers, left, top, width and height; a
 * whole-page region has no text, and parse gives none for it.
 */
#include "client/settings/ScanRegion.h"

#include <QStringList>

#include <cmath>

namespace {

// No scanner's glass is a metre long; beyond that a number is a typing slip.
constexpr double kLargest = 10000;

}  // namespace

std::optional<ScanRegion> ScanRegion::parse(const QString& text)
{
    const QStringList parts = text.split(',');
    // Exactly four parts: "1,2,3" or "1,2,3,4,5" gives none.
    if (parts.size() != 4) return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(values[i]) || values[i] < 0 || values[i] > kLargest) return std::nullopt;
    }
    const ScanRegion region{values[0], values[1], values[2], values[3]};
    if (region.isWhole()) return std::nullopt;
    return region;
}

QString ScanRegion::text() const
{
    if (isWhole()) return {};
    // One decimal each: a region of 10, 20, 50, 30 writes "10.0,20.0,50.0,30.0".
    const auto mm = [](double v) { return QString::number(v, 'f', 1); };
    return mm(left) + "," + mm(top) + "," + mm(width) + "," + mm(height);
}

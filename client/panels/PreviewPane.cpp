/*
 * Shows a preview image fitted into the widget with its aspect kept, and maps between pane pixels
 * and millimetres on the glass from the image's size and resolution. The region, held in
 * millimetres, is painted as a dashed frame with the rest of the picture dimmed. When regions are
 * enabled, a left-button drag turns pane points into millimetres, rounds them to tenths and emits
 * regionDrawn on each move and on release. The scaled pixmap is cached and dropped on a new image
 * or a resize.
 */
#include "client/panels/PreviewPane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;
// A click without a drag draws no region.
constexpr double kSmallest = 1.0;

}  // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPane::setPreview(const QImage& image, int resolution)
{
    image_ = image;
    resolution_ = resolution;
    scaled_ = QPixmap();
    update();
}

QSizeF PreviewPane::glassSize() const
{
    if (image_.isNull() || resolution_ <= 0) return {};
    // Pixels over dots per inch give inches: 2550 x 3508 pixels at 300 dpi give 215.9 x 297.0 mm.
    return QSizeF(image_.width(), image_.height()) * kMillimetresPerInch / resolution_;
}

void PreviewPane::setRegion(const ScanRegion& region)
{
    if (region == region_) return;
    region_ = region;
    update();
}

void PreviewPane::setRegionEnabled(bool enabled)
{
    regionEnabled_ = enabled;
    setCursor(enabled ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

void PreviewPane::setPlaceholder(const QString& text)
{
    placeholder_ = text;
    update();
}

QRectF PreviewPane::pictureRect() const
{
    if (image_.isNull()) return {};
    // Four pixels less than the pane leaves a 2-pixel border on each side, and the fitted picture
    // is centred.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()) - QSizeF(4, 4), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPointF PreviewPane::toMillimetres(const QPointF& point) const
{
    const QRectF picture = pictureRect();
    const QSizeF glass = glassSize();
    if (picture.isEmpty() || glass.isEmpty()) return {};
    // Clamping makes a drag that leaves the picture stop at its edge, never beyond the glass.
    const double x = std::clamp((point.x() - picture.left()) / picture.width(), 0.0, 1.0);
    const double y = std::clamp((point.y() - picture.top()) / picture.height(), 0.0, 1.0);
    return {x * glass.width(), y * glass.height()};
}

QRectF PreviewPane::toPane(const ScanRegion& r) const
{
    const QRectF picture = pictureRect();
    const QSizeF glass = glassSize();
    // A whole region gives an empty rectangle, which paintEvent takes as nothing to draw.
    if (picture.isEmpty() || glass.isEmpty() || r.isWhole()) return {};
    // Pixels per millimetre: a 200-pixel-wide picture of a 215.9 mm glass gives about 0.93.
    const double sx = picture.width() / glass.width();
    const double sy = picture.height() / glass.height();
    return QRectF(picture.left() + r.left * sx, picture.top() + r.top * sy, r.width * sx, r.height * sy)
        .intersected(picture);
}

void PreviewPane::resizeEvent(QResizeEvent* event)
{
    scaled_ = QPixmap();
    QWidget::resizeEvent(event);
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (image_.isNull()) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
        return;
    }
    const QRectF picture = pictureRect();
    // Scaled once per size, not at every paint.
    if (scaled_.isNull() || scaled_.size() != picture.size().toSize()) {
        scaled_ =
            QPixmap::fromImage(image_.scaled(picture.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.drawPixmap(picture.topLeft(), scaled_);
    const QRectF area = toPane(region_);
    if (area.isEmpty()) return;
    // What is left out is dimmed; the region keeps its frame.
    QPainterPath outside;
    // With the path's default odd-even fill, the inner rectangle is cut out and only the part
    // outside the region is dimmed.
    outside.addRect(picture);
    outside.addRect(area);
    painter.fillPath(outside, QColor(0, 0, 0, regionEnabled_ ? 110 : 60));
    painter.setPen(QPen(regionEnabled_ ? QColor(0, 120, 215) : palette().color(QPalette::Dark), 2, Qt::DashLine));
    painter.drawRect(area);
}

void PreviewPane::mousePressEvent(QMouseEvent* event)
{
    // Drags start only with the left button, with an image, and while regions are enabled.
    if (!regionEnabled_ || image_.isNull() || event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = toMillimetres(event->position());
}

void PreviewPane::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) dragTo(event->position());
}

void PreviewPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragTo(event->position());
    dragging_ = false;
}

void PreviewPane::dragTo(const QPointF& point)
{
    const QPointF end = toMillimetres(point);
    const QRectF rect = QRectF(dragStart_, end).normalized();
    // A drag narrower or shorter than 1 mm, for example 0.6 mm wide, emits nothing and keeps the
    // earlier region.
    if (rect.width() < kSmallest || rect.height() < kSmallest) return;
    // Tenths of a millimetre, as the fields show them.
    const auto tenth = [](double v) { return std::round(v * 10) / 10; };
    // A corner at 12.34 mm becomes 12.3, matching the fields' one decimal.
    region_ = {tenth(rect.left()), tenth(rect.top()), tenth(rect.width()), tenth(rect.height())};
    update();
    // The signal fires on every move during the drag as well as on release.
    emit regionDrawn(region_);
}

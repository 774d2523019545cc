#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "client/settings/ScanRegion.h"

// The preview of the whole glass, fitted into the pane, with the region of
// the next scan drawn on it. Dragging a rectangle draws a new region when
// regions can be chosen. Without a preview the pane shows a short text.
class PreviewPane : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPane(QWidget* parent = nullptr);

    // The picture and its resolution in dots per inch; a null image clears it.
    void setPreview(const QImage& image, int resolution);
    bool hasPreview() const { return !image_.isNull(); }
    int resolution() const { return resolution_; }
    QSize pictureSize() const { return image_.size(); }
    // The size of the glass the preview shows, in millimetres.
    QSizeF glassSize() const;

    void setRegion(const ScanRegion& region);
    const ScanRegion& region() const { return region_; }
    void setRegionEnabled(bool enabled);
    void setPlaceholder(const QString& text);

    // Millimetres on the glass of a point of the pane, clamped to the glass.
    QPointF toMillimetres(const QPointF& point) const;
    // The pane's rectangle of a region.
    QRectF toPane(const ScanRegion& region) const;

signals:
    // While and after the user drags a rectangle.
    void regionDrawn(const ScanRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the picture sits in the pane.
    QRectF pictureRect() const;
    void dragTo(const QPointF& point);

    QImage image_;
    QPixmap scaled_;
    int resolution_ = 0;
    ScanRegion region_;
    bool regionEnabled_ = false;
    bool dragging_ = false;
    QPointF dragStart_;
    QString placeholder_;
};

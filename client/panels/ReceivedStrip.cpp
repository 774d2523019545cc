/*
 * Shows the pages of a job in one horizontal row of icons, one item per page or unreadable file,
 * in arrival order. Each item keeps its file path under kPathRole, so activating an item (double
 * click or Enter) and pathAt both read the path back from the item.
 */
#include "client/panels/ReceivedStrip.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

// The data slot that holds each item's full file path, read back on activation and by pathAt.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

ReceivedStrip::ReceivedStrip(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    // Hundreds of pages are laid out a batch at a time, not all at each new one.
    setLayoutMode(QListView::Batched);
    setBatchSize(64);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The icon box is three quarters as wide as it is high: with kThumbnailHeight 84 that is 63 by
    // 84 pixels.
    setIconSize(QSize(kThumbnailHeight * 3 / 4, kThumbnailHeight));
    setSpacing(2);
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit openRequested(item->data(kPathRole).toString()); });
}

void ReceivedStrip::addPage(const QString& path, int page, const QImage& thumbnail)
{
    // The caption is the item's place counted from 1, taken before it is added: with 4 items
    // already in the strip the new one reads "5". Unreadable files count as places too.
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnail)), QString::number(count() + 1));
    item->setData(kPathRole, path);
    item->setToolTip(QDir::toNativeSeparators(QFileInfo(path).fileName()) + " (" + QString::number(page) + ")");
    addItem(item);
    scrollToItem(item);
}

void ReceivedStrip::addUnreadable(const QString& path)
{
    auto* item = new QListWidgetItem(QFileInfo(path).suffix().toUpper());
    item->setData(kPathRole, path);
    item->setToolTip(QDir::toNativeSeparators(QFileInfo(path).fileName()));
    // Unlike addPage, the strip does not scroll to this item.
    addItem(item);
}

QString ReceivedStrip::pathAt(int i) const
{
    const QListWidgetItem* it = item(i);
    // An index outside the list gives an empty path.
    return it ? it->data(kPathRole).toString() : QString();
}

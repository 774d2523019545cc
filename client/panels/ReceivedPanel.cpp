/*
 * Shows received files as a strip of thumbnails and opens their folder or a file. A ThumbnailMaker
 * owned by the panel renders pages at the strip's thumbnail height and feeds each page, or a mark
 * for an unreadable file, into the strip through signals. add records the folder of each file it
 * is given and, on request, queues the file for thumbnails.
 */
#include "client/panels/ReceivedPanel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "client/files/ThumbnailMaker.h"
#include "client/panels/ReceivedStrip.h"

namespace {

constexpr int kStripHeight = ReceivedStrip::kThumbnailHeight + 38;

}  // namespace

ReceivedPanel::ReceivedPanel(QWidget* parent)
    : ChoicePanel(parent), thumbnails_(new ThumbnailMaker(ReceivedStrip::kThumbnailHeight, this))
{
    setObjectName("ReceivedPanel");
    ChoiceBindings& b = bindings_;
    gb_Received = b.control<QGroupBox>(this, "gb_Received", {"main.gb_Received.caption"});
    lst_Received = b.control<ReceivedStrip>(gb_Received, "lst_Received", {nullptr, "main.lst_Received.hint"});
    lst_Received->setFixedHeight(kStripHeight);
    btn_OpenFolder = b.control<QPushButton>(gb_Received, "btn_OpenFolder",
                                            {"main.btn_OpenFolder.caption", "main.btn_OpenFolder.hint"});
    connect(thumbnails_, &ThumbnailMaker::pageReady, lst_Received, &ReceivedStrip::addPage);
    connect(thumbnails_, &ThumbnailMaker::unreadable, lst_Received, &ReceivedStrip::addUnreadable);

    auto* received = new QHBoxLayout(gb_Received);
    setGroupMargins(received);
    received->addWidget(lst_Received, 1);
    received->addWidget(btn_OpenFolder, 0, Qt::AlignBottom);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gb_Received);
}

void ReceivedPanel::add(const QString& path, bool thumbnails)
{
    // Each added file replaces the folder, so Open folder goes to the folder of the last file
    // received.
    folder_ = QFileInfo(path).absolutePath();
    if (thumbnails) thumbnails_->add(path);
}

void ReceivedPanel::clear()
{
    thumbnails_->clear();
    // folder_ is not cleared here, so Open folder still goes to the last file's folder.
    lst_Received->clear();
}

void ReceivedPanel::connectControls()
{
    connect(btn_OpenFolder, &QPushButton::clicked, this, &ReceivedPanel::btn_OpenFolderClick);
    connect(lst_Received, &ReceivedStrip::openRequested, this, &ReceivedPanel::lst_ReceivedOpen);
}

void ReceivedPanel::btn_OpenFolderClick()
{
    // Before any file has arrived, the folder set in the choices is opened instead.
    const QString folder = folder_.isEmpty() ? host_->readChoices().folder : folder_;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void ReceivedPanel::lst_ReceivedOpen(const QString& path)
{
    // A double request on the strip opens the file in the desktop's default application for its
    // type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

#pragma once

#include <QString>

#include "client/panels/ChoicePanel.h"

class QGroupBox;
class QPushButton;
class ReceivedStrip;
class ThumbnailMaker;

// The group "Received pages": the thumbnails of what the last job received,
// made on a thread of their own, and the Open folder button.
class ReceivedPanel : public ChoicePanel {
    Q_OBJECT

public:
    explicit ReceivedPanel(QWidget* parent);

    // A received file: its folder is the one Open folder shows, and its pages
    // join the strip unless `thumbnails` is false.
    void add(const QString& path, bool thumbnails);
    // Empties the strip for the next job.
    void clear();
    // The folder of the last received file; empty before the first.
    const QString& folder() const { return folder_; }
    ThumbnailMaker& thumbnails() { return *thumbnails_; }

    // Opens the folder of the last received file, or else the chosen one.
    void btn_OpenFolderClick();
    void lst_ReceivedOpen(const QString& path);

    QGroupBox* gb_Received = nullptr;
    ReceivedStrip* lst_Received = nullptr;
    QPushButton* btn_OpenFolder = nullptr;

protected:
    void connectControls() override;

private:
    ThumbnailMaker* thumbnails_ = nullptr;
    QString folder_;
};

/*
 * Keeps a status text and an error flag and paints the text itself on a single line, in green or
 * in red for an error, cut with an ellipsis at the right when it is too wide, while the tooltip
 * holds the whole text.
 */
#include "client/panels/StatusPanel.h"

#include <QPainter>
#include <QTextDocument>

namespace {

const QColor kNormal(0, 128, 0);
const QColor kError(255, 0, 0);

}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void StatusPanel::setStatus(const QString& text, bool error)
{
    text_ = text;
    error_ = error;
    // Shown as it is: the text may hold a host name from a network answer.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    update();
}

QSize StatusPanel::sizeHint() const
{
    // The height fits one line of the font plus both frame edges and 2 pixels.
    return {QFrame::sizeHint().width(), fontMetrics().height() + 2 * frameWidth() + 2};
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(error_ ? kError : kNormal);
    // A 2-pixel left inset keeps the text off the frame.
    const QRect area = contentsRect().adjusted(2, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}

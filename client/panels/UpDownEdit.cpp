/*
 * Subclasses QAbstractSpinBox so that any typed text is accepted and never corrected, while the
 * arrows and step keys go through stepBy, which is the only code here that applies the range.
 */
#include "client/panels/UpDownEdit.h"

#include <QLineEdit>

#include <algorithm>

UpDownEdit::UpDownEdit(int minimum, int maximum, int step, int position, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), step_(step), position_(position)
{
    setText(QString::number(position));
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

void UpDownEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void UpDownEdit::stepBy(int steps)
{
    bool ok = false;
    const int typed = text().toInt(&ok);
    const int from = ok ? typed : position_;
    // Example: range 0 to 100, step 5, text "98": one step up gives 103, clamped to 100. For text
    // "abc", stepping starts from the last stepped position instead.
    position_ = std::clamp(from + steps * step_, minimum_, maximum_);
    setText(QString::number(position_));
    lineEdit()->selectAll();
}

QValidator::State UpDownEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

void UpDownEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled UpDownEdit::stepEnabled() const
{
    // Both arrows stay enabled, even at the ends of the range.
    return StepUpEnabled | StepDownEnabled;
}

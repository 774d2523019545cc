#pragma once

#include <QAbstractSpinBox>

// An edit field with up and down arrows that keeps whatever text is typed
// (readers of the field decide whether it is a number). The arrows step the
// number in the text, or the last stepped value when the text is not a number,
// within a range.
class UpDownEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    UpDownEdit(int minimum, int maximum, int step, int position, QWidget* parent = nullptr);

    void setText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int minimum_;
    int maximum_;
    int step_;
    int position_;
};

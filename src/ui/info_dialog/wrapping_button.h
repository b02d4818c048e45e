#pragma once

#include <QPushButton>

// A push button that wraps its caption onto several lines, for captions longer than the button
// is wide. Its text(), mnemonic and accessible name stay those of an ordinary button.
class WrappingButton : public QPushButton
{
public:
    WrappingButton(const QString& caption, QWidget* parent);

    // Whether the wrapped caption fits inside the button's frame with `candidate`.
    bool captionFits(const QFont& candidate) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect captionArea() const;
    int captionFlags() const;
};

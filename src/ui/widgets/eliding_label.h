#pragma once

#include <QLabel>

// A one-line label for texts that may be longer than its place, such as a path in the hint
// panel: it shows as much of the beginning and the end as fits, with "…" in the middle, where
// a plain label would cut off the end. Its text() and what a screen reader gets stay whole.
class ElidingLabel : public QLabel
{
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // The text as it is drawn in the label's present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

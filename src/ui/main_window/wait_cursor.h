#pragma once

#include <QCursor>
#include <QWidget>

// The hourglass over a window for the length of a scope, restored on every way out. It is the
// window's own pointer, not the application's, so a message box shown meanwhile keeps an arrow.
class WaitCursor
{
public:
    explicit WaitCursor(QWidget* window)
        : window_(window)
        , hadOwnCursor_(window->testAttribute(Qt::WA_SetCursor))
        , previous_(window->cursor())
    {
        window_->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (hadOwnCursor_)
            window_->setCursor(previous_);
        else
            window_->unsetCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QWidget* window_;
    bool hadOwnCursor_;
    QCursor previous_;
};

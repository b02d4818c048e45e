#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

// Keeps widgets placed as designed while their window grows beyond its designed size: each one
// keeps its designed place and size, and follows the window's right or bottom edge, or stretches
// with it, as its edges say. The window never shrinks below the design.
class EdgeAnchors
{
public:
    enum Edge {
        FollowRight = 1,
        FollowBottom = 2,
        StretchWidth = 4,
        StretchHeight = 8,
    };

    // Takes the widget's current geometry as its designed one.
    void add(QWidget* widget, int edges);
    // Places every widget for a window that is `growth` larger than designed.
    void apply(QSize growth) const;

private:
    struct Anchored
    {
        QPointer<QWidget> widget;
        QRect designed;
        int edges;
    };
    std::vector<Anchored> anchored_;
};

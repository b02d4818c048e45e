/*
 * Records each widget's geometry at add() as its designed place. apply() then rebuilds every place
 * from that record and the window's growth, so repeated calls never add up.
 */
#include "ui/widgets/edge_anchors.h"

#include <algorithm>

void EdgeAnchors::add(QWidget* widget, int edges)
{
    anchored_.push_back({widget, widget->geometry(), edges});
}

void EdgeAnchors::apply(QSize growth) const
{
    // A window smaller than designed counts as no growth, so widgets keep their designed places.
    const int wider = std::max(growth.width(), 0);
    const int taller = std::max(growth.height(), 0);
    for (const Anchored& anchored : anchored_) {
        // The QPointer turns null once its widget is destroyed, and that entry is passed over.
        if (!anchored.widget)
            continue;
        QRect place = anchored.designed;
        if (anchored.edges & FollowRight)
            place.translate(wider, 0);
        if (anchored.edges & FollowBottom)
            place.translate(0, taller);
        if (anchored.edges & StretchWidth)
            place.setWidth(place.width() + wider);
        if (anchored.edges & StretchHeight)
            place.setHeight(place.height() + taller);
        anchored.widget->setGeometry(place);
    }
}

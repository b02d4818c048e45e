#include "ui/widgets/choose_banner.h"

#include "core/program/banner_choice.h"

#include <QDateTime>
#include <QWidget>

void ChooseBanner(QWidget* makerBanner, QWidget* magazineBanner)
{
    if (showsMakerBanner(programFileTime(), QDateTime::currentDateTime())) {
        if (magazineBanner)
            magazineBanner->hide();
        return;
    }
    // The magazine's banner is designed small in a corner; it takes the maker's place.
    if (makerBanner)
        makerBanner->hide();
    if (makerBanner && magazineBanner)
        magazineBanner->setGeometry(makerBanner->geometry());
}

#pragma once

class QWidget;

// Shows one of the window's two banners, the maker's or the magazine's, by the age of the
// running program file (banner_choice.h). A missing banner is passed over.
void ChooseBanner(QWidget* makerBanner, QWidget* magazineBanner);

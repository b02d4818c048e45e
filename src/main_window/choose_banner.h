#pragma once

class QWidget;

// Shows one of the window's two banners, the children named "Image1" (the maker's) and "Image2"
// (the magazine's), by the age of the running program file.
void ChooseBanner(QWidget* window);

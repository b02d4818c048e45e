#pragma once

class QWidget;

// Opens the first help file found in the browser, or says that there is none.
void StartOnlineHilfe(QWidget* parent);

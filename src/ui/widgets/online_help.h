#pragma once

#include <QString>

class QWidget;

// Opens the first help file found beside the program in the browser, or says that there is none.
void StartOnlineHilfe(QWidget* parent);
// The same for the help below `programFolder` (ending with a separator).
void StartOnlineHilfe(QWidget* parent, const QString& programFolder);

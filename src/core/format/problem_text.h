#pragma once

#include "core/walk/problem.h"

#include <QString>
#include <QStringList>

#include <vector>

// The one German sentence for a problem, every name in it escaped so that it stays on one line
// (the invalid-name sentence keeps the line break the window's message box has always shown).
QString problemText(const Problem& problem);
QStringList problemTexts(const std::vector<Problem>& problems);

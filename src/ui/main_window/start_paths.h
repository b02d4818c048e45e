#pragma once

#include <QByteArray>
#include <QList>

class Form1;

// Takes the paths named on the command line into the window as one drop of them would be
// taken: the same walk, duplicate rule, "?" message, hints, sorting and recalculation. A path
// the file system does not know gets a message box naming it; the others are still taken.
void takeStartPaths(Form1& window, const QList<QByteArray>& paths);

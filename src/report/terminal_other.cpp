#include "report/terminal.h"

// Elsewhere the report stays silent while it works.
bool standardErrorIsTerminal()
{
    return false;
}

void holdClosedStandardStreams() {}

void setProgressLineShown(bool) {}

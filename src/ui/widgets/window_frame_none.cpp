#include "ui/widgets/window_frame.h"

// Platforms whose windows report their frame at once, or never.
void awaitWindowFrame(QWidget*) {}

#pragma once

class QWidget;

// Waits a moment, if need be, until the window manager has framed a top-level window that has
// just been shown, so that its outer size and the place of its client area inside the frame
// are known. Placing a window before that puts its client area where the frame belongs.
// Returns at once where no frame is coming: offscreen, without a window manager, or where the
// platform cannot tell.
void awaitWindowFrame(QWidget* window);

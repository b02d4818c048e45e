#pragma once

// The window is a program of its own beside this one (`ladeuhr-fenster`), so that the report,
// the help and the version never load a widget or graphics library. Replaces this process with
// it, with the same arguments: the window gets this process's id, its standard streams and its
// argv[0], from which Qt names the window's class. Returns only when it could not be started,
// with the exit code after a German message on standard error.
int handOverToWindow(char* argv[]);

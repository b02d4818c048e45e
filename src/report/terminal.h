#pragma once

// Whether standard error is a terminal a person watches; the progress line is only for them.
bool standardErrorIsTerminal();

// Gives each standard stream that was closed at start (`ladeuhr --report ... >&-`) a descriptor
// that cannot be written, so that no file the program opens later takes its number and
// receives its output, and a write to it fails as it should.
void holdClosedStandardStreams();

// While the walk's progress line stands on the terminal, an interrupt (Ctrl-C), a hang-up or a
// termination clears it before the program ends, so the shell's prompt starts on a clean line.
void setProgressLineShown(bool shown);

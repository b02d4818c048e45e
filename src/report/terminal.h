#pragma once

// Whether standard error is a terminal a person watches; the progress line is only for them.
bool standardErrorIsTerminal();

#pragma once

// Hands memory that the program has freed back to the system. The C library keeps freed blocks
// for reuse, so after a list of a million rows is emptied the program would otherwise stay as
// large as it was at its peak.
void giveBackFreedMemory();

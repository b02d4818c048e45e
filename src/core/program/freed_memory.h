#pragma once

// Hands memory that the program has freed back to the system. The C library keeps freed blocks
// for reuse, so after a list of a million rows is emptied the program would otherwise stay as
// large as it was at its peak.
void giveBackFreedMemory();

// Lets every thread allocate from the one heap that giveBackFreedMemory() empties. The threads
// that read the disk for the window would otherwise get heaps of their own, whose freed pages
// stay with the process after the list is cleared (some nine megabytes after 100,000 rows).
// Called once, before any thread starts.
void shareOneHeapAmongThreads();

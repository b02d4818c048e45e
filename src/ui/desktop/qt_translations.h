#pragma once

class QCoreApplication;

// Loads Qt's own German texts (standard buttons, the scroll bars' context menu) where the system
// has them, so that they match the program's German interface whatever the user's locale.
// Without them Qt's texts stay English. Returns whether they were loaded.
bool installQtTranslations(QCoreApplication& application);

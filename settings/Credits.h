#pragma once

#include <QString>

// The credits document that ships inside the program: what it is built with, for the about window and pane.
class Credits
{
public:
    // Its HTML; empty when it cannot be read.
    static QString html();
    // A copy on disk, where a browser can open it; empty when it cannot be made.
    static QString writeToTemporaryFile();
};

#pragma once

#include <QString>

// The page a connection test uploads: the resource "test-connection" of type "html".
class TestConnectionPage
{
public:
    // Writes the page to a new rw-r--r-- file in the process's temporary folder and returns its path, so that a
    // transport can send it like any other file; empty when it cannot be written. The caller removes it.
    static QString writeToTemporaryFile();
};

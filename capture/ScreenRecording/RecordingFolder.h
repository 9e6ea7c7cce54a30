#pragma once

#include <QString>

// The private folder one recording is made in: the movie and what ffmpeg writes while converting it stay where no
// other program can have put a name first, until the result is moved out. Removed with all it holds with the object.
class RecordingFolder
{
public:
    RecordingFolder();
    ~RecordingFolder();
    RecordingFolder(const RecordingFolder &) = delete;
    RecordingFolder &operator=(const RecordingFolder &) = delete;

    // With a trailing "/"; empty when the folder could not be made.
    QString path() const { return m_path; }
    QString error() const { return m_error; }

    // Moves a file out of the folder to destination in one step, replacing what is there; a link at destination is
    // replaced, never written through. Returns the error, empty on success.
    static QString moveOut(const QString &file, const QString &destination);

private:
    QString m_path;
    QString m_error;
};

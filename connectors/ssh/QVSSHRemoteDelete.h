#pragma once

#include "connectors/ssh/QVSSHError.h"

#include <QString>

class QVSFTPChannel;

// Removes an earlier upload from the server: its file, or its landing-page folder with the files in it. Only a
// path directly inside the connection's folder is touched, whatever the history record names.
class QVSSHRemoteDelete
{
public:
    QVSSHRemoteDelete(QVSFTPChannel &sftp, const QString &folder);

    // uploadedTo normalised ("//" and "." dropped) when it names an entry directly inside folder; empty otherwise
    // (a ".." anywhere, another folder, the folder itself).
    static QString ownPath(const QString &folder, const QString &uploadedTo);

    bool remove(const QString &uploadedTo);
    const QVSSHError &error() const { return m_error; }

private:
    bool removeFolder(const QString &path);

    QVSFTPChannel &m_sftp;
    QString m_folder;
    QVSSHError m_error;
};

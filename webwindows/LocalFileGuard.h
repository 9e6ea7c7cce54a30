#pragma once

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

// Lets a page load local files only from the folders it was given (its base folder, where its images are), so that
// a page's scripts cannot read the user's other files.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void allow(const QString &folder);
    // From now on nothing but the page itself loads: no address outside this computer either.
    void blockRemote();
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QStringList m_folders;
    bool m_blockRemote = false;
};

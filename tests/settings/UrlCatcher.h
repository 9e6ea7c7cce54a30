#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Catches the addresses the code under test opens with the desktop, for one scheme, instead of opening them.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit UrlCatcher(const QString &scheme);
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url);

private:
    QString m_scheme;
};

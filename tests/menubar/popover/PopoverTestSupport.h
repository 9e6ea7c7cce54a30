#pragma once

#include "core/app/QVWindowController.h"
#include "core/app/UploadStarter.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

// Drops on the popover host start nothing here.
class NoUploads : public UploadStarter
{
public:
    void upload(const Item &) override {}
    void shorten(const QString &, bool) override {}
    QString randomName(int) override { return {}; }
};

// Receives the links that would open in the browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;

    QList<QUrl> urls;
    std::function<void()> onOpen;

public slots:
    void open(const QUrl &url);
};

// A window the application delegate opens; records each showing and section.
class RecordingWindow : public QVWindowController
{
public:
    RecordingWindow(QStringList &events, QString name) : m_events(events), m_name(std::move(name)) {}
    void showWindow() override { m_events << "window:" + m_name; }
    void showSection(const char *section) override { m_events << "section:" + QString::fromLatin1(section); }

private:
    QStringList &m_events;
    QString m_name;
};

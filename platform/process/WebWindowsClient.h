#pragma once

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QHash>
#include <QTimer>

#include <functional>

// Talks to the web-windows program, which shows editor and web windows in a process of their own (see
// WebWindowsProtocol.h). The program is started when the first window opens and ended when the last one closes;
// one that does not answer in time, or ends while windows are open, closes them and reports a failure.
class WebWindowsClient : public QObject
{
    Q_OBJECT
public:
    // Where the program is; set once at start-up.
    static void setProgram(const QString &path);
    static QString program();

    // Every client's windows out of sight, and back as they were; main thread only. `hidden` runs once each running
    // program has said its windows are gone (at once when none runs; after a while when one does not answer),
    // unless `context` is gone by then.
    static void hideAllWindows(QObject *context, std::function<void()> hidden);
    static void showAllWindows();
    // The running programs, whose windows a desktop that hides them itself is asked to hide.
    static QList<qint64> processIds();

    explicit WebWindowsClient(QObject *parent = nullptr);
    ~WebWindowsClient() override;

    // options: the fields of the "open" command (title, text, language, html, note, saveTitle, cancelTitle...).
    void open(const QString &window, const QJsonObject &options);
    void showPreview(const QString &window, const QString &html);
    void close(const QString &window);
    void requestPageHtml(const QString &window);
    bool isOpen(const QString &window) const;
    bool isRunning() const;

    void setStartTimeout(int milliseconds);

signals:
    void edited(const QString &window, const QString &text);
    void saved(const QString &window, const QString &text);
    void closed(const QString &window);
    void previewLoaded(const QString &window, bool ok);
    void pageHtml(const QString &window, const QString &html);
    // An event of a window's own kind, with all its fields.
    void windowEvent(const QString &window, const QJsonObject &event);
    void failed(const QString &message);

private:
    void start();
    void send(const QJsonObject &command);
    void readEvents();
    void handle(const QJsonObject &event);
    void stopAfterLastWindow();
    void stop();
    void fail(const QString &message);
    // This program shows nothing any more: it said so after "hide", or it ended.
    void answeredHide() const;

    QProcess *m_process = nullptr;
    QByteArray m_pending;
    QString windowOf(const QString &instance) const;

    // By the caller's id, the id the program knows the window by: each opening gets its own, so that what the
    // program says about a window closed before is not taken for a new one of the same id.
    QHash<QString, QString> m_windows;
    quint64 m_openings = 0;
    QTimer m_startTimer;
};

#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QProcess;

// One run of an external program, never through a shell: each argument stays one argument, whatever it holds.
// The program gets a time limit after which it is killed; its standard output is collected or written to a file,
// its error output is collected apart, so a tool's warnings never mix with the output it is read for. The answer
// comes on the main thread, once. A run that is aborted, replaced by the next start or destroyed with this object is
// killed and never answers.
class ChildProcess : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool succeeded = false;  // ran to its end with exit status 0
        bool timedOut = false;
        int exitCode = -1;
        QByteArray output;       // standard output; empty when it went to a file
        QByteArray errorOutput;  // error output
        QString error;           // why it did not run or end, for the log

        // Both outputs and the error, for the log.
        QString summary() const;
    };
    using Finished = std::function<void(const Result &result)>;

    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // outputFile: where the standard output goes instead of being collected (created or truncated).
    void start(const QString &program, const QStringList &arguments, int timeoutMs, Finished finished,
               const QString &outputFile = {});
    void abort();
    bool isRunning() const;
    // The environment of the runs started from now on, instead of this process's own.
    void setEnvironment(const QProcessEnvironment &environment);

private:
    void end(Result result);
    void release();

    std::unique_ptr<QProcess> m_process;
    QTimer m_timeLimit;
    Finished m_finished;
    std::optional<QProcessEnvironment> m_environment;
};

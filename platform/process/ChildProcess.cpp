/*
 * Runs one QProcess at a time and turns each way a run can end (normal exit, failure to start, or
 * the timer) into one Result for the stored callback, through end. end and abort both empty
 * m_finished before release, so only the first event answers. release disconnects the process from
 * this object, so later signals from a dying process reach nothing.
 */
#include "platform/process/ChildProcess.h"

#include <QProcess>

QString ChildProcess::Result::summary() const
{
    // Empty parts are dropped to avoid doubled spaces: output "ok\n" with error "x ended with
    // status 1" gives "ok x ended with status 1".
    QStringList parts{QString::fromUtf8(output).trimmed(), QString::fromUtf8(errorOutput).trimmed(), error};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

ChildProcess::ChildProcess(QObject *parent) : QObject(parent)
{
    m_timeLimit.setSingleShot(true);
    // release stops this timer, so it fires only while a run is live.
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        Result result;
        result.timedOut = true;
        result.output = m_process->readAllStandardOutput();
        result.errorOutput = m_process->readAllStandardError();
        result.error = QStringLiteral("%1 did not end in time and was stopped").arg(m_process->program());
        end(std::move(result));
    });
}

ChildProcess::~ChildProcess()
{
    abort();
}

void ChildProcess::start(const QString &program, const QStringList &arguments, int timeoutMs, Finished finished,
                         const QString &outputFile)
{
    // An earlier run is killed and its callback dropped without being called.
    abort();
    m_finished = std::move(finished);
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    if (m_environment)
        m_process->setProcessEnvironment(*m_environment);
    // Standard input is the null device, so a program that reads input sees end-of-file instead of
    // waiting.
    m_process->setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty())
        m_process->setStandardOutputFile(outputFile);
    QProcess *process = m_process.get();
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        Result result;
        result.exitCode = exitCode;
        result.succeeded = status == QProcess::NormalExit && exitCode == 0;
        result.output = process->readAllStandardOutput();
        result.errorOutput = process->readAllStandardError();
        if (status != QProcess::NormalExit)
            result.error = QStringLiteral("%1 crashed").arg(process->program());
        else if (exitCode != 0)
            result.error = QStringLiteral("%1 ended with status %2").arg(process->program()).arg(exitCode);
        end(std::move(result));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors are left to finished or to the timer; only a failure to start ends the run
        // here.
        if (error != QProcess::FailedToStart)
            return;
        Result result;
        result.error = QStringLiteral("%1 could not be started: %2").arg(process->program(), process->errorString());
        end(std::move(result));
    });
    m_timeLimit.start(timeoutMs);
    m_process->start();
}

void ChildProcess::abort()
{
    m_finished = {};
    release();
}

bool ChildProcess::isRunning() const
{
    return m_process != nullptr;
}

void ChildProcess::setEnvironment(const QProcessEnvironment &environment)
{
    m_environment = environment;
}

void ChildProcess::end(Result result)
{
    // Moved out before release, so the callback may start a new run on this object.
    const Finished finished = std::move(m_finished);
    m_finished = {};
    release();
    if (finished)
        finished(result);
}

// Called from the process's own signals too, so the object goes later; a program still running is killed first.
void ChildProcess::release()
{
    m_timeLimit.stop();
    if (!m_process)
        return;
    QProcess *process = m_process.release();
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        // Blocks until the killed program has ended, so no process outlives the run.
        process->waitForFinished();
    }
    // Deleted later because release may run inside one of this process's own signals.
    process->deleteLater();
}

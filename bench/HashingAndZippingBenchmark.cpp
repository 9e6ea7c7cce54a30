// Hashing and zipping of large local items, each next to the standard tool on the same input in the same run:
// `openssl dgst -sha256` for hashing (goal: no slower) and `zip -r -6` for zipping (goal: within 1.1x).
#include "platform/Crypto.h"
#include "upload/FolderArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 hashedFileSize = 512 * mebibyte;
constexpr qint64 zippedFileSize = 16 * mebibyte;
constexpr int textFiles = 5;
constexpr int randomFiles = 3;
constexpr int iterations = 5;

const char *const hashOurs = "hash/ferrywing";
const char *const hashTool = "hash/openssl-dgst-sha256";
const char *const zipOurs = "zip/ferrywing";
const char *const zipTool = "zip/zip-r-6";

// Text-like data compresses about as well as documents do; random data not at all.
QByteArray generate(qint64 size, bool textLike, std::mt19937 &random)
{
    static const QList<QByteArray> words = {"upload ",  "link ", "ferry ",      "wing ",       "folder ",
                                            "archive ", "the ",  "a ",          "connection ", "server\n",
                                            "file ",    "name ", "screenshot ", "42 ",         "2024 "};
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) {
        if (textLike) {
            data.append(words[random() % words.size()]);
        } else {
            const quint32 value = random();
            data.append(reinterpret_cast<const char *>(&value), sizeof value);
        }
    }
    data.truncate(size);
    return data;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

struct Inputs
{
    QTemporaryDir root;
    QString hashedFile;
    QString folder;

    Inputs()
    {
        std::mt19937 random(2024);
        hashedFile = root.filePath("large.bin");
        writeFile(hashedFile, generate(hashedFileSize, false, random));
        folder = root.filePath("folder");
        QDir().mkpath(folder);
        for (int i = 0; i < textFiles + randomFiles; ++i)
            writeFile(QStringLiteral("%1/part-%2").arg(folder).arg(i), generate(zippedFileSize, i < textFiles, random));
    }
};

Inputs &inputs()
{
    static Inputs created;
    return created;
}

void runTool(const QString &program, const QStringList &arguments, const QString &workingFolder = {})
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    process.readAllStandardOutput();
}

void hashWithFerrywing(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypto::fileDigest(Crypto::Algorithm::Sha256, inputs().hashedFile));
    state.SetBytesProcessed(state.iterations() * hashedFileSize);
}

void hashWithOpenssl(benchmark::State &state)
{
    for (auto _ : state)
        runTool(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), inputs().hashedFile});
    state.SetBytesProcessed(state.iterations() * hashedFileSize);
}

QString archivePath()
{
    return inputs().root.filePath("folder.zip");
}

void zipWithFerrywing(benchmark::State &state)
{
    for (auto _ : state) {
        QFile::remove(archivePath());
        FolderArchive::zipTo(inputs().folder, archivePath());
    }
    state.SetBytesProcessed(state.iterations() * (textFiles + randomFiles) * zippedFileSize);
}

void zipWithZip(benchmark::State &state)
{
    for (auto _ : state) {
        // zip adds to an existing archive, so every run starts without one.
        QFile::remove(archivePath());
        runTool(
            QStringLiteral("zip"),
            {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), archivePath(), QStringLiteral("folder")},
            inputs().root.path());
    }
    state.SetBytesProcessed(state.iterations() * (textFiles + randomFiles) * zippedFileSize);
}

// The standard tools run in other processes, so wall-clock time is what compares.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void printRatio(const char *ours, const char *tool, const char *command, double goal) const
    {
        if (!m_seconds.count(ours) || !m_seconds.count(tool))
            return;
        const double ratio = m_seconds.at(ours) / m_seconds.at(tool);
        std::printf("%s / `%s` = %.3f (goal <= %.2f: %s)\n", ours, command, ratio, goal,
                    ratio <= goal ? "met" : "missed");
    }

private:
    std::map<std::string, double> m_seconds;
};

}

BENCHMARK(hashWithFerrywing)->Name(hashOurs)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hashWithOpenssl)->Name(hashTool)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(zipWithFerrywing)->Name(zipOurs)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(zipWithZip)->Name(zipTool)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    inputs();
    // One untimed pass each puts the inputs in the page cache for every contender alike.
    Crypto::fileDigest(Crypto::Algorithm::Sha256, inputs().hashedFile);
    FolderArchive::zipTo(inputs().folder, archivePath());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(hashOurs, hashTool, "openssl dgst -sha256", 1.0);
    reporter.printRatio(zipOurs, zipTool, "zip -r -6", 1.1);
    benchmark::Shutdown();
    return 0;
}

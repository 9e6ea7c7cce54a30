// Hashing and zipping of large local items, each next to the standard tool on the same input in the same run:
// `openssl dgst -sha256` for hashing (goal: no slower) and `zip -r -6` for zipping (goal: within 1.1x). Then the
// file's hash against OpenSSL hashing the same bytes already in memory, in alternating rounds (goal: at least
// 1,450 MiB/s, about 0.93x of memory).
#include "platform/security/Crypto.h"
#include "upload/items/FolderArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
// Each hashing pass reads this whole file, and every MiB/s figure below divides this size by the
// time taken.
constexpr qint64 hashedFileSize = 512 * mebibyte;
// Eight folder files of this size make 8 × 16 = 128 MiB per zip pass.
constexpr qint64 zippedFileSize = 16 * mebibyte;
constexpr int textFiles = 5;
constexpr int randomFiles = 3;
constexpr int iterations = 5;
// An odd count, so the median in spread is the middle figure itself.
constexpr int alternatingRounds = 9;

// These strings are both the registered benchmark names and the keys RatioReporter looks up, so
// they must stay identical.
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
    // Text-like data appends whole words, so the last word may run past size. The truncate below
    // cuts the data back to exactly size bytes.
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

// A failed write is only reported. The benchmark goes on with whatever was written.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Holds the temporary folder with all inputs. QTemporaryDir removes the folder when this object is
// destroyed at program exit.
struct Inputs
{
    QTemporaryDir root;
    QString hashedFile;
    QString folder;

    Inputs()
    {
        // A fixed seed makes every run write the same bytes. The large file draws first and the
        // folder files draw in order, so reordering these calls changes the contents.
        std::mt19937 random(2024);
        hashedFile = root.filePath("large.bin");
        writeFile(hashedFile, generate(hashedFileSize, false, random));
        folder = root.filePath("folder");
        QDir().mkpath(folder);
        // The first textFiles parts are text-like and the last randomFiles parts are random.
        for (int i = 0; i < textFiles + randomFiles; ++i)
            writeFile(QStringLiteral("%1/part-%2").arg(folder).arg(i), generate(zippedFileSize, i < textFiles, random));
    }
};

// Built on first call. main calls it before any timing, so writing the inputs is never measured.
Inputs &inputs()
{
    static Inputs created;
    return created;
}

// Waits without a timeout. A failing tool is only reported. An empty working folder leaves
// QProcess in the current one.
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
    // The iteration count times the file size lets Google Benchmark report throughput comparable
    // with the tool's.
    state.SetBytesProcessed(state.iterations() * hashedFileSize);
}

void hashWithOpenssl(benchmark::State &state)
{
    // Each timed run includes starting the openssl process.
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
        // Removing the archive first gives both zip contenders the same starting state.
        QFile::remove(archivePath());
        FolderArchive::zipTo(inputs().folder, archivePath());
    }
    // With 5 iterations, this is 5 × 8 × 16 MiB = 640 MiB.
    state.SetBytesProcessed(state.iterations() * (textFiles + randomFiles) * zippedFileSize);
}

void zipWithZip(benchmark::State &state)
{
    for (auto _ : state) {
        // zip adds to an existing archive, so every run starts without one.
        QFile::remove(archivePath());
        // Running from the root with the relative "folder" makes every entry in the archive start
        // with folder/.
        runTool(
            QStringLiteral("zip"),
            {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), archivePath(), QStringLiteral("folder")},
            inputs().root.path());
    }
    state.SetBytesProcessed(state.iterations() * (textFiles + randomFiles) * zippedFileSize);
}

double mebibytesPerSecond(const std::function<void()> &hash)
{
    QElapsedTimer timer;
    timer.start();
    hash();
    // For example, 512 MiB hashed in 0.35 s gives about 1,463 MiB/s.
    return double(hashedFileSize) / mebibyte / (double(timer.nsecsElapsed()) / 1e9);
}

// Takes the figures by value, so sorting leaves the caller's vector as it was. Needs at least one
// figure: for {3, 1, 2} it returns "1.000/2.000/3.000".
std::string spread(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    const size_t middle = figures.size() / 2;
    const double median = figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f/%.3f/%.3f", figures.front(), median, figures.back());
    return text;
}

// Reading each piece, then hashing it, on one thread: what the file's hash does without the overlap.
void hashReadThenHash()
{
    QFile file(inputs().hashedFile);
    // Unbuffered skips QFile's own buffer, so each 1 MiB read lands straight in piece.
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    Crypto::Digest digest(Crypto::Algorithm::Sha256);
    QByteArray piece(mebibyte, Qt::Uninitialized);
    qint64 read = 0;
    // read returns 0 at the end and -1 on error, and both end the loop.
    while ((read = file.read(piece.data(), piece.size())) > 0)
        digest.add(piece.constData(), read);
    digest.result();
}

// The rounds alternate, so all sides share the machine's load of the moment; the ratios are taken per round.
void compareHashingWithMemory()
{
    QFile file(inputs().hashedFile);
    file.open(QIODevice::ReadOnly);
    // The whole file is read once before the rounds, so the memory side never times reading.
    const QByteArray bytes = file.readAll();
    std::vector<double> ours, sequential, memory, toMemory, toSequential;
    for (int round = 0; round < alternatingRounds; ++round) {
        ours.push_back(mebibytesPerSecond([] { Crypto::fileDigest(Crypto::Algorithm::Sha256, inputs().hashedFile); }));
        sequential.push_back(mebibytesPerSecond(hashReadThenHash));
        memory.push_back(mebibytesPerSecond([&bytes] { Crypto::digest(Crypto::Algorithm::Sha256, bytes); }));
        // Ratios are taken within a round rather than between medians, so each one compares runs
        // made under the same load.
        toMemory.push_back(ours.back() / memory.back());
        toSequential.push_back(ours.back() / sequential.back());
    }
    std::printf("MiB/s, min/median/max of %d alternating rounds\n", alternatingRounds);
    std::printf("SHA-256 of the file:               %s (goal >= 1,450 at the median)\n", spread(ours).c_str());
    std::printf("read, then hash, on one thread:    %s\n", spread(sequential).c_str());
    std::printf("OpenSSL over the bytes in memory:  %s\n", spread(memory).c_str());
    std::printf("file / memory, per round:          %s\n", spread(toMemory).c_str());
    std::printf("file / read-then-hash, per round:  %s\n", spread(toSequential).c_str());
}

// The standard tools run in other processes, so wall-clock time is what compares.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Records each run's adjusted real time, in the milliseconds set on registration, under the
    // name given by Name(). Only the ratio of two such times is used.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    // If either benchmark did not run, for instance when a filter left it out, nothing is printed.
    // The ratio is ours over the tool's, so lower is better.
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

// UseRealTime makes wall-clock time the measure, which counts the work done in child processes.
BENCHMARK(hashWithFerrywing)->Name(hashOurs)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hashWithOpenssl)->Name(hashTool)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(zipWithFerrywing)->Name(zipOurs)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(zipWithZip)->Name(zipTool)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds all inputs before benchmarking starts.
    inputs();
    // One untimed pass each puts the inputs in the page cache for every contender alike.
    Crypto::fileDigest(Crypto::Algorithm::Sha256, inputs().hashedFile);
    FolderArchive::zipTo(inputs().folder, archivePath());
    RatioReporter reporter;
    // Passing the reporter lets it record every run's time for printRatio.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(hashOurs, hashTool, "openssl dgst -sha256", 1.0);
    reporter.printRatio(zipOurs, zipTool, "zip -r -6", 1.1);
    // The memory comparison runs after the benchmarks, with the page cache already warm.
    compareHashingWithMemory();
    benchmark::Shutdown();
    return 0;
}

/*
 * Puts two fake command-line tools and a test picture into a private folder that searchPath places
 * first on PATH. The info tool looks up the name for a UDID in the names file set by setNames;
 * each run of the screenshot tool takes the next line of the plan set by setPlan and records its
 * run, arguments and process id in the folder. screenshotRuns and lastPid read those records back,
 * and setPlan clears them so counting starts again.
 */
#include "tests/capture/phone/FakeIosTools.h"

#include "tests/support/TestFiles.h"

#include <QFile>

namespace {

// $2 is the UDID after -u; the lookup needs it followed by a tab, as setNames writes, and the
// warning goes to error output on every run.
const QByteArray ideviceinfo = R"(#!/bin/sh
# ideviceinfo -u UDID -k DeviceName; like the real one, it may warn on its error output
dir=$(dirname "$0")
echo "WARNING: the pairing record of $2 is outdated" >&2
grep -F -- "$2	" "$dir/names" | cut -f2
)";

// A run counts itself, keeps its arguments (one a line, a blank line after each run) and does its step of the plan.
const QByteArray idevicescreenshot = R"(#!/bin/sh
# idevicescreenshot -u UDID FILE
dir=$(dirname "$0")
echo run >> "$dir/runs"
printf '%s\n' "$@" "" >> "$dir/arguments"
echo $$ > "$dir/pid"
step=$(sed -n "$(wc -l < "$dir/runs")p" "$dir/plan")
case "$step" in
tiff) cp "$dir/picture.tiff" "$3" ;;
png) cp "$dir/picture.png" "$3" ;;
text) echo "Screenshot saved to $3" > "$3" ;;
fail) echo "Could not get screenshot!" >&2; exit 1 ;;
disk-image)
  echo "Could not start screenshotr service! Remember that you have to mount the Developer disk image" \
    "on your device if you want to use the screenshotr service." >&2
  exit 1 ;;
hang) sleep 10.5; cp "$dir/picture.tiff" "$3" ;;
esac
)";

}

// Both the TIFF and the PNG come from the same picture, so either plan step delivers the same
// pixels.
FakeIosTools::FakeIosTools(const QImage &picture)
{
    writeScript("ideviceinfo", ideviceinfo);
    writeScript("idevicescreenshot", idevicescreenshot);
    picture.save(path("picture.tiff"), "tiff");
    picture.save(path("picture.png"), "png");
    setNames({});
    setPlan({});
}

QByteArray FakeIosTools::searchPath() const
{
    // The folder comes first, so these scripts shadow any real tools of the same names.
    return m_folder.path().toUtf8() + ':' + qgetenv("PATH");
}

// One "UDID, tab, name" line per entry, in the map's key order.
void FakeIosTools::setNames(const QMap<QString, QString> &namesByUdid)
{
    QByteArray lines;
    for (auto name = namesByUdid.cbegin(); name != namesByUdid.cend(); ++name)
        lines += name.key().toUtf8() + '\t' + name.value().toUtf8() + '\n';
    TestFiles::write(path("names"), lines);
}

void FakeIosTools::setPlan(const QStringList &steps)
{
    // The trailing newline lets the last step be read; run number N takes line N, and a run beyond
    // the plan gets no step, so it copies nothing and exits without error.
    TestFiles::write(path("plan"), steps.join(QLatin1Char('\n')).toUtf8() + '\n');
    QFile::remove(path("runs"));
    QFile::remove(path("arguments"));
}

QList<QStringList> FakeIosTools::screenshotRuns() const
{
    QFile file(path("arguments"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> runs;
    QStringList run;
    // A blank line ends a run; lines after the last blank line are not returned.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            run << QString::fromUtf8(line);
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    return runs;
}

qint64 FakeIosTools::lastPid() const
{
    QFile file(path("pid"));
    // 0 when no run has written a pid yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

QString FakeIosTools::path(const char *name) const
{
    return m_folder.filePath(QString::fromLatin1(name));
}

void FakeIosTools::writeScript(const char *name, const QByteArray &body) const
{
    TestFiles::write(path(name), body);
    // Only the owner may read, write and run the script.
    QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

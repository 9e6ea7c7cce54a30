// What the drop-zone run needs besides the program:
//   dropzone_e2e_helper settings SETTINGS_FILE POSITION SIZE   switches the zone on at POSITION and SIZE
//   dropzone_e2e_helper drag-files FILE                         a window that drags FILE when pressed
//   dropzone_e2e_helper drag-text                               a window that drags rich text when pressed
// Each drag prints "dragging" once it runs, and "accepted" each time a window under the pointer takes it.

#include "platform/plist/UserDefaults.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

// Starts its drag at the press, so that a pressed and moved pointer is all a test needs.
class DragSource : public QWidget
{
public:
    explicit DragSource(std::function<QMimeData *()> data) : m_data(std::move(data))
    {
        setWindowTitle(QStringLiteral("Drag source"));
        setGeometry(100, 300, 200, 200);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        drag->setMimeData(m_data());
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            if (action != Qt::IgnoreAction)
                say("accepted");
        });
        // Runs inside the drag's own loop, so the drag has taken the selection by then.
        QTimer::singleShot(0, this, [] { say("dragging"); });
        drag->exec(Qt::CopyAction);
    }

private:
    std::function<QMimeData *()> m_data;
};

int usage()
{
    std::fputs("usage: dropzone_e2e_helper settings FILE POSITION SIZE | drag-files FILE | drag-text\n", stderr);
    return 2;
}

}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 4 && arguments.at(0) == QLatin1String("settings")) {
        UserDefaults defaults(arguments.at(1));
        defaults.setObject(QStringLiteral("zone"), true);
        defaults.setObject(QStringLiteral("zonePosition"), arguments.at(2).toLongLong());
        defaults.setObject(QStringLiteral("zoneSize"), arguments.at(3).toLongLong());
        return defaults.synchronize() ? 0 : 1;
    }
    std::function<QMimeData *()> data;
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("drag-files")) {
        const QString file = arguments.at(1);
        data = [file] {
            auto *files = new QMimeData;
            files->setUrls({QUrl::fromLocalFile(file)});
            return files;
        };
    } else if (arguments.size() == 1 && arguments.at(0) == QLatin1String("drag-text")) {
        data = [] {
            auto *text = new QMimeData;
            text->setText(QStringLiteral("plain words"));
            text->setHtml(QStringLiteral("<b>plain words</b>"));
            return text;
        };
    } else {
        return usage();
    }
    DragSource source(data);
    source.show();
    return application.exec();
}

#include "platform/desktop/SwayWindows.h"

#include "platform/desktop/SwayIpc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

const QString scratchpadWorkspace = QStringLiteral("__i3_scratch");

struct View
{
    qint64 id;
    qint64 processId;
    QString workspace;
    bool floating;
};

// Every window below the node, tiled ones and floating ones each in the order sway keeps them: a workspace's
// floating windows from the bottom up.
void collectViews(const QJsonObject &node, QString workspace, bool floating, QList<View> &views)
{
    if (node.value(QStringLiteral("type")).toString() == QStringLiteral("workspace"))
        workspace = node.value(QStringLiteral("name")).toString();
    if (node.contains(QStringLiteral("pid")))
        views.append({node.value(QStringLiteral("id")).toInteger(), node.value(QStringLiteral("pid")).toInteger(),
                      workspace, floating});
    for (const QJsonValue child : node.value(QStringLiteral("nodes")).toArray())
        collectViews(child.toObject(), workspace, floating, views);
    for (const QJsonValue child : node.value(QStringLiteral("floating_nodes")).toArray())
        collectViews(child.toObject(), workspace, true, views);
}

QList<View> views()
{
    QList<View> found;
    collectViews(SwayIpc::request(SwayIpc::Message::GetTree).object(), {}, false, found);
    return found;
}

QString quoted(QString text)
{
    return QLatin1Char('"')
           + text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""))
           + QLatin1Char('"');
}

QString focusWorkspace(const QString &name)
{
    return QStringLiteral("workspace --no-auto-back-and-forth ") + quoted(name);
}

// The commands that show again the workspaces shown now, the focused one last.
QStringList workspacesAsShown()
{
    QStringList commands;
    QString focused;
    for (const QJsonValue workspace : SwayIpc::request(SwayIpc::Message::GetWorkspaces).array()) {
        const QString name = workspace[QStringLiteral("name")].toString();
        if (workspace[QStringLiteral("focused")].toBool())
            focused = name;
        else if (workspace[QStringLiteral("visible")].toBool())
            commands.append(focusWorkspace(name));
    }
    if (!focused.isEmpty())
        commands.append(focusWorkspace(focused));
    return commands;
}

void run(const QStringList &commands)
{
    if (!commands.isEmpty())
        SwayIpc::request(SwayIpc::Message::RunCommand, commands.join(QLatin1Char(';')).toUtf8());
}
}

bool SwayWindows::hide(const QList<qint64> &processIds)
{
    if (!SwayIpc::available())
        return false;
    const QList<View> all = views();
    if (all.isEmpty())
        return false;
    const QSet<qint64> processes(processIds.cbegin(), processIds.cend());
    QStringList commands;
    for (const View &view : all) {
        if (!processes.contains(view.processId) || view.workspace == scratchpadWorkspace)
            continue;
        m_windows.append({view.id, view.workspace, view.floating});
        commands.append(QStringLiteral("[con_id=%1] move scratchpad").arg(view.id));
    }
    run(commands);
    return true;
}

// A window that sway shows from its scratchpad on another monitor than the focused one is centred there and sized
// anew, so each one is shown from its own workspace, focused for the moment; the workspaces shown and the focus are
// as before at the end.
void SwayWindows::showAgain()
{
    QList<Window> windows = std::exchange(m_windows, {});
    if (windows.isEmpty())
        return;
    QSet<qint64> stillHidden;
    for (const View &view : views()) {
        if (view.workspace == scratchpadWorkspace)
            stillHidden.insert(view.id);
    }
    std::stable_partition(windows.begin(), windows.end(), [](const Window &window) { return !window.floating; });
    QStringList commands;
    for (const Window &window : std::as_const(windows)) {
        if (!stillHidden.contains(window.id))
            continue;
        commands.append(focusWorkspace(window.workspace));
        commands.append(QStringLiteral("[con_id=%1] scratchpad show").arg(window.id));
        if (!window.floating)
            commands.append(QStringLiteral("[con_id=%1] floating disable").arg(window.id));
    }
    if (commands.isEmpty())
        return;
    commands.append(workspacesAsShown());
    run(commands);
}

#include "menubar/popover/Ferrywing3PreferencesPanel.h"

#include "core/CoreStrings.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

void Ferrywing3PreferencesPanel::choose(const QString &folder, const std::function<void(const QString &path)> &chosen)
{
    using namespace CoreStrings::Ferrywing3;
    auto *panel = new QFileDialog(nullptr, panelTitle, folder, QStringLiteral("*.") + preferencesExtension);
    panel->setObjectName(QStringLiteral("importFerrywing3Panel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::ApplicationModal);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    // Qt's own panel has no place for a message; it goes below the file list.
    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout()))
        grid->addWidget(new QLabel(panelMessage, panel), grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(panel, &QFileDialog::fileSelected, panel, chosen);
    // Modal for the whole program as it has no parent window; open() would make it modal to nothing.
    panel->show();
}

#include "menubar/popover/Ferrywing3PreferencesPanel.h"

#include "core/CoreStrings.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

QString Ferrywing3PreferencesPanel::choose(const QString &folder)
{
    using namespace CoreStrings::Ferrywing3;
    QFileDialog panel(nullptr, panelTitle, folder, QStringLiteral("*.") + preferencesExtension);
    panel.setObjectName(QStringLiteral("importFerrywing3Panel"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    // Qt's own panel has no place for a message; it goes below the file list.
    if (auto *grid = qobject_cast<QGridLayout *>(panel.layout()))
        grid->addWidget(new QLabel(panelMessage, &panel), grid->rowCount(), 0, 1, grid->columnCount());
    return panel.exec() == QDialog::Accepted ? panel.selectedFiles().value(0) : QString();
}

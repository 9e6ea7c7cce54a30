#pragma once

#include <QString>

#include <map>

class QAbstractButton;
class QAction;

// The parts of the program this version does not have yet. A menu entry or button that leads to one stays
// disabled with a tooltip saying what is missing. When a part gets built, its row leaves inThisVersion().
class NotBuiltYet
{
public:
    enum class Part { AboutWindow, HistoryWindow, NoteComposer, ScreenRecording, AnnotationEditor, ConnectionChooser };

    // Nothing missing.
    NotBuiltYet() = default;
    static NotBuiltYet inThisVersion();

    // What the user is told about a missing part; empty when the part is there or not needed now.
    QString whatIsMissing(Part part) const;
    // Enabled when the part is there; otherwise disabled, with what is missing as its tooltip.
    void applyTo(QAction *action, Part part) const;
    // The same for a button, whose tooltip is its name while it is enabled.
    void applyTo(QAbstractButton *button, Part part, const QString &name) const;

private:
    explicit NotBuiltYet(std::map<Part, QString> missing);

    std::map<Part, QString> m_missing;
};

#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// One row of the connections table: the type's image, the name, the marker of the active connection and the
// button that opens the row's menu.
class QVConnectionTableImageCellView : public QWidget
{
    Q_OBJECT
public:
    QVConnectionTableImageCellView(const QString &type, const QString &name, bool active, QWidget *parent = nullptr);

    QToolButton *menuBtn() const;
    bool isMarkedActive() const;
    QString name() const;

signals:
    void menuRequested();

private:
    QLabel *m_image = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_selectedLabel = nullptr;
    QToolButton *m_menuBtn = nullptr;
};

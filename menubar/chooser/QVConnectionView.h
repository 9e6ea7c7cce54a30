#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;

// One numbered tile of the connection chooser: the connection's big image, its name and number, lit while the
// pointer is over it. A click chooses it.
class QVConnectionView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tileHeight = 50;

    QVConnectionView(const QVariantMap &record, int number, QWidget *parent = nullptr);

    QString connectionKey() const;
    bool isHighlighted() const;

signals:
    void chosen(const QString &connectionKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setHighlighted(bool highlighted);

    QString m_connectionKey;
    bool m_highlighted = false;
};

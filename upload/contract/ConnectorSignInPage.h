#pragma once

#include "platform/desktop/Alert.h"

#include <QVariantMap>
#include <QWidget>

#include <optional>

// The editor page of a connection type that signs in instead of showing fields (upload/contract/ConnectorForm.h). The
// connection editor hands it the connection being edited and asks it before it closes; its own Save and test reach
// the editor through its signals.
class ConnectorSignInPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The record being edited, its "key" included.
    virtual void setConnection(const QVariantMap &connection) = 0;
    // Why the editor may not close and save yet; nullopt when it may.
    virtual std::optional<AlertRequest> closeRefusal() const { return std::nullopt; }
    // The editor's sheet has closed.
    virtual void editorClosed() {}

signals:
    // The editor validates, saves and closes.
    void closeRequested();
    // The editor starts the connection test.
    void testRequested();
};

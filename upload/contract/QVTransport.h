#pragma once

#include "upload/contract/DeleteOutcome.h"
#include "upload/contract/TransportJob.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class TestAndDeleteFrame;

// One storage service as the upload engine drives it: upload, connection test and remote delete.
//
// Upload. The engine prepares the item and calls upload() on the global low-priority pool with the job
// (TransportJob: the prepared values, the link slot and what the transport may ask of the program). The transport then:
//  1. computes the public link and stores it with job->setLink();
//  2. when values().copyEarly, calls job->copyLinkEarly() once the link is known;
//  3. sends the file that job->stageCopy() returns, or with a landing page stages the page and the file with
//     job->stageLandingPage() (nullopt: the job has already failed);
//  4. calls job->transferStarted() when the transfer starts and job->reportProgress() from its progress callback,
//     stopping the transfer when that returns false (the engine was aborted);
//  5. ends with exactly one of job->complete(result) or job->fail(message, informativeText).
// A transport that continues on other threads keeps the job (a shared_ptr).
//
// Delete. A history record's delete asks the transport of its connection which parts of the upload to remove
// (deleteParts()) and removes them one after the other, each through a frame of its own (below); a part is only
// tried after the one before it was confirmed.
//
// Test and delete. The frame (upload/contract/TestAndDeleteFrame.h) runs its checks (credentials, network, a running
// upload) first and then hands itself and the connection to testConnection() or deleteUpload() on the caller's thread;
// a step that blocks moves itself to Dispatch::global(Low). A test reports only through TransportReport::test*(); a
// delete through TransportReport::delete*() and ends with the frame's cleanup() on its failure paths;
// deleteSucceeded() confirms the target's outcome to the caller. Both stay quiet once the frame's abortUpload() is
// set. A delete keeps the target no longer than it works on it.
class QVTransport
{
public:
    struct ConnectionTarget
    {
        std::shared_ptr<TestAndDeleteFrame> frame;
        QVariantMap connection;
    };

    struct DeleteTarget
    {
        std::shared_ptr<TestAndDeleteFrame> frame;
        QVariantMap connection;
        QString target;  // "uploadedTo", the object path, the Drive file identifier, the blob name or the B2 file id
        QString fileName;  // B2: the file version's name
        std::shared_ptr<DeleteOutcome> outcome;  // never empty
    };

    // One remote object of an earlier upload: a DeleteTarget's target and fileName.
    struct DeletePart
    {
        QString target;
        QString fileName = {};

        bool operator==(const DeletePart &other) const = default;
    };

    virtual ~QVTransport() = default;

    virtual void upload(const std::shared_ptr<TransportJob> &job) = 0;
    virtual void testConnection(const ConnectionTarget &target) = 0;
    virtual void deleteUpload(const DeleteTarget &target) = 0;
    // An upload to this connection is on its way, its file still arriving: a transport may open its connection
    // meanwhile, on a pool, so that the upload finds it ready. Returns at once; nothing by default.
    virtual void prepare(const QVariantMap &connection) { (void)connection; }

    // What deleting the upload of this history record removes, in order.
    virtual QList<DeletePart> deleteParts(const QVariantMap &record) const = 0;
    // The informative text of a delete's no-network alert; it names the service.
    virtual QString noNetworkText(const QVariantMap &connection) const = 0;

protected:
    // An upload that may have a landing page: the page's folder, then the file under it ("%1/%2"); without a page,
    // the record's "uploadedTo".
    static QList<DeletePart> landingPageThenFile(const QVariantMap &record);
};

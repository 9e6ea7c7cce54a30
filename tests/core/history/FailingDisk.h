#pragma once

// While alive, SQLite's writes to every database, journal and WAL file opened after the first FailingDisk fail with
// the code given, as a full disk (SQLITE_FULL) or a failing one (SQLITE_IOERR_WRITE) makes them fail. The files
// themselves are SQLite's own; reading and everything else goes on as usual.
class FailingDisk
{
public:
    explicit FailingDisk(int code);
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;
};

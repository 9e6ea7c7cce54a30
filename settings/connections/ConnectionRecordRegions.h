#pragma once

#include <QList>
#include <QString>

#include <optional>

// The region choices of the connection editor: the label shown and the value stored in the record.
struct ConnectionRegion
{
    QString name;
    QString constant;
};

class ConnectionRecordRegions
{
public:
    // The 14 Amazon S3 regions; each value is the region's S3 endpoint host, as stored in "s3_region".
    static const QList<ConnectionRegion> &regionComboBoxData();
    // "Rackspace UK" and "Rackspace US"; the value is "uk" or "us", as stored in "rackspace_region".
    static const QList<ConnectionRegion> &rackspaceRegionComboBoxData();

    // The stored value of a row; none when no row (-1) or an unknown one is chosen.
    static std::optional<QString> constantAt(const QList<ConnectionRegion> &regions, int row);
};

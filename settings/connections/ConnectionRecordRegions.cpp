/*
 * Holds the fixed region lists for the editor's S3 and Rackspace combo boxes, and maps a combo box
 * row to the value stored for it. Each list is built once, on the first call, as a function-local
 * static and returned by reference. A row stands for the entry at that index, so the lists' order
 * is the order of the rows.
 */
#include "settings/connections/ConnectionRecordRegions.h"

const QList<ConnectionRegion> &ConnectionRecordRegions::regionComboBoxData()
{
    // These hosts are exactly the ones the S3 signer maps to region names.
    static const QList<ConnectionRegion> regions = {
        {"US Standard (N. Virginia)", "s3.amazonaws.com"},
        {"US East (Ohio)", "s3-us-east-2.amazonaws.com"},
        {"US West (Northern California)", "s3-us-west-1.amazonaws.com"},
        {"US West (Oregon)", "s3-us-west-2.amazonaws.com"},
        {"Canada (Central)", "s3-ca-central-1.amazonaws.com"},
        {"EU Central (Frankfurt)", "s3-eu-central-1.amazonaws.com"},
        {"EU (Ireland)", "s3-eu-west-1.amazonaws.com"},
        {"EU (London)", "s3-eu-west-2.amazonaws.com"},
        {"Asia Pacific (Singapore)", "s3-ap-southeast-1.amazonaws.com"},
        {"Asia Pacific (Sydney)", "s3-ap-southeast-2.amazonaws.com"},
        {"Asia Pacific (Tokyo)", "s3-ap-northeast-1.amazonaws.com"},
        {"Asia Pacific (Mumbai)", "s3-ap-south-1.amazonaws.com"},
        {"South America (Sao Paulo)", "s3-sa-east-1.amazonaws.com"},
        {"China (Beijing)", "s3.cn-north-1.amazonaws.com.cn"},
    };
    return regions;
}

const QList<ConnectionRegion> &ConnectionRecordRegions::rackspaceRegionComboBoxData()
{
    static const QList<ConnectionRegion> regions = {
        {"Rackspace UK", "uk"},
        {"Rackspace US", "us"},
    };
    return regions;
}

std::optional<QString> ConnectionRecordRegions::constantAt(const QList<ConnectionRegion> &regions, int row)
{
    // Guards against the -1 of an empty combo box and against any index past the list. With the
    // two Rackspace entries, row 2 gives nullopt and row 1 gives "us".
    if (row < 0 || row >= regions.size())
        return std::nullopt;
    return regions.at(row).constant;
}

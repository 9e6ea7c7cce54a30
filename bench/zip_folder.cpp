// Zips a folder as the engine does before it sends one, and nothing else: for profiling the archive step
// (perf record bench/zip_folder FOLDER ARCHIVE), never for a row of run-all.sh's table.
//   zip_folder FOLDER ARCHIVE
#include "upload/items/FolderArchive.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: zip_folder FOLDER ARCHIVE\n", stderr);
        return 2;
    }
    return FolderArchive::zipTo(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}

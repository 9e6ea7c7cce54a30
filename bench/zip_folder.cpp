// Zips a folder as the engine does before it sends one; run-all.sh times it as a whole process against `zip -r -6`.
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

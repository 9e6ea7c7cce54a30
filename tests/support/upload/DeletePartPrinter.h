#pragma once

#include "upload/contract/QVTransport.h"

#include <ostream>

// Readable failure messages for the parts of a delete.
inline void PrintTo(const QVTransport::DeletePart &part, std::ostream *out)
{
    *out << '{' << part.target.toStdString() << ", " << part.fileName.toStdString() << '}';
}

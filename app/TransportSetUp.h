#pragma once

// Puts the transports of the connection types built so far into the upload engine's dispatch table.
void registerTransports();

#pragma once

// Puts the transports of the connection types built so far into the upload engine's dispatch table, and gives the
// engine the user's landing-page template.
void registerTransports();

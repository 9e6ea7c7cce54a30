#pragma once

// Makes the connection types of app/Connectors.h known to the program and puts their transports into the upload
// engine's dispatch table, and gives the engine the user's landing-page template.
void registerConnectors();

#pragma once

#include <memory>

class QVAppDelegate;
class QVLocalEndpoint;

// The local endpoint for the share helper: the delegate's launch step starts it, and the files it receives go to
// the upload engine. It answers for as long as the returned object lives.
std::unique_ptr<QVLocalEndpoint> setUpWebserver(QVAppDelegate &delegate);

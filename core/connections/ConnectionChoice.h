#pragma once

#include <QString>

#include <functional>

// The chosen connection's key (empty: none chosen) and whether the upload keeps its landing page and short link.
using ConnectionChoice = std::function<void(const QString &connectionKey, bool landingPage, bool shortener)>;

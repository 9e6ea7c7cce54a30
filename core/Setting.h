#pragma once

#include <QString>

#include <limits>

// How a setting is kept in the user defaults: as it is, or encrypted under the settings secret.
enum class SettingStore { plain, encrypted };

// The integers a setting accepts; anything else stored under it reads as its default.
struct SettingRange
{
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
};

// One settings key as every reader and writer sees it: its stored name, value type, default and store. A value
// that is absent, unreadable or of another type reads as the default, so two readers of a key cannot disagree.
// Read and written through SecureDefaults::value() and setValue().
template <typename T>
struct Setting
{
    QString key;
    SettingStore store = SettingStore::encrypted;
    T defaultValue = T();
    SettingRange range = {};  // integer settings only
};

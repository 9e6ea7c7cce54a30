#pragma once

#include "core/Setting.h"

// The settings the upload engine reads; the uploads, general and landing-page panes write them. Encrypted unless
// marked plain; an unset or unreadable setting reads as the default given here.
namespace UploadSettings {

inline const Setting<bool> alwaysAskForConnection{.key = QStringLiteral("alwaysAskForConnection")};
inline const Setting<bool> markdown{.key = QStringLiteral("markdown")};
inline const Setting<bool> copyBeforeComplete{.key = QStringLiteral("copyBeforeComplete")};
// Deletes a screenshot the screenshot-folder watch found once it is uploaded
inline const Setting<bool> legacyScreenshotRemove{.key = QStringLiteral("legacyScreenshot_remove")};
// 0 keeps the name, 1 name and random suffix, 2 random only, 3 name and time-stamp suffix, 4 time stamp only
inline const Setting<qint64> randomizeFilenames{.key = QStringLiteral("randomizeFilenames"), .range = {0, 4}};
// The length of the random part
inline const Setting<qint64> randomizeFilenamesLength{
    .key = QStringLiteral("randomizeFilenamesLength"), .defaultValue = 10, .range = {1, 42}};

inline const Setting<bool> landingPage{.key = QStringLiteral("landingPage")};
// Named the other way round: YES is the custom design
inline const Setting<bool> landingPageDefaultDesign{.key = QStringLiteral("landingPageDefaultDesign")};

// Links are shortened; "shortenerCustom" (the endpoint below) comes before "shortenerFerwy" (the product's own)
inline const Setting<bool> shortener{.key = QStringLiteral("shortener")};
inline const Setting<bool> shortenerFerwy{.key = QStringLiteral("shortenerFerwy")};
inline const Setting<bool> shortenerCustom{.key = QStringLiteral("shortenerCustom")};
inline const Setting<QString> shortenerEndpoint{.key = QStringLiteral("shortenerEndpoint")};
inline const Setting<QString> shortenerParameter{.key = QStringLiteral("shortenerParameter")};
// 1 is GET, 0 POSTs JSON
inline const Setting<qint64> shortenerMethod{.key = QStringLiteral("shortenerMethod"), .range = {0, 1}};

// Plain; "http://" and the host of the product's shortener, and the key its requests are signed with (see
// RequestSignature): the services' own by default, so tests can use their own
inline const Setting<QString> shortenerFerwyAddress{.key = QStringLiteral("shortenerFerwyAddress"),
                                                    .store = SettingStore::plain,
                                                    .defaultValue = QStringLiteral("http://ferwy.net")};
inline const Setting<QString> productRequestKey{
    .key = QStringLiteral("productRequestKey"),
    .store = SettingStore::plain,
    .defaultValue = QStringLiteral("6f1c2e4a-9b3d-4c7e-8a15-2d9f0b7e3c61")};

// Plain; appends "#" and the file's SHA-256 to the copied link
inline const Setting<bool> appendFilehash{.key = QStringLiteral("appendFilehash"), .store = SettingStore::plain};

}

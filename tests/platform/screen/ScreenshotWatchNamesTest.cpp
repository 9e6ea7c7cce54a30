/*
 * Checks the screenshot-name recogniser against a table of file names, each paired with whether it
 * must count as a screenshot. The accepted names follow several desktop tools' naming schemes,
 * including numbered duplicates in different suffix styles, a lower-case prefix and an upper-case
 * extension. The rejected names test a wrong extension, a partial-download suffix, a leading dot,
 * a missing time part, a short date, a screencast and unrelated names.
 */
#include "platform/screen/ScreenshotWatchNames.h"

#include <gtest/gtest.h>

TEST(ScreenshotWatchNamesTest, DesktopScreenshotNamesAreRecognised)
{
    struct Case
    {
        const char *name;
        bool screenshot;
    };
    // Each name goes to isScreenshot unchanged, and the flag gives the result it must return.
    const Case cases[] = {
        {"Screenshot from 2024-05-01 10-00-00.png", true},      // GNOME
        {"Screenshot from 2024-05-01 10-00-00-2.png", true},
        {"Screenshot from 2024-05-01 10-00-00 - 2.png", true},
        {"Screenshot_20240501_100000.png", true},               // KDE Spectacle
        {"Screenshot_20240501_100000-1.jpg", true},
        {"Screenshot_2024-05-01_10-00-00.png", true},           // xfce4-screenshooter
        {"Screenshot_2024-05-01_10-00-00 (2).jpeg", true},
        {"2024-05-01_10-00.png", true},                         // Flameshot
        {"2024-05-01_10-00_1.webp", true},
        {"20240501_10h00m00s_grim.png", true},                  // grim
        {"20240501_10h00m00s_grim.jpeg", true},
        {"ksnip_20240501-100000.png", true},                    // ksnip
        {"ksnip_20240501-100000 (1).jpg", true},
        {"screenshot from 2024-05-01 10-00-00.PNG", true},
        {"Screenshot from 2024-05-01 10-00-00.txt", false},
        {"Screenshot from 2024-05-01 10-00-00.png.part", false},
        {".Screenshot from 2024-05-01 10-00-00.png", false},
        {"Screenshot from 2024-05-01.png", false},
        {"Screencast from 2024-05-01 10-00-00.webm", false},
        {"Screenshot_2024050_100000.png", false},
        {"IMG_20240501_100000.jpg", false},
        {"20240501_10h00m00s.png", false},
        {"ksnip_20240501.png", false},
        {"holiday.png", false},
        {"notes.txt", false},
    };
    // All rows run in one test, so the name is streamed into the failure message to show which row
    // broke.
    for (const Case &c : cases)
        EXPECT_EQ(ScreenshotWatchNames::isScreenshot(c.name), c.screenshot) << c.name;
}

#pragma once

#include <QString>

// Linux desktops do not mark files as screen captures, so a screenshot is known by the name its tool gives it:
//   GNOME (Shell, gnome-screenshot)   "Screenshot from 2024-05-01 10-00-00.png"
//   KDE Spectacle                     "Screenshot_20240501_100000.png"
//   xfce4-screenshooter               "Screenshot_2024-05-01_10-00-00.png"
//   Flameshot                         "2024-05-01_10-00.png"
//   grim                              "20240501_10h00m00s_grim.png"
//   ksnip                             "ksnip_20240501-100000.png"
// each with an optional counter that tools add when the name is taken ("-2", " - 2", "_1", " (2)"), and one of the
// image types screenshot tools write (png, jpg, jpeg, webp).
class ScreenshotWatchNames
{
public:
    static bool isScreenshot(const QString &fileName);
};

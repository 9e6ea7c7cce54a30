#pragma once

#include <QIcon>

// The status item's view as the status-item controller drives it; the menu-bar interface implements it.
class StatusItemView
{
public:
    virtual ~StatusItemView() = default;
    // The image shown while the popover is closed.
    virtual void setImage(const QIcon &image) = 0;
    // Redraws: the alternate image while the popover is open, else the image.
    virtual void drawRectWithImage() = 0;
};

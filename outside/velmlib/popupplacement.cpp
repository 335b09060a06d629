/*
 * Picks the pop-up's corner in two steps: first a vertical place below the control, above it, or
 * beside it when neither fits. The beside case returns at once with its own left, so alignment and
 * horizontal clamping apply only below or above.
 */
#include "popupplacement.h"

#include <algorithm>

QPoint PopupPlacement(const QRect &control,
                      const QSize &popup,
                      const QRect &screen,
                      TPopupAlignment alignment)
{
    // Edges as coordinates between pixels: right and bottom are one past the last pixel.
    const int controlLeft = control.x();
    const int controlTop = control.y();
    const int controlRight = control.x() + control.width();
    const int controlBottom = control.y() + control.height();
    const int screenLeft = screen.x();
    const int screenTop = screen.y();
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int w = popup.width();
    const int h = popup.height();

    // Below fits when the pop-up's bottom stays on the screen: control bottom 700, height 100 and
    // screen bottom 768 give 800 > 768, so above is tried.
    int top;
    if (controlBottom + h <= screenBottom)
        top = controlBottom;
    else if (controlTop - h >= screenTop)
        top = controlTop - h;
    else {
        // If the screen's bottom is used, a pop-up taller than the screen starts at the screen's
        // top.
        if (controlTop + h <= screenBottom)
            top = controlTop;
        else if (controlBottom - h < screenTop)
            top = std::max(screenBottom - h, screenTop);
        else
            top = controlBottom - h;
        const bool roomRight = controlRight + w <= screenRight;
        const bool roomLeft = controlLeft - w >= screenLeft;
        const int left = roomRight || !roomLeft ? controlRight : controlLeft - w;
        return {left, top};
    }

    int left;
    switch (alignment) {
    case TPopupAlignment::Left:
        left = controlLeft;
        break;
    case TPopupAlignment::Right:
        left = controlRight - w;
        break;
    case TPopupAlignment::Centre:
    default:
        // For example, control 100..200 and width 60 give (300 - 60) / 2 = 120.
        left = (controlLeft + controlRight - w) / 2;
        break;
    }
    if (left < screenLeft)
        left = screenLeft;
    else if (left + w > screenRight)
        left = screenRight - w;
    return {left, top};
}

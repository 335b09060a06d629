#pragma once

#include "velmlib_global.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// How a pop-up lines up with the control it belongs to when it opens below or above it.
enum class TPopupAlignment { Left, Right, Centre };

// The top-left corner of a pop-up of the given size opened at a control.
//
// control is the control's rectangle and screen the screen's, both in screen coordinates. The
// pop-up goes below the control when it fits there, else above it; in both cases it is lined
// up with the control as alignment says and then pushed back inside the screen horizontally.
// When it fits neither below nor above, it goes beside the control: right of it when there is
// room (or when there is none on the left either), else left of it, with its top at the
// control's top or, failing that, its bottom at the control's bottom, or at the screen's
// bottom when even that does not fit.
VELMLIB_EXPORT QPoint PopupPlacement(const QRect &control,
                                     const QSize &popup,
                                     const QRect &screen,
                                     TPopupAlignment alignment);

/*
 * Paints the scroll bar from a cached pixmap while the mouse is off it and its slider is not
 * pressed. paintEvent builds a style option for the whole, inactive bar and compares it, the style
 * and the device pixel ratio with those kept from the last drawing. Only a difference redraws the
 * pixmap through the style.
 */
#include "gridscrollbar.h"

#include <QPainter>
#include <QStyle>

TGridScrollBar::TGridScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{}

// Every option field that changes what the style draws must be compared here; if one were left
// out, a change in only that field would show a stale picture. The palette is compared by its
// cache key.
bool TGridScrollBar::matchesPicture(const QStyleOptionSlider &option, qreal ratio) const
{
    const QStyleOptionSlider &kept = m_pictureOption;
    return !m_picture.isNull() && m_pictureStyle == style() && m_picture.devicePixelRatio() == ratio
           && kept.rect == option.rect && kept.state == option.state
           && kept.direction == option.direction
           && kept.palette.cacheKey() == option.palette.cacheKey()
           && kept.subControls == option.subControls
           && kept.activeSubControls == option.activeSubControls
           && kept.orientation == option.orientation && kept.minimum == option.minimum
           && kept.maximum == option.maximum && kept.sliderPosition == option.sliderPosition
           && kept.sliderValue == option.sliderValue && kept.singleStep == option.singleStep
           && kept.pageStep == option.pageStep && kept.upsideDown == option.upsideDown;
}

void TGridScrollBar::paintEvent(QPaintEvent *event)
{
    if (underMouse() || isSliderDown()) {
        // Dropping the picture makes the next quiet paint draw afresh instead of reusing one from
        // before the interaction.
        m_picture = QPixmap();
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Forcing all sub-controls and none active gives the same option on each quiet paint, so it
    // can be compared with the kept one.
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const qreal ratio = devicePixelRatio();
    if (!matchesPicture(option, ratio)) {
        // Sized in device pixels, with the ratio set, so the picture draws at logical size on
        // high-density screens.
        m_picture = QPixmap(size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        m_pictureOption = option;
        m_pictureStyle = style();
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

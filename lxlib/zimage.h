#pragma once

#include "lxlib_global.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A bitmap stretched into the control with a movable selection frame. The left button inside
// the picture draws a zoom band (a band drawn leftwards resets the zoom), another button pans,
// pressing inside the frame moves it; the border strips below and right show the zoomed part's
// extent, their corner box resets the zoom, as does a double click.
class LXLIB_EXPORT TZImage : public QWidget
{
    Q_OBJECT

public:
    explicit TZImage(QWidget *parent = nullptr);

    const QImage &Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage &bitmap);

    bool ShowBorder() const { return m_showBorder; }
    void SetShowBorder(bool show);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    bool KeepAspect() const { return m_keepAspect; }
    void SetKeepAspect(bool keep);
    // Panning repaints at once rather than at the next paint event.
    bool ForceRepaint() const { return m_forceRepaint; }
    void SetForceRepaint(bool force) { m_forceRepaint = force; }
    bool DblClkEnable() const { return m_dblClkEnable; }
    void SetDblClkEnable(bool enable) { m_dblClkEnable = enable; }
    // Off: the picture is always shown whole, the mouse only moves the frame.
    bool AllowZoom() const { return m_allowZoom; }
    void SetAllowZoom(bool allow) { m_allowZoom = allow; }

    // The selection frame in control coordinates.
    QRect SelRect() const { return m_sel; }
    void SetSelRect(const QRect &rect);
    QPoint GetSelPos() const { return m_sel.topLeft(); }
    // Moves the frame keeping its size.
    void SetSelPos(const QPoint &pos);

    // The part of the bitmap shown, in bitmap pixels (the whole bitmap when not zoomed).
    QRect ZoomWindow() const;
    void SetZoomWindow(const QRect &window);
    // The client area less the border strips.
    QRect DestRect() const;
    // Resets the zoom to the whole bitmap.
    void DblClick();

signals:
    // The frame was moved with the mouse (on release).
    void SelPosChange(TZImage *sender);
    // Each step of the frame while the mouse moves it.
    void SelMove(TZImage *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Mode { None, Panning, ZoomBand, MovingFrame };
    QRect aspectWindow(const QRect &dest);
    QPointF toBitmap(const QPoint &pos) const;
    QRect limitFrame(const QRect &frame) const;

    QImage m_bitmap;
    bool m_showBorder = true;
    int m_borderWidth = 7;
    bool m_keepAspect = true;
    bool m_forceRepaint = true;
    bool m_dblClkEnable = false;
    bool m_allowZoom = true;
    QRect m_zoom;
    QRect m_sel{0, 0, 112, 140};
    Mode m_mode = Mode::None;
    QPoint m_start, m_current;
    // The stretched picture of the last paint, reused while only the frame moves.
    QPixmap m_cache;
    QRect m_cacheWindow;
    QSize m_cacheSize;
};

#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>

class QStyle;

// A scroll bar that keeps the picture it painted last. A table view lays out its scroll bars on
// every reset of its model, and each layout has both repainted even when neither changed; the
// style draws a scroll bar with fills the raster engine hands to worker threads, so on a small
// machine an unchanged bar cost as much as the rows. Under the mouse or pressed, where the
// style draws what only the bar itself knows, it paints as usual.
class TGridScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit TGridScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool matchesPicture(const QStyleOptionSlider &option, qreal ratio) const;

    QPixmap m_picture;
    QStyleOptionSlider m_pictureOption;
    const QStyle *m_pictureStyle = nullptr;
};

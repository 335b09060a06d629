#pragma once

#include "velmorders_global.h"

#include <QWidget>

#include <array>

// The ruler of the order editor: a scale and three markers for the paragraph's first-line
// indent F, left indent L (from the first line) and right indent R, all in points, placed and
// read back with 4/3 pixels a point. Markers are dragged with the mouse unless read-only.
class VELMORDERS_EXPORT TEditorRuler : public QWidget
{
    Q_OBJECT

public:
    enum Marker { FirstIndent, LeftIndent, RightIndent };
    static constexpr int MarkerWidth = 8;

    explicit TEditorRuler(QWidget *parent = nullptr);

    void SetIndents(int first, int left, int right);
    int First() const { return m_first; }
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int MarkerLeft(Marker marker) const;
    QWidget *MarkerWidget(Marker marker) const { return m_markers[marker]; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

signals:
    // A marker was dropped: the indents it gives (points).
    void IndentsDropped(int first, int left, int right);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();
    void Drop(Marker marker);

    std::array<QWidget *, 3> m_markers{};
    int m_first = 0, m_left = 0, m_right = 0;
    bool m_readOnly = false;
    bool m_dragging = false;
    int m_dragOffset = 0;
};

#pragma once

#include "lxlib_global.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <vector>

// The state of one stage; the value is the index of its picture.
enum TStage { stgWaiting = 0, stgRunning = 1, stgCompleted = 2 };

// A vertical list of stage texts, each with a state picture: the stages before the running one
// are completed, the running one is bold, the rest are waiting.
//
// Texts are measured bold whatever their state, so the control keeps its size while the running
// stage moves down the list. With AutoSize the control sizes itself to its texts (keeping its
// right edge with right alignment); with WordWrap the texts wrap at its width.
class LXLIB_EXPORT TCustomStages : public QWidget
{
    Q_OBJECT

public:
    explicit TCustomStages(QWidget *parent = nullptr);

    const QStringList &Items() const { return m_items; }
    void SetItems(const QStringList &items);
    int RunningIndex() const { return m_runningIndex; }
    void SetRunningIndex(int index);
    // No stage running: every stage waits.
    void Reset();

    int Interspace() const { return m_interspace; }
    void SetInterspace(int pixels);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int pixels);

    QColor WaitingColor() const { return m_colors[stgWaiting]; }
    void SetWaitingColor(const QColor &color) { setColor(stgWaiting, color); }
    QColor RunningColor() const { return m_colors[stgRunning]; }
    void SetRunningColor(const QColor &color) { setColor(stgRunning, color); }
    QColor CompletedColor() const { return m_colors[stgCompleted]; }
    void SetCompletedColor(const QColor &color) { setColor(stgCompleted, color); }

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);

    // The state stage i is shown in.
    TStage StageState(int index) const;
    // The picture of a state, drawn for the widget's device pixel ratio.
    QPixmap StatePicture(TStage state) const;
    // Per stage, the bottom of its text as the last measurement found it, plus 1.
    const std::vector<int> &StageBottoms() const { return m_bottoms; }

    QSize sizeHint() const override;

    static constexpr int PictureSize = 16;

signals:
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setColor(TStage state, const QColor &color);
    // Recalculates the size when AutoSize or WordWrap asks for it, then repaints.
    void contentChanged();
    void calculateSize();
    // Draws (painter set) or measures (painter null) every stage from the rectangle; returns
    // the rectangle that encloses what was measured.
    QRect drawStages(QPainter *painter, const QRect &start);
    QRect drawStage(QPainter *painter, int index, const QRect &rect, TStage state);
    int textFlags() const;
    void fontChanged();

    QStringList m_items;
    int m_runningIndex = -1;
    int m_interspace = 8;
    int m_spacing = 4;
    QColor m_colors[3];
    bool m_autoSize = true;
    bool m_wordWrap = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_transparent = false;
    std::vector<int> m_bottoms;
    int m_pictureOffset = 0;
    bool m_calculating = false;
};

// The control as forms use it.
class LXLIB_EXPORT TStages : public TCustomStages
{
    Q_OBJECT

public:
    using TCustomStages::TCustomStages;
};

#pragma once

#include <QHeaderView>
#include <QString>

// A horizontal header of two lines where a run of columns shares a caption: the shared caption
// spans the run on the upper line, each column's own caption is below it; the other columns
// take both lines.
class TGroupHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TGroupHeader(QWidget *parent = nullptr);

    // The logical columns first..last share caption.
    void SetGroup(int first, int last, const QString &caption);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    bool grouped(int logicalIndex) const;
    // The run's rectangle on the upper line, in the header's coordinates.
    QRect groupRect(int height) const;

    int m_first = -1;
    int m_last = -1;
    QString m_caption;
};

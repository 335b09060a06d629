#pragma once

#include <QCache>
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <vector>

// Paints the register's cells: a column named Photo shows the student's JPEG picture stretched
// into the cell, and every cell takes its colours and font style from the grid colour settings of
// the grid kind. A plain one-line text is drawn from laid-out texts kept by text and font: the
// style's own path lays every cell's text out three times, and a register screen repeats most of
// its values (faculty, course, group, status).
class TStudentGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TStudentGridDelegate(const QString &gridKind, QObject *parent = nullptr);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // A grid paints its cells between these two: each column's field and colours are then
    // looked up once in the paint rather than once per cell.
    void BeginPaint(const QWidget *grid);
    void EndPaint();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool paintPhoto(QPainter *painter,
                    const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    // Draws the cell when it holds only a one-line text; false leaves it to the style.
    bool paintText(QPainter *painter, const QStyleOptionViewItem &option) const;

    // A column's field and what the grid colour settings make of the cell's font and colours.
    struct ColumnLook
    {
        int paint = 0; // the paint it was looked up in
        const QAbstractItemModel *model = nullptr;
        QString field;
        bool photo = false;
        QFont font; // as the cell had it
        QFont styled;
        QColor background;
        QColor foreground;
    };
    const ColumnLook &lookOf(const QModelIndex &index, const QFont &font) const;
    void lookUp(ColumnLook &look, const QModelIndex &index, const QFont &font) const;

    // A cell's text as drawn: whole, or elided to a width.
    struct TextKey
    {
        QString text;
        QFont font;
        int elidedTo = 0;
        Qt::TextElideMode mode = Qt::ElideNone;
        bool operator==(const TextKey &other) const
        {
            return text == other.text && font == other.font && elidedTo == other.elidedTo
                   && mode == other.mode;
        }
    };
    friend size_t qHash(const TextKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.text, key.font, key.elidedTo, int(key.mode));
    }
    QStaticText *staticText(const TextKey &key, const QPainter *painter) const;

    QString m_gridKind;
    int m_painting = 0;        // nesting of BeginPaint
    int m_paint = 0;           // counts the paints
    bool m_plainPanel = false; // the style fills an unmarked cell with its background only
    mutable std::vector<ColumnLook> m_looks; // by column, while painting
    mutable ColumnLook m_look;               // outside a paint
    mutable QCache<QByteArray, QImage> m_pictures;
    mutable QCache<TextKey, QStaticText> m_texts;
};

#pragma once

#include <QCache>
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QStyledItemDelegate>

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

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool paintPhoto(QPainter *painter,
                    const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    // Draws the cell when it holds only a one-line text; false leaves it to the style.
    bool paintText(QPainter *painter, const QStyleOptionViewItem &option) const;

    struct TextKey
    {
        QString text;
        QFont font;
        bool operator==(const TextKey &other) const
        {
            return text == other.text && font == other.font;
        }
    };
    friend size_t qHash(const TextKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.text, key.font);
    }

    QString m_gridKind;
    mutable QCache<QByteArray, QImage> m_pictures;
    mutable QCache<TextKey, QStaticText> m_texts;
};

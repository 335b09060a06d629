/*
 * Drives editing and drawing of the marks grid cells for a TMarkBookTrad frame. createEditor
 * builds a combo box for the discipline, kind, form and mark columns, fills it from the frame's
 * lists with each item's id as its data, and hands every other column to the default editor.
 * setEditorData and setModelData then move the cell's EditRole value to and from the combo by that
 * id. paint and editorEvent share hasEllipsis and ellipsisRect, so the button drawn on a LISTNUM
 * cell and the area that reacts to a click are the same rectangle.
 */
#include "marksdelegate.h"

#include "markbooktrad.h"
#include "marksmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// The button sits on the cell's right edge and is square up to 20 pixels wide. A cell 18 high
// spanning x 100..199 gives x 182..199, while a cell 30 high gives a 20-wide strip from x 180 that
// is still 30 high.
QRect ellipsisRect(const QRect &cell)
{
    const int width = qMin(cell.height(), 20);
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

} // namespace

TMarksDelegate::TMarksDelegate(TMarkBookTrad &frame, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_frame(frame)
{}

bool TMarksDelegate::hasEllipsis(const QModelIndex &index) const
{
    // Only a LISTNUM cell whose line has a non-null TESTLISTID gets the button, so lines with no
    // sheet stay plain cells.
    return index.column() == TMarksModel::ColumnOf(QStringLiteral("LISTNUM"))
           && !m_frame.LineValue(index.row(), QStringLiteral("TESTLISTID")).isNull();
}

QWidget *TMarksDelegate::createEditor(QWidget *parent,
                                      const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // For a column outside the list, Fields().value gives an empty string, so that column falls
    // through to the default editor.
    const QString field = TMarksModel::Fields().value(index.column());
    QList<TMarkBookTrad::Item> items;
    if (field == QLatin1String("DISCIPLINEID"))
        items = m_frame.Disciplines();
    else if (field == QLatin1String("DISCIPLINETYPE"))
        items = m_frame.DisciplineTypes();
    else if (field == QLatin1String("FORMREPORT"))
        items = m_frame.FormReports();
    else if (field == QLatin1String("MARKID"))
        items = m_frame.OfferedMarks();
    else
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    for (const TMarkBookTrad::Item &item : items) {
        QString text = item.name;
        // Kinds and forms show their id before the name, so an item with id 2 and name "Exam"
        // reads "2 - Exam". Disciplines and marks show the name alone, and the id is the item data
        // either way.
        if (field == QLatin1String("DISCIPLINETYPE") || field == QLatin1String("FORMREPORT"))
            text = item.id.toString() + QStringLiteral(" - ") + item.name;
        combo->addItem(text, item.id);
    }
    combo->setMaxVisibleItems(20);
    return combo;
}

void TMarksDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QVariant value = index.data(Qt::EditRole);
        // A null value clears the selection. A value not among the items also gives -1 from
        // findData, so the combo opens with nothing chosen rather than on its first item.
        combo->setCurrentIndex(value.isNull() ? -1 : combo->findData(value));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TMarksDelegate::setModelData(QWidget *editor,
                                  QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // With nothing chosen the model keeps its old value, so an empty combo never writes null.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TMarksDelegate::paint(QPainter *painter,
                           const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // The button is drawn after the standard painting, so it lies over the cell's background and
    // text.
    QStyledItemDelegate::paint(painter, option, index);
    if (!hasEllipsis(index))
        return;
    QStyleOptionButton button;
    button.rect = ellipsisRect(option.rect);
    button.text = QStringLiteral("…");
    button.state = QStyle::State_Enabled;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
}

bool TMarksDelegate::editorEvent(QEvent *event,
                                 QAbstractItemModel *model,
                                 const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // Only a release inside the button opens the sheet. A press, or a release elsewhere in the
    // cell, goes to the default handling.
    if (event->type() == QEvent::MouseButtonRelease && hasEllipsis(index)
        && ellipsisRect(option.rect)
                   .contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        m_frame.SetCurrentLine(index.row());
        m_frame.OpenTestList();
        // Returning true consumes the release, so the base class does not also act on it.
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

/*
 * Lets the property tree edit a row in place with the row editor's own control, and paints every
 * cell from the model's nodes rather than from item data. createEditor hands out the control that
 * a value cell's TBaseField already owns. updateEditorGeometry places it through SetBounds, and
 * destroyEditor only hides it, so one control serves every edit of its row. No values pass through
 * the delegate: setEditorData and setModelData do nothing. Row sizes come from the layout's
 * heights, scaled to the current font by Scaled and ScaledWidth from a 13-pixel line height.
 */
#include "propertyeditlink.h"

#include "basefield.h"
#include "inplimagefield.h"
#include "inplmemofield.h"
#include "propsmodel.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

// The fill of section rows; the tree's drawRow paints the same colour in the area left of the
// cells.
const QColor kSection(0xC0, 0xC0, 0xC0);
// Drawn along the bottom and right edge of each non-section cell.
const QColor kGridLine(0xD8, 0xD8, 0xD8);

} // namespace

TPropertyEditLink::TPropertyEditLink(TPropsModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{}

int TPropertyEditLink::Scaled(int pixels, const QFontMetrics &metrics)
{
    // Scales by the ratio of line heights but never shrinks. At a 26-pixel line height, 16 becomes
    // 32; at 10 pixels the factor stays 1 and 16 stays 16.
    return qRound(pixels * qMax(1.0, metrics.height() / 13.0));
}

int TPropertyEditLink::ScaledWidth(int pixels, const QFontMetrics &metrics)
{
    // A caption of the card is about 122 pixels wide in the 8-point font the sizes were
    // chosen for.
    // NOTR: a reference width for scaling, never shown
    const int caption = metrics.horizontalAdvance(QStringLiteral("Фамилия, имя, отчество"));
    // Has the same floor of 1 as Scaled: if the caption measures 244 pixels, 100 becomes 200.
    return qRound(pixels * qMax(1.0, caption / 122.0));
}

int TPropertyEditLink::RowHeight(const TPropsNode &node, const QFontMetrics &metrics)
{
    // A row always fits one line of text plus 4 pixels: a layout height of 16 with a 13-pixel font
    // gives max(16, 17) = 17.
    int height = qMax(Scaled(node.height, metrics), metrics.height() + 4);
    if (!node.editor)
        return height;
    // Picture and memo editors are tested before the generic control because their size hint does
    // not set the row height. A picture needs its fixed picture size, and a memo keeps the layout
    // height.
    if (dynamic_cast<TInplImageField *>(node.editor.get()))
        height = qMax(height, TInplImageField::PictureSize().height() + 2);
    else if (dynamic_cast<TInplMemoField *>(node.editor.get()))
        return height; // a memo scrolls; its row is as high as the layout says
    else if (QWidget *control = node.editor->Control())
        height = qMax(height, control->sizeHint().height() + 1);
    return height;
}

TBaseField *TPropertyEditLink::editorOf(const QModelIndex &index) const
{
    const TPropsNode *node = m_model.Node(index);
    // Caption cells and indexes without a node yield null, so no editor is opened or placed there.
    return node && index.column() == TPropsModel::ValueColumn ? node->editor.get() : nullptr;
}

QWidget *TPropertyEditLink::createEditor(QWidget *parent,
                                         const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    TBaseField *editor = editorOf(index);
    // Returning null makes the view open no editor, so QAbstractItemView::edit fails and BeginEdit
    // reports false.
    if (!editor || !editor->ShowsControl() || !editor->Control())
        return nullptr;
    QWidget *control = editor->Control();
    // The control is reparented into the view's editor parent only when it is elsewhere, so
    // reopening a row reuses the same widget where it already sits.
    if (control->parentWidget() != parent)
        control->setParent(parent);
    return control;
}

void TPropertyEditLink::destroyEditor(QWidget *editor, const QModelIndex &) const
{
    // The row's editor owns its control: it is only hidden until the next edit.
    editor->hide();
}

// Values reach the card only through the editor's Apply and Cancel, so neither this nor
// setModelData copies anything between control and model.
void TPropertyEditLink::setEditorData(QWidget *, const QModelIndex &) const {}

void TPropertyEditLink::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const {}

void TPropertyEditLink::updateEditorGeometry(QWidget *,
                                             const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (TBaseField *editor = editorOf(index))
        editor->SetBounds(option.rect);
}

// Returning false for every event bypasses the base delegate's filter, which would commit or close
// the editor on Tab, Enter, Escape or focus loss.
bool TPropertyEditLink::eventFilter(QObject *, QEvent *)
{
    return false;
}

void TPropertyEditLink::paint(QPainter *painter,
                              const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const TPropsNode *node = m_model.Node(index);
    if (!node)
        return;
    // Saved here and restored on both exits, so the font and pen set below do not carry over into
    // the next cell.
    painter->save();
    const QRect cell = option.rect;
    QFont font = option.font;
    // A section cell is filled and labelled, then returns before the grid lines are drawn, so
    // sections show no cell borders.
    if (node->section) {
        painter->fillRect(cell, kSection);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(cell.adjusted(3, 0, -2, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(node->label, Qt::ElideRight, cell.width()));
        painter->restore();
        return;
    }
    painter->fillRect(cell, Qt::white);
    if (index.column() == TPropsModel::CaptionColumn) {
        font.setBold(node->required);
        painter->setFont(font);
        painter->setPen(node->history ? QColor(Qt::blue) : QColor(Qt::black));
        const QRect text = cell.adjusted(2, 0, -2, 0);
        painter->drawText(text,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(node->label, Qt::ElideRight, text.width()));
    } else if (TBaseField *editor = node->editor.get()) {
        painter->setFont(font);
        // A selected value cell takes the active highlight colour instead of the editor's
        // background.
        const bool current = option.state & QStyle::State_Selected;
        if (current)
            painter->fillRect(cell, option.palette.color(QPalette::Active, QPalette::Highlight));
        else
            editor->PaintBackground(*painter, cell);
        painter->setPen(current ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                                : QColor(Qt::black));
        QString text = editor->GetDisplayText();
        if (text.isEmpty())
            text = QStringLiteral(" ");
        const QRect area = cell.adjusted(2, 0, -2, 0);
        painter->drawText(area,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        // The editor paints last, over its display text, across the whole cell.
        editor->Paint(*painter, cell);
    }
    // Only the bottom and right edges are drawn, so neighbouring cells share one line.
    painter->setPen(kGridLine);
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->restore();
}

QSize TPropertyEditLink::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const TPropsNode *node = m_model.Node(index);
    if (!node)
        return QStyledItemDelegate::sizeHint(option, index);
    // The width fits the label with 6 pixels to spare. The height comes from RowHeight, so rows
    // can differ in height, which is why the tree turns off uniform row heights.
    return QSize(option.fontMetrics.horizontalAdvance(node->label) + 6,
                 RowHeight(*node, option.fontMetrics));
}

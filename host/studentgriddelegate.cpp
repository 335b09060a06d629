/*
 * Paints the register grid's cells. Each cell takes its colour and font settings from its field, a
 * Photo column shows a decoded picture, and plain one-line texts are drawn from cached laid-out
 * QStaticText rather than through the style's item painting. paint asks lookOf for the column's
 * look and tries paintPhoto when the field is Photo. It then builds the cell's option through
 * initStyleOption and tries paintText, handing anything else to QStyledItemDelegate. lookOf caches
 * looks per column only between BeginPaint and EndPaint, checked against a paint counter, so a
 * grid's paint event must bracket its cell painting with that pair. Decoded pictures and laid-out
 * texts live in two cost-bounded QCache members.
 */
#include "studentgriddelegate.h"

#include <lxlib/lxerror.h>
#include <lxlib/uedbr.h>
#include <velmlib/colorgridutils.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

// Background for the current row's other cells; the current cell itself takes the darker
// kCurrentCell.
const QColor kCurrentRow(204, 222, 245);
const QColor kCurrentCell(170, 198, 238);
const int kPictureCacheCost = 64 * 1024 * 1024; // bytes of decoded pictures kept
const int kTextCacheSize = 4096;                // laid-out cell texts kept

QString fieldNameOf(const QModelIndex &index)
{
    // The field name comes from the header's Qt::UserRole, which the register's model answers with
    // the data set's field name; the DisplayRole caption may differ.
    return index.model()->headerData(index.column(), Qt::Horizontal, Qt::UserRole).toString();
}

// Styles that paint an unmarked cell's panel as the common style does: the background brush
// over the cell, nothing without one.
bool fillsPlainPanel(const QStyle *style)
{
    // Compared by name with case ignored, so any other style, including one derived from these,
    // goes through drawPrimitive in paintText.
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

} // namespace

TStudentGridDelegate::TStudentGridDelegate(const QString &gridKind, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_gridKind(gridKind)
{
    // A picture's cost is its decoded size in bytes, so older pictures are evicted once the
    // decoded total passes this limit.
    m_pictures.setMaxCost(kPictureCacheCost);
    // Texts are inserted with QCache's default cost of 1, so this bounds the number of laid-out
    // texts, not their size.
    m_texts.setMaxCost(kTextCacheSize);
}

void TStudentGridDelegate::BeginPaint(const QWidget *grid)
{
    // Nested calls only count. The paint number and the style check change on the outermost
    // BeginPaint alone, so looks cached earlier in the same paint stay valid.
    if (m_painting++ > 0)
        return;
    ++m_paint;
    // Without a grid the application style decides; the check is made once per paint, so a style
    // change takes effect at the next paint.
    m_plainPanel = fillsPlainPanel(grid ? grid->style() : QApplication::style());
}

void TStudentGridDelegate::EndPaint()
{
    // Guarded so an unmatched EndPaint leaves the count at zero; a negative count would make
    // lookOf treat later calls as inside a paint.
    if (m_painting > 0)
        --m_painting;
}

void TStudentGridDelegate::lookUp(ColumnLook &look,
                                  const QModelIndex &index,
                                  const QFont &font) const
{
    look.model = index.model();
    look.field = fieldNameOf(index);
    // Only a field named Photo, in any letter case, takes the picture path in paint.
    look.photo = look.field.compare(QLatin1String("Photo"), Qt::CaseInsensitive) == 0;
    look.font = font;
    // styled starts as the cell's font, and the invalid colours mean "not set". GetColorSettings
    // may overwrite them, and initStyleOption applies a colour only when it is valid.
    look.styled = font;
    look.background = QColor();
    look.foreground = QColor();
    // The grid kind's colours for every cell, then those of the cell's field (velmlib caches).
    GetColorSettings(
            m_gridKind, QStringLiteral("Default"), look.styled, look.background, look.foreground);
    // Called second, so the field's own settings win over the grid kind's Default settings
    // wherever both set a value.
    GetColorSettings(m_gridKind, look.field, look.styled, look.background, look.foreground);
}

const TStudentGridDelegate::ColumnLook &TStudentGridDelegate::lookOf(const QModelIndex &index,
                                                                     const QFont &font) const
{
    // Outside BeginPaint/EndPaint, for example for a size hint, the look is computed afresh on
    // every call into the single m_look.
    if (m_painting == 0) {
        lookUp(m_look, index, font);
        return m_look;
    }
    const auto column = size_t(index.column());
    if (column >= m_looks.size())
        m_looks.resize(column + 1);
    ColumnLook &look = m_looks[column];
    // A cached look is stale when it was filled in an earlier paint, for another model or for
    // another cell font. For example, a column cached in paint 7 is looked up again in paint 8.
    if (look.paint != m_paint || look.model != index.model() || look.font != font) {
        lookUp(look, index, font);
        look.paint = m_paint;
    }
    return look;
}

void TStudentGridDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Must follow the base call, which has set option->font from the model's font role; that font
    // is part of the cache check.
    const ColumnLook &look = lookOf(index, option->font);
    option->font = look.styled;
    if (look.background.isValid())
        option->backgroundBrush = look.background;
    if (look.foreground.isValid())
        option->palette.setColor(QPalette::Text, look.foreground);
    // The current row stands out even when it is not marked.
    const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
    // Example: with the current index at row 3, column 2, cell (3,2) gets kCurrentCell and (3,5)
    // gets kCurrentRow, overriding the colour settings. Other rows keep their colours, and
    // selected cells keep the style's highlight.
    if (view && view->currentIndex().row() == index.row()
        && !(option->state & QStyle::State_Selected))
        option->backgroundBrush
                = view->currentIndex().column() == index.column() ? kCurrentCell : kCurrentRow;
}

bool TStudentGridDelegate::paintPhoto(QPainter *painter,
                                      const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // Raw picture bytes are read from EditRole; anything but a non-empty QByteArray makes paint
    // fall back to text painting.
    const QVariant value = index.data(Qt::EditRole);
    if (value.typeId() != QMetaType::QByteArray)
        return false;
    const QByteArray bytes = value.toByteArray();
    if (bytes.isEmpty())
        return false;
    // The bytes themselves are the cache key, so identical pictures in different rows share one
    // decoded image.
    QImage *picture = m_pictures.object(bytes);
    if (!picture) {
        // The loader refuses a damaged picture, and a huge one before decoding it.
        QImage decoded;
        try {
            LoadPictureEx(value, decoded);
        } catch (const LxError &) {
            return false;
        }
        if (decoded.isNull())
            return false;
        // Clamping keeps the cost within maxCost, which QCache::insert requires to accept an
        // entry; an oversized picture then evicts the others instead of being refused.
        const int cost = int(std::min<qsizetype>(decoded.sizeInBytes(), kPictureCacheCost));
        picture = new QImage(decoded);
        // From here QCache owns picture, and it deletes it itself when insertion fails.
        if (!m_pictures.insert(bytes, picture, cost))
            return false;
    }
    // The panel is drawn with the cell's colours and current-row highlight but without text, so
    // the picture alone fills the cell.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(Rescale(option.rect, picture->size()), *picture);
    painter->restore();
    return true;
}

QStaticText *TStudentGridDelegate::staticText(const TextKey &key, const QPainter *painter) const
{
    // A cached text keeps the painter transform it was prepared with; later lookups return it as
    // it is.
    if (QStaticText *text = m_texts.object(key))
        return text;
    auto *text = new QStaticText(
            key.elidedTo > 0 ? QFontMetrics(key.font).elidedText(key.text, key.mode, key.elidedTo)
                             : key.text);
    text->setTextFormat(Qt::PlainText);
    text->setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared once, so drawStaticText reuses the layout for every cell showing the same text in
    // the same font.
    text->prepare(painter->transform(), key.font);
    m_texts.insert(key, text);
    return text;
}

bool TStudentGridDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option) const
{
    constexpr auto kOwnFeatures = QStyleOptionViewItem::HasCheckIndicator
                                  | QStyleOptionViewItem::HasDecoration
                                  | QStyleOptionViewItem::WrapText;
    // Check boxes, decorations, icons, and wrapped or multi-line texts need the style's full
    // layout, so false sends the cell to QStyledItemDelegate::paint.
    if (option.features & kOwnFeatures || !option.icon.isNull()
        || option.text.contains(QLatin1Char('\n')))
        return false;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The focus frame margin plus one pixel on each side. Example: a metric of 2 insets 3 px per
    // side, so a 100 px cell leaves 94 px for text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);

    QStaticText *text = nullptr;
    if (!option.text.isEmpty()) {
        text = staticText({option.text, option.font}, painter);
        // The whole text is laid out first. Only when it is wider than textRect is a second,
        // elided layout fetched, and the whole-text entry stays cached as well.
        if (text->size().width() > textRect.width()) {
            // A long name in a narrow column is elided as the style elides it, and kept so:
            // eliding lays the text out again, which costs more than drawing it.
            if (option.textElideMode == Qt::ElideNone)
                return false;
            text = staticText({option.text, option.font, textRect.width(), option.textElideMode},
                              painter);
        }
    }

    // The style draws the panel outside a paint bracket, for styles not known to fill plainly, and
    // for selected cells. Otherwise a solid background is filled directly, another brush goes to
    // the style, and no brush draws nothing.
    if (m_painting == 0 || !m_plainPanel || (option.state & QStyle::State_Selected))
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    else if (option.backgroundBrush.style() == Qt::SolidPattern)
        painter->fillRect(option.rect, option.backgroundBrush.color());
    else if (option.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    // Disabled takes precedence: a disabled cell uses Disabled colours even in an active window.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state & QStyle::State_Active   ? QPalette::Normal
                                                                               : QPalette::Inactive;
    if (text) {
        // Placed as the style places a laid-out line: across the whole width, where a right
        // or centred text keeps its fractional offset, and by whole pixels down.
        const QSizeF size = text->size();
        const QRect line = QStyle::alignedRect(option.direction,
                                               option.displayAlignment,
                                               QSize(textRect.width(), int(size.height())),
                                               textRect);
        const Qt::Alignment horizontal
                = QStyle::visualAlignment(option.direction, option.displayAlignment)
                  & Qt::AlignHorizontal_Mask;
        // Example: a textRect 100 px wide and a text 40.5 px wide give x = left + 59.5 for right
        // alignment, left + 29.75 when centred, and left otherwise.
        qreal x = line.left();
        if (horizontal & Qt::AlignRight)
            x += line.width() - size.width();
        else if (horizontal & Qt::AlignHCenter)
            x += (line.width() - size.width()) / 2;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group,
                                             option.state & QStyle::State_Selected
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        // Clipped to textRect, so the text stays inside the cell's margins.
        painter->setClipRect(textRect);
        painter->drawStaticText(QPointF(x, line.top()), *text);
        painter->restore();
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the QStyleOption part is copied into the focus option; the focus-specific fields
        // are set below.
        focus.QStyleOption::operator=(option);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, widget);
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.state |= QStyle::State_Item;
        focus.backgroundColor = option.palette.color(
                group,
                option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    return true;
}

void TStudentGridDelegate::paint(QPainter *painter,
                                 const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // A Photo cell falls through to text painting whenever paintPhoto cannot show a picture.
    if (lookOf(index, option.font).photo && paintPhoto(painter, option, index))
        return;
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!paintText(painter, cell))
        QStyledItemDelegate::paint(painter, option, index);
}

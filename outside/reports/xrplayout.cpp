/*
 * Turns a parsed report and its data into a TXrpDocument of pages of drawing operations, plus one
 * export sheet per laid table. Build sets up the page geometry, measures header and footer once,
 * opens the first page and walks the body; layItems dispatches to layText, layTable and layBand,
 * and bands recurse into layItems once per row. All of them share the cursor m_y inside m_content,
 * the flag m_pageEmpty and the stack m_context of current rows, which lookup and evaluate read to
 * fill placeholders. Fonts are interned in the document by index with matching metrics kept beside
 * them, and every piece is measured before ensure or a direct check decides whether a new page is
 * needed.
 */
#include "xrplayout.h"

#include <lxlib/lxnls.h>

#include <QLocale>
#include <QPageSize>

#include <cmath>

namespace {

// Applied on every side of a cell after conversion by mm(), so a cell's text box is its width
// minus twice this.
constexpr double kPadding = 0.8; // mm inside a cell

// Left, and any value the switch does not list, ends as AlignLeft.
Qt::Alignment alignmentOf(TXrpAlign align)
{
    switch (align) {
    case TXrpAlign::Center:
        return Qt::AlignHCenter;
    case TXrpAlign::Right:
        return Qt::AlignRight;
    case TXrpAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Converts the report's date notation to a Qt pattern by plain substring replacement, so every
// occurrence is renamed, including any inside literal text.
QString qtDateFormat(QString format)
{
    // The formats of the reports are written as "dd.mm.yyyy hh:nn".
    format.replace(QLatin1String("mm"), QLatin1String("MM"));
    // Must run after the month step: renaming nn first would create an mm that the previous line
    // then turns into months. Traced, "dd.mm.yyyy hh:nn" ends as "dd.MM.yyyy HH:mm".
    format.replace(QLatin1String("nn"), QLatin1String("mm"));
    // HH gives the hour on a 24-hour clock in Qt patterns.
    format.replace(QLatin1String("hh"), QLatin1String("HH"));
    return format;
}

// Puts a no-break space between groups of three digits counted from the right, keeping a leading
// minus out of the count. Example: "-1234567" has size 8 and start 1; separators go before index 2
// (8−2=6) and index 5 (8−5=3), giving "-1 234 567".
QString groupDigits(const QString &digits)
{
    QString result;
    const qsizetype start = digits.startsWith(u'-') ? 1 : 0;
    for (qsizetype i = start; i < digits.size(); ++i) {
        // i > start keeps a separator from leading the number when the digit count is a multiple
        // of three: "123456" gets one space, before index 3.
        if (i > start && (digits.size() - i) % 3 == 0)
            result += QChar(0x00A0);
        result += digits[i];
    }
    return start ? u'-' + result : result;
}

} // namespace

TXrpLayout::TXrpLayout(const TXrpReport &report, TXrpData &data)
    : m_report(report)
    , m_data(data)
{}

// Missing values give empty text, dates follow a pattern, booleans become words and numbers use a
// comma as decimal separator; any other type goes through QVariant::toString. For numbers, a
// non-empty format overrides decimals.
QString TXrpLayout::FormatValue(const QVariant &value, const QString &format, int decimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        // Without a format a date shows as day.month.year.
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy")
                                                        : qtDateFormat(format));
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        if (!format.isEmpty())
            return stamp.toString(qtDateFormat(format));
        // A timestamp at exactly midnight shows as a bare date; any other time adds hours and
        // minutes.
        return stamp.time() == QTime(0, 0) ? stamp.toString(QStringLiteral("dd.MM.yyyy"))
                                           : stamp.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    case QMetaType::Bool:
        return value.toBool() ? LxTr("Да") : LxTr("Нет");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // Every listed type except Double and Float counts as integral, so integers print without
        // a fraction unless places ask for one.
        const bool integer = value.metaType().id() != QMetaType::Double
                             && value.metaType().id() != QMetaType::Float;
        int places = decimals;
        bool grouped = false;
        // Places are the characters after the first point of the format, and grouping is on when
        // the format holds a space or comma. Example: "# ##0.00" has size 8 and point at 5, so
        // places = 8−5−1 = 2, grouped; "0" has no point, so places = 0.
        if (!format.isEmpty()) {
            const qsizetype point = format.indexOf(u'.');
            places = point < 0 ? 0 : int(format.size() - point - 1);
            grouped = format.contains(u' ') || format.contains(u',');
        }
        QString text;
        // Integers with no places use exact 64-bit text; places of zero or more for a double, or
        // above zero for an integer, fix the fraction with 'f'; a double with places -1 (no
        // format, decimals -1) gets up to 15 significant digits.
        if (integer && places <= 0)
            text = QString::number(value.toLongLong());
        else if (places >= 0)
            text = QString::number(value.toDouble(), 'f', places);
        else
            text = QString::number(value.toDouble(), 'g', 15);
        // Only the integer part is grouped, and before the point is swapped, because the split
        // searches for '.'. Example: 1234567.5 with "# ##0.0" becomes "1 234 567.5", then "1 234
        // 567,5".
        if (grouped) {
            const qsizetype point = text.indexOf(u'.');
            text = groupDigits(point < 0 ? text : text.left(point))
                   + (point < 0 ? QString() : text.mid(point));
        }
        return text.replace(u'.', u',');
    }
    default:
        // Strings and other types ignore format and decimals.
        return value.toString();
    }
}

// Returns the index of an interned font in the report's family; a size of zero or less means the
// report's default size. An equal font reuses its index; a new one is appended to the document's
// fonts and to m_metrics at the same position, which metrics() relies on.
int TXrpLayout::font(double points, bool bold, bool italic)
{
    if (points <= 0)
        points = m_report.fontSize;
    QFont f(m_report.fontFamily);
    // Points become pixels at the document's Dpi: pixels = points × Dpi / 72, rounded to the
    // nearest integer.
    f.setPixelSize(int(std::lround(points * TXrpDocument::Dpi / 72)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // Linear search by QFont equality over the fonts interned so far.
    for (size_t i = 0; i < m_doc->m_fonts.size(); ++i)
        if (m_doc->m_fonts[i] == f)
            return int(i);
    m_doc->m_fonts.push_back(f);
    m_metrics.emplace_back(f);
    return int(m_doc->m_fonts.size() - 1);
}

// Height of text wrapped to width in the given font.
double TXrpLayout::textHeight(int font, const QString &text, double width) const
{
    const QFontMetricsF &fm = metrics(font);
    // Single-line text that fits takes one line height and skips the wrapped measurement.
    if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width)
        return fm.height();
    // Otherwise the text is wrapped at word boundaries in a box of practically unbounded height,
    // and its bounding height is taken.
    return fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
}

// Resolves a placeholder name to a value and reports the field's decimals, -1 when unknown. Dotted
// SOURCE.FIELD names read PARAMETERS, the innermost enclosing row of that source, or else the
// first row of a declared source without a master. Plain names try DATE, TITLE, the fields of
// enclosing rows from innermost outward, then id lists and scalar values from m_data.
QVariant TXrpLayout::lookup(const QString &name, int *decimals)
{
    *decimals = -1;
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        const QString source = name.left(dot);
        const QString field = name.mid(dot + 1);
        if (source == QLatin1String("PARAMETERS"))
            return m_data.Parameter(field);
        // Searching from the end finds the innermost band or table row of that source when rows of
        // one source nest.
        for (qsizetype i = m_context.size() - 1; i >= 0; --i) {
            const Context &c = m_context[i];
            if (c.source == source) {
                // A field missing from the rows gives index -1; QList::value then returns the
                // defaults, -1 and an invalid QVariant, rather than reading out of range.
                const int index = c.rows->FieldIndex(field);
                *decimals = c.rows->decimals.value(index, -1);
                return c.rows->rows[size_t(c.row)].value(index);
            }
        }
        const TXrpSource *declared = m_report.FindSource(source);
        // A detail source outside any row of its master cannot be read here and yields an invalid
        // value, which formats as empty text.
        if (!declared || !declared->master.isEmpty())
            return {};
        const auto rows = m_data.Rows(source);
        const int index = rows->FieldIndex(field);
        *decimals = rows->decimals.value(index, -1);
        // A source without rows gives an invalid value.
        return rows->rows.empty() ? QVariant() : rows->rows.front().value(index);
    }
    // DATE is the date fixed once in Build, so every page shows the same day.
    if (name == QLatin1String("DATE"))
        return m_today;
    if (name == QLatin1String("TITLE"))
        return m_report.title;
    // An inner band's field hides an outer one of the same name, since the nearest row is tried
    // first.
    for (qsizetype i = m_context.size() - 1; i >= 0; --i) {
        const Context &c = m_context[i];
        const int index = c.rows->FieldIndex(name);
        if (index >= 0) {
            *decimals = c.rows->decimals.value(index, -1);
            return c.rows->rows[size_t(c.row)].value(index);
        }
    }
    const TXrpValues &values = m_data.Values();
    // An id list becomes its ids joined by comma and space, e.g. "3, 7, 12".
    if (values.lists.contains(name)) {
        QStringList ids;
        for (qint64 id : values.lists.value(name))
            ids << QString::number(id);
        return ids.join(QStringLiteral(", "));
    }
    // Anything else is read from the scalar values.
    return values.scalars.value(name);
}

// Replaces each {NAME:format} place with its formatted value, copying the text between places
// unchanged; text without places comes back as is.
QString TXrpLayout::evaluate(const QString &text, bool *dynamic)
{
    const QList<TXrpPlace> places = XrpPlaces(text);
    if (places.isEmpty())
        return text;
    QString result;
    qsizetype copied = 0;
    for (const TXrpPlace &place : places) {
        // copied marks the end of the last place, so the literal text before each place is
        // appended in order.
        result += QStringView(text).mid(copied, place.begin - copied);
        copied = place.end;
        // Page numbers are unknown while pages are still being added, so {PAGE} and {PAGES} stay
        // as tokens and the op is flagged dynamic; any format after the colon is dropped.
        if (place.name == QLatin1String("PAGE") || place.name == QLatin1String("PAGES")) {
            result += u'{' + place.name + u'}';
            if (dynamic)
                *dynamic = true;
            continue;
        }
        int decimals = -1;
        // The field's decimals serve only when the place gives no format.
        result += FormatValue(lookup(place.name, &decimals), place.format, decimals);
    }
    result += QStringView(text).mid(copied);
    return result;
}

// Height reserved for the header or footer: the sum of each item's wrapped height at the content
// width, plus a 2 mm gap. Page tokens are measured as 9999 so a four-digit number still fits.
double TXrpLayout::frameHeight(const std::vector<TXrpItem> &items)
{
    double height = 0;
    for (const TXrpItem &item : items) {
        const int f = font(item.font.size, item.font.bold, item.font.italic);
        QString text = evaluate(item.text);
        text.replace(QLatin1String("{PAGE}"), QLatin1String("9999"));
        text.replace(QLatin1String("{PAGES}"), QLatin1String("9999"));
        height += textHeight(f, text, m_content.width());
    }
    // An empty frame reserves nothing, not even the gap.
    return height > 0 ? height + mm(2) : 0;
}

// Places header or footer items as text ops on the newest page, one under another; bottom shifts
// the footer down by the 2 mm gap frameHeight added, so the gap lies between body and footer.
void TXrpLayout::placeFrame(const std::vector<TXrpItem> &items, double top, bool bottom)
{
    double y = bottom ? top + mm(2) : top;
    for (const TXrpItem &item : items) {
        const int f = font(item.font.size, item.font.bold, item.font.italic);
        TXrpOp op;
        op.kind = TXrpOp::Text;
        op.font = quint8(f);
        op.text = evaluate(item.text, &op.dynamic);
        QString measured = op.text;
        measured.replace(QLatin1String("{PAGE}"), QLatin1String("9999"));
        measured.replace(QLatin1String("{PAGES}"), QLatin1String("9999"));
        // Measured the same way as in frameHeight, so the frame fills exactly the room reserved
        // for it.
        const double h = textHeight(f, measured, m_content.width());
        op.flags = int(alignmentOf(item.align)) | Qt::AlignTop | Qt::TextWordWrap;
        op.rect = QRectF(m_content.left(), y, m_content.width(), h);
        m_doc->m_pages.back().push_back(op);
        y += h;
    }
}

// The header sits at the top margin, the footer so that it ends at the bottom margin, and
// m_content is narrowed to the band between them; the cursor returns to the content top and the
// page counts as empty.
void TXrpLayout::newPage()
{
    m_doc->m_pages.emplace_back();
    const QSizeF size = m_doc->m_pageSize;
    const QMarginsF &margins = m_report.margins;
    const double top = mm(margins.top());
    const double bottom = size.height() - mm(margins.bottom());
    placeFrame(m_report.header, top, false);
    // bottom − m_footerHeight is the footer's top; in millimetres, a 297 mm page with a 10 mm
    // bottom margin and a 12 mm footer puts it at 275 mm.
    placeFrame(m_report.footer, bottom - m_footerHeight, true);
    m_content.setTop(top + m_headerHeight);
    m_content.setBottom(bottom - m_footerHeight);
    m_y = m_content.top();
    m_pageEmpty = true;
}

// Opens a new page when height no longer fits below m_y, but only if the page already holds
// something, so a piece taller than a page is placed on an empty page and overflows rather than
// opening page after page. Either way the page is then marked used.
void TXrpLayout::ensure(double height)
{
    if (m_y + height > m_content.bottom() && !m_pageEmpty)
        newPage();
    m_pageEmpty = false;
}

// Lays the whole report out once and hands over the document; m_doc is moved out, so a further
// call starts a new document.
std::unique_ptr<TXrpDocument> TXrpLayout::Build()
{
    m_doc = std::make_unique<TXrpDocument>();
    // Taken once so DATE reads the same on every page.
    m_today = QDate::currentDate();
    m_doc->m_title = m_report.title;
    m_doc->m_pageLayout = QPageLayout(
            m_report.pageSize, m_report.orientation, m_report.margins, QPageLayout::Millimeter);
    const QRectF full = m_doc->m_pageLayout.fullRectPoints();
    // Page size moves from points to device units: points × Dpi / 72.
    m_doc->m_pageSize = full.size() * (TXrpDocument::Dpi / 72);
    const QMarginsF &margins = m_report.margins;
    // Starts as the full area inside the margins; its width is what header and footer are measured
    // against before newPage trims its top and bottom.
    m_content = QRectF(mm(margins.left()),
                       mm(margins.top()),
                       m_doc->m_pageSize.width() - mm(margins.left()) - mm(margins.right()),
                       m_doc->m_pageSize.height() - mm(margins.top()) - mm(margins.bottom()));
    // Both heights must be known before the first newPage, which uses them to place the footer and
    // narrow the content area.
    m_headerHeight = frameHeight(m_report.header);
    m_footerHeight = frameHeight(m_report.footer);
    newPage();
    layItems(m_report.body);
    return std::move(m_doc);
}

// Lays items in document order, each advancing m_y.
void TXrpLayout::layItems(const std::vector<TXrpItem> &items)
{
    for (const TXrpItem &item : items) {
        switch (item.kind) {
        case TXrpItem::Text:
            layText(item);
            break;
        case TXrpItem::Space:
            // A space moves the cursor without checking the page end; the next piece that does not
            // fit then opens a page.
            m_y += mm(item.height);
            break;
        case TXrpItem::PageBreak:
            // A break on a page still empty is ignored, so breaks never produce a blank page.
            if (!m_pageEmpty)
                newPage();
            break;
        case TXrpItem::Table:
            layTable(item);
            break;
        case TXrpItem::Band:
            layBand(item);
            break;
        }
    }
}

// Lays one wrapped text at the cursor across the whole content width, moving to a new page first
// if it does not fit.
void TXrpLayout::layText(const TXrpItem &item)
{
    const int f = font(item.font.size, item.font.bold, item.font.italic);
    TXrpOp op;
    op.font = quint8(f);
    op.text = evaluate(item.text, &op.dynamic);
    // A text made only of places that came out empty takes no room.
    if (op.text.trimmed().isEmpty() && !item.text.trimmed().isEmpty())
        return;
    const double h = textHeight(f, op.text, m_content.width());
    ensure(h);
    op.flags = int(alignmentOf(item.align)) | Qt::AlignTop | Qt::TextWordWrap;
    op.rect = QRectF(m_content.left(), m_y, m_content.width(), h);
    m_doc->m_pages.back().push_back(std::move(op));
    m_y += h;
}

// Repeats the band's items once per row of its source, pushing the row on m_context so
// placeholders inside read its fields. A detail source is fetched for the current row of the
// innermost enclosing context of its master; without one it is fetched on its own.
void TXrpLayout::layBand(const TXrpItem &item)
{
    const Context *parent = nullptr;
    const TXrpSource *source = m_report.FindSource(item.source);
    if (source && !source->master.isEmpty())
        for (qsizetype i = m_context.size() - 1; i >= 0 && !parent; --i)
            if (m_context[i].source == source->master)
                parent = &m_context[i];
    const auto rows = parent ? m_data.Rows(item.source, parent->rows, parent->row)
                             : m_data.Rows(item.source);
    for (size_t r = 0; r < rows->rows.size(); ++r) {
        // With page-break set every row starts on a fresh page, except while the page is still
        // empty, which covers a row already at the top.
        if (item.pageBreak && !m_pageEmpty)
            newPage();
        m_context.append(Context{rows.get(), int(r), item.source});
        layItems(item.items);
        // Popped after the items so later siblings no longer see this row.
        m_context.removeLast();
    }
}

// Lays a table: an optional caption, a filled header row, one bordered row per source row, group
// headings and totals, with the header repeated on continued pages when asked. Alongside the
// drawing ops it fills an export sheet with raw row values. Rows are fetched as in layBand.
void TXrpLayout::layTable(const TXrpItem &item)
{
    const Context *parent = nullptr;
    const TXrpSource *source = m_report.FindSource(item.source);
    if (source && !source->master.isEmpty())
        for (qsizetype i = m_context.size() - 1; i >= 0 && !parent; --i)
            if (m_context[i].source == source->master)
                parent = &m_context[i];
    const auto rows = parent ? m_data.Rows(item.source, parent->rows, parent->row)
                             : m_data.Rows(item.source);

    // Columns: the row numbers first when asked for; widths scaled down to the page.
    struct Col
    {
        int field = -1;
        QString caption;
        double width = 0;
        Qt::Alignment align;
        QString format;
        int decimals = -1;
        QString total;
        TExportType type = TExportType::Text;
    };
    QList<Col> cols;
    // The number column has no field (-1); its cells take the running row number, which restarts
    // with each group.
    if (item.rowNumbers)
        cols << Col{
                -1, QStringLiteral("№"), mm(10), Qt::AlignRight, {}, -1, {}, TExportType::Integer};
    for (const TXrpColumn &column : item.columns) {
        Col c;
        c.field = rows->FieldIndex(column.field);
        c.caption = column.caption;
        c.width = mm(column.width);
        c.format = column.format;
        c.total = column.total;
        // Type and decimals come from the rows' metadata; a field not found (-1) falls back to
        // Text and -1.
        c.type = rows->types.value(c.field, TExportType::Text);
        c.decimals = rows->decimals.value(c.field, -1);
        // Without an explicit align, numbers go right, dates centre and everything else left.
        if (column.alignSet)
            c.align = alignmentOf(column.align);
        else if (c.type == TExportType::Integer || c.type == TExportType::Number)
            c.align = Qt::AlignRight;
        else if (c.type == TExportType::Date || c.type == TExportType::DateTime)
            c.align = Qt::AlignHCenter;
        else
            c.align = Qt::AlignLeft;
        cols << c;
    }
    double total = 0;
    for (const Col &c : cols)
        total += c.width;
    // Columns wider in total than the content shrink proportionally; narrower ones stay as given.
    // Example: widths totalling 200 mm on a 160 mm content width give factor 0.8, so a 50 mm
    // column becomes 40 mm.
    const double factor = total > m_content.width() ? m_content.width() / total : 1;
    // x of each column boundary, one more entry than columns.
    std::vector<double> edges{m_content.left()};
    for (Col &c : cols) {
        c.width *= factor;
        edges.push_back(edges.back() + c.width);
    }
    // Grid ops refer to this edge list by its index in the document.
    const int edgesIndex = int(m_doc->m_edges.size());
    m_doc->m_edges.push_back(edges);
    const double pad = mm(kPadding);
    const int bodyFont = font(m_report.fontSize, false, false);
    const int boldFont = font(m_report.fontSize, true, false);

    // The sheet of the export.
    TXrpSheet sheet;
    // Sheet name: the evaluated sheet attribute, else the caption, else the source name.
    sheet.name = evaluate(item.sheet.isEmpty() ? item.caption : item.sheet);
    if (sheet.name.isEmpty())
        sheet.name = item.source;
    for (const Col &c : cols) {
        TExportColumn column;
        column.caption = c.caption;
        column.type = c.type;
        // Export width is the scaled column width in units of 2.2 mm.
        column.width = c.width / mm(2.2);
        // Number columns with a format take their export decimals from the digits after the
        // format's point; all others keep the field's decimals.
        if (!c.format.isEmpty() && c.type == TExportType::Number) {
            const qsizetype point = c.format.indexOf(u'.');
            column.decimals = point < 0 ? 0 : int(c.format.size() - point - 1);
        } else {
            column.decimals = c.decimals;
        }
        sheet.columns << column;
    }

    // Row height: the tallest cell, each wrapped to its column width minus padding, plus padding
    // above and below.
    auto rowHeight = [&](const QStringList &texts, int f) {
        double h = 0;
        for (int i = 0; i < cols.size(); ++i)
            h = std::max(h, textHeight(f, texts[i], cols[i].width - 2 * pad));
        return h + 2 * pad;
    };
    // Emits a row at the cursor: an optional background fill, a text op per non-empty cell inset
    // by the padding, then a grid op over the row with this table's edges. center overrides column
    // alignment, as the header uses.
    auto placeRow = [&](const QStringList &texts, int f, bool fill, bool center, double h) {
        auto &page = m_doc->m_pages.back();
        const QRectF rowRect(m_content.left(), m_y, edges.back() - edges.front(), h);
        if (fill)
            page.push_back(TXrpOp{TXrpOp::Fill, 0, false, 0, rowRect, {}, -1});
        for (int i = 0; i < cols.size(); ++i) {
            if (texts[i].isEmpty())
                continue;
            TXrpOp op;
            op.font = quint8(f);
            op.flags = int(center ? Qt::AlignHCenter : cols[i].align) | Qt::AlignVCenter
                       | Qt::TextWordWrap;
            op.rect = QRectF(
                    edges[size_t(i)] + pad, m_y + pad, cols[i].width - 2 * pad, h - 2 * pad);
            op.text = texts[i];
            page.push_back(std::move(op));
        }
        page.push_back(TXrpOp{TXrpOp::Grid, 0, false, 0, rowRect, {}, edgesIndex});
        m_y += h;
    };
    // A row that spans the whole table (a group heading).
    auto placeSpan = [&](const QString &text, int f) {
        // Emits a full-width row with one left-aligned text and a grid op without column edges
        // (index -1), and returns its height.
        const double width = edges.back() - edges.front();
        const double h = textHeight(f, text, width - 2 * pad) + 2 * pad;
        auto &page = m_doc->m_pages.back();
        const QRectF rowRect(m_content.left(), m_y, width, h);
        TXrpOp op;
        op.font = quint8(f);
        op.flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        op.rect = rowRect.adjusted(pad, pad, -pad, -pad);
        op.text = text;
        page.push_back(std::move(op));
        page.push_back(TXrpOp{TXrpOp::Grid, 0, false, 0, rowRect, {}, -1});
        m_y += h;
        return h;
    };

    QStringList headerTexts;
    for (const Col &c : cols)
        headerTexts << c.caption;
    // Measured once in bold and reused on every page the header repeats on.
    const double headerHeight = rowHeight(headerTexts, boldFont);
    const QString caption = evaluate(item.caption);
    const int captionFont = font(m_report.fontSize, true, false);
    if (!caption.isEmpty()) {
        const double h = textHeight(captionFont, caption, m_content.width());
        // The caption is placed only where the header row also fits below it, so a caption that
        // would end a page moves to the next page with its header.
        ensure(h + headerHeight);
        TXrpOp op;
        op.font = quint8(captionFont);
        op.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        op.rect = QRectF(m_content.left(), m_y, m_content.width(), h);
        op.text = caption;
        m_doc->m_pages.back().push_back(std::move(op));
        // 1 mm gap between caption and header.
        m_y += h + mm(1);
    }
    auto header = [&] { placeRow(headerTexts, boldFont, true, true, headerHeight); };

    // Totals: per group and for the whole table.
    const bool anyTotal = std::any_of(
            cols.begin(), cols.end(), [](const Col &c) { return !c.total.isEmpty(); });
    // Group and grand accumulators, one slot per column; the group ones reset at each group
    // change.
    QList<double> groupSums(cols.size(), 0);
    QList<qint64> groupCounts(cols.size(), 0);
    QList<double> sums(cols.size(), 0);
    QList<qint64> counts(cols.size(), 0);
    // Builds a totals row: formatted sums or counts in columns that ask for them, blanks
    // elsewhere, plus the label.
    auto totalTexts = [&](const QList<double> &s, const QList<qint64> &n, const QString &label) {
        QStringList texts;
        for (int i = 0; i < cols.size(); ++i) {
            const Col &c = cols[i];
            // Integer sums are turned back into qint64 so FormatValue prints them without a
            // fraction.
            if (c.total == QLatin1String("sum"))
                texts << FormatValue(c.type == TExportType::Integer ? QVariant(qint64(s[i]))
                                                                    : QVariant(s[i]),
                                     c.format,
                                     c.decimals);
            else if (c.total == QLatin1String("count"))
                texts << QString::number(n[i]);
            else
                texts << QString();
        }
        // The label goes into the first data column before the totals; when there is none
        // it leads the first total ("Итого: 80").
        int firstTotal = 0;
        // Example: columns №, NAME and AMOUNT with sum give firstTotal 2; № has no field, so the
        // label goes into NAME. With AMOUNT first, firstTotal is 0, no column qualifies and AMOUNT
        // shows the label, a colon and the sum.
        while (firstTotal < cols.size() && cols[firstTotal].total.isEmpty())
            ++firstTotal;
        int labelColumn = -1;
        for (int i = 0; i < firstTotal && labelColumn < 0; ++i)
            if (cols[i].field >= 0)
                labelColumn = i;
        if (labelColumn >= 0)
            texts[labelColumn] = label;
        else if (firstTotal < texts.size())
            texts[firstTotal] = label + QStringLiteral(": ") + texts[firstTotal];
        return texts;
    };
    // Places a bold totals row, repeating the header above it when the row lands at the top of a
    // new page.
    auto placeTotals = [&](const QStringList &texts) {
        const double h = rowHeight(texts, boldFont);
        ensure(h);
        // After ensure, m_y at the content top means the totals row is the first thing on a new
        // page.
        if (m_pageEmpty || m_y == m_content.top())
            header();
        placeRow(texts, boldFont, false, false, h);
    };

    // The first header row must fit on the current page or the table starts on a new one.
    ensure(headerHeight);
    header();
    // An unknown group field gives -1 and disables grouping.
    const int groupField = item.group.isEmpty() ? -1 : rows->FieldIndex(item.group);
    QVariant groupValue;
    int number = 0;
    QStringList texts;
    QVariantList exported;
    for (size_t r = 0; r < rows->rows.size(); ++r) {
        const QVariantList &row = rows->rows[r];
        // A group starts at the first row and wherever the value differs from the previous row's;
        // only consecutive equal values form one group, in the order the rows come.
        if (groupField >= 0 && (r == 0 || row.value(groupField) != groupValue)) {
            // Totals of the finished group come before the next heading.
            if (r > 0 && anyTotal) {
                placeTotals(totalTexts(groupSums, groupCounts, LxTr("Итого по группе")));
                groupSums.fill(0);
                groupCounts.fill(0);
            }
            groupValue = row.value(groupField);
            // The heading is evaluated with a context on the group's first row, so group-text
            // placeholders read that row's fields; the context is dropped right after.
            m_context.append(Context{rows.get(), int(r), item.source});
            const QString heading = evaluate(item.groupText);
            m_context.removeLast();
            const double h = textHeight(boldFont, heading, edges.back() - edges.front() - 2 * pad)
                             + 2 * pad;
            // The heading plus one header's height must fit; otherwise the group opens a new page
            // with the header, whatever repeatHeader says, so a heading is not left at the page
            // bottom.
            if (m_y + h + headerHeight > m_content.bottom()) {
                newPage();
                header();
            }
            m_pageEmpty = false;
            placeSpan(heading, boldFont);
            // Row numbers restart with each group.
            number = 0;
        }
        ++number;
        texts.clear();
        exported.clear();
        for (int i = 0; i < cols.size(); ++i) {
            const Col &c = cols[i];
            // The number column exports its running number as qint64; field columns export the raw
            // value, not the formatted text.
            const QVariant value = c.field >= 0 ? row.value(c.field) : QVariant(qint64(number));
            texts << (c.field >= 0 ? FormatValue(value, c.format, c.decimals)
                                   : QString::number(number));
            exported << value;
            if (!c.total.isEmpty() && value.isValid() && !value.isNull()) {
                ++groupCounts[i];
                ++counts[i];
                const double v = value.toDouble();
                groupSums[i] += v;
                sums[i] += v;
            }
        }
        const double h = rowHeight(texts, bodyFont);
        // A row that does not fit starts a new page, with the header repeated only when
        // repeatHeader is set; a row taller than a page is still placed and overflows.
        if (m_y + h > m_content.bottom()) {
            newPage();
            m_pageEmpty = false;
            if (item.repeatHeader)
                header();
        }
        m_pageEmpty = false;
        placeRow(texts, bodyFont, false, false, h);
        // One row of raw values per laid row, in the same column order as the sheet's columns.
        sheet.rows.push_back(exported);
    }
    if (anyTotal) {
        // The last group's totals are still pending after the loop; grand totals follow them.
        if (groupField >= 0 && !rows->rows.empty())
            placeTotals(totalTexts(groupSums, groupCounts, LxTr("Итого по группе")));
        placeTotals(totalTexts(sums, counts, LxTr("Итого")));
    }
    // 2 mm gap after the table.
    m_y += mm(2);
    // One sheet per laid table, so a table inside a band adds a sheet for each band row.
    m_doc->m_sheets.push_back(std::move(sheet));
}

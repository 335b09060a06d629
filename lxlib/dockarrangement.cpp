/*
 * Writes a TDockArrangement as nested comma text and reads it back. GetAsString builds each level
 * from the bottom up, the name=value text of one level becoming the value of an item one level
 * higher, with window records from windowText and each panel's layout as the hexadecimal form of a
 * QDataStream record. Parse splits the levels in the same order and returns nothing as soon as any
 * level, window list or layout fails, so a caller never gets half an arrangement. Missing numbers
 * and flags read as defaults, and a missing list reads as empty.
 */
#include "dockarrangement.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Written at the head of each layout record; FromHex refuses any record whose header differs.
const quint32 kLayoutMagic = 0x4C58444B; // "LXDK"
const quint8 kLayoutVersion = 1;

// Upper case, matching the exact FALSE that boolean() reads as false.
QString boolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The first item whose name matches ignoring case; a missing item gives an empty string, which
// SplitCommaText turns into an empty list, so an absent level reads as empty rather than as an
// error.
QString value(const TDockArrangement::Items &items, const QString &name)
{
    for (const auto &item : items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}

// A missing or malformed number reads as the default.
int number(const TDockArrangement::Items &items, const QString &name, int def)
{
    bool ok = false;
    const int read = value(items, name).toInt(&ok);
    return ok ? read : def;
}

// Every text other than exactly FALSE counts as true; a missing item is the default.
bool boolean(const TDockArrangement::Items &items, const QString &name, bool def)
{
    // Its own search rather than value(), which cannot tell a missing item (the default) from one
    // present with an empty value (true).
    for (const auto &item : items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second != QLatin1String("FALSE");
    return def;
}

// The window's name is not among the fields; callers use it as the name of the item holding this
// text. None of these values can be empty, so CommaText drops none.
QString windowText(const TDockArrangement::Window &window)
{
    return TDockArrangement::CommaText({{QStringLiteral("Left"), QString::number(window.left)},
                                        {QStringLiteral("Top"), QString::number(window.top)},
                                        {QStringLiteral("Width"), QString::number(window.width)},
                                        {QStringLiteral("Height"), QString::number(window.height)},
                                        {QStringLiteral("Visible"), boolText(window.visible)},
                                        {QStringLiteral("Floating"), boolText(window.floating)}});
}

std::optional<QList<TDockArrangement::Window>> windows(const QString &text)
{
    const auto items = TDockArrangement::SplitCommaText(text);
    if (!items)
        return std::nullopt;
    QList<TDockArrangement::Window> result;
    for (const auto &[name, inner] : *items) {
        const auto fields = TDockArrangement::SplitCommaText(inner);
        // A broken field text or a blank name rejects the whole list; SplitCommaText already
        // refuses an empty name, so the trim catches quoted names made of blanks.
        if (!fields || name.trimmed().isEmpty())
            return std::nullopt;
        TDockArrangement::Window window;
        window.name = name;
        // These defaults match the Window struct's own.
        window.left = number(*fields, QStringLiteral("Left"), 0);
        window.top = number(*fields, QStringLiteral("Top"), 0);
        window.width = number(*fields, QStringLiteral("Width"), 200);
        window.height = number(*fields, QStringLiteral("Height"), 200);
        window.visible = boolean(*fields, QStringLiteral("Visible"), true);
        window.floating = boolean(*fields, QStringLiteral("Floating"), false);
        result << window;
    }
    return result;
}

} // namespace

QString TDockArrangement::CommaText(const Items &items)
{
    QStringList parts;
    for (const auto &[name, itemValue] : items) {
        // Empty values are dropped, so a host with no clients writes no DockedControls item, which
        // reads back as an empty list.
        if (itemValue.isEmpty())
            continue;
        QString item = name + u'=' + itemValue;
        // A nested level contains commas and so is quoted, its quotes doubled at each level up.
        // Example: A with the value "p=q r", quotes included, gives the item A="p=q r", which
        // holds a quote and a blank and becomes "A=""p=q r""".
        const bool quote = std::any_of(item.cbegin(), item.cend(), [](QChar c) {
            return c == u' ' || c == u',' || c == u'"' || c.unicode() < 0x20;
        });
        if (quote)
            item = u'"' + item.replace(u'"', QLatin1String("\"\"")) + u'"';
        parts << item;
    }
    return parts.join(u',');
}

std::optional<TDockArrangement::Items> TDockArrangement::SplitCommaText(const QString &text)
{
    Items items;
    int at = 0;
    const int size = int(text.size());
    while (at < size) {
        const QChar c = text.at(at);
        // Commas, blanks and control characters between items are skipped one at a time, so
        // repeated separators give no empty items.
        if (c == u',' || c == u' ' || c.unicode() < 0x20) {
            ++at;
            continue;
        }
        QString item;
        if (c == u'"') {
            ++at;
            bool closed = false;
            while (at < size) {
                if (text.at(at) == u'"') {
                    // Inside quotes a doubled quote stands for one quote; a single one closes the
                    // item.
                    if (at + 1 < size && text.at(at + 1) == u'"') {
                        item += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                item += text.at(at++);
            }
            // An unterminated quotation rejects the whole text.
            if (!closed)
                return std::nullopt;
        } else {
            while (at < size && text.at(at) != u',' && text.at(at) != u' '
                   && text.at(at).unicode() >= 0x20)
                item += text.at(at++);
        }
        // Split at the first '=', so the value may hold more of them, as nested levels do:
        // A=Left=10 gives the name A and the value Left=10. An item with no '=' or an empty name
        // rejects the text.
        const qsizetype equals = item.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        items.append({item.left(equals), item.mid(equals + 1)});
    }
    return items;
}

QString TDockArrangement::Layout::ToHex() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream format is pinned so the bytes do not depend on the running Qt's default stream
    // version.
    out.setVersion(QDataStream::Qt_6_0);
    out << kLayoutMagic << kLayoutVersion << docked << sizes << tabGroups << activeTab;
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<TDockArrangement::Layout> TDockArrangement::Layout::FromHex(const QString &hex)
{
    static const QString digits = QStringLiteral("0123456789ABCDEFabcdef");
    // Checked before decoding because QByteArray::fromHex skips invalid characters instead of
    // failing.
    if (hex.isEmpty() || hex.size() % 2 != 0
        || !std::all_of(hex.cbegin(), hex.cend(), [](QChar c) { return digits.contains(c); }))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 version = 0;
    Layout layout;
    in >> magic >> version;
    if (magic != kLayoutMagic || version != kLayoutVersion)
        return std::nullopt;
    in >> layout.docked >> layout.sizes >> layout.tabGroups >> layout.activeTab;
    // A bad status means the data ended early and bytes left over mean it is not one layout; sizes
    // must pair with docked index by index.
    if (in.status() != QDataStream::Ok || !in.atEnd()
        || layout.sizes.size() != layout.docked.size())
        return std::nullopt;
    return layout;
}

// Each window list is nested under the window names; an empty active page is dropped by CommaText.
QString TDockArrangement::GetAsString() const
{
    Items floatingItems;
    for (const Window &window : floating)
        floatingItems.append({window.name, windowText(window)});
    Items hostItems;
    for (const Host &host : hosts) {
        Items clients;
        for (const Window &window : host.clients)
            clients.append({window.name, windowText(window)});
        hostItems.append({host.name,
                          CommaText({{QStringLiteral("DockedControls"), CommaText(clients)},
                                     {QStringLiteral("ActivePage"), host.activePage},
                                     {QStringLiteral("Left"), QString::number(host.left)},
                                     {QStringLiteral("Top"), QString::number(host.top)},
                                     {QStringLiteral("Width"), QString::number(host.width)},
                                     {QStringLiteral("Height"), QString::number(host.height)},
                                     {QStringLiteral("TabPos"), QString::number(host.tabPos)},
                                     {QStringLiteral("Visible"), boolText(host.visible)},
                                     {QStringLiteral("Floating"), boolText(host.floating)}})});
    }
    Items panelItems;
    for (const Panel &panel : panels) {
        Items clients;
        for (const Window &window : panel.clients)
            clients.append({window.name, windowText(window)});
        panelItems.append({panel.name,
                           CommaText({{QStringLiteral("DockClients"), CommaText(clients)},
                                      {QStringLiteral("Width"), QString::number(panel.width)},
                                      {QStringLiteral("Height"), QString::number(panel.height)},
                                      {QStringLiteral("iWidth"), QString::number(panel.iWidth)},
                                      {QStringLiteral("DockingData"), panel.layout.ToHex()}})});
    }
    // Version is written last but Parse looks it up by name, so item order does not matter.
    return CommaText({{QStringLiteral("FloatingDockForms"), CommaText(floatingItems)},
                      {QStringLiteral("PageControlHosts"), CommaText(hostItems)},
                      {QStringLiteral("DockPanels"), CommaText(panelItems)},
                      {QStringLiteral("Version"), QStringLiteral("1")}});
}

std::optional<TDockArrangement> TDockArrangement::Parse(const QString &text)
{
    const auto top = SplitCommaText(text);
    // Another version is refused before any level is read.
    if (!top || value(*top, QStringLiteral("Version")) != QLatin1String("1"))
        return std::nullopt;
    TDockArrangement arrangement;
    const auto floatingWindows = windows(value(*top, QStringLiteral("FloatingDockForms")));
    const auto hostItems = SplitCommaText(value(*top, QStringLiteral("PageControlHosts")));
    const auto panelItems = SplitCommaText(value(*top, QStringLiteral("DockPanels")));
    if (!floatingWindows || !hostItems || !panelItems)
        return std::nullopt;
    arrangement.floating = *floatingWindows;
    for (const auto &[name, inner] : *hostItems) {
        const auto fields = SplitCommaText(inner);
        if (!fields)
            return std::nullopt;
        const auto clients = windows(value(*fields, QStringLiteral("DockedControls")));
        if (!clients)
            return std::nullopt;
        Host host;
        host.name = name;
        host.clients = *clients;
        host.activePage = value(*fields, QStringLiteral("ActivePage"));
        host.left = number(*fields, QStringLiteral("Left"), 0);
        host.top = number(*fields, QStringLiteral("Top"), 0);
        host.width = number(*fields, QStringLiteral("Width"), 200);
        host.height = number(*fields, QStringLiteral("Height"), 200);
        host.tabPos = number(*fields, QStringLiteral("TabPos"), 0);
        host.visible = boolean(*fields, QStringLiteral("Visible"), true);
        // A host floats by default, a window record does not.
        host.floating = boolean(*fields, QStringLiteral("Floating"), true);
        arrangement.hosts << host;
    }
    for (const auto &[name, inner] : *panelItems) {
        const auto fields = SplitCommaText(inner);
        if (!fields)
            return std::nullopt;
        const auto clients = windows(value(*fields, QStringLiteral("DockClients")));
        // Unlike the lists, DockingData is required: a missing item gives an empty text, which
        // FromHex refuses, so the whole parse fails.
        const auto layout = Layout::FromHex(value(*fields, QStringLiteral("DockingData")));
        if (!clients || !layout)
            return std::nullopt;
        Panel panel;
        panel.name = name;
        panel.clients = *clients;
        panel.width = number(*fields, QStringLiteral("Width"), 200);
        panel.height = number(*fields, QStringLiteral("Height"), 200);
        panel.iWidth = number(*fields, QStringLiteral("iWidth"), 200);
        panel.layout = *layout;
        arrangement.panels << panel;
    }
    return arrangement;
}

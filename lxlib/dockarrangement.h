#pragma once

#include "lxlib_global.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The docking arrangement of a window as one text: the floating dockable windows, the tabbed
// hosts and the dock panels with their docked windows, sizes and layouts, each level the comma
// text of name=value items of the level below (see CommaText). Parse checks the whole text
// before anything is applied: a text that is empty, of another version or broken at any level
// gives nothing, so the caller keeps its windows as they are or takes its default.
class LXLIB_EXPORT TDockArrangement
{
public:
    using Items = QList<QPair<QString, QString>>;

    // A dockable window: screen rectangle, visibility, and whether it floats.
    struct Window
    {
        QString name;
        int left = 0, top = 0, width = 200, height = 200;
        bool visible = true;
        bool floating = false;
        bool operator==(const Window &) const = default;
    };

    // The layout of a dock panel ("DockingData"): the docked windows' names in order with their
    // sizes along the panel, the tab groups (names; the first is shown unless active names
    // another) and the active tab.
    struct Layout
    {
        QStringList docked;
        QList<int> sizes;
        QList<QStringList> tabGroups;
        QString activeTab;
        bool operator==(const Layout &) const = default;
        // Our own small versioned form, written as upper-case hexadecimal text.
        QString ToHex() const;
        // Nothing for a text that is not hexadecimal or not a layout written by ToHex.
        static std::optional<Layout> FromHex(const QString &hex);
    };

    struct Panel
    {
        QString name;
        QList<Window> clients;
        int width = 200, height = 200;
        int iWidth = 200; // the size across the docking edge it takes again
        Layout layout;
        bool operator==(const Panel &) const = default;
    };

    // A tabbed host: its docked windows in tab order, the active tab's caption, its screen
    // rectangle and the tab position (0 top, 1 bottom, 2 left, 3 right).
    struct Host
    {
        QString name;
        QList<Window> clients;
        QString activePage;
        int left = 0, top = 0, width = 200, height = 200;
        int tabPos = 0;
        bool visible = true;
        bool floating = true;
        bool operator==(const Host &) const = default;
    };

    QList<Window> floating;
    QList<Host> hosts;
    QList<Panel> panels;
    bool operator==(const TDockArrangement &) const = default;

    QString GetAsString() const;
    static std::optional<TDockArrangement> Parse(const QString &text);

    // The platform's comma text: items separated by commas; an item holding a blank, a comma,
    // a double quotation mark or a control character in double quotation marks, inner ones
    // doubled; items with an empty value are left out. Reading also takes unquoted blanks as
    // separators; nothing comes of an unterminated quotation.
    static QString CommaText(const Items &items);
    static std::optional<Items> SplitCommaText(const QString &text);
};

#pragma once

#include <QDomElement>
#include <QHash>
#include <QString>

class QStandardItem;

// Item data roles of the trees loaded from XML.
enum TreeRole {
    ElementRole = Qt::UserRole + 1, // the node's QDomElement
    RightIdRole,                    // the ID attribute of a right
    FolderRole,                     // true for a Folder element
};

// The "ID=value" lines of a rights text (CR LF, LF or CR between lines), the last line of an
// ID winning; lines without "=" are passed over.
QHash<QString, QString> ParseRightsText(const QString &text);

// Fills parent with one item per child element of element, recursively for Folder elements
// (expanded later by the view). Every item keeps its element (ElementRole) and shows the
// translated Caption. With checks, every item has a check box: a right's state comes from its
// ID's line in rights ("0" unchecked, "1" checked, anything else or none: defaultState); a
// folder shows the state of its rights. User-tristate rights cycle not set, granted, denied.
void LoadXmlTree(const QDomElement &element,
                 QStandardItem *parent,
                 bool checks = false,
                 const QHash<QString, QString> &rights = {},
                 Qt::CheckState defaultState = Qt::Unchecked,
                 bool userTristate = false);

/*
 * Reads stored rights text into an id to value map and builds a QStandardItem tree from an XML
 * structure, taking the check states from that map. ParseRightsText runs first and its map is
 * passed to LoadXmlTree, which recurses into Folder elements and gives each leaf its ID and check
 * state.
 */
#include "treeutils.h"

#include <lxlib/lxnls.h>

#include <QRegularExpression>
#include <QStandardItem>

// Splits on CRLF, LF or CR, with CRLF tried first so it counts as one break. Lines without '=', or
// starting with it, are skipped. A later duplicate id replaces the earlier one; for example
// "A=yes\nB" gives {A: "yes"}.
QHash<QString, QString> ParseRightsText(const QString &text)
{
    QHash<QString, QString> rights;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString &line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            rights.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return rights;
}

// "0" gives unchecked and "1" gives checked; anything else, including a missing id, "2" or "yes",
// gives defaultState. Folders are made checkable but get no state of their own here.
void LoadXmlTree(const QDomElement &element,
                 QStandardItem *parent,
                 bool checks,
                 const QHash<QString, QString> &rights,
                 Qt::CheckState defaultState,
                 bool userTristate)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        auto *item = new QStandardItem(LxTr(child.attribute(QStringLiteral("Caption"))));
        item->setEditable(false);
        item->setData(QVariant::fromValue(child), ElementRole);
        const bool folder = child.tagName() == QLatin1String("Folder");
        item->setData(folder, FolderRole);
        parent->appendRow(item);
        if (folder) {
            if (checks)
                item->setCheckable(true);
            LoadXmlTree(child, item, checks, rights, defaultState, userTristate);
            continue;
        }
        const QString id = child.attribute(QStringLiteral("ID"));
        item->setData(id, RightIdRole);
        if (!checks)
            continue;
        item->setCheckable(true);
        item->setUserTristate(userTristate);
        const QString value = rights.value(id);
        item->setCheckState(value == QLatin1String("0")   ? Qt::Unchecked
                            : value == QLatin1String("1") ? Qt::Checked
                                                          : defaultState);
    }
}

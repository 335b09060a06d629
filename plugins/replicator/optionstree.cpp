/*
 * Shows a script's options document as a check-box tree. Load rebuilds the tree from a root
 * element, and fill walks the child elements recursively. Each item keeps its element, so
 * itemChanged can write the Checked attribute straight back into the script's own document.
 */
#include "optionstree.h"

#include <lxlib/lxnls.h>

#include <QHeaderView>

namespace {

// A role of its own for the element behind each item.
constexpr int ElementRole = Qt::UserRole + 1;

} // namespace

Q_DECLARE_METATYPE(QDomElement)

TOptionsTree::TOptionsTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvOptions"));
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemChanged, this, &TOptionsTree::itemChanged);
}

bool TOptionsTree::IsTrue(const QString &text)
{
    const QString t = text.trimmed().toLower();
    // Example: " 1 " and "-1" give true; "false", "0" and "yes" give false, the last being neither
    // a number nor "true".
    if (t.isEmpty() || t == u"0" || t == u"false")
        return false;
    bool ok = false;
    const int number = t.toInt(&ok);
    return ok ? number != 0 : t == u"true";
}

void TOptionsTree::Load(const QDomElement &root)
{
    // Blocked so that building items and setting their check states does not reach itemChanged and
    // rewrite the Checked attributes being read.
    const QSignalBlocker blocker(this);
    clear();
    if (root.isNull())
        return;
    fill(nullptr, root);
    expandAll();
}

void TOptionsTree::fill(QTreeWidgetItem *parent, const QDomElement &element)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, LxTr(child.attribute(QStringLiteral("Caption"))));
        item->setData(0, ElementRole, QVariant::fromValue(child));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An element without child elements is a leaf with its own state; a folder starts
        // unchecked and is auto-tristate over the children added below it.
        if (child.firstChildElement().isNull()) {
            item->setCheckState(0,
                                IsTrue(child.attribute(QStringLiteral("Checked"))) ? Qt::Checked
                                                                                   : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsAutoTristate);
            item->setCheckState(0, Qt::Unchecked);
            fill(item, child);
        }
    }
}

void TOptionsTree::itemChanged(QTreeWidgetItem *item, int)
{
    QDomElement element = item->data(0, ElementRole).value<QDomElement>();
    // A partial state has no value to store, so it is skipped.
    if (element.isNull() || item->checkState(0) == Qt::PartiallyChecked)
        return;
    // QDomElement is a shared handle, so this change lands in the script's document with no copy
    // back.
    element.setAttribute(QStringLiteral("Checked"),
                         item->checkState(0) == Qt::Checked ? QStringLiteral("-1")
                                                            : QStringLiteral("0"));
}

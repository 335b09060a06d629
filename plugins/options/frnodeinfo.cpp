/*
 * Shows one row for each child element of the selected node, holding the child's Caption attribute
 * passed through LxTr; the description column stays empty. Each ShowNode clears the previous rows
 * first, so rows from the last node never remain.
 */
#include "frnodeinfo.h"

#include <lxlib/lxnls.h>

#include <QTreeWidget>
#include <QVBoxLayout>

TfrNodeInfo::TfrNodeInfo(QWidget *parent)
    : TfrInfo(parent)
    , m_list(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setHeaderLabels({LxTrC("account", "Имя"), LxTr("Описание")});
    m_list->setRootIsDecorated(false);
}

void TfrNodeInfo::ShowNode(const QDomElement &node)
{
    m_list->clear();
    for (QDomElement child = node.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        new QTreeWidgetItem(m_list, {LxTr(child.attribute(QStringLiteral("Caption"))), QString()});
    // Only the name column is fitted to its text.
    m_list->resizeColumnToContents(0);
}

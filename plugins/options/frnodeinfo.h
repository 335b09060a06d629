/*
 * Declares the folder page; List exposes its tree widget to outside code.
 */
#pragma once

#include "frinfo.h"

class QTreeWidget;

// The list of a folder's children.
class TfrNodeInfo : public TfrInfo
{
    Q_OBJECT

public:
    explicit TfrNodeInfo(QWidget *parent = nullptr);
    void ShowNode(const QDomElement &node) override;
    QTreeWidget *List() const { return m_list; }

private:
    QTreeWidget *m_list;
};

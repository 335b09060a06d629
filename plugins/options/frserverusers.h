#pragma once

#include "frinfo.h"

class QLabel;
class QTreeWidget;

// The server's accounts. In personal mode there are none: the page says that the user's row
// is his account and the server is never asked.
class TfrServerUsers : public TfrInfo
{
    Q_OBJECT

public:
    explicit TfrServerUsers(QWidget *parent = nullptr);
    void ShowNode(const QDomElement &node) override;
    QTreeWidget *List() const { return m_list; }
    QLabel *Note() const { return m_note; }

private:
    QTreeWidget *m_list;
    QLabel *m_note;
};

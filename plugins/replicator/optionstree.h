#pragma once

#include <QDomElement>
#include <QTreeWidget>

// The options a script offers, as a tree with check boxes over the script's own elements:
// every child element is a node (a folder, expanded, when it has children), its text the
// translated attribute Caption; a leaf is checked when Checked reads as true. Checking writes
// Checked back at once ("-1" checked, "0" not), so the script reads the choices from its own
// document.
class TOptionsTree : public QTreeWidget
{
public:
    explicit TOptionsTree(QWidget *parent = nullptr);

    void Load(const QDomElement &root);
    bool IsEmpty() const { return topLevelItemCount() == 0; }

    // Whether an attribute's text reads as true ("-1", "1", "true"; not "0", "false", empty).
    static bool IsTrue(const QString &text);

private:
    void fill(QTreeWidgetItem *parent, const QDomElement &element);
    void itemChanged(QTreeWidgetItem *item, int column);
};

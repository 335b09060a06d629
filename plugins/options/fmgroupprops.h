#pragma once

#include "groupprops.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeView;

// The group dialog: "Общие" (name, description, members) and "Права".
class TfmGroupProps : public QDialog
{
    Q_OBJECT

public:
    // ugid 0: a new group. Raises LxError when the group or rights.cml cannot be read.
    explicit TfmGroupProps(int ugid, QWidget *parent = nullptr);

    TGroupProps &Props() { return m_props; }
    QLineEdit *NameEdit() const { return m_name; }
    QTreeView *RightsTree() const { return m_rightsTree; }
    bool Accept();

    std::function<void(const QString &message)> ShowError;

private:
    TGroupProps m_props;
    QTabWidget *m_pages;
    QLineEdit *m_name;
    QLineEdit *m_description;
    QListWidget *m_members;
    QTreeView *m_rightsTree;
};

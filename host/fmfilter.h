#pragma once

#include "registerfilter.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The filter panel: the register's conditions as a tree (И/ИЛИ groups nested by indent), each
// row with its switch, field, operator and values, and a tool bar to add, delete, indent and
// outdent conditions, open and save filters and keep some in memory for the session. Edits go
// into the register's filter; Changed is raised once a value is committed (Enter or the
// editor closed), never per keystroke.
class TfmFilter : public QWidget
{
    Q_OBJECT

public:
    enum Column { colField, colOp, colValue1, colValue2 };
    enum { FieldRole = Qt::UserRole + 1, GroupRole, OpRole, ValueRole };

    explicit TfmFilter(TRegisterFilter &filter, QWidget *parent = nullptr);

    // The fields a condition may name: the register's (not filterable ones are left out).
    void SetFields(const QStringList &registerFields);
    QStringList Fields() const { return m_fields; }
    // Shows the filter's conditions again (after it was loaded or changed elsewhere).
    void Reload();
    // Adds a condition at the end; returns its row.
    QTreeWidgetItem *
    AddCondition(const QString &field, TRegisterFilter::Op op, const QStringList &values = {});
    // Loads a stored filter; a bad one is shown naming the source and the filter stays.
    bool LoadText(const QString &text, const QString &source);

    QTreeWidget *Tree() const { return m_tree; }
    QAction *Action(const QString &name) const;
    // Lookup lists of the repository's lookup fields, read once a session.
    QStringList LookupValues(const QString &field);

    std::function<void()> Changed;
    std::function<void(const QString &message)> ShowError;

private:
    friend class TFilterDelegate;
    void buildToolBar();
    QTreeWidgetItem *newItem(const TRegisterFilter::Node &node);
    void fillItem(QTreeWidgetItem *item, const TRegisterFilter::Node &node);
    TRegisterFilter::Node nodeOf(const QTreeWidgetItem *item) const;
    // Writes the tree into the filter and tells the register.
    void writeBack();
    void deleteCurrent();
    void indentCurrent();
    void outdentCurrent();
    void openFile();
    void saveFile();
    void remember();
    void updateActions();
    void showError(const QString &message);

    TRegisterFilter &m_filter;
    QStringList m_fields;
    QTreeWidget *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_memory = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QStringList> m_lookups;
    bool m_loading = false;
};

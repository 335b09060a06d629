#pragma once

#include "frinfo.h"
#include "ugitem.h"

#include <QStringList>

class QToolBar;
class QTreeWidget;
class TWindowActions;

// A page listing users or groups, with its commands in a context menu: double click and Enter
// run the first command. Each command checks its rule and right when it runs, whatever way it
// was reached.
class TfrUgList : public TfrInfo
{
    Q_OBJECT

public:
    explicit TfrUgList(QWidget *parent = nullptr);

    QTreeWidget *List() const { return m_list; }
    TWindowActions *Actions() const { return m_actions; }
    // The selected row; id 0 when none.
    TUgItem Current() const;
    void SelectById(int id);

protected:
    void setColumns(const QStringList &captions);
    // Puts the commands into the tool bar and the context menu.
    void showCommands();
    // Shows the rows (columns by the item's name, then what columnsOf gives).
    void fill(const TUgList &items, const std::function<QStringList(const TUgItem &)> &columnsOf);
    // Runs the named command when its rule and right allow it now.
    void runChecked(const QString &name);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString m_defaultCommand;

private:
    QTreeWidget *m_list;
    TWindowActions *m_actions;
    QToolBar *m_toolBar;
    TUgList m_items;
};

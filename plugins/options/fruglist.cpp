/*
 * Shared base for the user and group pages: a tool bar above a sortable tree. Each row stores its
 * item id in the UserRole data of column 0, and m_items keeps a copy of the rows. Subclasses call
 * setColumns, add commands through Actions, call showCommands, and refill with fill. Double click
 * and Enter both go through runChecked with m_defaultCommand, which updates enabled states first,
 * so a disabled command shows an error instead of running.
 */
#include "fruglist.h"

#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrUgList::TfrUgList(QWidget *parent)
    : TfrInfo(parent)
    , m_list(new QTreeWidget(this))
    , m_actions(new TWindowActions(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(true);
    // With ActionsContextMenu, the actions added in showCommands become the tree's right-click
    // menu.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->installEventFilter(this);
    // Rights are checked against DM; when there is no DM, every right counts as missing.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) { showError(message); };
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        runChecked(m_defaultCommand);
    });
    // When the selection changes, every command's enabled state is worked out again.
    connect(m_list, &QTreeWidget::currentItemChanged, m_actions, &TWindowActions::Update);
}

void TfrUgList::setColumns(const QStringList &captions)
{
    m_list->setHeaderLabels(captions);
}

void TfrUgList::showCommands()
{
    // Only actions that already exist are added, so subclasses call this after registering all
    // their commands.
    for (QAction *action : m_actions->Actions()) {
        m_list->addAction(action);
        m_toolBar->addAction(action);
    }
}

TUgItem TfrUgList::Current() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return {};
    // The row is found by id in m_items, so the full item is returned, not just the text shown. An
    // id that is not in m_items gives the default item with id 0.
    const int id = item->data(0, Qt::UserRole).toInt();
    for (const TUgItem &row : m_items)
        if (row.id == id)
            return row;
    return {};
}

void TfrUgList::SelectById(int id)
{
    // The loop does not stop at the first match, so with duplicate ids the last matching row
    // becomes current.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            m_list->setCurrentItem(m_list->topLevelItem(i));
}

void TfrUgList::fill(const TUgList &items,
                     const std::function<QStringList(const TUgItem &)> &columnsOf)
{
    // The current id is read before the clear so the selection survives a refill. For example, if
    // id 7 is selected and still present, it is selected again; if it is gone, the first row after
    // sorting is selected.
    const int current = Current().id;
    m_items = items;
    m_list->clear();
    for (const TUgItem &row : items) {
        auto *item = new QTreeWidgetItem(m_list, QStringList{row.name} + columnsOf(row));
        item->setData(0, Qt::UserRole, row.id);
    }
    m_list->sortByColumn(0, Qt::AscendingOrder);
    // Room for the sort arrow beside the widest text.
    for (int column = 0; column < m_list->columnCount(); ++column) {
        m_list->resizeColumnToContents(column);
        // Adds 24 pixels to each column so the sort arrow fits: a column fitted at 120 becomes
        // 144.
        m_list->setColumnWidth(column, m_list->columnWidth(column) + 24);
    }
    if (current)
        SelectById(current);
    // An empty list leaves no current item, so Current returns id 0 and the commands that need a
    // selection are disabled.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_actions->Update();
}

void TfrUgList::runChecked(const QString &name)
{
    m_actions->Update();
    QAction *action = m_actions->Action(name);
    if (!action)
        return;
    // States were updated just above, so this check uses the current selection and rights even
    // when the run comes from a double click or Enter, not from the menu.
    if (!action->isEnabled()) {
        showError(LxTr("Команда \"%1\" сейчас недоступна").arg(action->text()));
        return;
    }
    m_actions->Run(name);
}

bool TfrUgList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runChecked(m_defaultCommand);
            // Returning true consumes Return and Enter so the tree does not handle them as well.
            return true;
        }
    }
    return TfrInfo::eventFilter(watched, event);
}

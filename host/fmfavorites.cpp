/*
 * Shows the favourite folders and filters kept in the settings document as a tree, and keeps a
 * hash from each tree item to its DOM element, so that renames and commands act directly on the
 * stored XML through TFavoritesStore. The constructor builds the actions from a table. Each action
 * is wrapped so that an exception becomes an error message and the action states are refreshed
 * afterwards. Reload rebuilds the tree and the hash from the store. Adding inserts one node
 * without a rebuild, while deleting rebuilds. The filter itself is reached only through the
 * std::function hooks, any of which may be unset.
 */
#include "fmfavorites.h"

#include "favoritesstore.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// m_settings is a reference, so the settings document must outlive the panel.
TfmFavorites::TfmFavorites(QDomDocument &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("fmFavorites"));
    setWindowTitle(LxTr("Избранное"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvFavorites"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming starts from the edit key or a click on an already selected item; double click is
    // not a trigger, so it stays free for expanding folders and setting filters.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Every action added to the tree at construction becomes its right-click menu, so all five
    // commands appear there while the toolbar gets only three.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Double click opens and closes folders itself; on a filter it sets the filter.
    m_tree->setExpandsOnDoubleClick(true);
    layout->addWidget(m_tree, 1);

    // One row per command: name is both the action's object name and its key in m_actions, and the
    // caption is marked with LxTrNoop and translated when the action is created.
    struct Command
    {
        const char *name, *caption;
        void (TfmFavorites::*run)();
        bool onBar;
    };
    const Command commands[] = {
            {"actFavoritesAdd",
             LxTrNoop("Добавить текущий фильтр"),
             &TfmFavorites::AddCurrentFilter,
             true},
            {"actFavoritesNewFolder", LxTrNoop("Создать папку"), &TfmFavorites::CreateFolder, true},
            {"actFavoritesSet",
             LxTrNoop("Установить выбранный фильтр"),
             &TfmFavorites::SetChosenFilter,
             true},
            {"actFavoritesReplace",
             LxTrNoop("Заменить текущий фильтр"),
             &TfmFavorites::ReplaceChosenFilter,
             false},
            {"actFavoritesDelete",
             LxTrNoop("Удалить выделенные элементы"),
             &TfmFavorites::DeleteChosen,
             false},
    };
    for (const Command &command : commands) {
        auto *act = new QAction(LxTr(command.caption), this);
        act->setObjectName(QLatin1String(command.name));
        // The member pointer is copied out, because the lambda outlives the local table that
        // command refers to.
        const auto run = command.run;
        // A std::exception from any command is reported, and UpdateActions runs whether or not it
        // threw, since the command may have changed the tree, selection or current item.
        connect(act, &QAction::triggered, this, [this, run] {
            try {
                (this->*run)();
            } catch (const std::exception &error) {
                MsgErrorAnywhere(ErrorMessage(error));
            }
            UpdateActions();
        });
        m_actions.insert(QLatin1String(command.name), act);
        m_tree->addAction(act);
    }
    // Only these three, in this order, go on the toolbar; replace and delete are reachable from
    // the context menu alone.
    bar->addAction(m_actions.value(QStringLiteral("actFavoritesNewFolder")));
    bar->addAction(m_actions.value(QStringLiteral("actFavoritesAdd")));
    bar->addAction(m_actions.value(QStringLiteral("actFavoritesSet")));

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!TFavoritesStore::IsFolder(ElementOf(item)))
            SetChosenFilter();
    });
    // This fires for any data change of an attached item, including the icon swap on expand or
    // collapse. Outside loading, the item's text is written as the element's caption, so an icon
    // change only rewrites the same caption.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_loading)
            return;
        QDomElement element = ElementOf(item);
        if (!element.isNull())
            TFavoritesStore::SetCaption(element, item->text(0));
    });
    // Both signals are needed: add, folder and delete follow the selection, while set and replace
    // follow the current item, and either can change without the other.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &TfmFavorites::UpdateActions);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TfmFavorites::UpdateActions);
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    });
    // Reload runs last because it calls UpdateActions, which dereferences the actions created
    // above.
    Reload();
}

// An item not in the hash, nullptr included, gives a null QDomElement, so callers with no
// selection get a null element rather than a crash.
QDomElement TfmFavorites::ElementOf(const QTreeWidgetItem *item) const
{
    return m_elements.value(item);
}

// The item is registered in m_elements before it is attached, then the method recurses into a
// folder's children. It returns the item for the given element, with its subtree already built.
// Every node can be renamed; folders start with the closed-folder icon to match their collapsed
// state.
QTreeWidgetItem *TfmFavorites::addNode(QTreeWidgetItem *parent, const QDomElement &element)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, TFavoritesStore::Caption(element));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const bool folder = TFavoritesStore::IsFolder(element);
    item->setIcon(0,
                  style()->standardIcon(folder ? QStyle::SP_DirClosedIcon
                                               : QStyle::SP_FileDialogDetailedView));
    m_elements.insert(item, element);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    if (folder)
        for (const QDomElement &child : TFavoritesStore::Children(element))
            addNode(item, child);
    return item;
}

// Clearing the tree deletes its items, so the hash must be cleared too, or it would keep dangling
// item keys. m_loading keeps itemChanged from writing captions back while the rebuild is in
// progress. A null root leaves the tree empty.
void TfmFavorites::Reload()
{
    m_loading = true;
    m_tree->clear();
    m_elements.clear();
    TFavoritesStore store(m_settings);
    const QDomElement root = store.Root(false);
    if (!root.isNull())
        for (const QDomElement &child : TFavoritesStore::Children(root))
            addNode(nullptr, child);
    m_loading = false;
    UpdateActions();
}

// Returns nullptr when nothing is selected, which add passes on as the top level, if CanAddUnder
// accepts the null element.
QTreeWidgetItem *TfmFavorites::firstChosen() const
{
    const QList<QTreeWidgetItem *> chosen = m_tree->selectedItems();
    return chosen.isEmpty() ? nullptr : chosen.first();
}

void TfmFavorites::UpdateActions()
{
    const QTreeWidgetItem *first = firstChosen();
    const bool underFolder = TFavoritesStore::CanAddUnder(ElementOf(first));
    // With the hook unset, the count is taken as zero, so adding a filter stays disabled.
    const int conditions = ConditionCount ? ConditionCount() : 0;
    m_actions.value(QStringLiteral("actFavoritesAdd"))->setEnabled(underFolder && conditions > 0);
    m_actions.value(QStringLiteral("actFavoritesNewFolder"))->setEnabled(underFolder);
    // Set and replace act on the focused node, so it is the focused node that enables them.
    const QTreeWidgetItem *focused = m_tree->currentItem();
    const bool filter = focused && !TFavoritesStore::IsFolder(ElementOf(focused));
    m_actions.value(QStringLiteral("actFavoritesSet"))->setEnabled(filter);
    m_actions.value(QStringLiteral("actFavoritesReplace"))->setEnabled(filter);
    m_actions.value(QStringLiteral("actFavoritesDelete"))
            ->setEnabled(!m_tree->selectedItems().isEmpty());
}

// The new node goes under the first selected item. When CanAddUnder refuses, the method returns
// silently. The store creates the element first, and the item is then built under m_loading so
// that the build does not write its caption back. Finally the item becomes the only current item
// and is opened for renaming; the rename itself reaches the store through itemChanged.
void TfmFavorites::add(bool folder)
{
    QTreeWidgetItem *parent = firstChosen();
    const QDomElement under = ElementOf(parent);
    if (!TFavoritesStore::CanAddUnder(under))
        return;
    TFavoritesStore store(m_settings);
    const QDomElement element
            = folder ? store.AddFolder(under) : store.AddFilter(under, CurrentFilter());
    m_loading = true;
    QTreeWidgetItem *item = addNode(parent, element);
    m_loading = false;
    if (parent)
        parent->setExpanded(true);
    m_tree->clearSelection();
    m_tree->setCurrentItem(item);
    m_tree->editItem(item, 0);
}

void TfmFavorites::AddCurrentFilter()
{
    // This repeats the enabling condition of UpdateActions because the method is public and can be
    // called without going through the action.
    if (!CurrentFilter || !ConditionCount || ConditionCount() == 0)
        return;
    add(false);
}

void TfmFavorites::CreateFolder()
{
    add(true);
}

// Acts on the current item, not the selection. The caption is passed to SetFilter as the source
// text shown for the loaded filter.
void TfmFavorites::SetChosenFilter()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    const QDomElement element = ElementOf(item);
    if (element.isNull() || TFavoritesStore::IsFolder(element) || !SetFilter)
        return;
    const QString content = TFavoritesStore::Content(element);
    // An empty favourite changes nothing.
    if (content.trimmed().isEmpty())
        return;
    SetFilter(content, LxTr("Избранное: %1").arg(TFavoritesStore::Caption(element)));
}

// Only the stored content changes, after confirmation. The caption stays, and no reload is needed
// because the tree shows captions only.
void TfmFavorites::ReplaceChosenFilter()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    QDomElement element = ElementOf(item);
    if (element.isNull() || TFavoritesStore::IsFolder(element) || !CurrentFilter)
        return;
    if (!ask(LxTr("Вы действительно хотите заменить текущий фильтр?")))
        return;
    TFavoritesStore::SetContent(element, CurrentFilter());
}

// The elements are collected before Reload, because Reload deletes the items they are looked up
// by. The store removes them all in one call, and the tree is then rebuilt from it.
void TfmFavorites::DeleteChosen()
{
    const QList<QTreeWidgetItem *> chosen = m_tree->selectedItems();
    if (chosen.isEmpty() || !ask(LxTr("Вы действительно хотите удалить выделенные фильтры?")))
        return;
    QList<QDomElement> elements;
    for (const QTreeWidgetItem *item : chosen)
        elements << ElementOf(item);
    TFavoritesStore::Remove(elements);
    Reload();
}

// A set Confirm hook answers in place of the message box.
bool TfmFavorites::ask(const QString &question)
{
    return Confirm ? Confirm(question) : MsgConfirmation(question);
}

#pragma once

#include <QDomElement>
#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class QDomDocument;

// The favourites panel: a tree of folders and named filters kept in the user's settings
// (TFavoritesStore), with the commands to add the current filter, create a folder, set or
// replace the chosen filter and delete the chosen elements.
class TfmFavorites : public QWidget
{
    Q_OBJECT

public:
    explicit TfmFavorites(QDomDocument &settings, QWidget *parent = nullptr);

    // Builds the tree from the store.
    void Reload();
    QTreeWidget *Tree() const { return m_tree; }
    QAction *Action(const QString &name) const { return m_actions.value(name); }
    void UpdateActions();
    QDomElement ElementOf(const QTreeWidgetItem *item) const;

    // What the panel needs of the filter: its condition count, its stored text, and loading one.
    std::function<int()> ConditionCount;
    std::function<QString()> CurrentFilter;
    std::function<void(const QString &text, const QString &source)> SetFilter;
    // Asked before replacing or deleting (message boxes by default; tests answer).
    std::function<bool(const QString &question)> Confirm;

    void AddCurrentFilter();
    void CreateFolder();
    void SetChosenFilter();
    void ReplaceChosenFilter();
    void DeleteChosen();

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QDomElement &element);
    QTreeWidgetItem *firstChosen() const;
    void add(bool folder);
    bool ask(const QString &question);

    QDomDocument &m_settings;
    QTreeWidget *m_tree = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<const QTreeWidgetItem *, QDomElement> m_elements;
    bool m_loading = false;
};

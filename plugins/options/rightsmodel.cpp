/*
 * Keeps a rights tree in a QStandardItemModel. SetDefinition stores rights.cml and the IDs its
 * Actions define, Load builds the tree from the Tree section and a stored rights text, and Collect
 * turns the check states back into text. Folder items carry FolderRole and rights carry
 * RightIdRole. itemChanged pushes a folder's check down to its rights and then recomputes every
 * folder from the bottom up. m_updating stops the model's own setCheckState calls from re-entering
 * itemChanged. SetDefinition or LoadDefinition must run before Load.
 */
#include "rightsmodel.h"

#include "treeutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/xmlsecurity.h>
#include <velmlib/velmutils.h>

#include <QRegularExpression>

#include <functional>
#include <optional>

TRightsModel::TRightsModel(QObject *parent)
    : QStandardItemModel(parent)
{
    connect(this, &QStandardItemModel::itemChanged, this, &TRightsModel::itemChanged);
}

void TRightsModel::updateFolders(QStandardItem *parent)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        QStandardItem *item = parent->child(row);
        if (!item->data(FolderRole).toBool())
            continue;
        // Children are handled first, so a nested folder's state is final before its parent reads
        // it.
        updateFolders(item);
        std::optional<Qt::CheckState> common;
        for (int i = 0; i < item->rowCount(); ++i) {
            const Qt::CheckState state = item->child(i)->checkState();
            // Example: children Checked, Checked, Unchecked give Checked, then PartiallyChecked; a
            // folder with no children keeps no value and ends up Unchecked.
            common = !common || *common == state ? state : Qt::PartiallyChecked;
        }
        item->setCheckState(common.value_or(Qt::Unchecked));
    }
}

void TRightsModel::itemChanged(QStandardItem *item)
{
    // Set while this method or Load changes check states; without it, every setCheckState below
    // would emit itemChanged again and recurse.
    if (m_updating)
        return;
    m_updating = true;
    // A folder moved to the mixed state pushes nothing down; the folder recount below then sets it
    // again from its rights.
    if (item->data(FolderRole).toBool() && item->checkState() != Qt::PartiallyChecked) {
        // Recurses through subfolders, copying the changed folder's state to every item beneath
        // it.
        std::function<void(QStandardItem *)> setAll = [&](QStandardItem *folder) {
            for (int i = 0; i < folder->rowCount(); ++i) {
                folder->child(i)->setCheckState(item->checkState());
                setAll(folder->child(i));
            }
        };
        setAll(item);
    }
    updateFolders(invisibleRootItem());
    m_updating = false;
}

void TRightsModel::LoadDefinition()
{
    QDomDocument document;
    LoadEncXMLOrThrow(document,
                      GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("rights.cml")));
    SetDefinition(document);
}

void TRightsModel::SetDefinition(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    // Both sections are checked before anything is replaced, so a rejected document leaves the
    // previous definition in place.
    if (root.firstChildElement(QStringLiteral("Tree")).isNull()
        || root.firstChildElement(QStringLiteral("Actions")).isNull())
        throw LxError(LxTr("В файле прав нет разделов Actions и Tree"));
    m_definition = document;
    m_knownIds.clear();
    const QDomElement actions = root.firstChildElement(QStringLiteral("Actions"));
    for (QDomElement right = actions.firstChildElement(); !right.isNull();
         right = right.nextSiblingElement())
        m_knownIds.insert(right.attribute(QStringLiteral("ID")));
}

void TRightsModel::Load(const QString &rightsText, bool user)
{
    m_user = user;
    clear();
    m_unknownIds.clear();
    const QHash<QString, QString> rights = ParseRightsText(rightsText);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // Unknown IDs are taken from the raw text in order and without duplicates, and a line without
    // '=' is skipped. Example: "Foo=1" twice, with Foo absent from Actions, adds Foo once.
    for (const QString &line : rightsText.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString id = line.section(QLatin1Char('='), 0, 0);
        if (line.contains(QLatin1Char('=')) && !m_knownIds.contains(id)
            && !m_unknownIds.contains(id))
            m_unknownIds << id;
    }
    LoadXmlTree(m_definition.documentElement().firstChildElement(QStringLiteral("Tree")),
                invisibleRootItem(),
                true,
                rights,
                user ? Qt::PartiallyChecked : Qt::Unchecked,
                user);
    // Folder states are computed once after the fill, with m_updating set so these changes do not
    // re-enter itemChanged.
    m_updating = true;
    updateFolders(invisibleRootItem());
    m_updating = false;
}

QString TRightsModel::Collect() const
{
    QStringList lines;
    std::function<void(const QStandardItem *)> walk = [&](const QStandardItem *parent) {
        for (int row = 0; row < parent->rowCount(); ++row) {
            const QStandardItem *item = parent->child(row);
            // Any item with children is walked as a folder, whether or not it carries FolderRole.
            if (item->data(FolderRole).toBool() || item->hasChildren()) {
                walk(item);
                continue;
            }
            const QString id = item->data(RightIdRole).toString();
            // Rights whose ID Actions does not define are left out of the text.
            if (!m_knownIds.contains(id))
                continue;
            int state = 0;
            switch (item->checkState()) {
            case Qt::Unchecked:
                state = 0;
                break;
            case Qt::Checked:
                state = 1;
                break;
            case Qt::PartiallyChecked:
                state = 2;
                break;
            }
            // A group has no "not set": a mixed box there is read as not granted.
            if (!m_user && state == 2)
                state = 0;
            // Example: a user's mixed right Foo gives "Foo=2" and a group's gives "Foo=0"; the
            // lines are joined with CR LF.
            lines << id + QLatin1Char('=') + QString::number(state);
        }
    };
    walk(invisibleRootItem());
    return lines.join(QStringLiteral("\r\n"));
}

QStandardItem *TRightsModel::ItemOf(const QString &id) const
{
    std::function<QStandardItem *(QStandardItem *)> find
            = [&](QStandardItem *parent) -> QStandardItem * {
        for (int row = 0; row < parent->rowCount(); ++row) {
            QStandardItem *item = parent->child(row);
            // The search is depth-first in tree order, and the first non-folder item with the ID
            // wins.
            if (!item->data(FolderRole).toBool() && item->data(RightIdRole).toString() == id)
                return item;
            if (QStandardItem *found = find(item))
                return found;
        }
        return nullptr;
    };
    return find(invisibleRootItem());
}

Qt::CheckState TRightsModel::State(const QString &id) const
{
    const QStandardItem *item = ItemOf(id);
    return item ? item->checkState() : Qt::Unchecked;
}

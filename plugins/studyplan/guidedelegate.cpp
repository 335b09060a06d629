/*
 * Edits a key-valued cell through an editable drop-down. The list is rebuilt from the items
 * callback each time an editor opens, the cell's key selects its entry, and on commit the typed
 * text is matched back to an entry whose key goes to the model.
 */
#include "guidedelegate.h"

#include <QComboBox>
#include <QCompleter>

TGuideDelegate::TGuideDelegate(std::function<QList<TStudyPlans::GuideItem>()> items,
                               bool withKey,
                               QObject *parent)
    : QStyledItemDelegate(parent)
    , m_items(std::move(items))
    , m_withKey(withKey)
{}

QWidget *TGuideDelegate::createEditor(QWidget *parent,
                                      const QStyleOptionViewItem &,
                                      const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->completer()->setFilterMode(Qt::MatchContains);
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Items that are not offered are left out, so a cell holding such a key finds no entry in
    // setEditorData.
    for (const TStudyPlans::GuideItem &item : m_items()) {
        if (!item.offered)
            continue;
        box->addItem(m_withKey ? item.key.toString() + QStringLiteral(" - ") + item.name
                               : item.name,
                     item.key);
    }
    return box;
}

void TGuideDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    const int found = box->findData(index.data(Qt::EditRole));
    box->setCurrentIndex(found);
    // With no entry for the key, the index becomes -1 and the cell's shown text goes into the edit
    // field instead.
    if (found < 0)
        box->setEditText(index.data(Qt::DisplayRole).toString());
}

void TGuideDelegate::setModelData(QWidget *editor,
                                  QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // MatchFixedString compares whole texts and ignores case, so typing an entry's full caption
    // picks its key. Blank text writes nothing, and the cell keeps its value.
    const int found = box->findText(box->currentText(), Qt::MatchFixedString);
    if (found >= 0)
        model->setData(index, box->itemData(found), Qt::EditRole);
    else if (!box->currentText().trimmed().isEmpty())
        model->setData(index, box->currentText(), Qt::EditRole); // refused with a message
}

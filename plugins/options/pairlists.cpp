/*
 * Builds a two-list chooser whose contents and actions come from callbacks set by the owner: Read
 * fills each side, Add and Remove act on an item's id, and ShowError reports a failure. Each move
 * calls the action and then Refresh, so both lists show what Read returns after the change rather
 * than moving entries locally. Refresh calls Read without checking it, so Read must be set before
 * the first Refresh.
 */
#include "pairlists.h"

#include <lxlib/lxerror.h>

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TPairLists::TPairLists(const QString &leftCaption, const QString &rightCaption, QWidget *parent)
    : QWidget(parent)
    , m_left(new QListWidget(this))
    , m_right(new QListWidget(this))
    , m_add(new QPushButton(QStringLiteral(">"), this))
    , m_remove(new QPushButton(QStringLiteral("<"), this))
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(leftCaption, this), 0, 0);
    layout->addWidget(new QLabel(rightCaption, this), 0, 2);
    layout->addWidget(m_left, 1, 0);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(m_right, 1, 2);
    connect(m_add, &QPushButton::clicked, this, [this] { move(true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { move(false); });
    connect(m_left, &QListWidget::itemDoubleClicked, this, [this] { move(true); });
    connect(m_right, &QListWidget::itemDoubleClicked, this, [this] { move(false); });
}

void TPairLists::Refresh()
{
    // Pass false fills the left list and pass true the right; each list keeps its current row
    // number across the reload.
    for (const bool chosen : {false, true}) {
        QListWidget *list = chosen ? m_right : m_left;
        const int row = list->currentRow();
        list->clear();
        for (const TUgItem &item : Read(chosen)) {
            auto *entry = new QListWidgetItem(item.name, list);
            entry->setData(Qt::UserRole, item.id);
            entry->setToolTip(item.description);
        }
        // Clamped: row -1 becomes 0 and a row past the new end becomes the last; an empty list
        // gets -1, so nothing is selected.
        list->setCurrentRow(qMin(qMax(row, 0), list->count() - 1));
    }
    // A button is enabled only when its source list has items and its callback is set.
    m_add->setEnabled(m_left->count() > 0 && Add);
    m_remove->setEnabled(m_right->count() > 0 && Remove);
}

void TPairLists::move(bool add)
{
    QListWidget *list = add ? m_left : m_right;
    const auto &action = add ? Add : Remove;
    if (!list->currentItem() || !action)
        return;
    try {
        action(list->currentItem()->data(Qt::UserRole).toInt());
    } catch (const std::exception &e) {
        if (ShowError)
            ShowError(ErrorMessage(e));
    }
    Refresh();
}

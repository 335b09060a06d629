/*
 * Lists the groups that TGroups::List returns on the shared user/group list page and registers
 * three commands: properties, new group and delete group. The commands reach the dialog and the
 * question box only through EditGroup and Confirm, which the constructor points at the real dialog
 * and MsgConfirmation. After a successful change each command refills the list. ShowNode just
 * calls Refresh.
 */
#include "frgroups.h"

#include "fmgroupprops.h"
#include "groups.h"

#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

TfrGroups::TfrGroups(QWidget *parent)
    : TfrUgList(parent)
{
    setColumns({LxTrC("account", "Имя"), LxTr("Описание")});
    // ugid 0 opens the dialog for a new group. The lambda returns true only when the dialog is
    // accepted, and only then does the command call Refresh.
    EditGroup = [this](int ugid) {
        TfmGroupProps dialog(ugid, this);
        return dialog.exec() == QDialog::Accepted;
    };
    Confirm = [](const QString &question) { return MsgConfirmation(question); };
    m_defaultCommand = QStringLiteral("actGroupsProps");
    // True only when the current row maps to an item with a nonzero id. Properties and delete need
    // both this and TGroups::CanEdit; a new group needs only CanEdit.
    const auto selected = [this] { return Current().id != 0; };
    Actions()->Add({
            {"actGroupsProps",
             LxTrNoop("Свойства"),
             {},
             [this] {
                 if (EditGroup(Current().id))
                     Refresh();
             },
             [selected] { return selected() && TGroups::CanEdit(); },
             false,
             false},
            {"actGroupsNew",
             LxTrNoop("Новая группа"),
             QKeySequence(Qt::Key_Insert),
             [this] {
                 if (EditGroup(0))
                     Refresh();
             },
             [] { return TGroups::CanEdit(); },
             false,
             false},
            {"actGroupsDelete",
             LxTrNoop("Удалить группу"),
             QKeySequence(Qt::Key_Delete),
             [this] {
                 // If the question is declined, nothing is deleted and the list is left as it is.
                 if (!Confirm(LxTr("Вы действительно хотите удалить текущую группу?")))
                     return;
                 TGroups::DeleteGroup(Current());
                 Refresh();
             },
             [selected] { return selected() && TGroups::CanEdit(); },
             false,
             false},
    });
    showCommands();
}

void TfrGroups::ShowNode(const QDomElement &)
{
    Refresh();
}

void TfrGroups::Refresh()
{
    // fill puts the group name in the first column; this lambda adds only the description as the
    // second.
    fill(TGroups::List(), [](const TUgItem &row) { return QStringList{row.description}; });
}

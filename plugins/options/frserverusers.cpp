/*
 * On each ShowNode, refills the list with the name and full name of every server account that
 * ServerAccounts returns. When there is no security service, a note explains this and the list
 * stays empty. If reading the accounts throws, the note shows the error next to whatever rows were
 * added before the failure.
 */
#include "frserverusers.h"

#include "optionsutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/securityservice.h>

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrServerUsers::TfrServerUsers(QWidget *parent)
    : TfrInfo(parent)
    , m_list(new QTreeWidget(this))
    , m_note(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    layout->addWidget(m_list);
    m_list->setHeaderLabels({LxTrC("account", "Имя"), LxTr("Полное имя")});
    m_list->setRootIsDecorated(false);
}

void TfrServerUsers::ShowNode(const QDomElement &)
{
    m_list->clear();
    std::unique_ptr<fb::SecurityService> accounts = ServerAccounts();
    // A null service means the database is open without a server. The method returns here, so the
    // sort and the column fit are skipped.
    if (!accounts) {
        m_note->setText(LxTr("База данных открыта без сервера: учётных записей сервера нет. "
                             "Пароль пользователя хранится в базе данных и проверяется при входе; "
                             "роли VELMOR_OPERATOR и VELMOR_REPLICATOR выдаются каждому "
                             "пользователю и здесь."));
        m_note->show();
        return;
    }
    try {
        for (const fb::ServerUser &user : accounts->users())
            new QTreeWidgetItem(m_list, {user.name, user.fullName()});
        // The note is hidden only after the whole list has been read without error.
        m_note->hide();
    } catch (const std::exception &e) {
        m_note->setText(LxTr("Сервер не выдал список пользователей: %1").arg(ErrorMessage(e)));
        m_note->show();
    }
    // The list is sorted by name even after a partial fill caused by an error.
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->resizeColumnToContents(0);
}

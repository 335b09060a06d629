/*
 * Shows two registry values under rgVelmKey, the server name and the database path, in line edits
 * that cannot be changed. ShowNode ignores the node it is given and reads both values again each
 * time the page is shown.
 */
#include "frdboptions.h"

#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

#include <QFormLayout>
#include <QLineEdit>

TfrDBOptions::TfrDBOptions(QWidget *parent)
    : TfrInfo(parent)
    , m_server(new QLineEdit(this))
    , m_database(new QLineEdit(this))
{
    auto *layout = new QFormLayout(this);
    layout->addRow(LxTr("Сервер БД"), m_server);
    layout->addRow(LxTr("Путь к БД"), m_database);
    // Each field is both read-only and disabled, so its text can be neither edited nor focused.
    for (QLineEdit *edit : {m_server, m_database}) {
        edit->setReadOnly(true);
        edit->setEnabled(false);
    }
}

void TfrDBOptions::ShowNode(const QDomElement &)
{
    m_server->setText(GetRegValue(rgVelmKey(), QStringLiteral("ServerName")));
    m_database->setText(GetRegValue(rgVelmKey(), QStringLiteral("DBName")));
}

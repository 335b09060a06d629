#pragma once

#include "dossier.h"
#include "pluginfixture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>

// The card on the real host: the register fixture's installation (five students 101 to 105 in
// the order of their names, owner SYSDBA) with the shipped pers.xml, logged in as SYSDBA, and a
// TDossier on the application whose questions are answered from Answers (default: yes) and
// recorded in Questions, and whose errors are recorded in Errors.
class DossierFixture : public RegisterFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in, prepares the host and makes the card (not shown yet).
    void start();

    // Marks these rows of the register (0-based) as the user would with the mouse.
    void mark(const QList<int> &rows);
    // Makes the row current, raising the register's scroll events.
    void moveTo(int row);

    // One value read through a connection of the test's own (committed data only).
    QVariant scalar(const QString &sql);
    // Runs statements as SYSDBA, committed.
    void sql(const QString &script) { m_db.run(script); }
    int journalRows(const QString &action = {});

    std::unique_ptr<TDossier> m_card;
    QStringList Errors;
};

/*
 * Prepares a dossier card on top of the register test fixture and offers helpers to select student
 * rows and query the test database. SetUp copies the installation's options file before a test
 * runs. start then builds the card, routes its confirmations to the fixture's answer and collects
 * its errors into Errors, so tests can script replies and check messages.
 */
#include "dossierfixture.h"

#include "fmstudentlist.h"
#include "studentgrid.h"

#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFile>
#include <QItemSelectionModel>

void DossierFixture::SetUp()
{
    RegisterFixture::SetUp();
    // The test fails if the file can't be copied, which includes the case where pers.xml is
    // already there.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/pers.xml"),
                            m_options.filePath("pers.xml")));
}

void DossierFixture::TearDown()
{
    // The card is destroyed before the base fixture's own teardown runs.
    m_card.reset();
    RegisterFixture::TearDown();
}

void DossierFixture::start()
{
    ASSERT_NO_FATAL_FAILURE(RegisterFixture::start());
    // The installation's rights file is not in the test's options: SYSDBA holds every right.
    TDMTestHooks::SetRightsLoaded(*DM, true);
    m_card = std::make_unique<TDossier>(&m_application);
    const auto answer = [this](const QString &text) { return this->answer(text); };
    // Confirm counts only Yes as true; ConfirmWithCancel passes the answer through and ignores its
    // flag.
    m_card->Confirm = [answer](const QString &text) { return answer(text) == MsgButton::Yes; };
    m_card->ConfirmWithCancel = [answer](const QString &text, bool) { return answer(text); };
    m_card->ShowError = [this](const QString &message) { Errors << message; };
}

void DossierFixture::mark(const QList<int> &rows)
{
    QItemSelectionModel *selection = m_window->Grid()->selectionModel();
    for (int row : rows)
        selection->select(m_window->Grid()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void DossierFixture::moveTo(int row)
{
    m_window->Students()->setCurrentRow(row);
}

QVariant DossierFixture::scalar(const QString &sql)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction, sql);
    query.execute();
    // A query with no rows yields a null QVariant, which toInt turns into 0.
    const QVariant value = query.next() ? query.value(0) : QVariant();
    transaction.commit();
    return value;
}

int DossierFixture::journalRows(const QString &action)
{
    // An empty action counts every journal row; otherwise only rows whose ACTIONTYPE equals the
    // action are counted.
    return scalar(action.isEmpty()
                          ? QStringLiteral("select count(*) from JOURNAL_ACTIONS")
                          : QStringLiteral(
                                    "select count(*) from JOURNAL_ACTIONS where ACTIONTYPE = '%1'")
                                    .arg(action))
            .toInt();
}

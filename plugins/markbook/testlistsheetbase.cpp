/*
 * Keeps one window transaction for the sheet's whole life. Open starts it, reads the subclass
 * guides once, then the heading into m_header by upper-case field names, and then the subclass
 * rows. Each edit goes straight into the transaction and is flagged by written(). Save journals
 * and commits while retaining the transaction, and Cancel rolls back and reads again. deleteSheet
 * commits the deletion, or on failure rolls back and reopens. The subclass hooks (table, select,
 * checks) are called before anything is written.
 */
#include "testlistsheetbase.h"

#include "autonum.h"
#include "markbook.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmplugin/printreport.h>

TTestListSheetBase::TTestListSheetBase(QObject *parent)
    : QObject(parent)
    , m_tran(WindowTransaction())
{}

TTestListSheetBase::~TTestListSheetBase()
{
    // The prepared heading query is released while the transaction it was prepared on still
    // exists.
    m_headerQuery.reset();
    if (m_tran->isActive())
        m_tran->rollback();
}

QString TTestListSheetBase::DateText(const QVariant &date)
{
    // A null or invalid date gives empty text, so a journal row for an undated sheet shows no
    // date.
    return date.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

void TTestListSheetBase::Open(const QVariant &testListId)
{
    m_tran->ensureStarted();
    if (!m_guidesRead) {
        readGuides();
        m_guidesRead = true;
    }
    if (!m_headerQuery)
        m_headerQuery = std::make_unique<fb::Query>(*m_tran, headerSelect());
    fb::Query &header = *m_headerQuery;
    header.setParam("TESTLISTID", testListId);
    header.execute();
    // An unknown key throws before m_header and m_testListId change, so the sheet already open
    // keeps its state.
    if (!header.next()) {
        header.close();
        throw LxError(LxTr("Ведомость не найдена."));
    }
    m_header.clear();
    // Names are stored upper-cased so Header finds a field whatever case the caller uses.
    for (int i = 0; i < header.fieldCount(); ++i)
        m_header.insert(header.fieldName(i).toUpper(), header.value(i));
    header.close();
    m_testListId = testListId;
    // checkHeading compares this stored date, not an unsaved edit, with the protocol date; Save
    // refreshes it.
    m_storedDate = m_header.value(QStringLiteral("TESTDATE")).toDate();
    readRows();
    emit Changed();
}

QVariant TTestListSheetBase::Header(const QString &field) const
{
    return m_header.value(field.toUpper());
}

bool TTestListSheetBase::IsRetake() const
{
    return m_header.value(QStringLiteral("ISRETAKE")).toInt() == 1;
}

int TTestListSheetBase::FindStudent(qint64 studentId) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (rowStudentId(row) == studentId)
            return row;
    return -1;
}

bool TTestListSheetBase::CanEdit() const
{
    // Without a data module no right is granted.
    return DM && DM->HasRight(QStringLiteral("TestListEdit"));
}

bool TTestListSheetBase::CanDelete() const
{
    return DM && DM->HasRight(QStringLiteral("actTestListDelete"));
}

void TTestListSheetBase::requireEdit() const
{
    RequireRight(QStringLiteral("TestListEdit"));
    // After a deletion the key is null, so every edit is refused until Open is called again.
    if (m_testListId.isNull())
        throw LxError(LxTr("Ведомость не открыта."));
}

void TTestListSheetBase::written()
{
    m_written = true;
    emit Changed();
}

void TTestListSheetBase::SetNumber(const QString &number)
{
    requireEdit();
    checkHeading();
    if (number.size() > TAutoNum::MaxLength)
        throw LxError(FormatText(LxTr("Номер ведомости длиннее %s символов"),
                                 {QString::number(TAutoNum::MaxLength)}));
    writeHeading(QStringLiteral("TESTLISTNUM"), number);
}

void TTestListSheetBase::SetDate(const QVariant &date)
{
    requireEdit();
    checkHeading();
    const QDate day = date.toDate();
    checkDate(day);
    // An invalid or null date is stored as NULL.
    writeHeading(QStringLiteral("TESTDATE"), day.isValid() ? QVariant(day) : QVariant());
}

void TTestListSheetBase::writeHeading(const QString &field, const QVariant &value)
{
    // The table and field are put into the SQL text; only the value and key are bound.
    fb::Query::run(
            *m_tran,
            QStringLiteral("update %1 set %2 = ?VALUE where TESTLISTID = ?OLD_TESTLISTID")
                    .arg(table(), field),
            {{QStringLiteral("VALUE"), value}, {QStringLiteral("OLD_TESTLISTID"), m_testListId}});
    m_header.insert(field, value);
    written();
}

void TTestListSheetBase::deleteSheet(const std::function<void()> &before)
{
    RequireRight(QStringLiteral("actTestListDelete"));
    if (m_testListId.isNull())
        throw LxError(LxTr("Ведомость не открыта."));
    checkDelete();
    // The number and date are captured before the delete so the journal row can still name the
    // sheet.
    const QString number = m_header.value(QStringLiteral("TESTLISTNUM")).toString();
    const QString date = DateText(m_header.value(QStringLiteral("TESTDATE")));
    try {
        if (before)
            before();
        fb::Query::run(
                *m_tran,
                QStringLiteral("delete from %1 where TESTLISTID = ?OLD_TESTLISTID").arg(table()),
                {{QStringLiteral("OLD_TESTLISTID"), m_testListId}});
        DM->Journal(FormatText(LxTr("Удаление ведомости № %s от %s"), {number, date}),
                    TMarkBook::ModuleName(),
                    QStringLiteral("-"),
                    m_tran->handle(),
                    0);
        // The commit takes any unsaved edits along with the deletion and the journal row, which is
        // written with the same transaction handle.
        m_tran->commit();
    } catch (...) {
        // A failure discards unsaved edits too, clears the pending flag and reads the sheet again
        // before rethrowing.
        if (m_tran->isActive())
            m_tran->rollback();
        m_written = false;
        Open(m_testListId);
        throw;
    }
    clearRows();
    m_testListId = QVariant();
    m_written = false;
    m_reportsChange = true;
    emit Changed();
}

void TTestListSheetBase::Save()
{
    // Nothing is journaled or committed when no edit is pending.
    if (!m_written)
        return;
    DM->Journal(FormatText(LxTr("Редактирование ведомости № %s от %s"),
                           {m_header.value(QStringLiteral("TESTLISTNUM")).toString(),
                            DateText(m_header.value(QStringLiteral("TESTDATE")))}),
                TMarkBook::ModuleName(),
                QStringLiteral("*"),
                m_tran->handle(),
                0);
    // The Firebird retaining commit keeps the transaction usable for further edits in the window.
    m_tran->commitRetaining();
    m_written = false;
    m_reportsChange = true;
    m_storedDate = m_header.value(QStringLiteral("TESTDATE")).toDate();
    emit Changed();
}

void TTestListSheetBase::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
    m_written = false;
    // With no sheet open there is nothing to read again, so only listeners are told.
    if (!m_testListId.isNull())
        Open(m_testListId);
    else
        emit Changed();
}

void TTestListSheetBase::Print(IVelmApplication *application)
{
    if (m_written)
        throw LxError(LxTr("Перед печатью ведомости необходимо подтвердить или отменить "
                           "изменения."));
    if (m_testListId.isNull())
        return;
    PrintReport(
            reportFile(), {{QStringLiteral("TESTLISTS"), m_testListId.toString()}}, application);
}

#include "testlistsheet.h"

#include "autonum.h"
#include "markbook.h"
#include "markbooktrad.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmplugin/printreport.h>

#include <QDate>

namespace {

const QString HeaderSql = QStringLiteral(
        "select STT.TESTLISTID, STT.TESTDATE, STT.TESTLISTNUM, GD.DISCIPLINE, "
        "GDT.DISCIPLINETYPENAME, GDP.DEPARTMENT, GEY.EDUYEARSTR, STT.SEMESTER, STT.FORMREPORT, "
        "GFR.FORMREPORTNAME, STT.GROUPNUM, STT.ISRETAKE "
        "from STUDENTTESTLIST STT "
        "left join GUIDE_DISCIPLINE GD on GD.DISCIPLINEID = STT.DISCIPLINEID "
        "left join GUIDE_DEPARTMENT GDP on GDP.DEPARTMENTID = STT.DEPARTMENTID "
        "left join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = STT.EDUYEAR "
        "left join GUIDE_DISCIPLINETYPE GDT on GDT.DISCIPLINETYPE = STT.DISCIPLINETYPE "
        "left join GUIDE_FORMREPORT GFR on GFR.FORMREPORT = STT.FORMREPORT "
        "where STT.TESTLISTID = ?TESTLISTID");

const QString MarksSql = QStringLiteral(
        "select SM.STUDENTID, SM.PLANID, SM.NUMORDER, S.FIO, SP.MARKSYSTEM, SM.MARKID "
        "from STUDENTMARK SM "
        "inner join STUDENTS S on S.STUDENTID = SM.STUDENTID "
        "inner join STUDENTPLAN SP on SP.STUDENTID = SM.STUDENTID and SP.PLANID = SM.PLANID "
        "where SM.TESTLISTID = ?TESTLISTID order by S.FIO");

QString dateText(const QVariant &date)
{
    return date.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

TTestListSheet::TTestListSheet(QObject *parent)
    : QObject(parent)
    , m_tran(WindowTransaction())
{}

TTestListSheet::~TTestListSheet()
{
    if (m_tran->isActive())
        m_tran->rollback();
}

void TTestListSheet::Open(const QVariant &testListId)
{
    if (m_markTypes.isEmpty()) {
        fb::Query types(
                *m_tran,
                QStringLiteral("select MARKID, MARKNAME, APPLYTO, MS5, MS12, FONTCOLOR from "
                               "GUIDE_MARKTYPE order by MARKID"));
        types.execute();
        while (types.next())
            m_markTypes.append({types.value(0).toInt(),
                                types.value(1).toString(),
                                types.value(2).toString(),
                                types.value(3).toInt(),
                                types.value(4).toInt(),
                                types.value(5)});
    }
    fb::Query header(*m_tran, HeaderSql);
    header.setParam("TESTLISTID", testListId);
    header.execute();
    if (!header.next())
        throw LxError(LxTr("Ведомость не найдена."));
    m_header.clear();
    for (int i = 0; i < header.fieldCount(); ++i)
        m_header.insert(header.fieldName(i).toUpper(), header.value(i));
    header.close();
    m_header.insert(QStringLiteral("COURSE"),
                    (m_header.value(QStringLiteral("SEMESTER")).toInt() + 1) / 2);
    m_testListId = testListId;
    readRows();
    emit Changed();
}

void TTestListSheet::readRows()
{
    m_rows.clear();
    fb::Query marks(*m_tran, MarksSql);
    marks.setParam("TESTLISTID", m_testListId);
    marks.execute();
    while (marks.next()) {
        Row row;
        row.StudentId = marks.value(0).toLongLong();
        row.PlanId = marks.value(1).toInt();
        row.NumOrder = marks.value(2).toInt();
        row.Fio = marks.value(3).toString();
        row.MarkSystem = marks.value(4).toInt();
        row.MarkId = marks.value(5).toInt();
        m_rows.append(row);
    }
}

QVariant TTestListSheet::Header(const QString &field) const
{
    return m_header.value(field.toUpper());
}

bool TTestListSheet::IsRetake() const
{
    return m_header.value(QStringLiteral("ISRETAKE")).toInt() == 1;
}

int TTestListSheet::FindStudent(qint64 studentId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].StudentId == studentId)
            return i;
    return -1;
}

QString TTestListSheet::MarkName(int markId) const
{
    for (const MarkType &type : m_markTypes)
        if (type.id == markId)
            return type.name;
    return {};
}

QVariant TTestListSheet::MarkColor(int markId) const
{
    for (const MarkType &type : m_markTypes)
        if (type.id == markId)
            return type.color;
    return {};
}

bool TTestListSheet::CanEdit() const
{
    return DM && DM->HasRight(QStringLiteral("TestListEdit"));
}

bool TTestListSheet::CanDelete() const
{
    return DM && DM->HasRight(QStringLiteral("actTestListDelete"));
}

void TTestListSheet::requireEdit() const
{
    RequireRight(QStringLiteral("TestListEdit"));
    if (m_testListId.isNull())
        throw LxError(LxTr("Ведомость не открыта."));
}

void TTestListSheet::written()
{
    m_written = true;
    emit Changed();
}

void TTestListSheet::SetNumber(const QString &number)
{
    requireEdit();
    if (number.size() > TAutoNum::MaxLength)
        throw LxError(FormatText(LxTr("Номер ведомости длиннее %s символов"),
                                 {QString::number(TAutoNum::MaxLength)}));
    fb::Query::run(*m_tran,
                   QStringLiteral("update STUDENTTESTLIST set TESTLISTNUM = ?N where TESTLISTID = "
                                  "?ID"),
                   {{QStringLiteral("N"), number}, {QStringLiteral("ID"), m_testListId}});
    m_header.insert(QStringLiteral("TESTLISTNUM"), number);
    written();
}

void TTestListSheet::SetDate(const QVariant &date)
{
    requireEdit();
    const QVariant value = date.toDate().isValid() ? QVariant(date.toDate()) : QVariant();
    fb::Query::run(*m_tran,
                   QStringLiteral("update STUDENTTESTLIST set TESTDATE = ?D where TESTLISTID = "
                                  "?ID"),
                   {{QStringLiteral("D"), value}, {QStringLiteral("ID"), m_testListId}});
    m_header.insert(QStringLiteral("TESTDATE"), value);
    written();
}

bool TTestListSheet::MarkOffered(int row, int markId) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const QString form = m_header.value(QStringLiteral("FORMREPORT")).toString();
    for (const MarkType &type : m_markTypes)
        if (type.id == markId)
            return TMarkBookTrad::MarkOffered(
                    m_rows[row].MarkSystem, form, type.ms5, type.ms12, type.applyTo);
    return false;
}

QList<TTestListSheet::Mark> TTestListSheet::OfferedMarks(int row) const
{
    QList<Mark> offered;
    for (const MarkType &type : m_markTypes)
        if (MarkOffered(row, type.id))
            offered.append({type.id, type.name});
    return offered;
}

void TTestListSheet::SetMark(int row, int markId)
{
    requireEdit();
    if (!MarkOffered(row, markId))
        throw LxError(LxTr("Эта оценка не подходит для строки"));
    Row &line = m_rows[row];
    fb::Query::run(*m_tran,
                   QStringLiteral("update STUDENTMARK set MARKID = ?MARKID where STUDENTID = ?S "
                                  "and PLANID = ?P and NUMORDER = ?N"),
                   {{QStringLiteral("MARKID"), markId},
                    {QStringLiteral("S"), line.StudentId},
                    {QStringLiteral("P"), line.PlanId},
                    {QStringLiteral("N"), line.NumOrder}});
    line.MarkId = markId;
    written();
}

int TTestListSheet::FillMarks(int markId, const QList<int> &rows)
{
    requireEdit();
    int skipped = 0;
    for (int row : rows) {
        if (MarkOffered(row, markId))
            SetMark(row, markId);
        else
            ++skipped;
    }
    return skipped;
}

void TTestListSheet::removeRow(int row, bool deleteLine)
{
    const Row line = m_rows.at(row);
    const QVariantHash key{{QStringLiteral("OLD_STUDENTID"), line.StudentId},
                           {QStringLiteral("OLD_PLANID"), line.PlanId},
                           {QStringLiteral("OLD_NUMORDER"), line.NumOrder}};
    fb::Query::run(*m_tran,
                   QStringLiteral("UPDATE STUDENTMARK SET TESTLISTID = null WHERE STUDENTID = "
                                  "?OLD_STUDENTID and PLANID = ?OLD_PLANID and NUMORDER = "
                                  "?OLD_NUMORDER"),
                   key);
    if (deleteLine)
        fb::Query::run(*m_tran,
                       QStringLiteral("execute procedure STUDENTMARK_D(?OLD_STUDENTID, "
                                      "?OLD_PLANID, ?OLD_NUMORDER)"),
                       key);
    m_rows.removeAt(row);
}

void TTestListSheet::RemoveStudent(int row, bool deleteRetake)
{
    requireEdit();
    if (row < 0 || row >= m_rows.size())
        return;
    removeRow(row, deleteRetake && IsRetake());
    written();
}

QString TTestListSheet::journalTitle() const
{
    return m_header.value(QStringLiteral("TESTLISTNUM")).toString();
}

void TTestListSheet::DeleteSheet(bool deleteRetakes)
{
    RequireRight(QStringLiteral("actTestListDelete"));
    if (m_testListId.isNull())
        throw LxError(LxTr("Ведомость не открыта."));
    const QString number = journalTitle();
    const QString date = dateText(m_header.value(QStringLiteral("TESTDATE")));
    try {
        if (deleteRetakes && IsRetake())
            while (!m_rows.isEmpty())
                removeRow(0, true);
        fb::Query::run(*m_tran,
                       QStringLiteral("DELETE FROM STUDENTTESTLIST WHERE TESTLISTID = "
                                      "?OLD_TESTLISTID"),
                       {{QStringLiteral("OLD_TESTLISTID"), m_testListId}});
        DM->Journal(FormatText(LxTr("Удаление ведомости № %s от %s"), {number, date}),
                    TMarkBook::ModuleName(),
                    QStringLiteral("-"),
                    m_tran->handle(),
                    0);
        m_tran->commit();
    } catch (...) {
        if (m_tran->isActive())
            m_tran->rollback();
        m_written = false;
        Open(m_testListId);
        throw;
    }
    m_rows.clear();
    m_testListId = QVariant();
    m_written = false;
    emit Changed();
}

void TTestListSheet::Save()
{
    if (!m_written)
        return;
    DM->Journal(FormatText(LxTr("Редактирование ведомости № %s от %s"),
                           {journalTitle(), dateText(m_header.value(QStringLiteral("TESTDATE")))}),
                TMarkBook::ModuleName(),
                QStringLiteral("*"),
                m_tran->handle(),
                0);
    m_tran->commitRetaining();
    m_written = false;
    emit Changed();
}

void TTestListSheet::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
    m_written = false;
    if (!m_testListId.isNull())
        Open(m_testListId);
    else
        emit Changed();
}

void TTestListSheet::Print(IVelmApplication *application)
{
    if (m_written)
        throw LxError(LxTr("Перед печатью ведомости необходимо подтвердить или отменить "
                           "изменения."));
    if (m_testListId.isNull())
        return;
    PrintReport(QStringLiteral("Зачетно-экзаменационная ведомость.xrp"),
                {{QStringLiteral("TESTLISTS"), m_testListId.toString()}},
                application);
}

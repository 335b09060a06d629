#include "testlistcreate.h"

#include "markbook.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QHash>

namespace {

const QString HeadingSql = QStringLiteral(
        "select SM.NUMORDER, S.DEPARTMENTID, GDP.DEPARTMENT, S.GROUPNUM, SP.SEMESTER, "
        "SP.EDUYEAR, GEY.EDUYEARSTR, SM.DISCIPLINEID, GD.DISCIPLINE, SM.DISCIPLINETYPE, "
        "GDT.DISCIPLINETYPENAME, SM.FORMREPORT, GFR.FORMREPORTNAME "
        "from STUDENTS S "
        "inner join STUDENTPLAN SP on SP.STUDENTID = S.STUDENTID "
        "inner join STUDENTMARK SM on SM.STUDENTID = SP.STUDENTID and SM.PLANID = SP.PLANID "
        "left join GUIDE_DEPARTMENT GDP on GDP.DEPARTMENTID = S.DEPARTMENTID "
        "left join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = SP.EDUYEAR "
        "left join GUIDE_DISCIPLINE GD on GD.DISCIPLINEID = SM.DISCIPLINEID "
        "left join GUIDE_DISCIPLINETYPE GDT on GDT.DISCIPLINETYPE = SM.DISCIPLINETYPE "
        "left join GUIDE_FORMREPORT GFR on GFR.FORMREPORT = SM.FORMREPORT "
        "where S.STUDENTID = ?STUDENTID and SP.PLANID = ?PLANID and SM.NUMORDER in (@NUMORDERS)");

const QString StudentsSql = QStringLiteral(
        "select S.STUDENTID, S.FIO, SPGS.GROUPNUM, SPGS.NUMORDER, "
        "case when SPGS.NUMORDER is null then 0 else 1 end as CHECKED "
        "from @ForIndex(?STUDENTID, ?PLANID, ?NUMORDER, ?ISRETAKE, ?SELECTEDSTUDENTS) SPGS "
        "inner join STUDENTS S on S.STUDENTID = SPGS.STUDENTID "
        "order by SPGS.GROUPNUM, S.FIO");

QString numberList(const QList<int> &numbers)
{
    QStringList parts;
    for (int number : numbers)
        parts << QString::number(number);
    return parts.join(QLatin1Char(','));
}

} // namespace

TTestListCreate::TTestListCreate() = default;

QList<int> TTestListCreate::ParseNumOrders(const QString &text)
{
    QList<int> numbers;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok || number < 1 || number > 32767)
            throw LxError(FormatText(LxTr("Неверный список строк: \"%s\""), {text}));
        numbers << number;
    }
    return numbers;
}

void TTestListCreate::Prepare(const QVariant &studentId,
                              int planId,
                              const QList<int> &numOrders,
                              const QString &selectedStudents)
{
    CheckParams();
    m_sheets.Clear();
    m_prepared = false;
    m_created = false;
    m_ids.clear();
    m_sheets.Choice = Choice;
    m_sheets.MaxStudents = LimitOn ? MaxStudents : -1;
    m_sheets.TestDate = TestDate;
    m_studentId = studentId;
    m_planId = planId;
    if (numOrders.isEmpty())
        return;

    fb::Transaction &tran = *DM->Tran();
    QHash<int, TTestList> headings;
    {
        QString sql = HeadingSql;
        sql.replace(QStringLiteral("@NUMORDERS"), numberList(numOrders));
        fb::Query heading(tran, sql);
        heading.setParam("STUDENTID", studentId);
        heading.setParam("PLANID", planId);
        heading.execute();
        while (heading.next()) {
            TTestList sheet;
            sheet.DepartmentId = heading.value(QStringLiteral("DEPARTMENTID"));
            sheet.Department = heading.value(QStringLiteral("DEPARTMENT")).toString();
            sheet.Semester = heading.value(QStringLiteral("SEMESTER")).toInt();
            sheet.EduYear = heading.value(QStringLiteral("EDUYEAR")).toInt();
            sheet.EduYearStr = heading.value(QStringLiteral("EDUYEARSTR")).toString();
            sheet.DisciplineId = heading.value(QStringLiteral("DISCIPLINEID")).toInt();
            sheet.Discipline = heading.value(QStringLiteral("DISCIPLINE")).toString();
            sheet.DisciplineType = heading.value(QStringLiteral("DISCIPLINETYPE")).toString();
            sheet.DisciplineTypeName
                    = heading.value(QStringLiteral("DISCIPLINETYPENAME")).toString();
            sheet.FormReport = heading.value(QStringLiteral("FORMREPORT")).toString();
            sheet.FormReportName = heading.value(QStringLiteral("FORMREPORTNAME")).toString();
            headings.insert(heading.value(QStringLiteral("NUMORDER")).toInt(), sheet);
        }
    }

    const bool selection
            = Choice == TTestListSet::ForSelected || Choice == TTestListSet::ForSelectedByGroups;
    QString sql = StudentsSql;
    sql.replace(QStringLiteral("@ForIndex"),
                QStringLiteral("SP_GETSTUDENTSFORTESTLIST_%1").arg(int(Choice) + 1));
    fb::Query students(tran, sql);
    students.setParam("STUDENTID", studentId);
    students.setParam("PLANID", planId);
    students.setParam("ISRETAKE", Retake ? 1 : 0);
    students.setParam("SELECTEDSTUDENTS", selection ? QVariant(selectedStudents) : QVariant());
    try {
        for (int numOrder : numOrders) {
            m_sheets.BeginDiscipline();
            students.setParam("NUMORDER", numOrder);
            students.execute();
            while (students.next()) {
                TStudent student;
                student.StudentId = students.value(0).toLongLong();
                student.Fio = students.value(1).toString();
                student.NumOrder = students.value(3).toInt();
                student.CanCheck = student.NumOrder != 0;
                student.Checked = students.value(4).toInt();
                m_sheets.Add(students.value(2).toString(), student, [&](TTestList &sheet) {
                    const auto found = headings.constFind(numOrder);
                    if (found == headings.constEnd())
                        throw LxError(LxTr("Не найдена дисциплина."));
                    const QString group = sheet.GroupNum;
                    const QVariant date = sheet.TestDate;
                    const int index = sheet.DisciplineIndex;
                    sheet = *found;
                    sheet.GroupNum = group;
                    sheet.TestDate = date;
                    sheet.DisciplineIndex = index;
                });
            }
        }
        // The numbers are drawn from a copy: preparing again gives the same numbers, and the
        // wizard's own N moves on only when the sheets are created.
        TAutoNum numbering = AutoNum;
        m_sheets.Number(numbering);
        m_nextN = numbering.N;
    } catch (...) {
        if (students.isOpen())
            students.close();
        m_sheets.Clear();
        throw;
    }
    m_prepared = true;
}

void TTestListCreate::Create(const std::function<void(int)> &progress)
{
    RequireRight(QStringLiteral("actMarkBookAddTestList"));
    if (m_created)
        throw LxError(LxTr("Ведомости уже созданы."));
    if (!m_prepared || m_sheets.Sheets.isEmpty())
        throw LxError(LxTr("Нет подготовленных ведомостей."));
    for (const TTestList &sheet : m_sheets.Sheets)
        if (sheet.TestListNum.size() > TAutoNum::MaxLength)
            throw LxError(FormatText(LxTr("Номер ведомости \"%s\" длиннее %s символов."),
                                     {sheet.TestListNum, QString::number(TAutoNum::MaxLength)}));

    // The shared transaction may carry other windows' reads: a save point undoes exactly this
    // run, and the commit keeps their cursors open.
    fb::Transaction &tran = *DM->Tran();
    QStringList ids;
    {
        fb::Savepoint savepoint(tran, QStringLiteral("TESTLISTCREATE"));
        fb::Query header(tran,
                         QStringLiteral("select TESTLISTID from SP_TESTLIST_I(?TESTLISTNUM, "
                                        "?TESTDATE, ?ISRETAKE, ?DEPARTMENTID, ?GROUPNUM, "
                                        "?SEMESTER, ?EDUYEAR, ?DISCIPLINEID, ?DISCIPLINETYPE, "
                                        "?FORMREPORT)"));
        fb::Query bind(tran,
                       QStringLiteral("execute procedure SP_SETSTUDENTTESTLIST(?STUDENTID, "
                                      "?PLANID, ?NUMORDER, ?TESTLISTID, ?ADDRETAKE)"));
        int position = 0;
        for (const TTestList &sheet : m_sheets.Sheets) {
            if (!sheet.Students.isEmpty()) {
                header.setParam("TESTLISTNUM", sheet.TestListNum);
                header.setParam("TESTDATE", sheet.TestDate);
                header.setParam("ISRETAKE", Retake ? 1 : 0);
                header.setParam("DEPARTMENTID", sheet.DepartmentId);
                header.setParam("GROUPNUM", sheet.GroupNum);
                header.setParam("SEMESTER", sheet.Semester);
                header.setParam("EDUYEAR", sheet.EduYear);
                header.setParam("DISCIPLINEID", sheet.DisciplineId);
                header.setParam("DISCIPLINETYPE", sheet.DisciplineType);
                header.setParam("FORMREPORT", sheet.FormReport);
                header.execute();
                if (!header.next())
                    throw LxError(LxTr("Ведомость не создана."));
                const QVariant testListId = header.value(0);
                header.close();
                ids << testListId.toString();
                for (const TStudent &student : sheet.Students) {
                    if (!student.Checked || student.NumOrder == 0)
                        continue;
                    bind.setParam("STUDENTID", student.StudentId);
                    bind.setParam("PLANID", m_planId);
                    bind.setParam("NUMORDER", student.NumOrder);
                    bind.setParam("TESTLISTID", testListId);
                    bind.setParam("ADDRETAKE", Retake ? 1 : 0);
                    bind.execute();
                }
            }
            DM->Journal(
                    FormatText(LxTr("Создание зачётно-экзаменационной ведомости № %s от %s"),
                               {sheet.TestListNum,
                                sheet.TestDate.toDate().toString(QStringLiteral("dd.MM.yyyy"))}),
                    TMarkBook::ModuleName(),
                    QStringLiteral("+"),
                    tran.handle(),
                    0);
            if (progress)
                progress(++position);
        }
        tran.commitRetaining();
        savepoint.committed();
    }
    m_ids = ids;
    m_created = true;
    AutoNum.N = m_nextN;
}

/*
 * Prepares and creates module sheets from the host's register of students. Prepare reads each
 * module's heading for the given student and study plan, finds that student's group and owner, and
 * then queries the register's students once per module. Each student is checked against their
 * latest module result, and the sheet set splits them into sheets. createSheets first runs the
 * protocol check and then inserts a header row and its student rows for each sheet with checked
 * students. ShownGroup decides the group that is both displayed and stored, and Print passes the
 * created keys to the report.
 */
#include "testlistcreateb.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmplugin/printreport.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

#include <QDate>
#include <QHash>

namespace {

// Gives one row per requested module of the student's study plan; @VARIANTIDS is replaced by a
// comma-joined id list before the statement is prepared, since an "in" list cannot be bound as a
// parameter.
const QString HeadingSql = QStringLiteral(
        "select SM.VARIANTID, S.DEPARTMENTID, GDP.DEPARTMENT, S.GROUPNUM, SM.EDUYEAR, "
        "SM.SEMESTER, GEY.EDUYEARSTR, SM.DISCIPLINEID, GD.DISCIPLINE, VM.MODULETHEME "
        "from STUDENTS S "
        "inner join V_STUDENT_MODULES SM on SM.STUDENTID = S.STUDENTID "
        "inner join B_VARIANT_MODULE VM on VM.VARIANTID = SM.VARIANTID "
        "left join GUIDE_DEPARTMENT GDP on GDP.DEPARTMENTID = S.DEPARTMENTID "
        "left join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = SM.EDUYEAR "
        "left join GUIDE_DISCIPLINE GD on GD.DISCIPLINEID = SM.DISCIPLINEID "
        "where S.STUDENTID = ?STUDENTID and SM.STUDYPLANID = ?STUDYPLANID "
        "and SM.VARIANTID in (@VARIANTIDS)");

// Reads the student's module in the semester together with the latest retake row, if there is one.
// Column 0 is the credits result or else the result id, column 1 the test date, and column 2 the
// sheet the student is already on.
const QString ModuleStateSql = QStringLiteral(
        "select coalesce(S2T.CREDITS_TEST, S2T.TESTRESULTID) as TESTRESULT, S2T.TESTDATE, "
        "S2T.TESTLISTID from V_STUDENT_MODULES SM left join V_STUDENT2TESTLIST_LASTRETAKE S2T "
        "on (S2T.STUDENTID = SM.STUDENTID) and (S2T.VARIANTID = SM.VARIANTID) where "
        "SM.STUDENTID = ?STUDENTID and SM.EDUYEAR = ?EDUYEAR and SM.SEMESTER = ?SEMESTER and "
        "SM.VARIANTID = ?VARIANTID");

// The selected students, as an "in" list or, for a long selection, through SELECTEDIDS of
// the transaction (which the caller filled).
const QString FromSelectedIds
        = QStringLiteral("select SELID from SELECTEDIDS where TRANID = CURRENT_TRANSACTION");

// An invalid or null date gives an empty string.
QString dateText(const QVariant &date)
{
    return date.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// For example, {12, 7, 30} gives "12,7,30"; an empty list gives an empty string.
QString joinIds(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The ids for an "in" list, or the select of SELECTEDIDS after filling it in the transaction.
QString idsCondition(fb::Transaction &tran, const QList<qint64> &ids)
{
    // At the limit, the ids stay literal: 1500 ids become an "in" list, while 1501 go through
    // SELECTEDIDS.
    if (ids.size() <= TTestListCreate_B::MaxInList)
        return joinIds(ids);
    // The rows of this transaction are cleared first, so ids left from an earlier statement in the
    // same transaction do not add to the selection.
    fb::Query::run(tran,
                   QStringLiteral("delete from SELECTEDIDS where TRANID = CURRENT_TRANSACTION"));
    fb::Query insert(tran, QStringLiteral("insert into SELECTEDIDS(SELID) values(?SELID)"));
    for (qint64 id : ids) {
        insert.setParam("SELID", id);
        insert.execute();
    }
    return FromSelectedIds;
}

} // namespace

TTestListCreate_B::TTestListCreate_B(IVelmApplication *application)
    : m_application(application)
{}

// Each comma-separated part is trimmed and must parse as a non-negative integer. Empty text, or a
// trailing comma as in "5,", leaves an empty part that fails to parse and raises.
QList<qint64> TTestListCreate_B::ParseIds(const QString &text)
{
    QList<qint64> ids;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            throw LxError(FormatText(LxTr("Неверный список модулей: \"%s\""), {text}));
        ids << id;
    }
    return ids;
}

void TTestListCreate_B::Prepare(const QString &variantIds,
                                int studyPlanId,
                                const QVariant &studentId)
{
    // Parameters and the module list are validated before anything is cleared, so a rejected call
    // keeps the previous preparation.
    CheckParams();
    const QList<qint64> variants = ParseIds(variantIds);
    IVelmData *data = m_application ? m_application->Data() : nullptr;
    if (!data)
        throw LxError(LxTr("Список студентов недоступен"));
    // The per-sheet limit is 1 for personal sheets, MaxStudents when the limit is on, and
    // otherwise -1, meaning no limit.
    beginPrepare(Personal ? 1 : (LimitOn ? MaxStudents : -1));
    m_sheets.Personal = Personal;
    m_studyPlanId = studyPlanId;

    fb::Transaction &tran = *DM->Tran();
    tran.ensureStarted();
    // Headings are keyed by VARIANTID, so a module that is returned twice keeps only the last row
    // read.
    QHash<qint64, TTestList> headings;
    {
        QString sql = HeadingSql;
        sql.replace(QStringLiteral("@VARIANTIDS"), joinIds(variants));
        fb::Query heading(tran, sql);
        heading.setParam("STUDENTID", studentId);
        heading.setParam("STUDYPLANID", studyPlanId);
        heading.execute();
        while (heading.next()) {
            TTestList sheet = readHeading(heading);
            sheet.VariantId = heading.value(QStringLiteral("VARIANTID"));
            sheet.ModuleTheme = heading.value(QStringLiteral("MODULETHEME")).toString();
            headings.insert(sheet.VariantId.toLongLong(), sheet);
        }
    }

    // The current student's group and owner, as the register knows them.
    const auto withCurDate = [&](fb::Query &query) {
        // The register's SQL may or may not use a CurDate parameter, so it is bound only when the
        // statement declares it.
        if (query.hasParam("CurDate"))
            query.setParam("CurDate", m_application->CurrentDate());
    };
    QVariant group;
    QVariant owner;
    {
        fb::Query own(tran,
                      data->GetSQL(QStringLiteral("DEPARTMENTID, GROUPNUM, OWNER"), 0, -1)
                              + QStringLiteral(" where S.STUDENTID = ?STUDENTID"));
        own.setParam("STUDENTID", studentId);
        withCurDate(own);
        own.execute();
        // The student must be visible through the register's own SQL, with its filters, and not
        // just exist in STUDENTS.
        if (!own.next())
            throw LxError(LxTr("Студент не найден."));
        group = own.value(QStringLiteral("GROUPNUM"));
        owner = own.value(QStringLiteral("OWNER"));
    }

    const bool selection
            = Choice == TTestListSet::ForSelected || Choice == TTestListSet::ForSelectedByGroups;
    const auto alias
            = [&](const char *field) { return data->GetAliasForField(QLatin1String(field), 0); };
    // Only students of the same module, owner and study plan are taken. "is not distinct from"
    // also matches when the owner is null, which "=" would not.
    QString where = alias("VARIANTID") + QStringLiteral(" = ?VARIANTID") + QStringLiteral(" and ")
                    + alias("OWNER") + QStringLiteral(" is not distinct from ?OWNER")
                    + QStringLiteral(" and ") + alias("STUDYPLANID")
                    + QStringLiteral(" = ?STUDYPLANID");
    if (selection) {
        QString ids;
        // A selection longer than MaxInList is written by the register into SELECTEDIDS for this
        // transaction, after the transaction's old rows are cleared, and is then read back by a
        // subselect.
        if (data->GetSelCount() > MaxInList) {
            fb::Query::run(
                    tran,
                    QStringLiteral("delete from SELECTEDIDS where TRANID = CURRENT_TRANSACTION"));
            data->FillSelectedList(tran.handle());
            ids = FromSelectedIds;
        } else {
            ids = data->GetSelectedList(QStringLiteral("STUDENTID"), QStringLiteral(","));
        }
        // An empty selection becomes "in (null)", which keeps the SQL valid and matches no
        // student.
        if (ids.trimmed().isEmpty())
            ids = QStringLiteral("null");
        where += QStringLiteral(" and S.STUDENTID in (") + ids + QStringLiteral(")");
    }
    if (Choice == TTestListSet::ForGroup)
        where += QStringLiteral(" and ") + alias("GROUPNUM")
                 + QStringLiteral(" is not distinct from ?GROUPNUM");
    const bool byGroups = TTestListSet::ByGroups(Choice);
    fb::Query students(
            tran,
            data->GetSQL(QStringLiteral("STUDENTID, FIO, GROUPNUM, DEPARTMENTID, STUDYPLANID, "
                                        "VARIANTID"),
                         0,
                         -1)
                    + QStringLiteral(" where ") + where
                    + (byGroups ? QStringLiteral(" order by 3, 2")
                                : QStringLiteral(" order by 2")));
    students.setParam("OWNER", owner);
    students.setParam("STUDYPLANID", studyPlanId);
    if (Choice == TTestListSet::ForGroup)
        students.setParam("GROUPNUM", group);
    withCurDate(students);
    fb::Query state(tran, ModuleStateSql);

    // All reading happens inside prepare, which numbers the sheets on success and clears them if
    // anything below throws.
    prepare(students, [&] {
        for (qint64 variant : variants) {
            // Each module starts a fresh run of group and count tracking, so no sheet mixes two
            // modules.
            m_sheets.BeginDiscipline();
            const auto found = headings.constFind(variant);
            students.setParam("VARIANTID", variant);
            students.execute();
            while (students.next()) {
                // A module without a heading raises an error only once a student is found for it;
                // a module with no students is skipped quietly.
                if (found == headings.constEnd())
                    throw LxError(LxTr("Не найдена дисциплина."));
                TStudent student;
                student.StudentId = students.value(QStringLiteral("STUDENTID")).toLongLong();
                student.Fio = students.value(QStringLiteral("FIO")).toString();
                state.setParam("STUDENTID", student.StudentId);
                state.setParam("EDUYEAR", found->EduYear);
                state.setParam("SEMESTER", found->Semester);
                state.setParam("VARIANTID", variant);
                state.execute();
                const bool hasModule = state.next();
                const QVariant result = hasModule ? state.value(0) : QVariant();
                const QVariant date = hasModule ? state.value(1) : QVariant();
                const QVariant onSheet = hasModule ? state.value(2) : QVariant();
                // Only the first row is read, and the query is closed so it can be executed again
                // for the next student.
                state.close();
                if (Retake) {
                    // Retake sheets take only students with a dated result of 49 or less, and
                    // those students are checked at once. Everyone else is left out entirely, not
                    // just unchecked.
                    if (!hasModule || date.isNull() || result.toInt() > 49)
                        continue;
                    student.CanCheck = true;
                    student.Checked = 1;
                } else {
                    // On an ordinary sheet, every matching student is listed, but only those who
                    // have the module and are not yet on a sheet can be checked.
                    student.CanCheck = hasModule && onSheet.isNull();
                    student.Checked = student.CanCheck ? 1 : 0;
                }
                m_sheets.Add(students.value(QStringLiteral("GROUPNUM")).toString(),
                             student,
                             [&](TTestList &sheet) { takeHeading(sheet, *found); });
            }
        }
    });
}

QString TTestListCreate_B::ShownGroup(int index) const
{
    // An index out of range gives an empty group instead of failing.
    if (index < 0 || index >= m_sheets.Sheets.size())
        return {};
    const TTestList &sheet = m_sheets.Sheets.at(index);
    // A retake sheet gathered across groups, which is not split by group, has no single group once
    // it holds more than one checked student. Sheets split by group, and ordinary sheets, always
    // keep theirs.
    if (!Retake || TTestListSet::ByGroups(Choice) || sheet.CheckedCount() <= 1)
        return sheet.GroupNum;
    return {};
}

bool TTestListCreate_B::SetChecked(int index, int student, bool checked)
{
    if (index < 0 || index >= m_sheets.Sheets.size())
        return false;
    TTestList &sheet = m_sheets.Sheets[index];
    // Students who cannot be checked are refused, so the Retake and sheet-membership rules set in
    // Prepare cannot be bypassed here.
    if (student < 0 || student >= sheet.Students.size() || !sheet.Students[student].CanCheck)
        return false;
    sheet.Students[student].Checked = checked ? 1 : 0;
    return true;
}

void TTestListCreate_B::CheckProtocols() const
{
    fb::Transaction &tran = *DM->Tran();
    tran.ensureStarted();
    for (const TTestList &sheet : m_sheets.Sheets) {
        // Sheets without a valid date cannot be compared with a protocol date, so they pass.
        if (sheet.TestDate.isNull() || !sheet.TestDate.toDate().isValid())
            continue;
        QList<qint64> ids;
        for (const TStudent &student : sheet.Students)
            if (student.Checked)
                ids << student.StudentId;
        // A sheet nobody is checked on is not created, so no protocol can stop it.
        if (ids.isEmpty())
            continue;
        fb::Query last(tran,
                       QStringLiteral("select first 1 LP.CREATEDATE from "
                                      "V_S2PROTOCOL_LASTCREATED LP where (LP.STUDENTID in (")
                               + idsCondition(tran, ids)
                               + QStringLiteral(")) and LP.DISCIPLINEID = ?DISCIPLINEID order "
                                                "by LP.CREATEDATE desc"));
        last.setParam("DISCIPLINEID", sheet.DisciplineId);
        last.execute();
        // The newest protocol for any checked student in the discipline blocks the sheet when it
        // is dated on or after the test date. For example, a protocol of 10.06 blocks a sheet
        // dated 10.06 or earlier.
        if (last.next() && !last.isNull(0) && last.value(0).toDate() >= sheet.TestDate.toDate())
            throw LxError(FormatText(LxTr("Невозможно создать ведомость № %s, т.к. существует "
                                          "протокол ранжирования от %s."),
                                     {sheet.TestListNum, dateText(last.value(0))}));
    }
}

QStringList TTestListCreate_B::createSheets(fb::Transaction &tran,
                                            const std::function<void(int)> &progress)
{
    // The protocol check runs inside the caller's save point, so any temporary rows it writes to
    // SELECTEDIDS are undone along with the rest.
    CheckProtocols();
    QStringList ids;
    fb::Query header(tran,
                     QStringLiteral("insert into B_TESTLIST(TESTLISTID, TESTLISTNUM, "
                                    "TESTDATE, SEMESTER, EDUYEAR, DEPARTMENTID, VARIANTID, "
                                    "GROUPNUM, ISRETAKE) values (?TESTLISTID, ?TESTLISTNUM, "
                                    "?TESTDATE, ?SEMESTER, ?EDUYEAR, ?DEPARTMENTID, "
                                    "?VARIANTID, ?GROUPNUM, ?ISRETAKE)"));
    fb::Query student(tran,
                      QStringLiteral("insert into STUDENT2TESTLIST(STUDENTID, TESTLISTID) "
                                     "values (?STUDENTID, ?TESTLISTID)"));
    int position = 0;
    for (int index = 0; index < m_sheets.Sheets.size(); ++index) {
        const TTestList &sheet = m_sheets.Sheets.at(index);
        // Sheets with no checked student get no key and no rows, but they still advance the
        // progress position.
        if (sheet.CheckedCount() > 0) {
            const QVariant testListId
                    = fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID"));
            const QString group = ShownGroup(index);
            header.setParam("TESTLISTID", testListId);
            header.setParam("TESTLISTNUM", sheet.TestListNum);
            header.setParam("TESTDATE",
                            sheet.TestDate.toDate().isValid() ? sheet.TestDate : QVariant());
            header.setParam("SEMESTER", sheet.Semester);
            header.setParam("EDUYEAR", sheet.EduYear);
            header.setParam("DEPARTMENTID", sheet.DepartmentId);
            header.setParam("VARIANTID", sheet.VariantId);
            // An empty ShownGroup is stored as null.
            header.setParam("GROUPNUM", group.isEmpty() ? QVariant() : QVariant(group));
            header.setParam("ISRETAKE", Retake ? 1 : 0);
            header.execute();
            ids << testListId.toString();
            for (const TStudent &one : sheet.Students) {
                if (!one.Checked)
                    continue;
                student.setParam("STUDENTID", one.StudentId);
                student.setParam("TESTLISTID", testListId);
                student.execute();
            }
            journalCreated(tran, sheet);
        }
        if (progress)
            progress(++position);
    }
    // Raising here, after any inserts, lets Create's save point undo everything when nothing was
    // created.
    if (ids.isEmpty())
        throw LxError(LxTr("Нет отмеченных студентов ни в одной ведомости."));
    return ids;
}

void TTestListCreate_B::Print() const
{
    // Before the sheets are created there are no keys to print, so nothing happens.
    if (!Created())
        return;
    PrintReport(
            // NOTR: the report's file name
            QStringLiteral("Ведомость итогового модульного контроля.xrp"),
            {{QStringLiteral("TESTLISTS"), TestListIds()}},
            m_application);
}

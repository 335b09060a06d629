/*
 * Provides the shared preparation and creation steps for sheet wizards. beginPrepare resets the
 * state and copies the parameters into the sheet set. prepare runs the subclass's student loop and
 * then numbers the sheets from a copy of AutoNum, remembering the next number. Create checks
 * rights, state and number lengths, then runs the subclass's createSheets under a save point and
 * commits once. Only after a successful commit does it store the keys, mark the run as created and
 * move AutoNum.N on.
 */
#include "testlistcreatebase.h"

#include "markbook.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>

#include <QDate>

TTestListCreateBase::~TTestListCreateBase() = default;

void TTestListCreateBase::beginPrepare(int maxStudents)
{
    // Clearing also resets the discipline counter, so DisciplineIndex starts again at 0.
    m_sheets.Clear();
    m_prepared = false;
    m_created = false;
    m_ids.clear();
    m_sheets.Choice = Choice;
    m_sheets.MaxStudents = maxStudents;
    m_sheets.TestDate = TestDate;
}

void TTestListCreateBase::prepare(fb::Query &students, const std::function<void()> &addStudents)
{
    try {
        addStudents();
        // Numbering a copy leaves AutoNum unchanged, so preparing twice gives the same numbers
        // until Create applies m_nextN.
        TAutoNum numbering = AutoNum;
        m_sheets.Number(numbering);
        m_nextN = numbering.N;
    } catch (...) {
        // The students query may still be open when addStudents throws partway through a fetch.
        if (students.isOpen())
            students.close();
        m_sheets.Clear();
        throw;
    }
    m_prepared = true;
}

TTestList TTestListCreateBase::readHeading(const fb::Query &heading)
{
    TTestList sheet;
    sheet.DepartmentId = heading.value(QStringLiteral("DEPARTMENTID"));
    sheet.Department = heading.value(QStringLiteral("DEPARTMENT")).toString();
    sheet.Semester = heading.value(QStringLiteral("SEMESTER")).toInt();
    sheet.EduYear = heading.value(QStringLiteral("EDUYEAR")).toInt();
    sheet.EduYearStr = heading.value(QStringLiteral("EDUYEARSTR")).toString();
    sheet.DisciplineId = heading.value(QStringLiteral("DISCIPLINEID")).toInt();
    sheet.Discipline = heading.value(QStringLiteral("DISCIPLINE")).toString();
    return sheet;
}

void TTestListCreateBase::takeHeading(TTestList &sheet, const TTestList &heading)
{
    const QString group = sheet.GroupNum;
    const QVariant date = sheet.TestDate;
    const int index = sheet.DisciplineIndex;
    // The whole heading is copied over the sheet, and the three fields set by TTestListSet::Add
    // are then restored.
    sheet = heading;
    sheet.GroupNum = group;
    sheet.TestDate = date;
    sheet.DisciplineIndex = index;
}

void TTestListCreateBase::journalCreated(fb::Transaction &tran, const TTestList &sheet)
{
    DM->Journal(FormatText(LxTr("Создание зачётно-экзаменационной ведомости № %s от %s"),
                           {sheet.TestListNum,
                            sheet.TestDate.toDate().toString(QStringLiteral("dd.MM.yyyy"))}),
                TMarkBook::ModuleName(),
                QStringLiteral("+"),
                tran.handle(),
                0);
}

void TTestListCreateBase::Create(const std::function<void(int)> &progress)
{
    RequireRight(QStringLiteral("actMarkBookAddTestList"));
    // A second Create from the same preparation is refused, which prevents duplicate sheets; a new
    // Prepare resets this.
    if (m_created)
        throw LxError(LxTr("Ведомости уже созданы."));
    if (!m_prepared || m_sheets.Sheets.isEmpty())
        throw LxError(LxTr("Нет подготовленных ведомостей."));
    // Every sheet is checked before any write, so an overlong number fails with nothing written.
    for (const TTestList &sheet : m_sheets.Sheets)
        if (sheet.TestListNum.size() > TAutoNum::MaxLength)
            throw LxError(FormatText(LxTr("Номер ведомости \"%s\" длиннее %s символов."),
                                     {sheet.TestListNum, QString::number(TAutoNum::MaxLength)}));

    // The shared transaction may carry other windows' reads: a save point undoes exactly this
    // run, and the commit keeps their cursors open.
    fb::Transaction &tran = *DM->Tran();
    tran.ensureStarted();
    QStringList ids;
    {
        fb::Savepoint savepoint(tran, QStringLiteral("TESTLISTCREATE"));
        ids = createSheets(tran, progress);
        tran.commitRetaining();
        // The save point is marked committed only after commitRetaining succeeds. If createSheets
        // or the commit throws, the Savepoint object goes out of scope still uncommitted.
        savepoint.committed();
    }
    m_ids = ids;
    m_created = true;
    AutoNum.N = m_nextN;
}

/*
 * Test fixture that builds a credit cohort on top of RegisterFixture with plain SQL and drives the
 * protocol master over it. Keys come from m_nextKey: each discipline takes a block of 100, and
 * each sheet takes one key. addDiscipline must come first, because addStudent needs its variant
 * and addSheet needs its module keys. master and create run TProtocolMaster from start to commit.
 * ranking, thresholds and scalar each read in a transaction of their own, which they commit before
 * returning.
 */
#include "protocolsfixture.h"

#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFile>

// The base setup runs first. A fatal failure while installing rights stops SetUp before the
// operator is added. QFile::copy fails when the target already exists, and that fails the setup.
void ProtocolsFixture::SetUp()
{
    RegisterFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(installRights());
    addOperator();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/protocol.pass"),
                            m_options.filePath(QStringLiteral("protocol.pass"))));
}

void ProtocolsFixture::TearDown()
{
    RegisterFixture::TearDown();
}

// With m_nextKey at 900000 and modules=2, the variant is 900000 and its modules are 900001 and
// 900002. The next discipline then starts at 900100, so up to 99 modules fit in each block.
qint64 ProtocolsFixture::addDiscipline(int disciplineId, int modules)
{
    sql(QStringLiteral("insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (%1, "
                       "'Дисциплина %1')")
                .arg(disciplineId));
    const qint64 variant = m_nextKey;
    m_nextKey += 100;
    // HISTORYID repeats the variant's own key, and the variant begins in the fixture's Year.
    sql(QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, "
                       "ITEMTYPE, SPECIALITYID, HISTORYID) values (%1, %2, %3, 'D', %4, %1)")
                .arg(variant)
                .arg(disciplineId)
                .arg(Year)
                .arg(Speciality));
    sql(QStringLiteral("insert into B_VARIANT_DISCIPLINE (VARIANTID) values (%1)").arg(variant));
    for (int i = 1; i <= modules; ++i) {
        sql(QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, "
                           "DISCIPLINEID, ITEMTYPE) values (%1, %2, %3, 'M')")
                    .arg(variant + i)
                    .arg(variant)
                    .arg(disciplineId));
        sql(QStringLiteral("insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME) "
                           "values (%1, %2, 'Модуль %2')")
                    .arg(variant + i)
                    .arg(i));
    }
    return variant;
}

void ProtocolsFixture::addStudent(qint64 studentId,
                                  const QString &fio,
                                  qint64 variant,
                                  int disciplineId,
                                  int speciality,
                                  int department)
{
    // The STUDENTS row is inserted only once. A second discipline for the same student adds only
    // another STUDENT2VARIANT row, and the FIO, speciality and department of that second call are
    // ignored.
    const QVariant exists
            = scalar(QStringLiteral("select 1 from STUDENTS where STUDENTID = %1").arg(studentId));
    if (exists.isNull())
        sql(QStringLiteral("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER, SPECIALITYID, "
                           "DEPARTMENTID) values (%1, '%2', '31', 'SYSDBA', %3, %4)")
                    .arg(studentId)
                    .arg(fio)
                    .arg(speciality)
                    .arg(department));
    sql(QStringLiteral("insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, "
                       "VARIANTID) values (%1, %2, %3, %4, %5)")
                .arg(studentId)
                .arg(disciplineId)
                .arg(Year)
                .arg(Semester)
                .arg(variant));
}

// The sheet takes the next single key from the shared counter. Its number is that key as text, and
// retake is stored as 1 or 0.
qint64 ProtocolsFixture::addSheet(qint64 module,
                                  const QDate &date,
                                  std::initializer_list<std::pair<qint64, Result>> results,
                                  bool retake)
{
    const qint64 sheet = m_nextKey++;
    sql(QStringLiteral("insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, "
                       "EDUYEAR, DEPARTMENTID, VARIANTID, ISRETAKE) values (%1, '%1', '%2', %3, "
                       "%4, %5, %6, %7)")
                .arg(sheet)
                .arg(date.toString(QStringLiteral("yyyy-MM-dd")))
                .arg(Semester)
                .arg(Year)
                .arg(Department)
                .arg(module)
                .arg(retake ? 1 : 0));
    for (const auto &[student, r] : results) {
        // A named result stores the total as current work and sets TESTRESULTID. Otherwise the
        // total is split: {80, 30} stores CREDITS_CUR 50 and CREDITS_TEST 30. CREDITS_IND is
        // always 0.
        if (r.named)
            sql(QStringLiteral("insert into STUDENT2TESTLIST (STUDENTID, TESTLISTID, CREDITS_CUR, "
                               "CREDITS_IND, TESTRESULTID) values (%1, %2, %3, 0, %4)")
                        .arg(student)
                        .arg(sheet)
                        .arg(r.total)
                        .arg(r.named));
        else
            sql(QStringLiteral("insert into STUDENT2TESTLIST (STUDENTID, TESTLISTID, CREDITS_CUR, "
                               "CREDITS_IND, CREDITS_TEST) values (%1, %2, %3, 0, %4)")
                        .arg(student)
                        .arg(sheet)
                        .arg(r.total - r.test)
                        .arg(r.test));
    }
    return sheet;
}

TProtocolMasterArgs ProtocolsFixture::argsFor(int disciplineId) const
{
    TProtocolMasterArgs args;
    args.EduYear = Year;
    args.Semester = Semester;
    args.DisciplineID = disciplineId;
    args.SpecialityID = Speciality;
    args.DepartmentID = Department;
    return args;
}

// The master is set to a protocol of the speciality and given the requested ranking type before it
// is returned.
std::unique_ptr<TProtocolMaster> ProtocolsFixture::master(int disciplineId, int rankingType)
{
    auto m = std::make_unique<TProtocolMaster>(*DM->DB(), &m_application, argsFor(disciplineId));
    m->SetProtocolFor(TProtocolInputs::Speciality);
    m->SetRankingType(rankingType);
    return m;
}

// Steps through the master until CanNext is false. If the state is not Created, the test fails
// with the log's lines joined and an empty QVariant is returned; otherwise Finish commits and the
// key is returned.
QVariant ProtocolsFixture::create(TProtocolMaster &m)
{
    while (m.CanNext())
        m.Next();
    if (m.CurrentState() != TProtocolMaster::State::Created) {
        QStringList log;
        for (const auto &line : m.Log())
            log << line.Text;
        ADD_FAILURE() << "not created: " << log.join('\n').toStdString();
        return {};
    }
    m.Finish();
    return m.ProtocolID();
}

// Gives one "FIO:ECTS" string per student, ordered by PLACE.
QStringList ProtocolsFixture::ranking(const QVariant &protocolId)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction,
                    QStringLiteral("select S.FIO, S2P.ECTS, S2P.PLACE from STUDENT2PROTOCOL S2P "
                                   "join STUDENTS S on S.STUDENTID = S2P.STUDENTID where "
                                   "S2P.PROTOCOLID = ?ID order by S2P.PLACE"));
    query.setParam("ID", protocolId);
    query.execute();
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
    transaction.commit();
    return rows;
}

// Gives rows such as "A 90.00-100.00", ordered from the highest minimum down.
QStringList ProtocolsFixture::thresholds(const QVariant &protocolId)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction,
                    QStringLiteral("select ECTS, CREDITS_MIN, CREDITS_MAX from V_RANKING_INFO "
                                   "where PROTOCOLID = ?ID order by CREDITS_MIN desc"));
    query.setParam("ID", protocolId);
    query.execute();
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1 %2-%3")
                        .arg(query.value(0).toString(),
                             QString::number(query.value(1).toDouble(), 'f', 2),
                             QString::number(query.value(2).toDouble(), 'f', 2));
    transaction.commit();
    return rows;
}

// Reads the value in a fresh transaction and commits it before returning.
QVariant ProtocolsFixture::scalar(const QString &text)
{
    fb::Transaction transaction(m_db.database());
    const QVariant value = fb::Query::scalar(transaction, text);
    transaction.commit();
    return value;
}

// Gives the protocol a number and a fixed date. The number and key are spliced into the SQL text.
void ProtocolsFixture::confirm(const QVariant &protocolId, const QString &number)
{
    sql(QStringLiteral("update RANKING_PROTOCOLS set PROTOCOLNUM = '%1', PROTOCOLDATE = "
                       "'2025-01-31' where PROTOCOLID = %2")
                .arg(number, protocolId.toString()));
}

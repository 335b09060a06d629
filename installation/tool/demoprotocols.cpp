/*
 * Makes demo ranking protocols by driving TProtocolMaster over the sheets already scored in the
 * database. Unless VELMOR_DEMO_PROTOCOLS is defined, only defaultScript and available do anything,
 * and make ignores its arguments. make checks for the protocol table and the script file and
 * gathers one Cohort per discipline. For each cohort it runs a master to completion through
 * create, then renumbers and redates the result in its own transaction. After that it makes a
 * protocol dependent on the first cohort's protocol, and a faculty protocol for the second cohort,
 * or for the first again when there is only one.
 */
#include "demoprotocols.h"

#ifdef VELMOR_DEMO_PROTOCOLS
#include "protocolmaster.h"
#endif

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

#ifdef VELMOR_DEMO_PROTOCOLS
namespace {

// One row of the cohorts query. The department is kept as a raw QVariant to pass straight into the
// master's arguments. lastSheet and lastRetake are the latest non-retake and retake test dates,
// invalid when there are none.
struct Cohort
{
    int year = 0;
    int semester = 0;
    int discipline = 0;
    int speciality = 0;
    QVariant department;
    QDate lastSheet;
    QDate lastRetake;
};

// One cohort per discipline with scored sheets: the last semester in which it has them, and in
// it the speciality and faculty with the most scored students. The largest comes first.
QList<Cohort> cohorts(fb::Database &database)
{
    fb::Transaction transaction(database);
    fb::Query query(
            transaction,
            u"select TL.EDUYEAR, TL.SEMESTER, VI.DISCIPLINEID, S.SPECIALITYID, S.DEPARTMENTID, "
            "max(iif(TL.ISRETAKE = 1, null, TL.TESTDATE)), max(iif(TL.ISRETAKE = 1, TL.TESTDATE, "
            "null)), count(distinct S2T.STUDENTID) from STUDENT2TESTLIST S2T inner join "
            "B_TESTLIST TL on TL.TESTLISTID = S2T.TESTLISTID inner join B_VARIANT_ITEMS VI on "
            "VI.VARIANTID = TL.VARIANTID inner join STUDENTS S on S.STUDENTID = S2T.STUDENTID "
            "where TL.TESTDATE is not null and S.SPECIALITYID is not null and S.DEPARTMENTID is "
            "not null group by 1, 2, 3, 4, 5 order by 8 desc"_s);
    query.execute();
    QList<Cohort> result;
    // Maps a discipline to its index in result, so a later row of the same discipline replaces it
    // in place. result thus keeps the order of each discipline's first, largest row.
    QHash<int, qsizetype> byDiscipline;
    while (query.next()) {
        const Cohort cohort{query.value(0).toInt(),
                            query.value(1).toInt(),
                            query.value(2).toInt(),
                            query.value(3).toInt(),
                            query.value(4),
                            query.value(5).toDate(),
                            query.value(6).toDate()};
        // Orders by year, then semester: 2022 semester 2 gives 202202, which beats 2022 semester 1
        // at 202201. A tie keeps the earlier, larger row.
        const auto key = [](const Cohort &c) { return c.year * 100 + c.semester; };
        const auto found = byDiscipline.constFind(cohort.discipline);
        if (found == byDiscipline.cend()) {
            byDiscipline.insert(cohort.discipline, result.size());
            result << cohort;
        } else if (key(cohort) > key(result[*found])) {
            result[*found] = cohort;
        }
    }
    transaction.commit();
    return result;
}

QVariant create(TProtocolMaster &master)
{
    // Steps the master as far as it goes. Only the Created state counts as success; any other end
    // state turns the master's log into one single-line LxError.
    while (master.CanNext())
        master.Next();
    if (master.CurrentState() != TProtocolMaster::State::Created) {
        QStringList log;
        for (const auto &line : master.Log())
            log << line.Text.trimmed();
        throw LxError(u"Demo protocol: "_s + log.join(u' '));
    }
    master.Finish();
    return master.ProtocolID();
}

} // namespace
#endif

QString DemoProtocols::defaultScript()
{
    // The directory comes from a compile-time macro, so the path is fixed when the tool is built.
    return QDir(QStringLiteral(VELMOR_INSTALL_OPTIONS_SOURCE_DIR)).filePath(u"protocol.pass"_s);
}

bool DemoProtocols::available(fb::Database &database)
{
    fb::Transaction transaction(database);
    // A non-null result is taken as the ranking table being present.
    const bool tables = !fb::Query::scalar(transaction,
                                           u"select 1 from RDB$RELATIONS where RDB$RELATION_NAME = "
                                           "'RANKING_PROTOCOLS_ECTS'"_s)
                                 .isNull();
    transaction.commit();
    return tables;
}

void DemoProtocols::make(fb::Database &database, const QString &scriptFile)
{
#ifndef VELMOR_DEMO_PROTOCOLS
    Q_UNUSED(database);
    Q_UNUSED(scriptFile);
#else
    // A missing table or script makes make return without writing, and so does an empty cohort
    // list.
    if (!available(database) || !QFile::exists(scriptFile))
        return;
    const QList<Cohort> found = cohorts(database);
    if (found.isEmpty())
        return;

    const auto argsOf = [](const Cohort &c) {
        TProtocolMasterArgs args;
        args.EduYear = c.year;
        args.Semester = c.semester;
        args.DisciplineID = c.discipline;
        args.SpecialityID = c.speciality;
        args.DepartmentID = c.department;
        return args;
    };

    // Every discipline gets a confirmed protocol ranked by the share of students; the first
    // also a dependent one made after its retakes.
    QVariant parent;
    int number = 0;
    for (const Cohort &cohort : found) {
        // Dated two days after the cohort's last regular sheet, or two days from today when it has
        // none. The number and protocol date written afterwards are three days later still.
        const QDate created
                = (cohort.lastSheet.isValid() ? cohort.lastSheet : QDate::currentDate()).addDays(2);
        QVariant protocol;
        {
            // The block ends the master's life before the update transaction is opened.
            TProtocolMaster master(database, nullptr, argsOf(cohort));
            master.SetScriptFile(scriptFile);
            master.SetProtocolFor(TProtocolInputs::Speciality);
            master.SetRankingType(0);
            master.SetCreateDate(created);
            protocol = create(master);
        }
        fb::Transaction transaction(database);
        // Numbers run 1-Р, 2-Р, ... in cohort order, that is by descending scored students.
        fb::Query::run(transaction,
                       u"update RANKING_PROTOCOLS set PROTOCOLNUM = ?NUM, PROTOCOLDATE = ?DAY "
                       "where PROTOCOLID = ?ID"_s,
                       {{u"NUM"_s, u"%1-Р"_s.arg(++number)},
                        {u"DAY"_s, created.addDays(3)},
                        {u"ID"_s, protocol}});
        transaction.commit();
        // parent keeps the first cohort's protocol, the one for the discipline with the most
        // scored students.
        if (parent.isNull())
            parent = protocol;
    }
    const Cohort &first = found[0];
    const QDate created
            = (first.lastSheet.isValid() ? first.lastSheet : QDate::currentDate()).addDays(2);
    {
        TProtocolMasterArgs args;
        args.ParentProtocolID = parent;
        TProtocolMaster master(database, nullptr, args);
        master.SetScriptFile(scriptFile);
        // Dated the day after the last retake, or a week after the parent's date when there were
        // no retakes, and never earlier than the day after the parent. A last sheet on 10 June
        // gives the parent 12 June; a retake on 11 June then gives max(12 June, 13 June) = 13
        // June.
        const QDate afterRetakes
                = first.lastRetake.isValid() ? first.lastRetake.addDays(1) : created.addDays(7);
        master.SetCreateDate(std::max(afterRetakes, created.addDays(1)));
        create(master);
    }
    // With a single cohort, the faculty protocol is made for the same cohort as the first.
    const Cohort &second = found.size() > 1 ? found[1] : found[0];
    {
        TProtocolMaster master(database, nullptr, argsOf(second));
        master.SetScriptFile(scriptFile);
        master.SetProtocolFor(TProtocolInputs::Faculty);
        master.SetRankingType(1);
        master.SetEctsFromProtocol(false);
        master.SetCreateDate(
                (second.lastSheet.isValid() ? second.lastSheet : QDate::currentDate()).addDays(2));
        create(master);
    }
#endif
}

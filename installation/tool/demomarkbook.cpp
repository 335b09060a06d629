/*
 * Fills the mark books of the students already in STUDENTS. For each student with a speciality and
 * an admission date, it writes one STUDENTPLAN row per semester studied. Each semester also gets a
 * STUDENTMARK line for every study-plan line of DemoStudyPlan, practice details for practice
 * lines, a retake line for each failed control, and, for graduates, a final qualification work
 * with a theme. Disciplines turns names into GUIDE_DISCIPLINE ids, adding the missing ones. Writer
 * holds the four prepared inserts and commits while keeping the transaction open every 20000 rows,
 * counted across all of them.
 */
#include "demomarkbook.h"

#include "demorandom.h"
#include "demostudyplan.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QHash>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// The same numbers as the generator's graduate and expelled statuses.
constexpr int GraduateStatus = 5;
constexpr int ExpelledStatus = 4;
// Rows written between two commits that keep the transaction.
constexpr int BatchSize = 20000;

// Added to GUIDE_DISCIPLINE with type "Н" the first time a graduate needs it.
const QString DiplomaDiscipline = u"Выпускная квалификационная работа"_s;
// Six themes; make draws an index from 0 to 5, so the count must stay six.
const char16_t *const diplomaThemes[] = {
        u"Особенности течения артериальной гипертензии у лиц пожилого возраста",
        u"Профилактика внутрибольничных инфекций в хирургическом отделении",
        u"Оценка эффективности антибактериальной терапии пневмоний",
        u"Роль медицинской сестры в реабилитации пациентов после инсульта",
        u"Анализ ассортимента противовирусных препаратов аптечной сети",
        u"Распространённость кариеса у детей школьного возраста",
};

// The disciplines of the guide by name; a missing one is added.
class Disciplines
{
public:
    // Reads every existing discipline and remembers the largest id as the base for new ones.
    explicit Disciplines(fb::Transaction &transaction)
        : m_transaction(transaction)
    {
        fb::Query query(transaction, u"select DISCIPLINEID, DISCIPLINE from GUIDE_DISCIPLINE"_s);
        query.execute();
        while (query.next()) {
            m_ids.insert(query.value(1).toString(), query.value(0).toInt());
            m_last = qMax(m_last, query.value(0).toInt());
        }
    }

    // Looks a name up exactly. A missing name gets the largest id plus one (after 40 comes 41) and
    // is inserted in this transaction. For a name that already exists, type is ignored.
    int id(const QString &name, const QString &type)
    {
        const auto found = m_ids.constFind(name);
        if (found != m_ids.cend())
            return *found;
        fb::Query::run(m_transaction,
                       u"insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, "
                       "USE) values (?ID, ?NAME, ?TYPE, 1)"_s,
                       {{u"ID"_s, ++m_last}, {u"NAME"_s, name}, {u"TYPE"_s, type}});
        m_ids.insert(name, m_last);
        return m_last;
    }

private:
    fb::Transaction &m_transaction;
    QHash<QString, int> m_ids;
    int m_last = 0;
};

// A passing mark the card offers for the form on the scale.
int passingMark(DemoRandom &random, const QString &form, bool twelvePoint)
{
    if (form == u"з"_s)
        return 5;
    if (twelvePoint)
        return 100 + random.between(4, 12);
    return 1 + random.weighted({30, 45, 25});
}

// make calls this only for forms other than a credit.
int failingMark(DemoRandom &random, const QString &form, bool twelvePoint)
{
    if (form == u"з"_s)
        return 6;
    if (random.chance(0.2))
        return 7; // did not come
    return twelvePoint ? 100 + random.between(1, 3) : 4;
}

// The day of the semester's final control: January of the winter session, June of the summer.
QDate sessionDay(DemoRandom &random, int eduYear, int semester)
{
    if (semester % 2 == 1)
        return QDate(eduYear + 1, 1, random.between(9, 28));
    return QDate(eduYear + 1, 6, random.between(5, 28));
}

// Holds the four prepared inserts. m_rows counts the rows of all of them together, so the commit
// falls every 20000 rows whatever the mix.
class Writer
{
public:
    explicit Writer(fb::Transaction &transaction)
        : m_transaction(transaction)
        , m_plan(transaction)
        , m_line(transaction)
        , m_practice(transaction)
        , m_diploma(transaction)
    {
        m_plan.setSql(u"insert into STUDENTPLAN (STUDENTID, EDUYEAR, SEMESTER, MARKSYSTEM) "
                      "values (?, ?, ?, ?)"_s);
        m_line.setSql(u"insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, "
                      "DISCIPLINETYPE, FORMREPORT, ISRETAKE, ALLHOURS, AUDITHOURS, MARKID, "
                      "EXAMINATIONDATE) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        m_practice.setSql(u"insert into STUDENTPRACTICEINFO (STUDENTID, PLANID, NUMORDER, "
                          "PRACTHOURS, PRACTWEEKS, PRACTPOST) values (?, ?, ?, ?, ?, ?)"_s);
        m_diploma.setSql(u"insert into STUDENTDIPLOMAWORKINFO (STUDENTID, PLANID, NUMORDER, "
                         "DIPLOMATHEME) values (?, ?, ?, ?)"_s);
        for (fb::Query *query : {&m_plan, &m_line, &m_practice, &m_diploma})
            query->prepare();
    }

    // Binds by position, so values must follow the order of the columns in the statement's insert.
    void run(fb::Query &query, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values[i]);
        query.execute();
        if (++m_rows % BatchSize == 0)
            m_transaction.commitRetaining();
    }

    fb::Transaction &m_transaction;
    fb::Query m_plan;
    fb::Query m_line;
    fb::Query m_practice;
    fb::Query m_diploma;
    qint64 m_rows = 0;
};

} // namespace

// True when the STUDENTPLAN table exists.
bool DemoMarkBook::available(fb::Transaction &transaction)
{
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS "
                             "where RDB$RELATION_NAME = 'STUDENTPLAN'"_s)
                   .toInt()
           > 0;
}

void DemoMarkBook::make(fb::Transaction &transaction, int year, quint64 seed)
{
    Disciplines disciplines(transaction);
    Writer writer(transaction);
    struct Student
    {
        qint64 id;
        int speciality;
        int course;
        int status;
        int admission;
    };
    // Loaded in full inside its own block, so the select query is closed before any insert runs.
    QList<Student> students;
    {
        fb::Query query(transaction,
                        u"select STUDENTID, SPECIALITYID, COURSE, STATUSID, "
                        "extract(year from ADMISSIONDATE) from STUDENTS where SPECIALITYID is not "
                        "null and ADMISSIONDATE is not null order by STUDENTID"_s);
        query.execute();
        while (query.next())
            students.append({query.value(0).toLongLong(),
                             query.value(1).toInt(),
                             query.value(2).toInt(),
                             query.value(3).toInt(),
                             query.value(4).toInt()});
    }
    // Derived from the seed, so one seed always gives the same marks and a stream that differs
    // from the student generator's.
    DemoRandom random(seed * 7919ULL + 17ULL);
    for (const Student &s : students) {
        // A speciality without semesters in DemoStudyPlan, or a course of 0, gets no mark book.
        const int all = DemoStudyPlan::Semesters(s.speciality);
        if (all == 0 || s.course <= 0)
            continue;
        const bool graduate = s.status == GraduateStatus;
        // Graduates studied every semester; the others are in the autumn semester of their
        // course, or were expelled during it.
        const int studied = graduate ? all : qMin(all, 2 * s.course - 1);
        const bool twelve = DemoStudyPlan::TwelvePoint(s.speciality);
        // For a non-graduate in course 3, this covers 2 × 3 - 1 = 5 semesters, capped at the
        // plan's total.
        for (int semester = 1; semester <= studied; ++semester) {
            // Two semesters per year, never later than the run's year: admission 2022 and semester
            // 5 give 2024 and plan 202405.
            const int eduYear = qMin(s.admission + (semester - 1) / 2, year);
            const int planId = eduYear * 100 + semester;
            // Only the last semester of a student still studying stays open, with no mark and no
            // date; an expelled student's last semester is marked too.
            const bool finished = graduate || semester < studied || s.status == ExpelledStatus;
            writer.run(writer.m_plan, {s.id, eduYear, semester, twelve ? 12 : 5});
            int number = 0;
            QList<DemoStudyPlan::Line> retakes;
            const QList<DemoStudyPlan::Line> lines = DemoStudyPlan::Lines(s.speciality, semester);
            for (const DemoStudyPlan::Line &line : lines) {
                const int discipline = disciplines.id(line.discipline, line.type);
                const int all = line.allHours();
                const int audit = all - line.self;
                int mark = 0;
                QVariant day;
                // Lines with the form "-" have no control, so they keep mark 0 and no date.
                if (finished && line.form != u"-"_s) {
                    day = sessionDay(random, eduYear, semester);
                    // 4% of controls other than credits fail; those lines are retaken after the
                    // semester's other lines.
                    if (line.form != u"з"_s && random.chance(0.04)) {
                        mark = failingMark(random, line.form, twelve);
                        retakes.append(line);
                    } else {
                        mark = passingMark(random, line.form, twelve);
                    }
                }
                writer.run(writer.m_line,
                           {s.id,
                            planId,
                            ++number,
                            discipline,
                            line.type,
                            line.form,
                            0,
                            all,
                            audit,
                            mark,
                            day});
                // The practice details share NUMORDER with their mark line.
                if (line.type == u"П"_s)
                    writer.run(writer.m_practice,
                               {s.id,
                                planId,
                                number,
                                line.practiceHours,
                                line.practiceWeeks,
                                line.post});
            }
            // Each retake gets a new session day plus 14 days, ISRETAKE 1 and a passing mark.
            for (const DemoStudyPlan::Line &line : retakes) {
                const QDate day = sessionDay(random, eduYear, semester).addDays(14);
                writer.run(writer.m_line,
                           {s.id,
                            planId,
                            ++number,
                            disciplines.id(line.discipline, line.type),
                            line.type,
                            line.form,
                            1,
                            line.allHours(),
                            line.allHours() - line.self,
                            passingMark(random, line.form, twelve),
                            day});
            }
            // Only in a graduate's last semester. The work has 0 hours, is dated 15–28 June, and
            // its theme row shares the line's NUMORDER.
            if (graduate && semester == all) {
                const int mark = passingMark(random, u"дд"_s, twelve);
                writer.run(writer.m_line,
                           {s.id,
                            planId,
                            ++number,
                            disciplines.id(DiplomaDiscipline, u"Н"_s),
                            u"Н"_s,
                            u"дд"_s,
                            0,
                            0,
                            0,
                            mark,
                            QDate(eduYear + 1, 6, random.between(15, 28))});
                writer.run(writer.m_diploma,
                           {s.id,
                            planId,
                            number,
                            QString::fromUtf16(diplomaThemes[random.between(0, 5)])});
            }
        }
    }
}

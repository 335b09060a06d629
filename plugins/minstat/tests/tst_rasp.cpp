/*
 * Tests for distribution packages built from a test database. The fixture fills two place-plan
 * rows and three graduates, and fromDatabase reads them into a package tagged with the given
 * workplace code. The tests save and reopen such a package, and merge a second workplace's saved
 * package into the first while counting the plan questions asked. They also drive the page that
 * shows the graduates, with its workplace filter and its "selected : rows" status.
 */
#include "fmpackagerasp.h"
#include "minstatfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>

#include <lxlib/lxerror.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

using namespace Qt::StringLiterals;

// Distribution packages: a year's graduates with their places, the plan and the places named.
class RaspPackage : public MinStatFixture
{
protected:
    void SetUp() override
    {
        MinStatFixture::SetUp();
        fb::Transaction tr(m_db.database());
        tr.start();
        // Plan ids are year * 10000 + number, so 20250001 and 20250002, pointing at appointments 1
        // and 2; both rows go in one transaction.
        for (int num = 1; num <= 2; ++num)
            fb::Query::run(
                    tr,
                    u"insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID, "
                    "MEDICALCRAFT) values (:ID, 2025, :N, :A, 3)"_s,
                    {{u"ID"_s, 2025 * 10000 + num}, {u"N"_s, num}, {u"A"_s, num}});
        tr.commit();
        // Graduates 1 and 2 get plan 20250001 and graduate 3 gets 20250002, so both plan rows are
        // referenced by some graduate.
        for (int id = 1; id <= 3; ++id) {
            addStudent({.id = id, .course = 6, .status = 5});
            fb::Transaction t(m_db.database());
            t.start();
            fb::Query::run(t,
                           u"update STUDENTS set PLACEPLANID = :P where STUDENTID = :S"_s,
                           {{u"P"_s, 2025 * 10000 + (id == 3 ? 2 : 1)}, {u"S"_s, id}});
            t.commit();
        }
    }

    TMinStatPackage fromDatabase(const QString &dbCode)
    {
        // AddFromDatabase reads the workplace code from this parameter, so it is set before the
        // read.
        setParameter(u"DBCode"_s, dbCode);
        TMinStatPackage package = TMinStatPackage::NewRasp(2025);
        package.AddFromDatabase(m_db.database(), {}, {});
        return package;
    }
};

TEST_F(RaspPackage, GraduatesPlanAndPlacesRoundTrip)
{
    TMinStatPackage package = fromDatabase(u"01"_s);
    EXPECT_EQ(package.Students().RowCount(), 3);
    EXPECT_EQ(package.PlacePlan().RowCount(), 2);
    EXPECT_EQ(package.Appointments().RowCount(), 2);
    // the plan's rows carry the workplace's code (the parameter is DBCode)
    EXPECT_EQ(package.PlacePlan().Value(0, u"DBCODE"_s).toString(), u"01"_s);
    EXPECT_EQ(package.ProposedFileName(), u"Распределение_2025.pkg"_s);

    const QString file = path(u"rasp.pkg"_s);
    package.Save(file, TWorkplace::FromDatabase(m_db.database()));
    EXPECT_EQ(TMinStatPackage::ReadInfo(file).Description(), u"Распределение за 2025 год."_s);
    // The reopened package must come back as a distribution package of the same year, with
    // identical columns and identical rows, compared row by row.
    const TMinStatPackage back = TMinStatPackage::Open(file);
    EXPECT_EQ(back.Kind(), TPackageInfo::Rasp);
    EXPECT_EQ(back.IssueYear(), 2025);
    EXPECT_EQ(back.Students().Columns(), package.Students().Columns());
    ASSERT_EQ(back.Students().RowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(back.Students().Row(r), package.Students().Row(r));
}

TEST_F(RaspPackage, AnotherWorkplaceAddsItsGraduatesAndAsksAboutThePlan)
{
    TMinStatPackage other = fromDatabase(u"03"_s);
    other.Save(path(u"other.pkg"_s), TWorkplace::FromDatabase(m_db.database()));

    // One round for each answer to the plan question; askPlan counts how often it is asked and
    // returns this round's answer.
    for (const bool replacePlan : {false, true}) {
        SCOPED_TRACE(replacePlan);
        TMinStatPackage package = fromDatabase(u"01"_s);
        int planQuestions = 0;
        const auto askPlan = [&] {
            ++planQuestions;
            return replacePlan;
        };
        const auto yes = [](const TPackageArm &) { return true; };
        // A new workplace brings its plan; twice, its graduates are replaced, not added.
        package.Merge({path(u"other.pkg"_s), path(u"other.pkg"_s)}, yes, askPlan);
        EXPECT_EQ(planQuestions, 1);
        EXPECT_EQ(package.Students().RowCount(), 6);
        EXPECT_EQ(package.Appointments().RowCount(), 2) << "places are not repeated";
        EXPECT_EQ(package.PlacePlan().Value(0, u"DBCODE"_s).toString(), u"03"_s);

        // The database's workplace again: the plan only when the answer says so.
        setParameter(u"DBCode"_s, u"01"_s);
        package.AddFromDatabase(m_db.database(), yes, askPlan);
        EXPECT_EQ(planQuestions, 2);
        EXPECT_EQ(package.Students().RowCount(), 6);
        EXPECT_EQ(package.PlacePlan().Value(0, u"DBCODE"_s).toString(),
                  replacePlan ? u"01"_s : u"03"_s);
    }

    // A distribution package is no statistics package.
    TMinStatPackage stat = TMinStatPackage::NewStat(d(2024, 9, 1), d(2025, 8, 31), false);
    // The two-argument merge, with no plan callback: a statistics package refuses a distribution
    // file with LxError.
    EXPECT_THROW(stat.Merge({path(u"other.pkg"_s)}, {}), LxError);
}

// The view: graduates by name, the workplace filter, "selected : rows".
TEST_F(RaspPackage, ViewFiltersAndCountsTheSelection)
{
    TMinStatPackage package = fromDatabase(u"01"_s);
    package.Merge({[&] {
                      TMinStatPackage other = fromDatabase(u"03"_s);
                      other.Save(path(u"other.pkg"_s), TWorkplace::FromDatabase(m_db.database()));
                      return path(u"other.pkg"_s);
                  }()},
                  {});
    TfmPackageRasp page(nullptr, package);
    // Six graduates from two workplaces, none of them selected.
    EXPECT_EQ(page.StatusText(), u"0 : 6"_s);
    // Choosing the entry whose data is "03" keeps only that workplace's three rows.
    page.WorkplaceBox()->setCurrentIndex(page.WorkplaceBox()->findData(u"03"_s));
    EXPECT_EQ(page.StatusText(), u"0 : 3"_s);
    auto *grid = page.findChild<QTableView *>();
    ASSERT_TRUE(grid);
    // Selecting one row of the filtered grid changes the status to one of three.
    grid->selectRow(1);
    EXPECT_EQ(page.StatusText(), u"1 : 3"_s);
}

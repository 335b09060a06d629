/*
 * Tests saving, reopening, merging and refusing statistics packages. The fixture holds two
 * first-course students: one on the budget with an admission history row, and one woman on
 * contract. A package filled from them has two data rows, a CS1 total of 2 and a CSW1 total of 1.
 * Helpers write arbitrary archives, build an info.xml whose elements can be overridden or dropped,
 * total a column through TStatSummary, and list a package's workplace codes in order.
 */
#include "minstatfixture.h"
#include "statsummary.h"

#include <lxlib/lxerror.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// A failed ASSERT here returns from this helper only; the test that called it goes on.
void writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members)
{
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, content] : members) {
        QuaZipFile file(&zip);
        // Each member is stored under exactly the name given, including names with "../" or a
        // folder, which the refusal cases need.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        file.write(content);
        file.close();
    }
    zip.close();
}

// info.xml of a statistics package; an element given an empty value is left out.
QByteArray info(QMap<QString, QString> values = {}, bool packageInfo = true)
{
    // The defaults describe a valid version 2 package of workplace 05 for 01.09.2024–31.08.2025.
    const QList<std::pair<QString, QString>> defaults
            = {{u"PackageType"_s, u"MinStat"_s},
               {u"Version"_s, u"2"_s},
               {u"OrgCode"_s, u"123"_s},
               {u"DBCode"_s, u"05"_s},
               {u"CreateDate"_s, u"01.09.2025 10:00:00"_s},
               {u"OrgName"_s, u"ВУЗ"_s},
               {u"ARMName"_s, u"Филиал"_s},
               {u"D1"_s, u"01.09.2024"_s},
               {u"D2"_s, u"31.08.2025"_s}};
    QString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Info>"_s;
    // With packageInfo false, only the ARMs list is written.
    if (packageInfo) {
        text += u"<PackageInfo>"_s;
        for (const auto &[name, value] : defaults) {
            // A value in values overrides the default, and an empty one drops the element, so
            // {{"DBCode", ""}} omits DBCode. Keys that are not defaults are ignored, because only
            // the defaults are walked.
            const QString v = values.value(name, value);
            if (!v.isEmpty())
                text += u"<%1>%2</%1>"_s.arg(name, v);
        }
        text += u"</PackageInfo>"_s;
    }
    text += u"<ARMs><ARM DBCode=\"05\" Name=\"Филиал\"/></ARMs></Info>"_s;
    return text.toUtf8();
}

qint64 total(const TMinStatPackage &package, const QString &column = u"CS1"_s)
{
    TStatSummary summary;
    summary.Build(package.Data(), {});
    // Totals is indexed by the summary table's own column index, not by the package data's.
    return summary.Totals().value(summary.Table().ColumnIndex(column));
}

QStringList codes(const TMinStatPackage &package)
{
    QStringList result;
    for (const TPackageArm &arm : package.Arms())
        result << arm.dbCode;
    return result;
}

} // namespace

class MinStatPackage : public MinStatFixture
{
protected:
    void SetUp() override
    {
        MinStatFixture::SetUp();
        addStudent({.id = 1, .admission = d(2024, 9, 1)});
        addHistory(u"HS_MOVEMENT"_s, 1, d(2024, 9, 1), u"MOVEMENTID"_s, 1);
        addStudent({.id = 2, .course = 1, .sex = u"Ж"_s, .eduBasis = u"К"_s});
    }
};

TEST_F(MinStatPackage, SaveAndReopen)
{
    TMinStatPackage package = TMinStatPackage::NewStat(d(2024, 9, 1), d(2025, 8, 31), false);
    package.AddFromDatabase(m_db.database(), {});
    // Two students give two rows, and a new package counts as changed until it is saved.
    ASSERT_EQ(package.Data().RowCount(), 2);
    EXPECT_TRUE(package.Changed());
    const QString file = path(u"MinStat.pkg"_s);
    package.Save(file, TWorkplace::FromDatabase(m_db.database()));
    EXPECT_FALSE(package.Changed());
    // Listing hidden files too shows that the package is the only file left, so nothing Save wrote
    // on the way remains.
    EXPECT_TRUE(
            QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).contains(u"MinStat.pkg"_s));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).size(), 1)
            << "the temporary file is gone";

    const TPackageInfo info = TMinStatPackage::ReadInfo(file);
    EXPECT_EQ(info.d1, d(2024, 9, 1));
    EXPECT_EQ(info.orgCode, u"123"_s);
    EXPECT_EQ(info.armName, u"Деканат лечебного факультета"_s);
    EXPECT_EQ(info.Description(), u"Стат. данные c 01.09.2024 по 31.08.2025"_s);

    const TMinStatPackage back = TMinStatPackage::Open(file);
    EXPECT_FALSE(back.Changed());
    EXPECT_EQ(back.D2(), d(2025, 8, 31));
    EXPECT_EQ(back.Arms(), (QList<TPackageArm>{{u"01"_s, u"Деканат лечебного факультета"_s}}));
    EXPECT_EQ(back.Data().Columns(), package.Data().Columns());
    ASSERT_EQ(back.Data().RowCount(), package.Data().RowCount());
    // After the round trip, columns and every row must match the package that was saved.
    for (int r = 0; r < back.Data().RowCount(); ++r)
        EXPECT_EQ(back.Data().Row(r), package.Data().Row(r));
    // CS1 counts both first-course students, and CSW1 only the woman.
    EXPECT_EQ(total(back), 2);
    EXPECT_EQ(total(back, u"CSW1"_s), 1);
}

TEST_F(MinStatPackage, SameDatabaseTwiceAsksAndCountsOnce)
{
    TMinStatPackage package = TMinStatPackage::NewStat(d(2024, 9, 1), d(2025, 8, 31), false);
    QStringList asked;
    package.AddFromDatabase(m_db.database(), [&](const TPackageArm &arm) {
        asked << arm.name;
        return true;
    });
    // The first add to an empty package asks nothing.
    EXPECT_TRUE(asked.isEmpty());
    // Adding the same database again asks once each time. Whether the answer is to replace (true)
    // or keep (false), the total stays 2 with one workplace, so the database is never counted
    // twice.
    for (const bool answer : {true, false}) {
        package.AddFromDatabase(m_db.database(), [&](const TPackageArm &arm) {
            asked << arm.name;
            return answer;
        });
        EXPECT_EQ(total(package), 2);
        EXPECT_EQ(package.Arms().size(), 1);
    }
    EXPECT_EQ(asked, QStringList(2, u"Деканат лечебного факультета"_s));
}

// A merged package brings workplaces the target already holds: each is asked about by name and
// nothing counts twice.
TEST_F(MinStatPackage, MergeAsksAboutEveryWorkplaceOfTheSource)
{
    const QString own = savedStatPackage(u"own.pkg"_s, u"01"_s);
    const QString other = savedStatPackage(u"other.pkg"_s, u"03"_s);
    // other + own merged: workplaces 03 and 01
    TMinStatPackage merged = TMinStatPackage::Open(other);
    // Opening other first makes the workplace order 03, then 01.
    merged.Merge({own}, {});
    ASSERT_EQ(codes(merged), (QStringList{u"03"_s, u"01"_s}));
    merged.Save(path(u"merged.pkg"_s), TWorkplace::FromDatabase(m_db.database()));

    // Merging merged.pkg (03 and 01) into own (01) asks only about 01. Either answer keeps the CS1
    // total at 4 (two workplaces × 2) and appends 03 after 01.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        TMinStatPackage target = TMinStatPackage::Open(own);
        QStringList asked;
        target.Merge({path(u"merged.pkg"_s)}, [&](const TPackageArm &arm) {
            asked << arm.dbCode;
            return replace;
        });
        EXPECT_EQ(asked, QStringList{u"01"_s});
        EXPECT_EQ(codes(target), (QStringList{u"01"_s, u"03"_s}));
        EXPECT_EQ(total(target), 4);
        EXPECT_TRUE(target.Changed());
    }
}

TEST_F(MinStatPackage, HostilePackagesAreRefusedAndChangeNothing)
{
    const QString good = savedStatPackage(u"good.pkg"_s);
    // Each case gives the text its error must contain; every error must also name the file.
    const struct
    {
        const char *name;
        QList<std::pair<QString, QByteArray>> members; // empty: not a zip at all
        const char *expected;
    } cases[] = {
            {"not a zip", {}, "не является пакетом"},
            {"a member outside the folder",
             {{u"info.xml"_s, info()}, {u"../x.xml"_s, "<a/>"}},
             "../x.xml"},
            {"a member in a folder",
             {{u"info.xml"_s, info()}, {u"sub/data.xml"_s, "<a/>"}},
             "sub/data.xml"},
            {"a member that is not XML", {{u"info.xml"_s, info()}, {u"run.sh"_s, "rm"}}, "run.sh"},
            {"no info.xml", {{u"data.xml"_s, "<a/>"}}, "info.xml"},
            {"no PackageInfo", {{u"info.xml"_s, info({}, false)}}, "PackageInfo"},
            {"a missing element",
             {{u"info.xml"_s, info({{u"DBCode"_s, QString()}})}},
             "\"DBCode\""},
            {"another version",
             {{u"info.xml"_s, info({{u"Version"_s, u"3"_s}})}},
             "Неверная версия пакета."},
            {"another type",
             {{u"info.xml"_s, info({{u"PackageType"_s, u"Other"_s}})}},
             "Неизвестный тип пакета"},
            {"a bad date", {{u"info.xml"_s, info({{u"D2"_s, u"31.02.2025"_s}})}}, "\"D2\""},
            {"the start after the end",
             {{u"info.xml"_s, info({{u"D1"_s, u"01.09.2025"_s}})}},
             "01.09.2025"},
            {"broken XML", {{u"info.xml"_s, "<Info><PackageInfo>"}}, "info.xml"},
            {"a bad count",
             {{u"info.xml"_s, info()},
              {u"data.xml"_s,
               "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"DBCODE\" "
               "fieldtype=\"string\" WIDTH=\"2\"/><FIELD attrname=\"CS1\" "
               "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW "
               "DBCODE=\"05\" CS1=\"x\"/></ROWDATA></DATAPACKET>"}},
             "\"CS1\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(u"hostile.pkg"_s);
        // Removing the previous case's file lets each case start from nothing.
        QFile::remove(file);
        if (c.members.isEmpty()) {
            // The no-members case writes raw bytes instead of an archive made by writeZip.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("PK\x03\x04 not really");
        } else {
            writeZip(file, c.members);
        }
        try {
            TMinStatPackage::Open(file);
            ADD_FAILURE() << "opened";
        } catch (const LxError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                    << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"hostile.pkg"_s)) << e.message().toStdString();
        }
        TMinStatPackage target = TMinStatPackage::Open(good);
        // The good source comes before the hostile one, so the merge must leave the target as it
        // was even though a valid source was read first: total 2, only workplace 01 and not
        // changed.
        EXPECT_THROW(target.Merge({good, file}, [](const TPackageArm &) { return true; }), LxError);
        EXPECT_EQ(total(target), 2);
        EXPECT_EQ(codes(target), QStringList{u"01"_s});
        EXPECT_FALSE(target.Changed());
        // No member named "../x.xml" may land in the fixture's directory.
        EXPECT_FALSE(QFile::exists(path(u"x.xml"_s)));
    }
}

// A single day is a period: it is saved and opened again.
TEST_F(MinStatPackage, SingleDayPeriod)
{
    // A single day, start equal to end, is accepted, while a start after the end throws.
    TMinStatPackage package = TMinStatPackage::NewStat(d(2025, 8, 31), d(2025, 8, 31), false);
    package.AddFromDatabase(m_db.database(), {});
    package.Save(path(u"day.pkg"_s), TWorkplace::FromDatabase(m_db.database()));
    EXPECT_EQ(TMinStatPackage::Open(path(u"day.pkg"_s)).D1(), d(2025, 8, 31));
    EXPECT_THROW(TMinStatPackage::NewStat(d(2025, 9, 1), d(2025, 8, 31), false), LxError);
}

TEST_F(MinStatPackage, EmptyCodesStopAddingFromTheDatabase)
{
    // Each code is emptied in turn. The error must name it, and the package must stay without rows
    // or workplaces.
    for (const QString &name : {u"DBCode"_s, u"OrgCode"_s}) {
        SCOPED_TRACE(name.toStdString());
        setParameter(name, QVariant());
        TMinStatPackage package = TMinStatPackage::NewStat(d(2024, 9, 1), d(2025, 8, 31), false);
        try {
            package.AddFromDatabase(m_db.database(), {});
            ADD_FAILURE() << "added";
        } catch (const LxError &e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
        EXPECT_EQ(package.Data().RowCount(), 0);
        EXPECT_TRUE(package.Arms().isEmpty());
        // Both codes are restored after each pass, so each pass empties exactly one of them.
        setParameter(u"DBCode"_s, u"01"_s);
        setParameter(u"OrgCode"_s, u"123"_s);
    }
}

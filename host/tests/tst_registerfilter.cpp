/*
 * Tests of the student register's filter on a real test database. Conditions are built in
 * TRegisterFilter, and the register turns them into SQL with bound parameters. Each condition is
 * checked by the students shown and by the record count. Further tests cover groups and
 * switched-off conditions, the one-line text form used for storage and its refusal of bad input,
 * and favourites kept in a settings document by TFavoritesStore. The fixture creates the
 * installation, logs in and opens the register before each test.
 */
#include "favoritesstore.h"
#include "hostfixture.h"
#include "registerfilter.h"
#include "studentregister.h"
#include "velmapplication.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Op = TRegisterFilter::Op;

// The register with its filter on a real database: the shipped field repository and four
// students of different faculties, courses, names and admission dates.
class RegisterFilterTest : public testing::Test
{
protected:
    // The installation paths and fields.xml must be in place before login and LoadFieldsRep, and
    // the register is made only after login, from the connection DM then holds.
    void SetUp() override
    {
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        ASSERT_TRUE(
                QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/fields.xml"),
                            m_options.filePath("fields.xml")));
        // The login user; the same name is the OWNER of every student row below.
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) values "
                 "(1, 'SYSDBA', 'U', 'bWFzdGVya2V5')");
        // Only 101 has HOSTEL set; 101 and 103 share faculty 1, course 1 and admission date; 104
        // has no group and no admission date.
        m_db.run("insert into STUDENTS (STUDENTID, LASTNAME, FIO, GROUPNUM, COURSE, DEPARTMENTID, "
                 "ADMISSIONDATE, HOSTEL, OWNER) values (101, 'Иванов', 'Иванов Иван Иванович', "
                 "'11', 1, 1, '2024-09-01', 1, 'SYSDBA')");
        m_db.run("insert into STUDENTS (STUDENTID, LASTNAME, FIO, GROUPNUM, COURSE, DEPARTMENTID, "
                 "ADMISSIONDATE, OWNER) values (102, 'Ивлева', 'Ивлева Анна Сергеевна', '21', 2, "
                 "2, '2023-09-01', 'SYSDBA')");
        m_db.run("insert into STUDENTS (STUDENTID, LASTNAME, FIO, GROUPNUM, COURSE, DEPARTMENTID, "
                 "ADMISSIONDATE, OWNER) values (103, 'Петров', 'Петров Пётр Петрович', '12', 1, "
                 "1, '2024-09-01', 'SYSDBA')");
        m_db.run("insert into STUDENTS (STUDENTID, LASTNAME, FIO, GROUPNUM, COURSE, DEPARTMENTID, "
                 "OWNER) values (104, 'Сидоров', 'Сидоров Сидор', null, 3, 3, 'SYSDBA')");
        // Сидоров was on the first course until the start of 2025.
        m_db.run("insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values "
                 "(104, '2024-09-01', 1)");
        // With these two records, 104 counts as first course at 01.12.2024 when history is used,
        // but as third course by its current value.
        m_db.run("insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values "
                 "(104, '2025-01-10', 3)");
        // Any error box or ShowError message fails the test instead of waiting for a user, and the
        // login dialog is refused so that a failed login cannot block.
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        ASSERT_TRUE(m_application.Login("SYSDBA", "masterkey", false));
        LoadFieldsRep(m_options.filePath("fields.xml"));
        m_register = std::make_unique<TStudentRegister>(*DM->DB());
        m_register->ShowError
                = [](const QString &message) { ADD_FAILURE() << message.toStdString(); };
        m_register->Open(kFields, true, true);
    }

    // Reverse of SetUp: the register is destroyed before the field repository is freed.
    void TearDown() override
    {
        m_register.reset();
        FreeFieldsRep();
    }

    // The students the register shows, by key.
    QStringList shown()
    {
        // Fetches every row first so that rowCount covers the whole result; the keys are sorted so
        // the query's row order does not matter.
        fb::DataSet *students = m_register->Students();
        students->fetchAll();
        QStringList ids;
        for (int row = 0; row < students->rowCount(); ++row)
            ids << students->value(row, "STUDENTID").toString();
        ids.sort();
        return ids;
    }

    // The fields the register selects; conditions on other fields are left out of the SQL, as the
    // BIRTHDATE condition below shows.
    static constexpr const char *kFields
            = "FIO,LASTNAME,GROUPNUM,COURSE,DEPARTMENT,ADMISSIONDATE,HOSTEL";
    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
    TVelmApplication m_application;
    std::unique_ptr<TStudentRegister> m_register;
};

TEST_F(RegisterFilterTest, EachKindAndOperatorFindsItsStudentsWithBoundValues)
{
    struct Case
    {
        const char *field;
        Op op;
        QStringList values;
        bool history; // the register at 01.12.2024 with history
        QStringList expected;
    };
    // Text matching ignores case ("ив" finds Иванов and Ивлева, "ПЁТР" finds Пётр). DEPARTMENT
    // matches on the faculty's name, and a missing HOSTEL counts as No. With history, 104 is on
    // course 1 at the status date; without it, that student is on course 3.
    const QList<Case> cases{
            {"FIO", Op::Starts, {"ив"}, false, {"101", "102"}},
            {"LASTNAME", Op::Starts, {"ИВА"}, false, {"101"}},
            {"FIO", Op::Contains, {"ПЁТР"}, false, {"103"}},
            {"FIO", Op::Exactly, {"сидоров сидор"}, false, {"104"}},
            {"LASTNAME", Op::NotEqual, {"петров"}, false, {"101", "102", "104"}},
            {"GROUPNUM", Op::Empty, {}, false, {"104"}},
            {"COURSE", Op::Equals, {"1"}, false, {"101", "103"}},
            {"COURSE", Op::Equals, {"1"}, true, {"101", "103", "104"}},
            {"COURSE", Op::Greater, {"1"}, false, {"102", "104"}},
            {"COURSE", Op::Between, {"2", "3"}, false, {"102", "104"}},
            {"DEPARTMENT", Op::Equals, {"Лечебный факультет"}, false, {"101", "103"}},
            {"DEPARTMENT", Op::Contains, {"педиатр"}, false, {"102"}},
            {"DEPARTMENT", Op::NotEqual, {"Лечебный факультет"}, true, {"102", "104"}},
            {"ADMISSIONDATE", Op::On, {"01.09.2024"}, false, {"101", "103"}},
            {"ADMISSIONDATE", Op::Before, {"01.01.2024"}, false, {"102"}},
            {"ADMISSIONDATE", Op::Between, {"01.01.2023", "31.12.2023"}, false, {"102"}},
            {"ADMISSIONDATE", Op::Empty, {}, false, {"104"}},
            {"HOSTEL", Op::Yes, {}, false, {"101"}},
            {"HOSTEL", Op::No, {}, false, {"102", "103", "104"}},
            // Hostile values are values: they find nobody and break nothing.
            {"FIO", Op::Contains, {"') or (1=1"}, false, {}},
            {"FIO", Op::Exactly, {"x' or '1'='1"}, false, {}},
            {"LASTNAME", Op::Starts, {"%"}, false, {}},
            {"DEPARTMENT", Op::Equals, {"1) or (1=1"}, false, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(
                QStringLiteral("%1 %2 %3 history %4")
                        .arg(test.field, TRegisterFilter::OpId(test.op), test.values.join(u'|'))
                        .arg(test.history)
                        .toStdString());
        // 01.12.2024 lies between 104's two course records, so only the history view sees that
        // student on course 1.
        m_register->SetStatusDate(QDate(2024, 12, 1));
        // SetLastData takes the opposite of history: true means current values only.
        m_register->SetLastData(!test.history);
        TRegisterFilter &filter = m_register->Filter();
        filter.Clear();
        filter.SetFiltered(true);
        filter.AddCondition(test.field, test.op, test.values);
        m_register->ApplyFilter();
        const TRegisterFilter::Sql sql = m_register->FilterSql();
        ASSERT_FALSE(sql.where.isEmpty());
        // No value longer than two characters may appear in the WHERE text, which shows that
        // values reach the query only as bound parameters.
        for (const QString &value : test.values) {
            if (value.size() > 2) // a digit may be part of a parameter's name
                EXPECT_FALSE(sql.where.contains(value)) << sql.where.toStdString();
        }
        // The parameters bound match exactly the number of values the operator takes, whatever the
        // field.
        EXPECT_EQ(sql.params.size(), TRegisterFilter::ValueCount(test.op));
        EXPECT_EQ(shown(), test.expected);
        // F9 counts with the same values.
        m_register->CountRecords();
        EXPECT_EQ(m_register->CountResult(), test.expected.size());
    }
}

// At the root, an OR group for course 2 or 3 and a condition that LASTNAME starts with "с" combine
// with AND, so only 104 (Сидоров, course 3) is left.
TEST_F(RegisterFilterTest, GroupsSwitchesAndFieldsTheRegisterLacks)
{
    TRegisterFilter &filter = m_register->Filter();
    filter.SetFiltered(true);
    TRegisterFilter::Node group;
    group.group = true;
    group.orGroup = true;
    TRegisterFilter::Node first;
    first.field = "COURSE";
    first.op = Op::Equals;
    first.values = {"2"};
    TRegisterFilter::Node second = first;
    second.values = {"3"};
    group.children = {first, second};
    filter.Root().children.push_back(group);
    filter.AddCondition("LASTNAME", Op::Starts, {"с"});
    // ApplyFilter returns whether the register was read again.
    ASSERT_TRUE(m_register->ApplyFilter());
    EXPECT_EQ(shown(), QStringList{"104"});

    // A switched-off condition is left out, and is no condition "in force".
    filter.Root().children.back().enabled = false;
    // A second argument of true counts switched-off conditions too, while false counts only those
    // in force; field names compare without regard to case.
    EXPECT_TRUE(m_register->HasCondition("lastname", true));
    EXPECT_FALSE(m_register->HasCondition("lastname", false));
    ASSERT_TRUE(m_register->ApplyFilter());
    EXPECT_EQ(shown(), QStringList({"102", "104"}));
    // Nothing changed in force: the register is not read again.
    EXPECT_FALSE(m_register->ApplyFilter());

    // A condition still without a value and one on a field the register does not select are
    // left out; the filter switched off shows everybody and keeps its conditions.
    filter.AddCondition("FIO", Op::Contains, {""});
    filter.AddCondition("BIRTHDATE", Op::On, {"01.01.2000"});
    // Both new conditions are left out, so the SQL in force is unchanged and ApplyFilter returns
    // false.
    EXPECT_FALSE(m_register->ApplyFilter());
    filter.SetFiltered(false);
    ASSERT_TRUE(m_register->ApplyFilter());
    EXPECT_EQ(shown().size(), 4);
    // Five conditions: the two inside the group are counted along with the three at the root.
    EXPECT_EQ(filter.ConditionCount(), 5);

    // Removes both course conditions inside the group, leaving the LASTNAME, FIO and BIRTHDATE
    // conditions.
    filter.DeleteFieldConditions("course");
    EXPECT_EQ(filter.ConditionCount(), 3);
    EXPECT_FALSE(filter.HasCondition("COURSE", true));
}

TEST_F(RegisterFilterTest, TheStoredFormIsOneLineAndComesBackWhole)
{
    TRegisterFilter filter;
    filter.SetFiltered(true);
    // A value with CR LF, quotes, angle brackets and an ampersand must survive the round trip
    // unchanged.
    filter.AddCondition("FIO", Op::Contains, {"line\r\nbreak \"quoted\" <tag> & 'x'"});
    // AddCondition returns the new node, so it can be switched off at once.
    filter.AddCondition("ADMISSIONDATE", Op::Between, {"01.09.2023", "01.09.2024"}).enabled = false;
    TRegisterFilter::Node group;
    group.group = true;
    group.orGroup = true;
    TRegisterFilter::Node inner;
    inner.field = "HOSTEL";
    inner.op = Op::Yes;
    group.children.push_back(inner);
    filter.Root().children.push_back(group);

    const QString text = filter.ToText();
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_FALSE(text.contains(u'\r'));
    // The settings keep it with every CR LF made a blank: nothing changes.
    QString stored = text;
    stored.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    TRegisterFilter loaded;
    loaded.FromText(stored, "test");
    EXPECT_EQ(loaded.ToText(), text);
    EXPECT_TRUE(loaded.Filtered());
    EXPECT_EQ(loaded.Root().children.at(0).values.at(0), "line\r\nbreak \"quoted\" <tag> & 'x'");
    EXPECT_FALSE(loaded.Root().children.at(1).enabled);
    // Index 2 is the group, added after the two conditions.
    EXPECT_TRUE(loaded.Root().children.at(2).orGroup);
    // Both filters produce the same SQL, so the loaded filter acts like the original, not only
    // reads like it.
    EXPECT_EQ(loaded.BuildSql({"FIO", "ADMISSIONDATE", "HOSTEL"}, false),
              filter.BuildSql({"FIO", "ADMISSIONDATE", "HOSTEL"}, false));
}

// Each bad text must throw an LxError naming the source passed to FromText and, where given, the
// offending field, operator, caption or value, and the filter must keep its previous conditions.
TEST_F(RegisterFilterTest, ABadStoredFilterIsRefusedNamingItsSourceAndChangesNothing)
{
    TRegisterFilter filter;
    filter.AddCondition("FIO", Op::Starts, {"ив"});
    const QString before = filter.ToText();
    struct Case
    {
        QString text;
        QString named; // what the message names besides the source
    };
    // An unknown field or operator is named as written, a wrong operator for a field by the
    // caption "ФИО", and a bad date or number by the value itself; an empty entry checks only that
    // the source is named.
    const QList<Case> cases{
            {"", ""},
            {"not xml at all", ""},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"FIO\"", ""},
            {"<OtherFilter Version=\"1\"/>", ""},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"NOSUCH\" Op=\"equals\" "
             "V1=\"1\"/></RegisterFilter>",
             "NOSUCH"},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"STUDENTID\" Op=\"equals\" "
             "V1=\"1\"/></RegisterFilter>",
             "STUDENTID"},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"FIO\" Op=\"like\" "
             "V1=\"1\"/></RegisterFilter>",
             "like"},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"FIO\" Op=\"before\" "
             "V1=\"1\"/></RegisterFilter>",
             "ФИО"},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"ADMISSIONDATE\" Op=\"on\" "
             "V1=\"31.02.2024\"/></RegisterFilter>",
             "31.02.2024"},
            {"<RegisterFilter Version=\"1\"><Condition Field=\"COURSE\" Op=\"equals\" "
             "V1=\"1 or 1=1\"/></RegisterFilter>",
             "1 or 1=1"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        try {
            filter.FromText(test.text, "Избранное: Мой фильтр");
            ADD_FAILURE() << "accepted";
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains("Избранное: Мой фильтр"))
                    << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(test.named)) << error.message().toStdString();
        }
        // Checked after each refused text: a failed load leaves the filter exactly as it was.
        EXPECT_EQ(filter.ToText(), before);
    }
}

TEST_F(RegisterFilterTest, AFavouriteKeepsTheFilterAndGivesItBack)
{
    QDomDocument settings;
    settings.setContent(QStringLiteral("<Props/>"));
    TFavoritesStore store(settings);
    // A settings document without favourites yields no root when Root is called with false.
    EXPECT_TRUE(store.Root(false).isNull());
    // An empty parent puts the new folder at the top level.
    QDomElement folder = store.AddFolder({});
    EXPECT_EQ(TFavoritesStore::Caption(folder), "Новая папка");
    TRegisterFilter filter;
    filter.SetFiltered(true);
    filter.AddCondition("FIO", Op::Starts, {"ив\r\nан"});
    filter.AddCondition("COURSE", Op::Equals, {"1"});
    QDomElement favourite = store.AddFilter(folder, filter.ToText());
    EXPECT_EQ(TFavoritesStore::Caption(favourite), "Новый фильтр");
    // Only folders take children; a filter cannot hold others.
    EXPECT_TRUE(TFavoritesStore::CanAddUnder(folder));
    EXPECT_FALSE(TFavoritesStore::CanAddUnder(favourite));

    // Through the settings file and back.
    QDomDocument again;
    // Writing the settings out as text and parsing them again shows that the store keeps
    // everything in the document itself.
    ASSERT_TRUE(again.setContent(settings.toString()));
    TFavoritesStore reread(again);
    const QList<QDomElement> folders = TFavoritesStore::Children(reread.Root(false));
    ASSERT_EQ(folders.size(), 1);
    ASSERT_TRUE(TFavoritesStore::IsFolder(folders.first()));
    const QList<QDomElement> filters = TFavoritesStore::Children(folders.first());
    ASSERT_EQ(filters.size(), 1);
    TRegisterFilter loaded;
    // The second argument only names the source in error messages.
    loaded.FromText(TFavoritesStore::Content(filters.first()), "Новый фильтр");
    EXPECT_EQ(loaded.ToText(), filter.ToText());
    EXPECT_EQ(loaded.Root().children.at(0).values.at(0), "ив\r\nан");
}

TEST_F(RegisterFilterTest, DeletingAFolderWithAChosenChildDeletesEachOnce)
{
    QDomDocument settings;
    settings.setContent(QStringLiteral("<Props/>"));
    TFavoritesStore store(settings);
    QDomElement first = store.AddFolder({});
    QDomElement inner = store.AddFilter(first, "a");
    QDomElement sub = store.AddFolder(first);
    store.AddFilter(sub, "b");
    QDomElement second = store.AddFilter({}, "c");
    QDomElement third = store.AddFilter({}, "d");
    // The folder, a filter inside it, and one element twice: each goes once, the others stay.
    TFavoritesStore::Remove({inner, first, second, second});
    const QList<QDomElement> left = TFavoritesStore::Children(store.Root(false));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first(), third);
    // The texts of the removed filters are gone from the settings, including "b", which went with
    // the nested folder of its removed parent.
    EXPECT_FALSE(settings.toString().contains(">a<"));
    EXPECT_FALSE(settings.toString().contains(">b<"));
}

} // namespace

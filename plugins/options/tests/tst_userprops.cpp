// Users, groups, rights and parameters without their windows, on an embedded database.

#include "optionsfixture.h"

#include "groupprops.h"
#include "groups.h"
#include "optionsutils.h"
#include "orgparams.h"
#include "programusers.h"
#include "userprops.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/securityservice.h>
#include <velmfb/transaction.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture that only adds count(), which reads a scalar query result as an int.
class UserPropsTest : public OptionsFixture
{
protected:
    int count(const QString &sql) { return scalar(sql).toInt(); }
};

// Stored rights lines, the states they give in the tree and the text collected again.
TEST_F(UserPropsTest, StoredRightsGiveTreeStatesAndCollectBack)
{
    // Each case gives a stored rights text, whether it belongs to a user or a group, the check
    // states it should load as, the lines Collect should give back, and the ids the tree does not
    // know.
    struct Case
    {
        const char *stored;
        bool user;
        Qt::CheckState dossierView;
        Qt::CheckState rightsEdit;
        const char *collectedDossierView;
        const char *collectedRightsEdit;
        QStringList unknown;
    };
    // For a user, a missing or unreadable value loads as partial and is collected as =2; for a
    // group the same input loads as unchecked and is collected as =0. A line without '=' such as
    // RightsEdit is dropped, and "yes" is neither 0 nor 1, so it falls to the default state.
    const Case cases[] = {
            {"DossierView=0\r\nRightsEdit=1",
             true,
             Qt::Unchecked,
             Qt::Checked,
             "DossierView=0",
             "RightsEdit=1",
             {}},
            {"DossierView=2",
             true,
             Qt::PartiallyChecked,
             Qt::PartiallyChecked,
             "DossierView=2",
             "RightsEdit=2",
             {}},
            {"",
             true,
             Qt::PartiallyChecked,
             Qt::PartiallyChecked,
             "DossierView=2",
             "RightsEdit=2",
             {}},
            {"DossierView=yes\nRightsEdit",
             true,
             Qt::PartiallyChecked,
             Qt::PartiallyChecked,
             "DossierView=2",
             "RightsEdit=2",
             {}},
            {"Bogus=1\r\nDossierView=1",
             true,
             Qt::Checked,
             Qt::PartiallyChecked,
             "DossierView=1",
             "RightsEdit=2",
             {u"Bogus"_s}},
            {"DossierView=1\r\nRightsEdit=0",
             false,
             Qt::Checked,
             Qt::Unchecked,
             "DossierView=1",
             "RightsEdit=0",
             {}},
            {"DossierView=2",
             false,
             Qt::Unchecked,
             Qt::Unchecked,
             "DossierView=0",
             "RightsEdit=0",
             {}},
            {"", false, Qt::Unchecked, Qt::Unchecked, "DossierView=0", "RightsEdit=0", {}},
            {"Old=1\r\nDossierView=junk",
             false,
             Qt::Unchecked,
             Qt::Unchecked,
             "DossierView=0",
             "RightsEdit=0",
             {u"Old"_s}},
    };
    // The expected line count is the number of Right elements under Actions in the definition.
    const QDomDocument definition = rightsDefinition();
    const int rights = definition.documentElement()
                               .firstChildElement(u"Actions"_s)
                               .elementsByTagName(u"Right"_s)
                               .size();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.user ? " user" : " group"));
        TRightsModel model;
        model.SetDefinition(definition);
        model.Load(QString::fromLatin1(c.stored), c.user);
        EXPECT_EQ(model.State(u"DossierView"_s), c.dossierView);
        EXPECT_EQ(model.State(u"RightsEdit"_s), c.rightsEdit);
        EXPECT_EQ(model.UnknownIds(), c.unknown);
        // Collect joins its lines with CRLF.
        const QStringList lines = model.Collect().split(u"\r\n"_s);
        EXPECT_TRUE(lines.contains(QLatin1String(c.collectedDossierView)));
        EXPECT_TRUE(lines.contains(QLatin1String(c.collectedRightsEdit)));
        // Every right of the tree once, none of the unknown ones.
        EXPECT_EQ(lines.size(), rights);
        for (const QString &id : c.unknown)
            EXPECT_FALSE(model.Collect().contains(id));
    }
}

// The name is trimmed and upper-cased before saving, so " ivanov " becomes IVANOV. The new user
// can then connect, read the five STUDENTS rows and gets the VELMOR_OPERATOR role.
TEST_F(UserPropsTest, NewUserTypedInLowerCaseLogsInAndReadsStudents)
{
    {
        TUserProps user;
        user.New();
        user.Name = u" ivanov "_s;
        user.Fio = u"Иванов И. И."_s;
        user.Password = u"secret"_s;
        user.Repeat = u"secret"_s;
        user.Save();
        EXPECT_EQ(user.Name, u"IVANOV"_s);
    }
    EXPECT_EQ(scalar(u"select FIO from SEC_USERSGROUPS where UGNAME = 'IVANOV' and RTYPE = 'U'"_s)
                      .toString(),
              u"Иванов И. И."_s);
    // The stored password is the login check of a local file; it is not readable in the row.
    EXPECT_EQ(
            count(u"select count(*) from SEC_PASSWORDS P join SEC_USERSGROUPS U on U.UGID = P.UGID "
                  "where U.UGNAME = 'IVANOV' and P.PASSWD = 'c2VjcmV0'"_s),
            1);
    // A single "+" journal row records the new user.
    EXPECT_EQ(journalRows(u"+"_s), 1);
    auto ivanov = connectAs(u"IVANOV"_s);
    fb::Transaction tr(*ivanov);
    EXPECT_EQ(fb::Query::scalar(tr, u"select count(*) from STUDENTS"_s).toInt(), 5);
    EXPECT_EQ(
            fb::Query::scalar(tr, u"select CURRENT_ROLE from RDB$DATABASE"_s).toString().trimmed(),
            u"VELMOR_OPERATOR"_s);
}

// Every bad name or password throws before any statement runs, so at the end the table still holds
// its three fixture rows and the journal has no "+" row.
TEST_F(UserPropsTest, BadNamesAndPasswordsAreRefusedBeforeAnyStatement)
{
    struct Case
    {
        QString name, password, repeat, message;
    };
    // These names are refused as invalid: one starting with a digit, one with a space, one with a
    // quote, one in Cyrillic, and one of 32 letters. "petrov" is refused as a duplicate because it
    // becomes PETROV.
    const Case cases[] = {
            {u""_s, u"a"_s, u"a"_s, u"Необходимо ввести имя"_s},
            {u"1abc"_s, u"a"_s, u"a"_s, u"недопустимо"_s},
            {u"iv anov"_s, u"a"_s, u"a"_s, u"недопустимо"_s},
            {u"a\"b"_s, u"a"_s, u"a"_s, u"недопустимо"_s},
            {u"иванов"_s, u"a"_s, u"a"_s, u"недопустимо"_s},
            {QString(32, u'A'), u"a"_s, u"a"_s, u"недопустимо"_s},
            {u"ivanov"_s, u""_s, u""_s, u"Необходимо ввести пароль"_s},
            {u"ivanov"_s, u"a"_s, u"b"_s, u"Пароли не совпадают"_s},
            {u"petrov"_s, u"a"_s, u"a"_s, u"\"PETROV\" уже есть"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TUserProps user;
        user.New();
        user.Name = c.name;
        user.Password = c.password;
        user.Repeat = c.repeat;
        try {
            user.Save();
            ADD_FAILURE() << "saved";
        } catch (const LxError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(count(u"select count(*) from SEC_USERSGROUPS"_s), 3);
    EXPECT_EQ(journalRows(u"+"_s), 0);
}

// QuotedName wraps a name in double quotes and doubles any quote inside it, so A"B becomes "A""B".
TEST_F(UserPropsTest, QuotedNamesDoubleTheirQuotes)
{
    EXPECT_EQ(QuotedName(u"IVANOV"_s), u"\"IVANOV\""_s);
    EXPECT_EQ(QuotedName(u"A\"B"_s), u"\"A\"\"B\""_s);
}

// Open leaves Password empty, and saving with it empty keeps the stored value. A mismatched repeat
// throws before anything is written, so the two successful saves give exactly two "*" journal
// rows.
TEST_F(UserPropsTest, PasswordStaysUnlessTyped)
{
    const QString stored = u"select PASSWD from SEC_PASSWORDS where UGID = 11"_s;
    {
        TUserProps user;
        user.Open(11);
        EXPECT_TRUE(user.Password.isEmpty());
        user.Fio = u"Петров Пётр"_s;
        user.Save();
    }
    EXPECT_EQ(scalar(stored).toString(), u"cGV0cm92"_s);
    EXPECT_EQ(scalar(u"select FIO from SEC_USERSGROUPS where UGID = 11"_s).toString(),
              u"Петров Пётр"_s);
    {
        TUserProps user;
        user.Open(11);
        user.Password = u"secret"_s;
        user.Repeat = u"other"_s;
        EXPECT_THROW(user.Save(), LxError);
        user.Repeat = u"secret"_s;
        user.Save();
    }
    EXPECT_EQ(scalar(stored).toString(), u"c2VjcmV0"_s);
    EXPECT_EQ(journalRows(u"*"_s), 2);
}

// Leave and Assign change only the object's lists until Save. Groups(true) holds the memberships
// and Groups(false) the groups the user can still join, so leaving group 10 moves it from one list
// to the other. Without Save the rows are left untouched.
TEST_F(UserPropsTest, CancelledDialogLeavesNoMembershipsOrAccess)
{
    {
        TUserProps user;
        user.Open(11);
        ASSERT_EQ(user.Groups(true).size(), 1);
        user.Leave(10);
        EXPECT_TRUE(user.Groups(true).isEmpty());
        EXPECT_EQ(user.Groups(false).size(), 1);
        user.Assign(1);
        EXPECT_EQ(user.Access(true).size(), 1);
        EXPECT_EQ(user.Access(true).front().name, u"SYSDBA"_s);
    }
    EXPECT_EQ(count(u"select count(*) from SEC_USERSTOGROUPS where USERID = 11"_s), 1);
    EXPECT_EQ(count(u"select count(*) from SEC_USERSACCESS"_s), 0);
    {
        TUserProps user;
        user.Open(11);
        user.Leave(10);
        user.Assign(1);
        user.Save();
    }
    EXPECT_EQ(count(u"select count(*) from SEC_USERSTOGROUPS where USERID = 11"_s), 0);
    EXPECT_EQ(count(u"select count(*) from SEC_USERSACCESS where USERID = 11"_s), 1);
}

// An id missing from the definition is listed in UnknownIds and is not written back on save. The
// first saved line is StudentsDelete=0, the first right in the tree's order.
TEST_F(UserPropsTest, UnknownRightIdsAreNamedAndDropped)
{
    sql(u"update SEC_USERSGROUPS set RIGHTS = 'Bogus=1' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
        "'DossierEdit=1' where UGID = 11"_s);
    TUserProps user;
    user.Open(11);
    user.LoadRights(rightsDefinition());
    EXPECT_EQ(user.Rights().UnknownIds(), QStringList{u"Bogus"_s});
    EXPECT_EQ(user.Rights().State(u"DossierEdit"_s), Qt::Checked);
    user.Rights().ItemOf(u"StudentsDelete"_s)->setCheckState(Qt::Unchecked);
    user.Save();
    const QString rights
            = scalar(u"select RIGHTS from SEC_USERSGROUPS where UGID = 11"_s).toString();
    EXPECT_FALSE(rights.contains(u"Bogus"_s));
    EXPECT_TRUE(rights.startsWith(u"StudentsDelete=0\r\n"_s));
    EXPECT_TRUE(rights.contains(u"DossierEdit=1"_s));
    EXPECT_TRUE(DM->RightsLoaded());
}

// A new group gets its Ugid only when it is saved. A group opened without LoadRights keeps its
// stored RIGHTS text exactly when only its description changes.
TEST_F(UserPropsTest, GroupsKeepTheirRightsAndJournal)
{
    int ugid = 0;
    {
        TGroupProps group;
        group.New();
        group.Name = u"Методисты"_s;
        group.Description = u"Методисты кафедр"_s;
        group.LoadRights(rightsDefinition());
        group.Rights().ItemOf(u"StudyPlanView"_s)->setCheckState(Qt::Checked);
        group.Save();
        ugid = group.Ugid();
    }
    ASSERT_GT(ugid, 0);
    EXPECT_TRUE(scalar(u"select RIGHTS from SEC_USERSGROUPS where UGID = %1"_s.arg(ugid))
                        .toString()
                        .contains(u"StudyPlanView=1"_s));
    {
        TGroupProps group;
        group.Open(10);
        EXPECT_EQ(group.Members().size(), 1);
        group.Description = u"Деканы"_s;
        group.Save();
    }
    EXPECT_EQ(scalar(u"select RIGHTS from SEC_USERSGROUPS where UGID = 10"_s).toString(),
              u"DossierView=1"_s);
    EXPECT_EQ(journalRows(u"+"_s), 1);
    EXPECT_EQ(journalRows(u"*"_s), 1);
    // Deleting a group also removes its membership rows and adds one "-" journal row.
    TGroups::DeleteGroup(TUgItem{10, u"Деканаты"_s});
    EXPECT_EQ(count(u"select count(*) from SEC_USERSTOGROUPS"_s), 0);
    EXPECT_EQ(journalRows(u"-"_s), 1);
}

// Users lists PETROV first and SYSDBA second. SYSDBA can never be deleted and DeleteUser throws
// for him; deleting PETROV removes his user, membership and password rows and adds one "-" journal
// row.
TEST_F(UserPropsTest, DeletingAUserTakesHisRowsAndNeverSysdba)
{
    const TUgList users = TProgramUsers::Users();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[1].name, u"SYSDBA"_s);
    EXPECT_FALSE(TProgramUsers::CanDelete(users[1]));
    EXPECT_TRUE(TProgramUsers::CanDelete(users[0]));
    // Personal mode: no server account to make or to delete, and no server is asked.
    EXPECT_EQ(ServerAccounts(), nullptr);
    EXPECT_FALSE(TProgramUsers::CanMakeServerUser(TUgItem{11, u"PETROV"_s}));
    EXPECT_THROW(TProgramUsers::DeleteUser(TUgItem{1, u"SYSDBA"_s}, false), LxError);
    TProgramUsers::DeleteUser(TUgItem{11, u"PETROV"_s}, true);
    EXPECT_EQ(count(u"select count(*) from SEC_USERSGROUPS where UGID = 11"_s), 0);
    EXPECT_EQ(count(u"select count(*) from SEC_USERSTOGROUPS"_s), 0);
    EXPECT_EQ(count(u"select count(*) from SEC_PASSWORDS where UGID = 11"_s), 0);
    EXPECT_EQ(journalRows(u"-"_s), 1);
}

// Reuses UserPropsTest with its count helper.
class OrgParamsTest : public UserPropsTest
{};

// Saving without any edit writes nothing and adds no journal row, so a value changed meanwhile by
// someone else is kept. After one edit, only that field is written.
TEST_F(OrgParamsTest, AnUntouchedPageWritesNothing)
{
    sql(u"update PARAMETERS set PARAMETERVALUE = 'Академия' where PARAMETERNAME = 'OrgName'"_s);
    TOrgParams params;
    params.Load();
    EXPECT_EQ(params.Value(u"OrgName"_s), u"Академия"_s);
    EXPECT_FALSE(params.Edited());
    // Another administrator changes a field this page leaves alone.
    sql(u"update PARAMETERS set PARAMETERVALUE = 'Тверь' where PARAMETERNAME = 'OrgCity'"_s);
    params.Save();
    EXPECT_EQ(journalRows(u"*"_s), 0);
    params.SetValue(u"OrgNameGen"_s, u"Академии"_s);
    params.Save();
    EXPECT_EQ(scalar(u"select PARAMETERVALUE from PARAMETERS where PARAMETERNAME = 'OrgCity'"_s)
                      .toString(),
              u"Тверь"_s);
    EXPECT_EQ(scalar(u"select PARAMETERVALUE from PARAMETERS where PARAMETERNAME = 'OrgNameGen'"_s)
                      .toString(),
              u"Академии"_s);
    EXPECT_EQ(journalRows(u"*"_s), 1);
}

// OrgCode refuses "12" and "12a", DBCode refuses both "1" and "123", and an Address of 101 letters
// is too long. Each error names the field by its caption.
TEST_F(OrgParamsTest, CodesAndLengthsAreCheckedWithTheFieldNamed)
{
    struct Case
    {
        QString name, value, message;
    };
    const Case cases[] = {
            {u"OrgCode"_s, u"12"_s, u"Код организации"_s},
            {u"OrgCode"_s, u"12a"_s, u"Код организации"_s},
            {u"DBCode"_s, u"1"_s, u"Код БД"_s},
            {u"DBCode"_s, u"123"_s, u"Код БД"_s},
            {u"Address"_s, QString(101, u'д'), u"Адрес организации"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TOrgParams params;
        params.Load();
        params.SetValue(c.name, c.value);
        try {
            params.Save();
            ADD_FAILURE() << "saved";
        } catch (const LxError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(journalRows(u"*"_s), 0);
    TOrgParams params;
    params.Load();
    EXPECT_TRUE(params.Editable(u"OrgCode"_s));
    // "042" is accepted, and once stored the organisation code is no longer editable.
    params.SetValue(u"OrgCode"_s, u"042"_s);
    params.Save();
    params.Load();
    EXPECT_EQ(params.Value(u"OrgCode"_s), u"042"_s);
    EXPECT_FALSE(params.Editable(u"OrgCode"_s));
}

TEST_F(OrgParamsTest, AMissingParameterIsNamed)
{
    // Load fails with the missing parameter's name in the error.
    sql(u"delete from PARAMETERS where PARAMETERNAME = 'Ministry'"_s);
    TOrgParams params;
    try {
        params.Load();
        ADD_FAILURE() << "loaded";
    } catch (const LxError &e) {
        EXPECT_TRUE(e.message().contains(u"Ministry"_s));
    }
}

// The database refuses a plain user what the program refuses him, and keeps his own settings.
TEST_F(UserPropsTest, ThePlainUserIsRefusedByTheDatabase)
{
    auto petrov = connectAs(u"PETROV"_s);
    const QString refused[] = {
            u"update SEC_USERSGROUPS set RIGHTS = 'RightsEdit=1' where UGID = 11"_s,
            u"update SEC_USERSGROUPS set RIGHTS = 'RightsEdit=1' where UGID = 10"_s,
            u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) values (11, 10)"_s,
            u"delete from SEC_USERSTOGROUPS where USERID = 11"_s,
            u"insert into SEC_USERSACCESS (USERID, UGID) values (11, 1)"_s,
            u"update PARAMETERS set PARAMETERVALUE = 'x' where PARAMETERNAME = 'OrgName'"_s,
    };
    // Each refused statement runs in its own transaction, which is rolled back, so a refusal
    // cannot affect the next case.
    for (const QString &statement : refused) {
        SCOPED_TRACE(statement.toStdString());
        fb::Transaction tr(*petrov);
        try {
            fb::Query::run(tr, statement);
            ADD_FAILURE() << "allowed";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.message().contains(u"Недостаточно прав"_s)) << e.message().toStdString();
        }
        tr.rollback();
    }
    // The plain user can still write the colour, options and settings columns of his own row.
    fb::Transaction tr(*petrov);
    fb::Query::run(tr,
                   u"update SEC_USERSGROUPS set COLORSETTINGS = 'x', OPTIONS = 'y', SETTINGS = 'z' "
                   "where UGID = 11"_s);
    tr.commit();
    EXPECT_EQ(scalar(u"select OPTIONS from SEC_USERSGROUPS where UGID = 11"_s).toByteArray(), "y");
}

} // namespace

// The data module against real embedded databases made by the installation's scripts: login
// in personal mode, rights, the journal, settings, parameters, statements and backups.

#include "dmfixture.h"

#include <velmfb/database.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>
#include <lxlib/lximagelist.h>
#include <velmdm/security.h>
#include <velmdm/xmlsecurity.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// This is the single error-box text expected for a wrong password and for an unknown user in
// personal mode.
const QString WrongLogin = QStringLiteral("Имя пользователя или пароль введены не верно.");

// IVANOV (password "secret") is a member of DEANS.
class TDMTest : public ::testing::Test
{
protected:
    // Each test starts with user 2 in group 10. The group's rights are null until a test sets
    // them.
    void SetUp() override
    {
        f.AddUser(2, "IVANOV", "secret");
        f.AddGroup(10, "DEANS", QVariant(), {2});
    }
    QVariant scalar(const QString &sql) { return f.Scalar(sql); }
    DMFixture f;
};

// ASSERT_TRUE inside this void helper returns only from the helper, so the calling test carries on
// after a failed open.
void writeText(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    // A missing file reads as an empty array, so comparisons fail instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rights

struct RightsCase
{
    const char *name;
    const char *login;
    // These values are stored in the RIGHTS column, and QVariant() stores null.
    QVariant groupRights;
    QVariant userRights;
    // Good keeps the fixture's rights.cml. Missing deletes it. Altered writes the encoded rights
    // with one Base64 character changed, so the checksum no longer matches.
    enum { Good, Missing, Altered } file;
    // The value RightsLoaded must report after login.
    bool loaded;
    QStringList allowed;
    QStringList refused;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.name;
}

class RightsTest : public TDMTest, public ::testing::WithParamInterface<RightsCase>
{};

TEST_P(RightsTest, HasRightFollowsGroupsThenTheUsersOwnRow)
{
    const RightsCase &c = GetParam();
    // Clears the rights of every row, so only the two values set below take part.
    f.Sql("update SEC_USERSGROUPS set RIGHTS = null");
    f.SetUserRights("DEANS", c.groupRights);
    f.SetUserRights(c.login, c.userRights);
    if (c.file == RightsCase::Missing)
        f.RemoveRights();
    if (c.file == RightsCase::Altered) {
        QByteArray altered = EncodeString(TestRightsXml, DefinitionFileKey);
        altered[10] = altered[10] == 'A' ? 'B' : 'A';
        f.WriteRightsFile(altered);
    }
    // SYSDBA logs in with its database password. Every other login uses the password that SetUp
    // stored.
    const QString password = QString(c.login) == "SYSDBA" ? "masterkey" : "secret";
    ASSERT_TRUE(f.dm->Login(c.login, password, false)) << f.errors.join("\n").toStdString();
    EXPECT_EQ(f.dm->RightsLoaded(), c.loaded);
    for (const QString &action : c.allowed)
        EXPECT_TRUE(f.dm->HasRight(action)) << action.toStdString();
    for (const QString &action : c.refused)
        EXPECT_FALSE(f.dm->HasRight(action)) << action.toStdString();
    // This holds even for the missing or altered file and the unknown ID, so those problems never
    // open an error box.
    EXPECT_TRUE(f.errors.isEmpty()) << "rights problems are logged, never shown";
}

// Rights follow the group's row, then the user's own row. A user's 0 refuses OrdersConfirm that
// the group grants, while a group's 0 lets the user's 1 stand. A user's 2 refuses the right.
// Actions that no right governs are allowed once rights are loaded. SYSDBA may do everything. A
// missing file, an altered file or an unknown ID leaves rights unloaded and refuses everything,
// even for SYSDBA. Action names match regardless of case, as with ACTDOSSIERPOST.
INSTANTIATE_TEST_SUITE_P(
        Cases,
        RightsTest,
        ::testing::Values(RightsCase{"GroupGrantsUserDenies",
                                     "IVANOV",
                                     "StudentEdit=1\r\nOrdersConfirm=1",
                                     "OrdersConfirm=0\r\nProtocols=2",
                                     RightsCase::Good,
                                     true,
                                     {"actStudentListEdit", "ACTDOSSIERPOST", "actUngoverned"},
                                     {"actNCOrdersConfirmOrder", "actProtocolsDelete"}},
                          RightsCase{"UserGrantAlone",
                                     "IVANOV",
                                     QVariant(),
                                     "Protocols=1\r\nStudentEdit=2\r\n",
                                     RightsCase::Good,
                                     true,
                                     {"actProtocolsDelete", "actProtocolsConfirm"},
                                     {"actStudentListEdit", "actNCOrdersConfirmOrder"}},
                          RightsCase{"GroupZeroNeitherGrantsNorDenies",
                                     "IVANOV",
                                     "StudentEdit=0",
                                     "StudentEdit=1",
                                     RightsCase::Good,
                                     true,
                                     {"actStudentListEdit", "actDossierPost"},
                                     {"actProtocolsConfirm"}},
                          RightsCase{"NothingGrantedOnlyUngovernedAllowed",
                                     "IVANOV",
                                     QVariant(),
                                     QVariant(),
                                     RightsCase::Good,
                                     true,
                                     {"actUngoverned", "NCOrdersView"},
                                     {"actStudentListEdit", "actProtocolsDelete"}},
                          RightsCase{"SysdbaMayDoEverything",
                                     "SYSDBA",
                                     QVariant(),
                                     QVariant(),
                                     RightsCase::Good,
                                     true,
                                     {"actStudentListEdit", "actProtocolsDelete", "actUngoverned"},
                                     {}},
                          RightsCase{"MissingFileAllowsNothing",
                                     "IVANOV",
                                     "StudentEdit=1",
                                     QVariant(),
                                     RightsCase::Missing,
                                     false,
                                     {},
                                     {"actStudentListEdit", "actUngoverned"}},
                          RightsCase{"AlteredFileAllowsSysdbaNothing",
                                     "SYSDBA",
                                     QVariant(),
                                     QVariant(),
                                     RightsCase::Altered,
                                     false,
                                     {},
                                     {"actStudentListEdit", "actUngoverned"}},
                          RightsCase{"UnknownRightIdAllowsNothing",
                                     "IVANOV",
                                     "StudentEdit=1",
                                     "NoSuchRight=1",
                                     RightsCase::Good,
                                     false,
                                     {},
                                     {"actStudentListEdit", "actUngoverned"}}),
        [](const auto &info) { return std::string(info.param.name); });

TEST_F(TDMTest, RightsAreLoggedAndAnUnknownIdIsNamed)
{
    f.SetUserRights("DEANS", "StudentEdit=1");
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    const QString log = f.LogText();
    // StudentEdit governs two actions, and AllRights lists all five governed ones. Here
    // AllowedRights is in alphabetical order while AllRights is not.
    EXPECT_TRUE(log.contains("AllRights: actStudentListEdit,actDossierPost,"
                             "actNCOrdersConfirmOrder,actProtocolsDelete,actProtocolsConfirm"))
            << log.toStdString();
    EXPECT_TRUE(log.contains("AllowedRights: actDossierPost,actStudentListEdit"))
            << log.toStdString();

    // An unknown ID in the user's row is caught by UpdateRights without a new login. It is logged
    // as an exception that names the ID.
    f.SetUserRights("IVANOV", "Missing=1");
    f.dm->UpdateRights();
    EXPECT_FALSE(f.dm->RightsLoaded());
    EXPECT_TRUE(f.LogText().contains("[EXCEPTION]")
                && f.LogText().contains("Не найдено право с ID=Missing"))
            << f.LogText().toStdString();
}

TEST_F(TDMTest, UpdateRightsSeesChangesCommittedByOthers)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    // DEANS has no rights yet, so the edit is refused after the first login.
    EXPECT_FALSE(f.dm->HasRight("actStudentListEdit"));
    // Another transaction (the options window) grants the group a right and commits.
    f.SetUserRights("DEANS", "StudentEdit=1");
    f.dm->UpdateRights();
    EXPECT_TRUE(f.dm->RightsLoaded());
    EXPECT_TRUE(f.dm->HasRight("actStudentListEdit"));
    EXPECT_EQ(f.dm->AllowedRights(), QStringList({"actDossierPost", "actStudentListEdit"}));
}

// ---------------------------------------------------------------------------------------------
// Login

class PersonalNameTest : public TDMTest, public ::testing::WithParamInterface<const char *>
{};

// Runs once for each spelling, so the check of ServerName must ignore case.
TEST_P(PersonalNameTest, AnySpellingOfPersonalOpensTheFileAndChecksThePassword)
{
    f.SetReg("ServerName", GetParam());
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false)) << f.errors.join("\n").toStdString();
    EXPECT_TRUE(f.dm->Personal());
    // In personal mode the connection goes straight to the fixture's file path.
    EXPECT_EQ(f.dm->DB()->params().databaseName, f.DatabasePath());
    // Logs out first so the second Login starts from a closed connection.
    f.dm->Logout();

    EXPECT_FALSE(f.dm->Login("IVANOV", "wrong", false));
    EXPECT_EQ(f.errors, QStringList{WrongLogin});
}

INSTANTIATE_TEST_SUITE_P(Spellings,
                         PersonalNameTest,
                         ::testing::Values("$Personal", "$PERSONAL", "$personal"));

TEST_F(TDMTest, PersonalLoginWritesTheJournalRowAndTheSettingsFiles)
{
    // The columns are written and committed on the fixture's connection before the login, which
    // reads them through its own connection.
    fb::Transaction tr(*f.db);
    fb::Query::run(tr,
                   "update SEC_USERSGROUPS set SETTINGS = ?S, COLORSETTINGS = ?C, OPTIONS = ?O "
                   "where UGNAME = 'IVANOV'",
                   {{"S", QByteArray("<Props/>")},
                    {"C", QByteArray("<Grids/>")},
                    {"O", QByteArray("\x01\x02options", 9)}});
    tr.commit();
    f.SetUserRights("DEANS", "StudentEdit=1");

    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    EXPECT_EQ(f.dm->UserName(), "IVANOV");
    EXPECT_TRUE(f.dm->HasRight("actStudentListEdit"));
    EXPECT_FALSE(f.dm->HasRight("actProtocolsDelete"));
    // Login inserts a JOURNAL row and keeps its ID.
    ASSERT_GT(f.dm->JournalID(), 0);
    EXPECT_EQ(scalar(QString("select USERNAME from JOURNAL where JOURNALID = %1")
                             .arg(f.dm->JournalID()))
                      .toString(),
              "IVANOV");
    // TempDir is joined to file names without a separator, so it has to end with one. SETTINGS and
    // COLORSETTINGS come back as files whose bytes equal the column values.
    EXPECT_EQ(readAll(f.dm->TempDir() + "Velmor5.xml"), "<Props/>");
    EXPECT_EQ(readAll(f.dm->TempDir() + "UserColorSettings.xml"), "<Grids/>");
    // OPTIONS is kept in memory, not written to a file. The length is given explicitly because the
    // value starts with non-text bytes.
    EXPECT_EQ(f.dm->UserOptionsBlob(), QByteArray("\x01\x02options", 9));
}

TEST_F(TDMTest, NullSettingsWriteNoFiles)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    // Null SETTINGS and COLORSETTINGS create no files, and a null OPTIONS gives an empty blob.
    EXPECT_FALSE(QFile::exists(f.dm->TempDir() + "Velmor5.xml"));
    EXPECT_FALSE(QFile::exists(f.dm->TempDir() + "UserColorSettings.xml"));
    EXPECT_TRUE(f.dm->UserOptionsBlob().isEmpty());
}

TEST_F(TDMTest, SharedImagesComeFromBinPath)
{
    // The fixture's BinPath is the installation's options folder with its images.bmp.
    EXPECT_GT(f.dm->ilImages()->count(), 0);
    EXPECT_FALSE(f.dm->ilImages()->icon(0).isNull());
}

TEST_F(TDMTest, PasswordWithAQuoteNeverLeavesTheLiteral)
{
    // Base64 has no quote, but the text put into the statement is quoted anyway: a password
    // that is SQL must fail as a wrong password, not as an error or a login.
    for (const char *password : {"' or '1'='1", "x' --", "пароль"}) {
        // Cleared on each pass, so every password must produce exactly one box.
        f.errors.clear();
        EXPECT_FALSE(f.dm->Login("IVANOV", password, false)) << password;
        EXPECT_EQ(f.errors, QStringList{WrongLogin}) << password;
    }
}

// The stored password is at most 100 characters of Base64; a longer one typed at the login is a
// wrong password like any other, not a database error.
TEST_F(TDMTest, APasswordLongerThanAnyStoredOneIsAWrongLogin)
{
    // 80 'x' are 80 bytes, which Base64 writes as 4*27 = 108 characters, already past 100.
    for (const QString &password : {QString(80, 'x'), QString(60, QChar(0x0436))}) {
        f.errors.clear();
        EXPECT_FALSE(f.dm->Login("IVANOV", password, false));
        EXPECT_EQ(f.errors, QStringList{WrongLogin});
    }
    // 60 Cyrillic letters: 80 characters of Base64 in windows-1251, 160 in UTF-8.
    const QString cyrillic(60, QChar(0x0436));
    fb::Transaction tr(*f.db);
    fb::Query::run(tr,
                   "update SEC_USERSGROUPS set PASSWD = ?P where UGNAME = 'IVANOV'",
                   {{"P", QString::fromLatin1(QByteArray(60, '\xE6').toBase64())}});
    tr.commit();
    // The 60-letter password that failed against "secret" logs in once the stored column holds the
    // 80-character Base64 of 60 single bytes. So the typed form that is longer than the column
    // does not end the login with an error first.
    EXPECT_TRUE(f.dm->Login("IVANOV", cyrillic, false)) << f.errors.join("\n").toStdString();
}

TEST_F(TDMTest, CyrillicPasswordStoredInEitherEncodingLogsIn)
{
    const QString password = "пароль";
    const QByteArray ansi = QByteArray("\xEF\xE0\xF0\xEE\xEB\xFC");
    // Stores each encoding in turn, and the same typed password must log in against both.
    for (const QByteArray &stored : {ansi, password.toUtf8()}) {
        fb::Transaction tr(*f.db);
        fb::Query::run(tr,
                       "update SEC_USERSGROUPS set PASSWD = ?P where UGNAME = 'IVANOV'",
                       {{"P", QString::fromLatin1(stored.toBase64())}});
        tr.commit();
        EXPECT_TRUE(f.dm->Login("IVANOV", password, false)) << f.errors.join("\n").toStdString();
        f.dm->Logout();
        // A shorter prefix of the password is refused under both stored forms.
        EXPECT_FALSE(f.dm->Login("IVANOV", "парол", false));
    }
}

// A Debug run logs every statement with its values; neither the password nor the Base64 that a
// local database compares may be among them, whether the login fails or succeeds.
TEST_F(TDMTest, TheDebugLogHoldsNoPasswordInAnyForm)
{
    // Only the log written from here on is searched.
    QFile::remove(f.dir.filePath("test.log")); // the fixture's own statements store a password
    EXPECT_FALSE(f.dm->Login("IVANOV", "wrong word", false));
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    f.dm->Logout();
    const QString log = f.LogText();
    EXPECT_TRUE(log.contains("SQL prepare: ")) << "the statements are logged";
    EXPECT_TRUE(log.contains("VW_SEC_USERSGROUPS")) << log.toStdString();
    // Each password is searched for both as typed and as the Base64 of its UTF-8 bytes.
    for (const QString password : {"secret", "wrong word"})
        for (const QString &form : {password, QString::fromLatin1(password.toUtf8().toBase64())})
            EXPECT_FALSE(log.contains(form)) << form.toStdString() << "\n" << log.toStdString();
}

TEST_F(TDMTest, AMissingDatabaseFileIsNamedInRussianWithAHint)
{
    const QString missing = f.dir.filePath("moved/velmor.fdb");
    // The path lies in a folder that does not exist.
    f.SetReg("DBName", missing);
    EXPECT_FALSE(f.dm->Login("IVANOV", "secret", false));
    EXPECT_EQ(f.errors,
              QStringList{"Файл базы данных \"" + missing
                          + "\" не найден.\nПроверьте путь к базе данных в программе "
                            "настройки подключения."});
}

TEST_F(TDMTest, UnknownUserOnALocalFileIsAWrongLogin)
{
    // A name without a row gets the same text as a wrong password.
    EXPECT_FALSE(f.dm->Login("NOBODY", "secret", false));
    EXPECT_EQ(f.errors, QStringList{WrongLogin});
}

TEST_F(TDMTest, UserWithoutARowIsNotRegistered)
{
    // Without a server name the file is opened by name alone and no password is compared, as
    // on a server that accepted the account.
    f.SetReg("ServerName", "");
    // The role goes to a name that has no SEC_USERSGROUPS row, unlike the users that AddUser
    // creates.
    f.Sql("grant VELMOR_OPERATOR to PETROV");
    EXPECT_FALSE(f.dm->Login("PETROV", "any", false));
    EXPECT_FALSE(f.dm->Personal());
    EXPECT_EQ(f.errors, QStringList{"Пользователь не зарегистрирован"});
    // A refused login writes no journal row, so the ID stays 0.
    EXPECT_EQ(f.dm->JournalID(), 0);
    // The connection stays open; the logout at the end closes it without a journal row.
    EXPECT_TRUE(f.dm->DB()->isConnected());
    f.dm->Logout();
    EXPECT_FALSE(f.dm->DB()->isConnected());
    // Counted on the fixture's connection. No JOURNAL row exists after logout either.
    EXPECT_EQ(scalar("select count(*) from JOURNAL").toInt(), 0);
}

struct DialogCase
{
    const char *name;
    const char *password;       // given to Login
    // Each entry is one dialog answer of user and password. An empty entry, or running out of
    // entries, cancels.
    QList<QStringList> answers; // user and password typed each time; empty: cancel
    bool result;
    // The number of error boxes expected over the whole login.
    int errorBoxes;
};

void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoginDialogTest : public TDMTest, public ::testing::WithParamInterface<DialogCase>
{};

TEST_P(LoginDialogTest, DialogComesBackUntilTheLoginSucceedsOrIsCancelled)
{
    const DialogCase &c = GetParam();
    QList<QStringList> answers = c.answers;
    QStringList shownWith;
    // The lambda takes the place of the real dialog. It records the name and password the dialog
    // opens with, and writes the typed ones back through the references.
    TDM::SetLoginDialog([&](QString &user, QString &password) {
        shownWith << user + "/" + password;
        // Returning false means the dialog was cancelled.
        if (answers.isEmpty() || answers.front().isEmpty())
            return false;
        const QStringList typed = answers.takeFirst();
        user = typed[0];
        password = typed[1];
        return true;
    });
    // The name is passed in lower case, so the user name shows whether the dialog was used.
    EXPECT_EQ(f.dm->Login("ivanov", c.password, true), c.result);
    EXPECT_EQ(f.errors.size(), c.errorBoxes);
    if (c.answers.isEmpty())
        EXPECT_TRUE(shownWith.isEmpty());
    else
        EXPECT_EQ(shownWith.front(), QString("ivanov/") + c.password);
    if (c.result) {
        // As typed for a silent login, as the dialog gives it otherwise.
        EXPECT_EQ(f.dm->UserName(), c.answers.isEmpty() ? "ivanov" : "IVANOV");
        // The password kept for the updater is the one that succeeded.
        EXPECT_EQ(f.dm->PasswordForUpdater(), "secret");
    }
}

// One error box covers "WrongThenRight", although both the given password and the first typed one
// are wrong. Cancelling after a wrong password returns false and adds no second box.
INSTANTIATE_TEST_SUITE_P(
        Cases,
        LoginDialogTest,
        ::testing::Values(DialogCase{"SilentFirstTryShowsNoDialog", "secret", {}, true, 0},
                          DialogCase{
                                  "EmptyPasswordAsksAtOnce", "", {{"IVANOV", "secret"}}, true, 0},
                          DialogCase{"WrongThenRight",
                                     "bad",
                                     {{"IVANOV", "worse"}, {"IVANOV", "secret"}},
                                     true,
                                     1},
                          DialogCase{"CancelledAfterAWrongPassword",
                                     "bad",
                                     {{"IVANOV", "worse"}, {}},
                                     false,
                                     1}),
        [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Journal

TEST_F(TDMTest, JournalRowsLinkToTheLoginAndCommitAtOnce)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    // Allows two seconds either side of the call for the ACTIONTIME check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    // Without a transaction handle, the action is written in the journal's own transaction and
    // committed.
    const qint64 id = f.dm->Journal("Иванов Пётр: Редактирование студента", "Список", "*");
    EXPECT_GT(id, f.dm->JournalID());
    fb::Transaction tr(*f.db);
    fb::Query q(tr,
                "select PARENTID, MODULENAME, ACTIONTYPE, ACTIONINFO, ACTIONTIME "
                "from JOURNAL_ACTIONS where ID = ?ID");
    q.setParam("ID", id);
    q.execute();
    // The query runs on the fixture's separate connection, so the row is visible only if it was
    // committed.
    ASSERT_TRUE(q.next()) << "committed and visible to another transaction";
    // PARENTID links the action to the login's JOURNAL row.
    EXPECT_EQ(q.value("PARENTID").toLongLong(), f.dm->JournalID());
    EXPECT_EQ(q.value("MODULENAME").toString(), "Список");
    EXPECT_EQ(q.value("ACTIONTYPE").toString(), "*");
    EXPECT_EQ(q.value("ACTIONINFO").toString(), "Иванов Пётр: Редактирование студента");
    EXPECT_GE(q.value("ACTIONTIME").toDateTime(), before);
    EXPECT_LE(q.value("ACTIONTIME").toDateTime(), QDateTime::currentDateTime().addSecs(2));
}

TEST_F(TDMTest, GroupRowsInTheCallersTransactionFollowItsEnd)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    // Rolls back on the first pass and commits on the second, each time in a new transaction on
    // the module's own connection.
    for (const bool commit : {false, true}) {
        fb::Transaction work(*f.dm->DB());
        work.start();
        const qint64 parent = f.dm->Journal("Удаление студентов", "Список", "-", work.handle());
        // A null module name is accepted. The last argument makes the group row the parent instead
        // of the login row.
        const qint64 child = f.dm->Journal("Иванов", QVariant(), "-", work.handle(), parent);
        // Read inside work, the only transaction that can see these rows before it ends.
        EXPECT_EQ(fb::Query::scalar(
                          work,
                          QString("select PARENTID from JOURNAL_ACTIONS where ID = %1").arg(child))
                          .toLongLong(),
                  parent);
        EXPECT_TRUE(work.isActive()) << "the journal never ends the caller's transaction";
        commit ? work.commit() : work.rollback();
        const QString count = QString("select count(*) from JOURNAL_ACTIONS where ID in (%1, %2)")
                                      .arg(parent)
                                      .arg(child);
        // Counted on the fixture's connection: none after a rollback, both after a commit.
        EXPECT_EQ(scalar(count).toInt(), commit ? 2 : 0);
    }
}

TEST_F(TDMTest, AFailedJournalWriteFailsTheCallersWork)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    fb::Transaction work(*f.dm->DB());
    work.start();
    // ACTIONTYPE holds one character.
    EXPECT_THROW(f.dm->Journal("x", "Список", "too long", work.handle()), fb::Error);
    EXPECT_TRUE(work.isActive());
    work.rollback();
    // The same failure in the journal's own transaction raises too and leaves it usable.
    EXPECT_THROW(f.dm->Journal("x", "Список", "too long"), fb::Error);
    // A later write in the journal's own transaction succeeds, so the earlier failure left it
    // usable.
    EXPECT_GT(f.dm->Journal("after the failure", "Список", "+"), 0);
    // A handle that is no longer alive is refused.
    EXPECT_THROW(f.dm->Journal("x", "Список", "+", 987654), LxError);
}

// ---------------------------------------------------------------------------------------------
// Logout, settings, lost connection

TEST_F(TDMTest, LogoutStoresTheSettingsAndClosesTheJournalRow)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    const qint64 journalId = f.dm->JournalID();
    // Logout reads this file from TempDir and stores its bytes in SETTINGS.
    writeText(f.dm->TempDir() + "Velmor5.xml", "<Props><TfmStudentList/></Props>");
    f.dm->Logout();
    EXPECT_FALSE(f.dm->DB()->isConnected());
    EXPECT_EQ(scalar("select SETTINGS from SEC_USERSGROUPS where UGNAME = 'IVANOV'").toByteArray(),
              "<Props><TfmStudentList/></Props>");
    // ENDTIME is filled when the user logs out.
    EXPECT_FALSE(scalar(QString("select ENDTIME from JOURNAL where JOURNALID = %1").arg(journalId))
                         .isNull());
    const QString log = f.LogText();
    const QStringList steps = {"Begin TDM.Logout",
                               "Begin dsUsersSETTINGS.Save",
                               "End dsUsersSETTINGS.Save",
                               "End TDM.Logout"};
    // Each step is searched for from where the previous one was found, so the save must happen
    // inside the logout, in this order.
    qsizetype at = 0;
    for (const QString &step : steps) {
        at = log.indexOf(step, at);
        EXPECT_GE(at, 0) << step.toStdString();
    }
    // Must neither throw nor reconnect.
    f.dm->Logout(); // not connected: nothing happens
}

TEST_F(TDMTest, SavedOptionsReachTheRecord)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    // The length is passed explicitly because the literal starts with NUL. The NUL and 0xff bytes
    // must survive as raw bytes.
    f.dm->SaveUserOptionsBlob(QByteArray("\x00options\xff", 9));
    f.dm->SaveUserColorSettingsBlob("<Grids/>");
    EXPECT_EQ(scalar("select OPTIONS from SEC_USERSGROUPS where UGNAME = 'IVANOV'").toByteArray(),
              QByteArray("\x00options\xff", 9));
    // The color settings are read back through the module.
    EXPECT_EQ(f.dm->UserColorSettingsBlob(), "<Grids/>");
}

TEST_F(TDMTest, LostConnectionShowsTheErrorAndEndsTheApplication)
{
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    QSignalSpy spy(f.dm, &TDM::lostConnection);
    // Emitting the database's signal directly stands for the loss. The module shows its text once
    // and emits lostConnection once.
    emit f.dm->DB()->connectionLost("connection lost to database");
    EXPECT_EQ(f.errors, QStringList{"connection lost to database"});
    EXPECT_EQ(spy.count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Statements and parameters

TEST_F(TDMTest, ExecuteSqlCommitsItsOwnTransactionAndLeavesAGivenOne)
{
    ASSERT_TRUE(f.dm->Login("SYSDBA", "masterkey", false));
    // A null transaction means ExecuteSQL runs in a transaction of its own and commits it, so the
    // fixture's connection sees 'Киев'.
    EXPECT_TRUE(f.dm->ExecuteSQL(nullptr,
                                 "update PARAMETERS set PARAMETERVALUE = 'Киев' "
                                 "where PARAMETERNAME = 'OrgCity'",
                                 false));
    EXPECT_EQ(scalar("select PARAMETERVALUE from PARAMETERS where PARAMETERNAME = 'OrgCity'")
                      .toString(),
              "Киев");
    // A failing statement returns false instead of throwing.
    EXPECT_FALSE(f.dm->ExecuteSQL(nullptr, "update NO_SUCH_TABLE set A = 1", false));

    fb::Transaction given(*f.dm->DB());
    // given is not started here, yet it is active after the call.
    EXPECT_TRUE(f.dm->ExecuteSQL(&given,
                                 "update PARAMETERS set PARAMETERVALUE = 'Львов' "
                                 "where PARAMETERNAME = 'OrgCity'",
                                 false));
    EXPECT_TRUE(given.isActive());
    // A failing insert also leaves given active. The rollback after it discards 'Львов', so 'Киев'
    // stays.
    EXPECT_FALSE(f.dm->ExecuteSQL(&given, "insert into PARAMETERS values (1)", false));
    EXPECT_TRUE(given.isActive());
    given.rollback();
    EXPECT_EQ(scalar("select PARAMETERVALUE from PARAMETERS where PARAMETERNAME = 'OrgCity'")
                      .toString(),
              "Киев");
}

TEST_F(TDMTest, GetParameterFindsExactNamesOnly)
{
    f.Sql("update PARAMETERS set PARAMETERVALUE = '001' where PARAMETERNAME = 'OrgCode'");
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    EXPECT_EQ(f.dm->GetParameter("OrgCode"), "001");
    // An existing parameter with no value reads as an empty string, not as an error.
    EXPECT_EQ(f.dm->GetParameter("OrgName"), "");
    // A missing name throws, and so does a name that differs only in case.
    for (const char *name : {"Missing", "orgcode"}) {
        try {
            f.dm->GetParameter(name);
            ADD_FAILURE() << name;
        } catch (const LxError &e) {
            // The message quotes the name it was asked for.
            EXPECT_EQ(e.message(), QString("Параметр \"%1\" не найден.").arg(name));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Backup

struct BackupCase
{
    const char *name;
    const char *count; // registry BackupCount
    int existing;      // backup files there before
    QStringList left;  // the old files that stay
    bool created;
};

void PrintTo(const BackupCase &c, std::ostream *os)
{
    *os << c.name;
}

class BackupTest : public TDMTest, public ::testing::WithParamInterface<BackupCase>
{};

TEST_P(BackupTest, KeepsTheNewestFilesAndAddsACopy)
{
    const BackupCase &c = GetParam();
    const QString backupDir = f.dir.filePath("backup/sub");
    // The folder is two levels deep and is created below, before the login.
    f.SetReg("BackupPath", backupDir);
    f.SetReg("BackupCount", c.count);
    QDir().mkpath(backupDir);
    for (int i = 1; i <= c.existing; ++i)
        writeText(backupDir + QString("/Velm_06010%1_120000.gdb").arg(i), "old");
    // A file that does not match the backup name must survive the cleanup.
    writeText(backupDir + "/other.txt", "not a backup");
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    // One committed action, so the copy should hold exactly one JOURNAL_ACTIONS row.
    f.dm->Journal("before the backup", "Список", "+");

    f.dm->DoBackup();

    // Lists the Velm_ files in name order. The new copy is the one that does not start with
    // "Velm_0601".
    QStringList files = QDir(backupDir).entryList({"Velm_*"}, QDir::Files, QDir::Name);
    QStringList created;
    for (const QString &file : files)
        if (!file.startsWith("Velm_0601"))
            created << file;
    files.removeIf([](const QString &file) { return !file.startsWith("Velm_0601"); });
    EXPECT_EQ(files, c.left);
    EXPECT_TRUE(QFile::exists(backupDir + "/other.txt"));
    ASSERT_EQ(created.size(), c.created ? 1 : 0);
    if (!c.created)
        return;
    // The new copy is named Velm_ followed by six digits, an underscore, six more digits and .gdb.
    EXPECT_TRUE(QRegularExpression("^Velm_\\d{6}_\\d{6}\\.gdb$").match(created[0]).hasMatch())
            << created[0].toStdString();
    // The copy is a database holding the committed rows.
    fb::Database copy;
    fb::ConnectParams params;
    params.databaseName = backupDir + "/" + created[0];
    params.userName = "SYSDBA";
    copy.connect(params);
    fb::Transaction tr(copy);
    // One row: the action written before the backup.
    EXPECT_EQ(fb::Query::scalar(tr, "select count(*) from JOURNAL_ACTIONS").toInt(), 1);
    tr.commit();
    copy.disconnect();
}

// With a count of 3 and five old files, the two newest stay and the new copy makes three. An empty
// count or a non-number means 5, so four old files stay beside the copy, or both stay when there
// were only two. A count of 0 deletes nothing and creates no copy.
INSTANTIATE_TEST_SUITE_P(
        Cases,
        BackupTest,
        ::testing::Values(BackupCase{"ThreeOfFive",
                                     "3",
                                     5,
                                     {"Velm_060104_120000.gdb", "Velm_060105_120000.gdb"},
                                     true},
                          BackupCase{"NoCountMeansFive",
                                     "",
                                     5,
                                     {"Velm_060102_120000.gdb",
                                      "Velm_060103_120000.gdb",
                                      "Velm_060104_120000.gdb",
                                      "Velm_060105_120000.gdb"},
                                     true},
                          BackupCase{"NotANumberMeansFive",
                                     "many",
                                     2,
                                     {"Velm_060101_120000.gdb", "Velm_060102_120000.gdb"},
                                     true},
                          BackupCase{"ZeroDoesNothing",
                                     "0",
                                     2,
                                     {"Velm_060101_120000.gdb", "Velm_060102_120000.gdb"},
                                     false}),
        [](const auto &info) { return std::string(info.param.name); });

TEST_F(TDMTest, BackupOfAServerDatabaseIsRefused)
{
    // An empty server name means the database is not opened in personal mode.
    f.SetReg("ServerName", "");
    f.SetReg("BackupPath", f.dir.filePath("backup"));
    ASSERT_TRUE(f.dm->Login("IVANOV", "secret", false));
    EXPECT_THROW(f.dm->DoBackup(), LxError);
    // The refused backup leaves the backup folder empty.
    EXPECT_TRUE(QDir(f.dir.filePath("backup")).isEmpty());
}

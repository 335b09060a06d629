/*
 * Fixture for host tests run through the real application. TestLog points the process log at a
 * temporary file at info level and restores the earlier level when it ends. RegisterFixture builds
 * a personal installation from the source tree's options, a SYSDBA user row and five students in
 * SetUp; a test then calls start or startAs before it uses m_window, and TearDown unprepares the
 * application whether or not it was prepared.
 */
#include "pluginfixture.h"

#include "fmstudentlist.h"

#include <lxlib/lxlog.h>
#include <velmdm/security.h>
#include <velmdm/tdm.h>
#include <velmdm/xmlsecurity.h>
#include <velmfb/dataset.h>

#include <QDir>
#include <QFile>

// The level in force is saved before the constructor body lowers the threshold.
TestLog::TestLog()
    : m_previousLevel(DebugLevel)
{
    SetLogFileName(QDir(m_dir.path()).filePath("test.log"));
    DebugLevel = elInfo;
}

TestLog::~TestLog()
{
    DebugLevel = m_previousLevel;
    // Clears the log file name set by the constructor.
    SetLogFileName(QString());
}

QString TestLog::Text() const
{
    QFile file(QDir(m_dir.path()).filePath("test.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList TestLog::Lines(const QString &containing) const
{
    QStringList lines;
    // Log lines are split on CRLF only; with an empty text to look for, every non-empty line is
    // returned.
    for (const QString &line : Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (line.contains(containing))
            lines << line;
    return lines;
}

void RegisterFixture::SetUp()
{
    // The members are built before SetUp, so the copied database and the options folder already
    // exist here.
    m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
    // ASSERT_TRUE inside the loop ends SetUp at the first file that fails to copy.
    for (const char *file : {"fields.xml", "DefaultSettings.xml", "ColorSettings.xml"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/") + file,
                                m_options.filePath(file)));
    // The menu file exists only when it was built, so it is copied when present and its absence is
    // not a failure.
    const QString menu = QStringLiteral(VELMOR_BIN_DIR "/../options/userinterface.cml");
    if (QFile::exists(menu))
        QFile::copy(menu, m_options.filePath("userinterface.cml"));
    m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) values "
             "(1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"); // Base64 of "masterkey"
    const char *names[] = {"Андреев", "Борисов", "Васильев", "Григорьев", "Дмитриев"};
    // Ids run from 101 for i = 0 up to 105, paired with the names in the order listed.
    for (int i = 0; i < 5; ++i)
        m_db.run(QStringLiteral("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER) "
                                "values (%1, '%2', '21', 'SYSDBA')")
                         .arg(101 + i)
                         .arg(QString::fromUtf8(names[i])));
}

void RegisterFixture::TearDown()
{
    m_application.Unprepare();
}

void RegisterFixture::start()
{
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_NO_FATAL_FAILURE(prepare());
}

void RegisterFixture::login()
{
    // Any error box turns into a test failure, and a login dialog answers false at once, so a
    // failed login never waits for input.
    TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
    TDM::SetLoginDialog([](QString &, QString &) { return false; });
    ASSERT_TRUE(m_application.Login("SYSDBA", "masterkey", false));
}

void RegisterFixture::installRights()
{
    QFile source(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/rights.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cml(m_options.filePath("rights.cml"));
    ASSERT_TRUE(cml.open(QIODevice::WriteOnly));
    // The rights text is encoded with DefinitionFileKey and followed by CRLF before it is written
    // as rights.cml.
    cml.write(EncodeString(source.readAll(), DefinitionFileKey) + "\r\n");
}

void RegisterFixture::addOperator()
{
    sql(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, FIO, PASSWD) values "
                       "(11, 'PETROV', 'U', 'Петров П. П.', 'cGV0cm92')")); // Base64 of "petrov"
    sql(QStringLiteral("grant VELMOR_OPERATOR to PETROV"));
}

void RegisterFixture::addOperatorGroup(const QString &groupRights)
{
    // The group row has UGID 10; the next insert puts user 11 into it, and the row for user 11
    // itself comes from addOperator, not from here.
    sql(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
                       "values (10, 'Деканаты', 'G', 'Деканаты факультетов', '%1')")
                .arg(groupRights));
    sql(QStringLiteral("insert into SEC_USERSTOGROUPS (USERID, GROUPID) values (11, 10)"));
}

void RegisterFixture::startAs(const QString &user, const QString &groupRights)
{
    // Any name other than "SYSDBA" takes the operator path, with the operator's group and
    // password.
    if (user == QLatin1String("SYSDBA")) {
        ASSERT_NO_FATAL_FAILURE(login());
    } else {
        addOperatorGroup(groupRights);
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        ASSERT_TRUE(m_application.Login(user, QStringLiteral("petrov"), false));
    }
    ASSERT_NO_FATAL_FAILURE(prepare());
}

MsgButton RegisterFixture::answer(const QString &text)
{
    // The question is recorded even when DefaultAnswer is returned because Answers is empty.
    Questions << text;
    if (Answers.empty())
        return DefaultAnswer;
    const MsgButton button = Answers.front();
    Answers.pop_front();
    return button;
}

void RegisterFixture::prepare()
{
    // The hooks are in force before Prepare, so any settings message raised during preparation
    // goes through them.
    m_application.SetSettingsHooks(QuietSettingsHooks());
    m_application.Prepare();
    m_window = m_application.MainWindow();
    ASSERT_NE(m_window, nullptr);
    ASSERT_TRUE(m_window->Students()->isOpen());
}

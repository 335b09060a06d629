/*
 * Sets up the record card tests on top of the register fixture. SetUp writes an encoded rights
 * definition into the options folder and seeds three disciplines and one user account. start then
 * logs in either through the base fixture (SYSDBA) or as that user inside a group carrying the
 * rights under test, and builds the card. The card's question, confirmation, notice and error
 * callbacks are routed into Questions, Answers and Errors. The other helpers select register rows,
 * seed plans and read single values back, each going straight to the database or the register
 * widgets.
 */
#include "markbookfixture.h"

#include "fmstudentlist.h"
#include "studentgrid.h"

#include <velmdm/security.h>
#include <velmdm/tdm.h>
#include <velmdm/xmlsecurity.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFile>
#include <QItemSelectionModel>

void MarkBookFixture::SetUp()
{
    // The base setup runs before anything here writes to m_options or the database.
    RegisterFixture::SetUp();
    QFile source(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/rights.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cml(m_options.filePath("rights.cml"));
    ASSERT_TRUE(cml.open(QIODevice::WriteOnly));
    // The card reads its rights definition from rights.cml, so the source XML is stored encoded
    // with DefinitionFileKey and ended with CRLF.
    cml.write(EncodeString(source.readAll(), DefinitionFileKey) + "\r\n");
    cml.close();
    // Disciplines 1 and 2 get type 'Н' and discipline 3 gets 'П'; all three are marked in use.
    sql(QStringLiteral("insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, "
                       "USE) values (1, 'Анатомия', 'Н', 1)"));
    sql(QStringLiteral("insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, "
                       "USE) values (2, 'Биохимия', 'Н', 1)"));
    sql(QStringLiteral("insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, "
                       "USE) values (3, 'Сестринская практика', 'П', 1)"));
    // User 11 is the account that start later puts into group 10.
    sql(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, FIO, PASSWD) values "
                       "(11, 'PETROV', 'U', 'Петров П. П.', 'cGV0cm92')"));
    sql(QStringLiteral("grant VELMOR_OPERATOR to PETROV"));
}

void MarkBookFixture::TearDown()
{
    // The card was built with &m_application, so it is destroyed before the base teardown takes
    // the host down.
    m_card.reset();
    RegisterFixture::TearDown();
}

void MarkBookFixture::start(const QString &user, const QString &groupRights)
{
    if (user != QLatin1String("SYSDBA")) {
        // The rights text goes into the group's RIGHTS column as given; tests pass CRLF-separated
        // "Name=1" lines.
        sql(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
                           "values (10, 'Деканаты', 'G', 'Деканаты факультетов', '%1')")
                    .arg(groupRights));
        sql(QStringLiteral("insert into SEC_USERSTOGROUPS (USERID, GROUPID) values (11, 10)"));
        // Every student row gets PETROV as owner.
        sql(QStringLiteral("update STUDENTS set OWNER = 'PETROV'"));
        // Any error box becomes a test failure, and the login dialog is refused, so a bad login
        // makes Login return false instead of waiting.
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        ASSERT_TRUE(m_application.Login(user, QStringLiteral("petrov"), false));
        ASSERT_NO_FATAL_FAILURE(prepare());
    } else {
        ASSERT_NO_FATAL_FAILURE(RegisterFixture::start());
    }
    m_card = std::make_unique<TMarkBook>(&m_application);
    // Each question is logged, then answered from the front of Answers, or with DefaultAnswer once
    // Answers is empty. For example, with Answers {No} the first question gets No and the second
    // gets Yes.
    const auto answer = [this](const QString &text) {
        Questions << text;
        if (Answers.empty())
            return DefaultAnswer;
        const MsgButton button = Answers.front();
        Answers.pop_front();
        return button;
    };
    // A confirmation counts as accepted only when the answer is Yes.
    m_card->Confirm = [answer](const QString &text) { return answer(text) == MsgButton::Yes; };
    m_card->Ask = [answer](const QString &text, bool) { return answer(text); };
    // Notices and errors both go to Errors, so a test cannot tell them apart.
    m_card->Inform = [this](const QString &text) { Errors << text; };
    m_card->ShowError = [this](const QString &message) { Errors << message; };
}

void MarkBookFixture::mark(const QList<int> &rows)
{
    // Rows are added to whatever is already selected, a whole row at a time; nothing is cleared
    // first.
    QItemSelectionModel *selection = m_window->Grid()->selectionModel();
    for (int row : rows)
        selection->select(m_window->Grid()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MarkBookFixture::moveTo(int row)
{
    m_window->Students()->setCurrentRow(row);
}

void MarkBookFixture::plan(
        qint64 student, int semester, const QStringList &lines, int markSystem, int year)
{
    sql(QStringLiteral("insert into STUDENTPLAN (STUDENTID, EDUYEAR, SEMESTER, MARKSYSTEM) "
                       "values (%1, %2, %3, %4)")
                .arg(student)
                .arg(year)
                .arg(semester)
                .arg(markSystem));
    // NUMORDER counts from 1 in the order of the lines.
    int number = 0;
    for (const QString &line : lines) {
        // Missing parts become empty strings, and hours default to "0". For example, "1:Н:Э"
        // becomes discipline 1, type Н, form Э and 0 hours. PLANID is year*100+semester, so 2020
        // and semester 1 give 202001.
        const QStringList parts = line.split(QLatin1Char(':'));
        sql(QStringLiteral("insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, "
                           "DISCIPLINETYPE, FORMREPORT, ALLHOURS) values (%1, %2, %3, %4, '%5', "
                           "'%6', %7)")
                    .arg(student)
                    .arg(year * 100 + semester)
                    .arg(++number)
                    .arg(parts.value(0), parts.value(1), parts.value(2))
                    .arg(parts.value(3, QStringLiteral("0"))));
    }
}

QVariant MarkBookFixture::scalar(const QString &sql)
{
    // Each read runs in its own transaction and commits it, so it sees what sql() has already
    // committed.
    fb::Transaction transaction(m_db.database());
    const QVariant value = fb::Query::scalar(transaction, sql);
    transaction.commit();
    return value;
}

int MarkBookFixture::journalRows(const QString &action)
{
    // With an empty action every card journal row is counted; otherwise only rows of that
    // ACTIONTYPE (the tests use "+" and "-").
    return scalar(action.isEmpty()
                          ? QStringLiteral("select count(*) from JOURNAL_ACTIONS where MODULENAME "
                                           "= 'Учебная карточка'")
                          : QStringLiteral("select count(*) from JOURNAL_ACTIONS where MODULENAME "
                                           "= 'Учебная карточка' and ACTIONTYPE = '%1'")
                                    .arg(action))
            .toInt();
}

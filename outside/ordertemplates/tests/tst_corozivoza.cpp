/*
 * Drives the template engine end to end on the fixture's database. It checks rendering with and
 * without the dialog, value escaping and protection in the rendered RTF, and refusal of malformed
 * student keys. It also covers large student lists, errors from broken templates and bodies,
 * cancelling from the progress event, required answers, output to a file and a stream, and which
 * of a parameter or a field wins. Most tests load the shared enrolment template and put StudentsID
 * and a department into Params. They then call Run and compare the paragraphs of RichText or the
 * recorded Events.
 */
#include "templatefixture.h"
#include <velmordertemplates/rzdialog.h>

#include <lxlib/lxerror.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmtypelib/ilxparams.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

// Declares two order-level questions: a date that defaults to CurDate and a department lookup
// keyed by DEPARTMENTID. It adds a students question limited to status 6, a constant REASONID and
// two queries. Students reads the chosen students through the %STUDENTS(...)% macro, and Dean
// reads by the lookup key :Department_DEPARTMENTID.
const QString enrolment = QStringLiteral(
        "<Param Name=\"ORDERDATE\" Type=\"date\" Caption=\"Дата\" Default=\"CurDate\" "
        "Scope=\"Order\"/>\n"
        "<Param Name=\"Department\" Type=\"lookup\" Caption=\"Факультет\" Scope=\"Order\"\n"
        "       SQL=\"select DEPARTMENTID, DEPARTMENT from GUIDE_DEPARTMENT order by "
        "DEPARTMENTID\"\n"
        "       KeyColumn=\"DEPARTMENTID\"/>\n"
        "<Param Name=\"StudentsID\" Type=\"students\" Caption=\"Студенты\" Condition=\"S.STATUSID "
        "= 6\"/>\n"
        "<Set Name=\"REASONID\" Value=\"1\"/>\n"
        "<Query Name=\"Students\" SQL=\"select S.FIO from STUDENTS S where %STUDENTS(S.STUDENTID)% "
        "order by S.STUDENTID\"/>\n"
        "<Query Name=\"Dean\" SQL=\"select DEAN from GUIDE_DEPARTMENT where DEPARTMENTID = "
        ":Department_DEPARTMENTID\"/>");

// The [[for Students]] and [[end]] markers stand alone in their paragraphs and go away with them,
// so the output is the heading, one line per student, then the closing line.
const QStringList enrolmentBody{
        QStringLiteral("Зачислить на [[Department]] с [[ORDERDATE]]:"),
        QStringLiteral("[[for Students]]"),
        QStringLiteral("[[RowNo]]. [[FIO]]"),
        QStringLiteral("[[end]]"),
        QStringLiteral("Основание: [[edit]]заявления[[/edit]]. Декан [[DEAN]]"),
};

} // namespace

TEST_F(TemplateFixture, RendersParametersRowsAndLookupsWithoutTheDialog)
{
    // Loading a lookup parameter also makes its key name, Department_DEPARTMENTID, a parameter.
    m_engine->LoadFromFile(writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody));
    EXPECT_TRUE(m_engine->HasParam(QStringLiteral("Department_DEPARTMENTID")));
    // Keys 2,1,4 are given. Student 4 has status 1, so the condition drops it, and the query's
    // ORDER BY lists student 1 before 2.
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("2,1,4"));
    m_engine->Params().SetValue(QStringLiteral("Department_DEPARTMENTID"), QStringLiteral("1"));
    // Run(false) renders straight from Params without showing the dialog.
    ASSERT_TRUE(m_engine->Run(false));

    EXPECT_EQ(paragraphs(m_engine->RichText()),
              (QStringList{QStringLiteral("Зачислить на Лечебный факультет с 01.09.2026:"),
                           QStringLiteral("1. Андреев Андрей Андреевич"),
                           QStringLiteral("2. Борисова Бэлла Борисовна"),
                           QStringLiteral("Основание: заявления. Декан Петров П. П.")}));
    ILxParams &params = m_engine->Params();
    // StudentsID is rewritten to the keys that were kept, in their given order 2,1, while the body
    // follows the query's order.
    EXPECT_EQ(params.Value(QStringLiteral("StudentsID")).toString(), QStringLiteral("2,1"));
    // The lookup's text parameter is filled from its key: key 1 gives that row's DEPARTMENT.
    EXPECT_EQ(params.Value(QStringLiteral("Department")).toString(),
              QStringLiteral("Лечебный факультет"));
    EXPECT_EQ(params.Value(QStringLiteral("Department_DEPARTMENTID")).toInt(), 1);
    EXPECT_EQ(params.Value(QStringLiteral("ORDERDATE")).toDate(), QDate(2026, 9, 1));
    EXPECT_EQ(params.Value(QStringLiteral("REASONID")).toInt(), 1);
    // Student 4 is no applicant: left out and named.
    EXPECT_EQ(m_engine->ExcludedStudents(),
              QStringList{QStringLiteral("Григорьев Григорий Григорьевич")});
    // A student left out is also reported through event 204 as a warning carrying the name.
    EXPECT_TRUE(Events.contains(QStringLiteral(
            "204(Warning,Не подходит для раздела: Григорьев Григорий Григорьевич)")));
    // The order-level answers reach the order's parameters.
    EXPECT_EQ(m_orderParams.params().Value(QStringLiteral("Department_DEPARTMENTID")).toInt(), 1);
    EXPECT_EQ(m_orderParams.params().Value(QStringLiteral("ORDERDATE")).toDate(),
              QDate(2026, 9, 1));
    // A successful run starts with 202(5) and ends with 203(1); the failing and cancelled runs
    // below end with 203(0).
    EXPECT_EQ(Events.first(), QStringLiteral("202(5)"));
    EXPECT_EQ(Events.last(), QStringLiteral("203(1)"));
    // The argument list 2,2,&cancel shows a progress event with its cancel flag as the third
    // argument.
    EXPECT_TRUE(Events.contains(QStringLiteral("201(2,2,&cancel)")));
}

TEST_F(TemplateFixture, ValuesGoInAsTextAndOnlyEditablePartsStayOpen)
{
    m_engine->LoadFromFile(writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody));
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("3"));
    // Only Department is set here, not its key, and the run still renders all three paragraphs.
    m_engine->Params().SetValue(QStringLiteral("Department"), QStringLiteral("2"));
    ASSERT_TRUE(m_engine->Run(false));
    const QStringList text = paragraphs(m_engine->RichText());
    ASSERT_EQ(text.size(), 3);
    // Braces and a backslash from the database come out literally, so the value went in as text
    // and was escaped in the RTF.
    EXPECT_EQ(text[1], QStringLiteral("1. Васильев {Вася} \\ Васильевич"));

    QTextDocument doc;
    ASSERT_TRUE(rtf::Reader().read(m_engine->RichText(), &doc));
    const QString plain = doc.toPlainText();
    // open is the editable word's position in the plain text. Its 9 characters must be open to
    // editing, while the document start and the text two characters before the word stay
    // protected.
    const int open = int(plain.indexOf(QStringLiteral("заявления")));
    ASSERT_GE(open, 0);
    EXPECT_FALSE(rtf::Protection::anyProtected(&doc, open, open + 9));
    EXPECT_TRUE(rtf::Protection::isProtectedAt(&doc, 0));
    EXPECT_TRUE(rtf::Protection::isProtectedAt(&doc, open - 2));
}

TEST_F(TemplateFixture, APlaceholderInAValueIsNotExpandedAgain)
{
    // A value that looks like markers must come out verbatim, because inserted text is not scanned
    // again.
    m_db.run(QStringLiteral(
            "update STUDENTS set FIO = '[[ORDERDATE]] [[for X]]' where STUDENTID = 1"));
    m_engine->LoadFromFile(writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody));
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("1"));
    m_engine->Params().SetValue(QStringLiteral("Department"), QStringLiteral("1"));
    ASSERT_TRUE(m_engine->Run(false));
    EXPECT_EQ(paragraphs(m_engine->RichText()).value(1),
              QStringLiteral("1. [[ORDERDATE]] [[for X]]"));
}

TEST_F(TemplateFixture, StudentKeysCarryingSqlAreRefusedBeforeAnyQuery)
{
    m_engine->LoadFromFile(writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody));
    // A key list carrying SQL must raise an LxError that quotes it before any query runs. RichText
    // then stays empty and the run ends with 203(0).
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("1) or (1=1"));
    try {
        m_engine->Run(false);
        FAIL();
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("1) or (1=1")))
                << error.message().toStdString();
    }
    EXPECT_EQ(Events.last(), QStringLiteral("203(0)"));
    EXPECT_TRUE(m_engine->RichText().isEmpty());
}

TEST_F(TemplateFixture, ManyStudentsAreReadInPiecesTheEngineAccepts)
{
    QString keys;
    {
        fb::Transaction tran(m_db.database());
        fb::Query insert(
                tran, QStringLiteral("insert into STUDENTS values (:ID, 'Студент', 'М', 6, 1, 1)"));
        // Inserts 1600 keys, 100 to 1699, each with status 6 in department 1, and joins them with
        // a trailing comma. The expected count is those 1600 rows plus the heading and closing
        // paragraphs.
        for (int id = 100; id < 1700; ++id) {
            insert.setParam(QStringLiteral("ID"), id);
            insert.execute();
            keys += QString::number(id) + QLatin1Char(',');
        }
        tran.commit();
    }
    m_engine->LoadFromFile(writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody));
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), keys);
    m_engine->Params().SetValue(QStringLiteral("Department"), QStringLiteral("1"));
    ASSERT_TRUE(m_engine->Run(false));
    EXPECT_EQ(paragraphs(m_engine->RichText()).size(), 1600 + 2);
}

TEST_F(TemplateFixture, BrokenTemplatesNameTheFileAndLine)
{
    struct Case
    {
        const char *what;
        QString xml;
        QString expected;
    };
    const QList<Case> cases{
            {"not XML", QStringLiteral("<Param Name=\"A\""), QStringLiteral("broken.rzt:4")},
            {"unknown element",
             QStringLiteral("<Param Name=\"A\"/>\n<Paramm Name=\"B\"/>"),
             QStringLiteral("broken.rzt:4: неизвестный элемент <Paramm>")},
            {"unknown type",
             QStringLiteral("<Param Name=\"A\" Type=\"colour\"/>"),
             QStringLiteral("broken.rzt:3: неизвестный тип")},
            {"lookup without key",
             QStringLiteral(
                     "<Param Name=\"A\" Type=\"lookup\" SQL=\"select 1 from RDB$DATABASE\"/>"),
             QStringLiteral("broken.rzt:3: справочник")},
            {"bad name",
             QStringLiteral("<Param Name=\"1A\"/>"),
             QStringLiteral("broken.rzt:3: неверное имя")},
    };
    for (const Case &c : cases) {
        try {
            m_engine->LoadFromFile(
                    writeTemplate(QStringLiteral("broken"), c.xml, {QStringLiteral("x")}));
            ADD_FAILURE() << c.what;
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains(c.expected))
                    << c.what << ": " << error.message().toStdString();
        }
    }
    try {
        // Even a file that cannot be opened must be named in the error.
        m_engine->LoadFromFile(m_dir.filePath(QStringLiteral("missing.rzt")));
        FAIL();
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("missing.rzt")));
    }
}

TEST_F(TemplateFixture, BrokenBodiesAndQueriesNameTheTemplate)
{
    struct Case
    {
        const char *what;
        QString xml;
        QStringList body;
        QString expected;
    };
    // Each case loads without error and fails only in Run, and the message must name bad.rzt
    // whether it comes from a query, the body's markers or an expression.
    const QList<Case> cases{
            {"failing query",
             QStringLiteral("<Query Name=\"Q\" SQL=\"select NOSUCH from STUDENTS\"/>"),
             {QStringLiteral("[[for Q]]x[[end]]")},
             QStringLiteral("bad.rzt:3, запрос \"Q\"")},
            {"unclosed for",
             {},
             {QStringLiteral("[[for Q]] x")},
             QStringLiteral("[[for]] без [[end]]")},
            {"unknown query",
             {},
             {QStringLiteral("[[for Q]] x [[end]]")},
             QStringLiteral("нет такого запроса")},
            {"bad expression",
             {},
             {QStringLiteral("[[1 +* 2]]")},
             QStringLiteral("выражение \"1 +* 2\" неверно")},
            {"unknown name", {}, {QStringLiteral("[[NoSuchName]]")}, QStringLiteral("NoSuchName")},
    };
    for (const Case &c : cases) {
        m_engine->LoadFromFile(writeTemplate(QStringLiteral("bad"), c.xml, c.body));
        try {
            m_engine->Run(false);
            ADD_FAILURE() << c.what;
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains(c.expected))
                    << c.what << ": " << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("bad.rzt"))) << c.what;
        }
    }
}

TEST_F(TemplateFixture, StopInTheProgressEventEndsTheRunUncompleted)
{
    m_engine->LoadFromFile(writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody));
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("1,2,3"));
    m_engine->Params().SetValue(QStringLiteral("Department"), QStringLiteral("1"));
    // Cancelling at position 2 of three students makes Run return false, keeps no text and ends
    // the run with 203(0).
    CancelAt = true;
    CancelPosition = 2;
    EXPECT_FALSE(m_engine->Run(false));
    EXPECT_TRUE(m_engine->RichText().isEmpty());
    EXPECT_EQ(Events.last(), QStringLiteral("203(0)"));
}

TEST_F(TemplateFixture, TheDialogNamesWhomTheConditionLeavesOutAndTakesTheAnswers)
{
    const QString file = writeTemplate(QStringLiteral("enrol"), enrolment, enrolmentBody);
    m_engine->LoadFromFile(file);
    // With PersonalSettings on, the second run below must start from the answers given in the
    // first.
    m_engine->DialogSettings().insert(QStringLiteral("PersonalSettings"), true);
    m_engine->DialogSettings().insert(QStringLiteral("Title"),
                                      QStringLiteral("Раздел \"Зачисление\""));
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("1,2,5"));
    // ExecDialog stands in for showing the dialog: it receives the built dialog and returns
    // whether it was accepted. Student 5 fails the condition and is named in LeftOut, so only
    // students 1 and 2 are listed, and unchecking the first leaves key 2.
    m_engine->ExecDialog = [](TRzDialog &dialog) {
        EXPECT_TRUE(dialog.LeftOut()->toPlainText().contains(
                QStringLiteral("Дмитриева Дарья Дмитриевна")));
        EXPECT_EQ(dialog.Students()->count(), 2);
        dialog.Students()->item(0)->setCheckState(Qt::Unchecked);
        // Index 1 is the second department, because the lookup SQL orders by DEPARTMENTID; it
        // gives key 2.
        static_cast<QComboBox *>(dialog.Editor(QStringLiteral("Department")))->setCurrentIndex(1);
        static_cast<QDateEdit *>(dialog.Editor(QStringLiteral("ORDERDATE")))
                ->setDate(QDate(2026, 8, 30));
        return true;
    };
    ASSERT_TRUE(m_engine->Run(true));
    // Only the checked student remains in StudentsID, and the combo's choice sets the lookup key.
    EXPECT_EQ(m_engine->Params().Value(QStringLiteral("StudentsID")).toString(),
              QStringLiteral("2"));
    EXPECT_EQ(m_engine->Params().Value(QStringLiteral("Department_DEPARTMENTID")).toInt(), 2);

    // The next run starts from this user's last answers; a cancelled one makes nothing.
    m_engine->LoadFromFile(file);
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("1"));
    m_engine->ExecDialog = [](TRzDialog &dialog) {
        EXPECT_EQ(static_cast<QComboBox *>(dialog.Editor(QStringLiteral("Department")))
                          ->currentData()
                          .toInt(),
                  2);
        EXPECT_EQ(static_cast<QDateEdit *>(dialog.Editor(QStringLiteral("ORDERDATE")))->date(),
                  QDate(2026, 8, 30));
        return false;
    };
    // A dialog returning false cancels the run: Run returns false and no text is made.
    EXPECT_FALSE(m_engine->Run(true));
    EXPECT_TRUE(m_engine->RichText().isEmpty());
}

TEST_F(TemplateFixture, TheDialogKeepsARequiredQuestionOpen)
{
    m_engine->LoadFromFile(writeTemplate(
            QStringLiteral("req"),
            QStringLiteral(
                    "<Param Name=\"NUM\" Type=\"number\" Required=\"1\" Caption=\"Число\"/>"),
            {QStringLiteral("[[NUM]]")}));
    QStringList warnings;
    m_engine->ExecDialog = [&](TRzDialog &dialog) {
        // Warn is replaced so that refusals from accept are counted instead of shown. The empty
        // required number and the text abc each give one warning, and 42 is then accepted.
        dialog.Warn = [&](const QString &text) { warnings << text; };
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        static_cast<QLineEdit *>(dialog.Editor(QStringLiteral("NUM")))
                ->setText(QStringLiteral("abc"));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        static_cast<QLineEdit *>(dialog.Editor(QStringLiteral("NUM")))
                ->setText(QStringLiteral("42"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    ASSERT_TRUE(m_engine->Run(true));
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(paragraphs(m_engine->RichText()), QStringList{QStringLiteral("42")});
}

TEST_F(TemplateFixture, TheResultGoesToTheOutputFileAndAStream)
{
    m_engine->LoadFromFile(
            writeTemplate(QStringLiteral("plain"), {}, {QStringLiteral("[['a' + 'b']]")}));
    // With OutputFileName set, Run writes to that file the same bytes that RichText returns.
    m_engine->OutputFileName = m_dir.filePath(QStringLiteral("out.rtf"));
    ASSERT_TRUE(m_engine->Run(false));
    QFile out(m_engine->OutputFileName);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), m_engine->RichText());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // SaveToStream writes the result to any QIODevice; here the string concatenation renders as
    // ab.
    m_engine->SaveToStream(buffer);
    EXPECT_EQ(paragraphs(buffer.data()), QStringList{QStringLiteral("ab")});
}

TEST_F(TemplateFixture, ParametersWinOverFieldsOfTheSameNameOutsideRepeatedParts)
{
    m_engine->LoadFromFile(writeTemplate(
            QStringLiteral("course"),
            QStringLiteral("<Param Name=\"COURSE\" Type=\"number\"/>\n"
                           "<Param Name=\"StudentsID\" Type=\"students\"/>\n"
                           "<Query Name=\"Students\" SQL=\"select COURSE from STUDENTS S where "
                           "%STUDENTS(S.STUDENTID)% order by STUDENTID\"/>"),
            {QStringLiteral("на [[COURSE]] курс:"),
             QStringLiteral("[[for Students]]"),
             QStringLiteral("с [[COURSE]]"),
             QStringLiteral("[[end]]"),
             QStringLiteral("итого: [[COURSE]]")}));
    // The COURSE parameter is 4, and students 4 and 5 have courses 2 and 3. Inside the loop each
    // row's field wins. Outside it the parameter wins over the first row's COURSE, which is also
    // in scope there.
    m_engine->Params().SetValue(QStringLiteral("COURSE"), 4);
    m_engine->Params().SetValue(QStringLiteral("StudentsID"), QStringLiteral("4,5"));
    ASSERT_TRUE(m_engine->Run(false));
    EXPECT_EQ(paragraphs(m_engine->RichText()),
              (QStringList{QStringLiteral("на 4 курс:"),
                           QStringLiteral("с 2"),
                           QStringLiteral("с 3"),
                           QStringLiteral("итого: 4")}));
}

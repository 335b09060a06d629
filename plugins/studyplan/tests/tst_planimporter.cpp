/*
 * Tests TPlanImporter and its window TfmPlanImport against XML files from the test data directory.
 * The importer reports each step through its Log callback with a kind (error, separator or plain
 * text) and asks through Confirm. Run returns whether any curriculum was stored, and the counts of
 * errors, stored curricula and lines are read afterwards. The table test runs every file against
 * one database, so its final queries check the curricula accumulated by the successful files. The
 * other tests check that the window can run again, how it colours its log, and that without the
 * import right nothing is stored.
 */
#include "fmplanimport.h"
#include "planimporter.h"
#include "studyplanfixture.h"

#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

class PlanImportTest : public StudyPlanFixture
{
protected:
    void SetUp() override
    {
        StudyPlanFixture::SetUp();
        sql("insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(6, 'Анатомия \"нормальная\"', 'Н', 1)");
    }
    static QString fixture(const char *name)
    {
        // VELMOR_TEST_DATA is a string literal joined to "/fixtures/" at compile time.
        return QStringLiteral(VELMOR_TEST_DATA "/fixtures/") + QString::fromLatin1(name);
    }
    int count(const char *table)
    {
        // The table name is put straight into the SQL, so only the fixed names below are passed.
        return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }
};

TEST_F(PlanImportTest, TheFixturesAsOneTable)
{
    // PETROV gets the view and edit rights, so the refusals below come from the files, not from
    // rights.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanEdit=1"));
    // answer is what Confirm returns. errors is the expected ErrorCount. logged holds lines the
    // log must contain. plans and lines are the expected growth of EPTITLE and EPDISCIPLINE, with
    // lines defaulting to 0.
    struct Case
    {
        const char *file;
        bool answer;
        int errors;
        QStringList logged; // lines the log must hold
        int plans;          // curricula stored
        int lines = 0;      // and their lines
    };
    // Only the first three files store anything: the cp1251 and UTF-8 files each store two
    // curricula of 2026 with four lines, and two-plans-of-ten stores two curricula with twenty
    // lines. Every other case must leave the tables unchanged.
    const Case cases[] = {
            {"plans-cp1251.xml",
             true,
             0,
             {"-> План: cпец.: Лечебное дело, уч. год: 2026, cем.: 1",
              "-> Дисциплина: Анатомия",
              "Импортировано планов: 2",
              "Импортировано дисциплин: 4",
              "Импорт завершен успешно."},
             2,
             4},
            {"plans-utf8.xml", true, 0, {"Импортировано дисциплин: 4"}, 2, 4},
            {"two-plans-of-ten.xml",
             true,
             0,
             {"Импортировано планов: 2", "Импортировано дисциплин: 20"},
             2,
             20},
            {"plans-undeclared.xml", false, 0, {"Импорт отменен."}, 0},
            {"version-1.1.xml", true, 1, {"Ошибка. Ожидалась версия пакета: 1.0 найдено: 1.1"}, 0},
            {"plan-without-disciplines.xml",
             true,
             1,
             {"Ошибка. Не найден раздел: disciplines", "Найдено ошибок: 1"},
             0},
            {"practice-without-weeks.xml", true, 1, {"Ошибка. Элемент: pweeks не найден."}, 0},
            {"not-integers.xml",
             true,
             2,
             {"Ошибка. Ожидалось целочисленное значение. Элемент: eduyear. Найдено: 2026г",
              "Ошибка. Ожидалось целочисленное значение. Элемент: stream. Найдено: -1"},
             0},
            {"quoted-name.xml",
             true,
             1,
             {"-> Дисциплина: Анатомия \"нормальная\"",
              "Ошибка. В справочнике: GUIDE_DISCIPLINE не найдено значение: Химия' or '1'='1"},
             0},
            {"values-the-schema-refuses.xml",
             true,
             5,
             {"Ошибка. В справочнике: GUIDE_EDUYEAR не найдено значение: 2040",
              "Ошибка. Значение вне допустимых пределов (1..12). Элемент: semester. Найдено: 13",
              "Ошибка. Система оценивания должна быть 5 или 12. Найдено: 10",
              "Ошибка. Значение вне допустимых пределов (0..32767). Элемент: hours_aud_lect. "
              "Найдено: -36"},
             0},
            {"unknown-names.xml",
             true,
             4,
             {"Ошибка. В справочнике: GUIDE_SPECIALITY не найдено значение: Ветеринария",
              "Ошибка. В справочнике: GUIDE_FORMREPORT не найдено значение: Коллоквиум"},
             0},
            {"not-well-formed.xml", true, 0, {"Ошибка импорта:"}, 0},
            {"without-root.xml", true, 1, {"Ошибка. Не найден раздел: plans"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Counted before each case, so every case checks only its own increase.
        const int before = count("EPTITLE");
        const int lines = count("EPDISCIPLINE");
        TPlanImporter importer;
        QStringList log;
        importer.Log = [&](TPlanImporter::LogKind kind, const QString &text) {
            // Error lines get "! ", so the check below accepts an expected line with or without
            // it. log.filter also accepts an expected line found inside a longer one.
            log << (kind == TPlanImporter::LogKind::Error ? "! " : "") + text;
        };
        importer.Confirm = [&](const QString &) { return c.answer; };
        // Run must return true exactly for the cases that store curricula.
        EXPECT_EQ(importer.Run(fixture(c.file)), c.plans > 0);
        EXPECT_EQ(importer.ErrorCount(), c.errors) << log.join('\n').toStdString();
        for (const QString &line : c.logged)
            EXPECT_TRUE(log.contains(line) || log.contains("! " + line)
                        || log.filter(line).size() > 0)
                    << line.toStdString() << "\n"
                    << log.join('\n').toStdString();
        EXPECT_EQ(count("EPTITLE") - before, c.plans);
        EXPECT_EQ(count("EPDISCIPLINE") - lines, c.lines);
        EXPECT_EQ(importer.StoredPlanCount(), c.plans);
        EXPECT_EQ(importer.StoredLineCount(), c.lines);
    }
    // The stored curricula: unconfirmed, defaults for what the file left out, lines in order.
    EXPECT_EQ(scalar("select list(MARKSYSTEM || ':' || coalesce(STREAM, '-') || ':' || "
                     "coalesce(ABOUT, '-') || ':' || coalesce(ORDERNUM, '-'), ' ') from (select * "
                     "from EPTITLE where EDUYEAR = 2026 order by SEMESTER, EPTITLEID)")
                      .toString(),
              "12:2:заочная:- 12:2:заочная:- 5:-:-:- 5:-:-:-");
    // Each of the two curricula of ten lines numbered 1 to 10.
    EXPECT_EQ(scalar("select count(*) from (select T.EPTITLEID from EPTITLE T join EPDISCIPLINE "
                     "D on D.EPTITLEID = T.EPTITLEID where T.EDUYEAR = 2027 and T.ORDERNUM is "
                     "null group by T.EPTITLEID having count(distinct D.SORTORDER) = 10 and "
                     "min(D.SORTORDER) = 1 and max(D.SORTORDER) = 10)")
                      .toInt(),
              2);
    // Lines of a semester-1 curriculum of 2026 as SORTORDER, form and PWEEKS run together. Only
    // the third line, "3з2", has weeks.
    EXPECT_EQ(scalar("select list(D.SORTORDER || D.FORMREPORT || coalesce(D.PWEEKS, ''), ',') from "
                     "(select first 1 EPTITLEID from EPTITLE where EDUYEAR = 2026 and SEMESTER = "
                     "1) T join EPDISCIPLINE D on D.EPTITLEID = T.EPTITLEID")
                      .toString(),
              "1э,2з,3з2");
}

TEST_F(PlanImportTest, TheWindowRunsAgainAndKeepsWhatWasStored)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanEdit=1"));
    // Confirm always agrees, so only the file decides the outcome.
    TfmPlanImport window;
    window.Importer().Confirm = [](const QString &) { return true; };
    // Start is disabled until a file name is set.
    EXPECT_FALSE(window.StartButton()->isEnabled());
    window.SetFileName(fixture("version-1.1.xml"));
    EXPECT_TRUE(window.StartButton()->isEnabled());
    window.Start();
    EXPECT_TRUE(window.LogView()->toPlainText().contains("найдено: 1.1"));
    EXPECT_FALSE(window.Stored());
    window.SetFileName(fixture("plans-cp1251.xml"));
    // The second run stores and clears the previous run's log, and Start stays enabled for another
    // run.
    window.Start();
    EXPECT_TRUE(window.Stored());
    EXPECT_FALSE(window.LogView()->toPlainText().contains("найдено: 1.1"));
    EXPECT_TRUE(window.StartButton()->isEnabled());
    // 4 is the fixture's two curricula plus the two just stored.
    EXPECT_EQ(count("EPTITLE"), 4);
}

// The whole log of a clean run and of a run with errors, line by line with its kind, and how
// the window shows it: information in blue, errors in red, separators smaller.
TEST_F(PlanImportTest, TheLogLineByLine)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanEdit=1"));
    const QString rule = "--------------------------";
    struct Case
    {
        const char *file;
        QStringList log; // "!" marks an error, "=" a separator
    };
    // For unknown-names.xml an error comes before the line of the item it concerns. The run ends
    // with the error count logged as an error, without the summary or closing separator.
    const Case cases[] = {
            {"plans-undeclared.xml",
             {"Импорт",
              "=" + rule,
              "-> План: cпец.: Лечебное дело, уч. год: 2026, cем.: 1",
              "-> Дисциплина: Анатомия",
              "-> Дисциплина: Биология",
              "-> Дисциплина: Учебная практика",
              "-> План: cпец.: Фармация, уч. год: 2026, cем.: 2",
              "-> Дисциплина: Химия",
              "Импортировано планов: 2",
              "Импортировано дисциплин: 4",
              "=" + rule,
              "Импорт завершен успешно."}},
            {"unknown-names.xml",
             {"Импорт",
              "=" + rule,
              "!Ошибка. В справочнике: GUIDE_SPECIALITY не найдено значение: Ветеринария",
              "-> План: cпец.: Ветеринария, уч. год: 2026, cем.: 1",
              "!Ошибка. В справочнике: GUIDE_DISCIPLINE не найдено значение: Ботаника",
              "!Ошибка. В справочнике: GUIDE_DISCIPLINETYPE не найдено значение: Основная",
              "!Ошибка. В справочнике: GUIDE_FORMREPORT не найдено значение: Коллоквиум",
              "-> Дисциплина: Ботаника",
              "!Найдено ошибок: 4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TPlanImporter importer;
        QStringList log;
        importer.Log = [&](TPlanImporter::LogKind kind, const QString &text) {
            log << (kind == TPlanImporter::LogKind::Error       ? "!"
                    : kind == TPlanImporter::LogKind::Separator ? "="
                                                                : "")
                            + text;
        };
        importer.Confirm = [](const QString &) { return true; };
        // Run's result is ignored here; only the full log, joined line by line, is compared.
        importer.Run(fixture(c.file));
        EXPECT_EQ(log.join('\n').toStdString(), c.log.join('\n').toStdString());
    }

    TfmPlanImport window;
    window.SetFileName(fixture("unknown-names.xml"));
    window.Start();
    const QTextDocument *document = window.LogView()->document();
    // Nine blocks, one for each line of the unknown-names log above.
    ASSERT_EQ(document->blockCount(), 9);
    const auto format = [&](int block) {
        return document->findBlockByNumber(block).begin().fragment().charFormat();
    };
    // Block 0 is the "Импорт" line, block 1 the separator, block 2 the first error and block 3 a
    // plain line.
    EXPECT_EQ(format(0).foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(format(1).fontPointSize(), 9);
    EXPECT_EQ(format(2).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(format(2).fontPointSize(), 10);
    EXPECT_EQ(format(3).foreground().color(), QColor(Qt::blue));
    // The last block shows the error count without the "!" marker the test's own recorder adds.
    EXPECT_EQ(document->lastBlock().text(), "Найдено ошибок: 4");
}

TEST_F(PlanImportTest, WithoutTheRightTheWindowSaysSoAndStoresNothing)
{
    // Only the view right is given. Start then stores nothing, stays enabled, and the log names
    // the action actStudyPlansImport.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1"));
    TfmPlanImport window;
    window.Importer().Confirm = [](const QString &) { return true; };
    window.SetFileName(fixture("plans-utf8.xml"));
    const int before = count("EPTITLE");
    window.Start();
    EXPECT_FALSE(window.Stored());
    EXPECT_TRUE(window.StartButton()->isEnabled());
    EXPECT_TRUE(window.LogView()->toPlainText().contains("actStudyPlansImport"));
    EXPECT_EQ(count("EPTITLE"), before);
}

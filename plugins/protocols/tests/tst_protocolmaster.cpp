/*
 * Exercises the protocol master without windows. It covers creating relative, absolute, dependent
 * and preliminary protocols, refusing bad arguments and failing scripts, and remembering choices.
 * Each test seeds the fixture database with disciplines, students and sheets, and then starts a
 * session. It then builds a master, runs it through the fixture's create helper and reads the
 * result back with ranking, which lists name:grade in place order, and with thresholds. messageOf
 * turns a thrown error into its text, so refusals can be compared by message.
 */
#include "protocolsfixture.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmtypelib/ivelmdata.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ProtocolMasterTest = ProtocolsFixture;
using R = ProtocolsFixture::Result;

// Returns the text of the std::exception the call throws, or the marker "(no error)" when it
// returns normally, so a test can assert either outcome.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return ErrorMessage(error);
    }
    return QStringLiteral("(no error)");
}

struct Student
{
    const char *fio;
    R result;
};

struct RankingCase
{
    const char *name;
    int rankingType; // 0 relative, 1 absolute by the guide
    // Students may be listed in any order, and the master sorts them, as the N under 10 case
    // shows.
    std::vector<Student> students;
    QStringList expected; // in place order
};

} // namespace

// One discipline per case, its students on one sheet of its one module.
TEST_F(ProtocolMasterTest, RankingFollowsTheRules)
{
    // The FX case shows that failed students stay out of N: only Аа and Бб are ranked, and with
    // two students they get B and D. The threshold case puts scores on the guide's minimums, so
    // 180 gives A, 179 gives B, 164 gives B, 120 gives E and 119 gives FX.
    const RankingCase cases[] = {
            {"ties across a boundary",
             0,
             {{"Аа", {95, 60}},
              {"Бб", {90, 60}},
              {"Вв", {90, 60}},
              {"Гг", {85, 60}},
              {"Дд", {85, 60}},
              {"Ее", {85, 60}},
              {"Жж", {70, 60}},
              {"Зз", {70, 60}},
              {"Ии", {60, 55}},
              {"Кк", {55, 50}}},
             {"Аа:A", "Бб:B", "Вв:B", "Гг:C", "Дд:C", "Ее:C", "Жж:D", "Зз:D", "Ии:D", "Кк:E"}},
            {"N under 10",
             0,
             {{"Вв", {70, 60}}, {"Аа", {90, 60}}, {"Бб", {80, 60}}},
             {"Аа:B", "Бб:C", "Вв:D"}},
            {"all scores equal, names decide the order",
             0,
             {{"вера", {80, 60}}, {"Анна", {80, 60}}, {"борис", {80, 60}}},
             {"Анна:C", "борис:C", "вера:C"}},
            {"FX outside N: a failed test and a named result",
             0,
             {{"Аа", {190, 100}}, {"Бб", {170, 100}}, {"Вв", {150, 45}}, {"Гг", {100, 0, 2}}},
             {"Аа:B", "Бб:D", "Вв:FX", "Гг:FX"}},
            {"a score at a threshold",
             1,
             {{"Аа", {180, 100}},
              {"Бб", {179, 100}},
              {"Вв", {164, 100}},
              {"Гг", {120, 60}},
              {"Дд", {119, 60}}},
             {"Аа:A", "Бб:B", "Вв:B", "Гг:E", "Дд:FX"}},
    };
    // Disciplines start at 701 and students at 5001, with one discipline per case. The second loop
    // resets discipline to 700, so its ++discipline meets the same numbers.
    int discipline = 700;
    qint64 student = 5000;
    for (const RankingCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++discipline;
        const qint64 variant = addDiscipline(discipline);
        std::vector<std::pair<qint64, R>> results;
        for (const Student &s : c.students) {
            addStudent(++student, QString::fromUtf8(s.fio), variant, discipline);
            results.push_back({student, s.result});
        }
        // Sheets take an initializer list: one sheet per student keeps the helper simple.
        for (const auto &r : results)
            addSheet(variant + 1, QDate(2024, 12, 20), {r});
    }
    // All cases are seeded before the single session starts, and each master then ranks only its
    // own discipline.
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    discipline = 700;
    for (const RankingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // master() builds a master for the discipline with the given ranking type, and create runs
        // it to a stored protocol whose id ranking reads.
        auto m = master(++discipline, c.rankingType);
        const QVariant id = create(*m);
        EXPECT_EQ(ranking(id), c.expected);
    }
}

TEST_F(ProtocolMasterTest, RelativeThresholdsAreStoredAndADependentProtocolUsesThem)
{
    const qint64 variant = addDiscipline(801);
    const char *names[] = {"Аа", "Бб", "Вв", "Гг", "Дд", "Ее", "Жж", "Зз", "Ии", "Кк"};
    const int totals[] = {95, 90, 90, 85, 85, 85, 70, 70, 60, 55};
    for (int i = 0; i < 10; ++i) {
        addStudent(6001 + i, QString::fromUtf8(names[i]), variant, 801);
        addSheet(variant + 1, QDate(2024, 12, 20), {{6001 + i, R{totals[i], 50}}});
    }
    // Кк failed first and retakes after the protocol.
    addStudent(6011, QStringLiteral("Лл"), variant, 801);
    addSheet(variant + 1, QDate(2024, 12, 20), {{6011, R{40, 20}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));

    auto parentMaster = master(801);
    const QVariant parent = create(*parentMaster);
    // The stored bands come from the ten ranked scores, each printed with two decimals. A runs
    // from 95.00 up to 200.00, B ends one hundredth under A, and so on down to E.
    EXPECT_EQ(thresholds(parent),
              (QStringList{"A 95.00-200.00",
                           "B 90.00-94.99",
                           "C 85.00-89.99",
                           "D 60.00-84.99",
                           "E 55.00-59.99"}));
    ASSERT_FALSE(ranking(parent).isEmpty());
    EXPECT_EQ(ranking(parent).last(), QStringLiteral("Лл:FX"));
    parentMaster.reset();
    // The parent is confirmed after its master is released. An unconfirmed protocol offers no
    // dependent one in the list.
    confirm(parent);

    addSheet(variant + 1, QDate(2025, 1, 25), {{6011, R{88, 60}}}, true);
    TProtocolMasterArgs args;
    args.ParentProtocolID = parent;
    TProtocolMaster child(*DM->DB(), &m_application, args);
    // A child is fixed to the absolute ranking and to the ECTS bands of its parent, without any
    // setter being called.
    EXPECT_EQ(child.RankingType(), 1);
    EXPECT_TRUE(child.EctsFromProtocol());
    const QVariant id = create(child);
    const QStringList rows = ranking(id);
    // All eleven students are ranked. Лл is now included with C, because the later 88 falls in the
    // parent's C band of 85.00 to 89.99.
    ASSERT_EQ(rows.size(), 11);
    EXPECT_TRUE(rows.contains(QStringLiteral("Лл:C"))) << rows.join(' ').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select PARENTPROTOCOLID from RANKING_PROTOCOLS where "
                                    "PROTOCOLID = %1")
                             .arg(id.toString()))
                      .toString(),
              parent.toString());
    // The child stores the same bands as its parent, not a new relative set.
    EXPECT_EQ(thresholds(id), thresholds(parent));

    // The parent has its dependent protocol now: no second one, and it cannot be deleted.
    EXPECT_NE(messageOf([&] { TProtocolMaster again(*DM->DB(), &m_application, args); }),
              QStringLiteral("(no error)"));
    EXPECT_NE(messageOf([&] {
                  sql(QStringLiteral("delete from RANKING_PROTOCOLS where PROTOCOLID = %1")
                              .arg(parent.toString()));
              }),
              QStringLiteral("(no error)"));
}

TEST_F(ProtocolMasterTest, ADependentProtocolIsDatedAfterItsParent)
{
    const qint64 variant = addDiscipline(802);
    addStudent(6101, QStringLiteral("Аа"), variant, 802);
    addSheet(variant + 1, QDate(2024, 12, 20), {{6101, R{90, 60}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    auto parentMaster = master(802);
    // The parent is dated three days ahead of today, so a child date taken from today would fall
    // before it.
    const QDate parentDate = QDate::currentDate().addDays(3);
    parentMaster->SetCreateDate(parentDate);
    const QVariant parent = create(*parentMaster);
    parentMaster.reset();
    confirm(parent);

    TProtocolMasterArgs args;
    args.ParentProtocolID = parent;
    TProtocolMaster child(*DM->DB(), &m_application, args);
    QStringList informed;
    child.Inform = [&informed](const QString &text) { informed << text; };
    // The child starts one day after its parent. A date not after the parent is refused, the old
    // date stays, and Inform is called once with the parent's date as dd.MM.yyyy.
    EXPECT_EQ(child.CreateDate(), parentDate.addDays(1));
    EXPECT_EQ(child.ProtocolFor(), int(TProtocolInputs::Speciality)); // the parent has none
    child.SetCreateDate(parentDate);
    EXPECT_EQ(child.CreateDate(), parentDate.addDays(1));
    ASSERT_EQ(informed.size(), 1);
    EXPECT_EQ(informed[0],
              QStringLiteral("Дата создания протокола не может быть меньше даты создания "
                             "основного протокола (%1)")
                      .arg(parentDate.toString(QStringLiteral("dd.MM.yyyy"))));
    // A date five days later is accepted silently.
    child.SetCreateDate(parentDate.addDays(5));
    EXPECT_EQ(child.CreateDate(), parentDate.addDays(5));
    EXPECT_EQ(informed.size(), 1);
    // Fixed by the parent.
    child.SetRankingType(0);
    child.SetProtocolFor(TProtocolInputs::Selected);
    EXPECT_EQ(child.RankingType(), 1);
    EXPECT_EQ(child.ProtocolFor(), int(TProtocolInputs::Speciality));
}

TEST_F(ProtocolMasterTest, AFailingScriptLeavesNothingAndSaysWhere)
{
    const qint64 variant = addDiscipline(803);
    addStudent(6201, QStringLiteral("Аа"), variant, 803);
    addSheet(variant + 1, QDate(2024, 12, 20), {{6201, R{90, 60}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    QTemporaryDir dir;
    // Three script failures are covered: a syntax error, an exception after the script has opened
    // the transaction and inserted a row, and a script that ends without setting ProtocolID.
    const struct
    {
        const char *name;
        const char *script;
        const char *message;
    } cases[] = {
            {"compile error",
             "procedure BasicRanking(R: Boolean);\nbegin\n  x := ;\nend;\nbegin end.",
             "Ошибка создания протокола. Позиция 3:"},
            {"run error after writing",
             "procedure BasicRanking(R: Boolean);\nvar q: TpFIBQuery;\nbegin\n"
             "  Tran.StartTransaction;\n  ProtocolID := 1;\n"
             "  q := TpFIBQuery.Create(nil); q.Transaction := Tran;\n"
             "  q.SQL.Text := 'insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
             "DISCIPLINEID, SPECIALITYID) values (1, 2024, 1, 803, 1)';\n"
             "  q.ExecQuery;\n  raise Exception.Create('сбой сценария');\nend;\nbegin end.",
             "сбой сценария"},
            {"no key left",
             "procedure BasicRanking(R: Boolean);\nbegin\nend;\nbegin end.",
             "Сценарий ранжирования не сообщил ключ протокола"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".pass");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.script);
        out.close();
        auto m = master(803);
        m->SetScriptFile(file);
        // Next runs the script at once. Each failure leaves state Failed and no way to finish. The
        // last log line carries the message in font colour 0x0000FF, the transaction is closed and
        // no protocol row is left, so the insert of the second case was rolled back.
        m->Next();
        EXPECT_EQ(m->CurrentState(), TProtocolMaster::State::Failed);
        EXPECT_FALSE(m->CanFinish());
        ASSERT_FALSE(m->Log().isEmpty());
        const TProtocolMaster::LogLine &line = m->Log().last();
        EXPECT_TRUE(line.Text.contains(QString::fromUtf8(c.message))) << line.Text.toStdString();
        EXPECT_EQ(line.FontColor, 0x0000FF);
        EXPECT_FALSE(m->Tran().isActive());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from RANKING_PROTOCOLS")).toInt(), 0);
        // Back to the parameters, and the real script works.
        m->Back();
        EXPECT_EQ(m->CurrentPage(), TProtocolMaster::Page::Parameters);
    }
    // Each failure writes one "Protocol creation:" line to the application log, while the silent
    // abort test below writes none.
    EXPECT_GE(m_log.Lines(QStringLiteral("Protocol creation:")).size(), 3);
}

TEST_F(ProtocolMasterTest, APreliminaryProtocolLivesOnlyForPrinting)
{
    const qint64 variant = addDiscipline(804, 2);
    addStudent(6301, QStringLiteral("Аа"), variant, 804);
    addStudent(6302, QStringLiteral("Бб"), variant, 804);
    // Only the first module is done: a preliminary ranking by it.
    addSheet(variant + 1, QDate(2024, 10, 20), {{6301, R{90, 60}}, {6302, R{80, 60}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    TProtocolMasterArgs args = argsFor(804);
    args.DisciplineNotFinished = true;
    {
        TProtocolMaster m(*DM->DB(), &m_application, args);
        // An unfinished discipline forces Preliminary on, and SetPreliminary(false) does not clear
        // it.
        EXPECT_TRUE(m.Preliminary());
        m.SetPreliminary(false);
        EXPECT_TRUE(m.Preliminary());
        // TakeFirstWarning hands the warning out once and returns an empty string afterwards.
        EXPECT_TRUE(m.TakeFirstWarning().startsWith(
                QStringLiteral("Внимание! Изучение дисциплины не закончено")));
        EXPECT_TRUE(m.TakeFirstWarning().isEmpty());
        m.SetProtocolFor(TProtocolInputs::Speciality);
        m.SetRankingType(0);
        m.SetModuleNum(1);
        const QVariant id = create(m);
        // With two students and the relative ranking, Аа gets B and Бб gets D, as in the other
        // two-student case.
        EXPECT_EQ(ranking(id), (QStringList{"Аа:B", "Бб:D"}));
        EXPECT_EQ(scalar(QStringLiteral("select ISPRELIMINARY from RANKING_PROTOCOLS")).toInt(), 1);
        // Kept out of the card's views while it lives.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from V_S2PROTOCOL_LASTCREATED")).toInt(),
                  0);
        // Close removes the preliminary row, so nothing is left behind.
        m.Close();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from RANKING_PROTOCOLS")).toInt(), 0);
    }
    // A crash left one behind: its user's next master removes it, another user's stays.
    sql(QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
                       "DISCIPLINEID, SPECIALITYID, ISPRELIMINARY, CREATED_USERID) values (11, "
                       "2024, 1, 804, 1, 1, 1)"));
    // The session's user has id 1 here, as APPROVED_USERID shows after a SYSDBA confirmation, so
    // row 11 is its own leftover.
    sql(QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
                       "DISCIPLINEID, SPECIALITYID, ISPRELIMINARY, CREATED_USERID) values (12, "
                       "2024, 1, 804, 1, 1, 999)"));
    {
        // Constructing the master is enough, because the cleanup happens before any setter or
        // Next.
        TProtocolMaster m(*DM->DB(), &m_application, args);
        EXPECT_EQ(
                scalar(QStringLiteral("select list(PROTOCOLID) from RANKING_PROTOCOLS")).toString(),
                QStringLiteral("12"));
    }
    // A preliminary protocol cannot be confirmed.
    EXPECT_NE(messageOf([&] { confirm(12); }), QStringLiteral("(no error)"));
}

TEST_F(ProtocolMasterTest, NextWaitsForABaseProtocolAndAFaculty)
{
    const qint64 variant = addDiscipline(805);
    addStudent(6401, QStringLiteral("Аа"), variant, 805);
    addSheet(variant + 1, QDate(2024, 12, 20), {{6401, R{170, 100}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    auto first = master(805);
    const QVariant base = create(*first);
    first.reset();
    // Confirmed with number 7, the base list names it from that number and a date.
    confirm(base, QStringLiteral("7"));

    // With the absolute ranking, Next is open with the guide. It closes once ECTS must come from a
    // protocol and stays closed until one is picked.
    auto m = master(805, 1);
    EXPECT_TRUE(m->CanNext());
    m->SetEctsFromProtocol(true);
    EXPECT_FALSE(m->CanNext());
    ASSERT_EQ(m->BaseProtocols().size(), 1);
    EXPECT_EQ(m->BaseProtocols()[0].name, QStringLiteral("№ 7 от 31.01.2025"));
    m->SetBaseProtocolID(m->BaseProtocols()[0].id);
    EXPECT_TRUE(m->CanNext());
    m->Next();
    EXPECT_EQ(m->CurrentPage(), TProtocolMaster::Page::Thresholds);
    EXPECT_EQ(m->Thresholds().rowCount(), 1); // the base protocol's one grade
    // Faculty needs a department, so after going back, clearing DepartmentID blocks Next.
    m->SetProtocolFor(TProtocolInputs::Faculty);
    m->Back();
    m->SetDepartmentID(QVariant());
    EXPECT_FALSE(m->CanNext());
}

TEST_F(ProtocolMasterTest, BadArgumentsAreRefusedByName)
{
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    sql(QStringLiteral("insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (806, "
                       "'Д')"));
    // The key is given in lower case, and the message names it in upper case. The non-number is
    // quoted as given.
    EXPECT_EQ(messageOf([] {
                  TProtocolMasterArgs::FromParams({{QStringLiteral("eduyear"), "20x4"}});
              }),
              QStringLiteral("Параметр \"EDUYEAR\" должен быть целым числом: \"20x4\""));
    // Each refusal is thrown from the constructor, so no master is left to use.
    const auto fails = [this](const TProtocolMasterArgs &args) {
        return messageOf([&] { TProtocolMaster m(*DM->DB(), &m_application, args); });
    };
    TProtocolMasterArgs args = argsFor(806);
    args.DisciplineID = 9999;
    EXPECT_EQ(fails(args), QStringLiteral("Дисциплина 9999 не найдена"));
    args = argsFor(806);
    args.EduYear = 1899;
    EXPECT_EQ(fails(args), QStringLiteral("Учебный год 1899 не найден"));
    args = argsFor(806);
    args.ParentProtocolID = 424242;
    EXPECT_EQ(fails(args), QStringLiteral("Протокол 424242 не найден"));
    // The register's current student decides the speciality: he has none.
    args = argsFor(806);
    args.SpecialityID.clear();
    EXPECT_EQ(fails(args), QStringLiteral("У текущего студента не указана специальность"));
    // Once the current student has speciality 2 and department 3 and the register is refreshed,
    // the master takes both from him.
    sql(QStringLiteral("update STUDENTS set SPECIALITYID = 2, DEPARTMENTID = 3"));
    m_application.Data()->Refresh(true);
    TProtocolMaster m(*DM->DB(), &m_application, args);
    EXPECT_EQ(m.SpecialityID(), 2);
    EXPECT_EQ(m.DepartmentID().toInt(), 3);
}

TEST_F(ProtocolMasterTest, ASilentAbortRollsBackWithoutARedLine)
{
    const qint64 variant = addDiscipline(807);
    addStudent(6501, QStringLiteral("Аа"), variant, 807);
    addSheet(variant + 1, QDate(2024, 12, 20), {{6501, R{90, 60}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("abort.pass"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The script opens the transaction, inserts a protocol row, writes its own message and calls
    // Abort, which adds no error text of its own.
    out.write("procedure BasicRanking(R: Boolean);\nvar q: TpFIBQuery;\nbegin\n"
              "  Tran.StartTransaction;\n  q := TpFIBQuery.Create(nil); q.Transaction := Tran;\n"
              "  q.SQL.Text := 'insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
              "DISCIPLINEID, SPECIALITYID) values (5, 2024, 1, 807, 1)';\n  q.ExecQuery;\n"
              "  OutMessage(_('Отменено'));\n  Abort;\nend;\nbegin end.");
    out.close();
    auto m = master(807);
    m->SetScriptFile(file);
    m->Next();
    EXPECT_EQ(m->CurrentState(), TProtocolMaster::State::Failed);
    // Unlike a failing script, an abort adds no error line after the script's own message and
    // writes nothing to the application log. The insert is still rolled back.
    ASSERT_EQ(m->Log().size(), 1);
    EXPECT_EQ(m->Log()[0].Text, QStringLiteral("Отменено"));
    EXPECT_FALSE(m->Tran().isActive());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RANKING_PROTOCOLS")).toInt(), 0);
    EXPECT_TRUE(m_log.Lines(QStringLiteral("Protocol creation:")).isEmpty());
}

TEST_F(ProtocolMasterTest, SelectedStudentsComeThroughTheRegister)
{
    const qint64 variant = addDiscipline(808);
    for (int id = 101; id <= 105; ++id) {
        // Names are left empty, and the row is matched against the register's FIO below.
        addStudent(id, QString(), variant, 808);
        // R{100 + id - 100, 60} is R{id, 60}, so the five students score 101 to 105.
        addSheet(variant + 1, QDate(2024, 12, 20), {{id, R{100 + id - 100, 60}}});
    }
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    auto m = master(808);
    m->SetProtocolFor(TProtocolInputs::Selected);
    const QVariant id = create(*m);
    // Nothing marked: the register's current student alone.
    const QStringList rows = ranking(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].section(':', 0, 0),
              m_application.Data()->GetData(QStringLiteral("FIO")).toString());
}

TEST_F(ProtocolMasterTest, TheChoicesOfANewProtocolAreRemembered)
{
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (809, 'Д')"));
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    {
        // A new protocol starts relative and for the faculty. The choices changed here are read
        // back by the next master for the same discipline.
        TProtocolMaster m(*DM->DB(), &m_application, argsFor(809));
        EXPECT_EQ(m.RankingType(), 0);
        EXPECT_EQ(m.ProtocolFor(), int(TProtocolInputs::Faculty));
        m.SetRankingType(1);
        m.SetProtocolFor(TProtocolInputs::Selected);
    }
    TProtocolMaster again(*DM->DB(), &m_application, argsFor(809));
    EXPECT_EQ(again.RankingType(), 1);
    EXPECT_EQ(again.ProtocolFor(), int(TProtocolInputs::Selected));
}

TEST_F(ProtocolMasterTest, AProtocolCountsTheSheetsUpToItsDate)
{
    const qint64 variant = addDiscipline(810);
    addStudent(6601, QStringLiteral("Аа"), variant, 810);
    addStudent(6602, QStringLiteral("Бб"), variant, 810);
    addSheet(variant + 1, QDate(2024, 12, 20), {{6601, R{170, 100}}, {6602, R{90, 30}}});
    // Бб's later sheet is counted only by a protocol dated on or after 2025-01-15. The 12-25
    // protocol leaves Бб at FX and the 01-15 one gives C, so the sheet's own date counts.
    addSheet(variant + 1, QDate(2025, 1, 15), {{6602, R{150, 80}}}, true);
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    const struct
    {
        QDate date;
        QStringList expected;
    } cases[] = {{QDate(2024, 12, 25), {"Аа:B", "Бб:FX"}}, {QDate(2025, 1, 15), {"Аа:B", "Бб:C"}}};
    for (const auto &c : cases) {
        // A new master is built for each date, and each one makes its own absolute protocol.
        auto m = master(810, 1);
        m->SetCreateDate(c.date);
        const QVariant id = create(*m);
        EXPECT_EQ(ranking(id), c.expected) << c.date.toString().toStdString();
    }
}

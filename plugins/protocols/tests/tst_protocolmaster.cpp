#include "protocolsfixture.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ProtocolMasterTest = ProtocolsFixture;
using R = ProtocolsFixture::Result;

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
    std::vector<Student> students;
    QStringList expected; // in place order
};

} // namespace

// One discipline per case, its students on one sheet of its one module.
TEST_F(ProtocolMasterTest, RankingFollowsTheRules)
{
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
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    discipline = 700;
    for (const RankingCase &c : cases) {
        SCOPED_TRACE(c.name);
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
    EXPECT_EQ(thresholds(parent),
              (QStringList{"A 95.00-200.00",
                           "B 90.00-94.99",
                           "C 85.00-89.99",
                           "D 60.00-84.99",
                           "E 55.00-59.99"}));
    ASSERT_FALSE(ranking(parent).isEmpty());
    EXPECT_EQ(ranking(parent).last(), QStringLiteral("Лл:FX"));
    parentMaster.reset();
    confirm(parent);

    addSheet(variant + 1, QDate(2025, 1, 25), {{6011, R{88, 60}}}, true);
    TProtocolMasterArgs args;
    args.ParentProtocolID = parent;
    TProtocolMaster child(*DM->DB(), &m_application, args);
    EXPECT_EQ(child.RankingType(), 1);
    EXPECT_TRUE(child.EctsFromProtocol());
    const QVariant id = create(child);
    const QStringList rows = ranking(id);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_TRUE(rows.contains(QStringLiteral("Лл:C"))) << rows.join(' ').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select PARENTPROTOCOLID from RANKING_PROTOCOLS where "
                                    "PROTOCOLID = %1")
                             .arg(id.toString()))
                      .toString(),
              parent.toString());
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

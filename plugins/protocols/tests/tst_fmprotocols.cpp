/*
 * Drives the protocol master window and the protocol list window offscreen, through their buttons,
 * combo boxes and hook functions, against a fixture database holding one discipline. Before each
 * test the fixture seeds three students on one sheet, and each test starts a session before it
 * builds a window. Hooks such as ShowInformation, RunConfirm, RunMaster and OnIdle are replaced to
 * catch what a dialog would show, or to act while a script runs.
 */
#include "fmprotocolmaster.h"
#include "fmprotocols.h"
#include "protocolsfixture.h"

#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using R = ProtocolsFixture::Result;

// The windows offscreen on a cohort of three students of discipline 950.
class ProtocolWindowsTest : public ProtocolsFixture
{
protected:
    void SetUp() override
    {
        ProtocolsFixture::SetUp();
        // Sheets go on variant + 1 of the returned variant, as in every test of these files.
        const qint64 variant = addDiscipline(950);
        addStudent(8001, QStringLiteral("Аа"), variant, 950);
        addStudent(8002, QStringLiteral("Бб"), variant, 950);
        addStudent(8003, QStringLiteral("Вв"), variant, 950);
        addSheet(variant + 1,
                 QDate(2024, 12, 20),
                 {{8001, R{170, 100}}, {8002, R{150, 100}}, {8003, R{40, 20}}});
    }
};

} // namespace

TEST_F(ProtocolWindowsTest, TheMasterWalksItsPagesAndCannotCloseWhileRunning)
{
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    TfmProtocolMaster w(*DM->DB(), &m_application, argsFor(950));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Мастер создания протоколов"));
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_FALSE(w.BackButton()->isEnabled());
    EXPECT_FALSE(w.FinishButton()->isEnabled());

    // Absolute from a protocol with none chosen: no way on.
    w.RankingTypeBox()->setCurrentIndex(1);
    EXPECT_TRUE(w.BaseProtocolBox()->isHidden());
    w.Master().SetEctsFromProtocol(true);
    EXPECT_FALSE(w.NextButton()->isEnabled());
    EXPECT_FALSE(w.BaseProtocolBox()->isHidden());
    w.Master().SetEctsFromProtocol(false);
    EXPECT_TRUE(w.NextButton()->isEnabled());
    w.NextButton()->click();
    EXPECT_EQ(w.PageIndex(), 1); // the thresholds of the guide
    EXPECT_EQ(w.Master().Thresholds().rowCount(), 5);
    w.BackButton()->click();
    EXPECT_EQ(w.PageIndex(), 0);

    w.ProtocolForBox()->setCurrentIndex(0);
    w.RankingTypeBox()->setCurrentIndex(0);
    // With the relative ranking, Next goes from the parameters straight to page 2, where the
    // protocol is created and the log reports it.
    w.NextButton()->click();
    EXPECT_EQ(w.PageIndex(), 2);
    EXPECT_TRUE(w.LogView()->toPlainText().contains(QStringLiteral("Протокол создан")))
            << w.LogView()->toPlainText().toStdString();
    EXPECT_TRUE(w.FinishButton()->isEnabled());
    // Finish moves to the last page and turns the buttons into print and close. Closing then hides
    // the window and leaves one STUDENT2PROTOCOL row for each of the three students.
    w.FinishButton()->click();
    EXPECT_EQ(w.PageIndex(), 3);
    EXPECT_EQ(w.FinishButton()->text(), QStringLiteral("Печать"));
    EXPECT_EQ(w.CancelButton()->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(w.Succeeded());
    w.CancelButton()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("select count(*) from STUDENT2PROTOCOL").toInt(), 3);
}

TEST_F(ProtocolWindowsTest, ThePreliminaryBoxIsFixedWhenTheDisciplineGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    TProtocolMasterArgs args = argsFor(950);
    args.DisciplineNotFinished = true;
    TfmProtocolMaster w(*DM->DB(), &m_application, args);
    QStringList shown;
    w.ShowInformation = [&shown](const QString &text) { shown << text; };
    w.show();
    // Hiding and showing again must not repeat the warning, so the information is shown once per
    // window, not once per show.
    w.hide();
    w.show();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0],
              QStringLiteral("Внимание! Изучение дисциплины не закончено в выбранном "
                             "семестре.\r\nБудет доступно только предварительное ранжирование."));
    EXPECT_TRUE(w.PreliminaryBox()->isChecked());
    EXPECT_FALSE(w.PreliminaryBox()->isEnabled());
}

TEST_F(ProtocolWindowsTest, TheListOffersWhatTheRowAllows)
{
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    auto m = master(950);
    const QVariant id = create(*m);
    m.reset();
    TfmProtocols w(&m_application);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Список протоколов"));
    ASSERT_TRUE(w.Locate(id));
    const auto enabled = [&w](const char *name) {
        return w.Actions().Action(QString::fromLatin1(name))->isEnabled();
    };
    EXPECT_TRUE(enabled("actProtocolsConfirm"));
    EXPECT_TRUE(enabled("actProtocolsDelete"));
    EXPECT_TRUE(enabled("actProtocolsPrint"));
    EXPECT_FALSE(enabled("actProtocolsCreateRelative"));
    // The grid shows the list's columns only, titled from the repository.
    int shown = 0;
    for (int c = 0; c < w.Grid()->model()->columnCount(); ++c)
        shown += w.Grid()->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(shown, TProtocols::Columns().size());

    QVariant confirmed;
    // The hook replaces the confirmation dialog and confirms through the fixture, so the row
    // changes as a real confirmation would. After that the list switches Confirm off and Create
    // relative on.
    w.RunConfirm = [&](const QVariant &protocolId) {
        confirmed = protocolId;
        confirm(protocolId);
        return true;
    };
    w.Actions().Run(QStringLiteral("actProtocolsConfirm"));
    EXPECT_EQ(confirmed, id);
    EXPECT_FALSE(enabled("actProtocolsConfirm"));
    EXPECT_TRUE(enabled("actProtocolsCreateRelative"));

    TProtocolMasterArgs asked;
    // The hook catches the arguments without running a master, and the located protocol is passed
    // as the parent.
    w.RunMaster = [&](const TProtocolMasterArgs &args) {
        asked = args;
        return false;
    };
    w.Actions().Run(QStringLiteral("actProtocolsCreateRelative"));
    EXPECT_EQ(asked.ParentProtocolID, id);
}

TEST_F(ProtocolWindowsTest, ClosingWaitsForTheScript)
{
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("slow.pass"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Three messages with 120 ms pauses keep the script running long enough for several idle
    // calls.
    out.write("procedure BasicRanking(R: Boolean);\nbegin\n  OutMessage('1');\n  Sleep(120);\n"
              "  OutMessage('2');\n  Sleep(120);\n  OutMessage('3');\nend;\nbegin end.");
    out.close();
    TfmProtocolMaster w(*DM->DB(), &m_application, argsFor(950));
    w.Master().SetScriptFile(file);
    w.show();
    w.ProtocolForBox()->setCurrentIndex(0);
    w.RankingTypeBox()->setCurrentIndex(0);
    int idles = 0;
    bool stayedOpen = true;
    const auto idle = w.Master().OnIdle;
    // Each idle call tries to close the window and records whether it stayed visible with Cancel
    // disabled. It then calls the saved handler.
    w.Master().OnIdle = [&] {
        ++idles;
        w.close();
        stayedOpen = stayedOpen && w.isVisible() && !w.CancelButton()->isEnabled();
        idle();
    };
    w.NextButton()->click();
    // Repainted while it ran, at most every 50 ms, and still open.
    EXPECT_GE(idles, 2);
    EXPECT_LE(idles, 8);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(w.isVisible());
    // The messages reach the log in script order, one per line.
    EXPECT_TRUE(w.LogView()->toPlainText().startsWith(QStringLiteral("1\n2\n3\n")));
}

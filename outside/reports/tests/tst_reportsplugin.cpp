// The plug-in "Reports" as callers reach it: through the host's plug-in item, with the shipped
// example reports in the options directory's reports/ folder.
#include "fmstudentlist.h"
#include "pluginfixture.h"
#include "studentgrid.h"

#include "fmreportpreview.h"

#include <lxlib/lxerror.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmlib/gridexport.h>
#include <velmplugin/printreport.h>
#include <velmreports/xrpengine.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// Starts the register with the Reports plugin registered. Every shipped .xrp is copied into the
// options reports folder, along with the build's rights file, before start.
class ReportsPluginTest : public RegisterFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup stops this setup before the plugin is registered.
        ASSERT_NO_FATAL_FAILURE(RegisterFixture::SetUp());
        const QDir source(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/reports"));
        QDir(m_options.path()).mkpath("reports");
        for (const QString &name : source.entryList({"*.xrp"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), m_options.filePath("reports/" + name)));
        // The rights of the build, so that the menu's commands are enabled for SYSDBA.
        QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/../options/rights.cml"),
                    m_options.filePath("rights.cml"));
        RegisterServer(VELMOR_REPORTS_PLUGIN);
        ASSERT_NO_FATAL_FAILURE(start());
    }

    // The host's item for the plugin named "Reports".
    IVelmPluginItem *item() { return m_application.Plugins()->Item("Reports"); }
    // The PDF the plug-in writes where no preview can be shown.
    QString written(const QString &report) const
    {
        // The same folder and naming that DoExecute uses on the offscreen platform.
        return QDir(m_application.TempDir()).filePath(report + ".pdf");
    }
    // Returns the LxError's text, or "(no error)" when the call succeeds, so a case can check the
    // message.
    QString messageOf(const QString &file, const TReportInputs &inputs)
    {
        try {
            PrintReport(file, inputs, &m_application);
        } catch (const LxError &error) {
            return error.message();
        }
        return "(no error)";
    }
};

TEST_F(ReportsPluginTest, TheExamplesRunThroughThePluginItemAndDisconnect)
{
    // The register's current row is the selection by default: 101 Андреев.
    PrintReport("Список выделенных студентов.xrp", {}, &m_application);
    // After each call, Connect is expected to return false.
    EXPECT_FALSE(item()->Connect());
    // A file over 1000 bytes is taken as a written PDF.
    EXPECT_GT(QFileInfo(written("Список выделенных студентов")).size(), 1000);
    EXPECT_FALSE(m_log.Lines("Report written to").isEmpty());

    PrintReport("Списки групп.xrp", {{"STUDENTIDS", "101, 102, 103"}}, &m_application);
    EXPECT_GT(QFileInfo(written("Списки групп")).size(), 1000);
    EXPECT_FALSE(item()->Connect());
}

TEST_F(ReportsPluginTest, TheRegistersReportCommandsPrintItsSelection)
{
    // Each command is looked up by object name, must be enabled for the copied rights, and writes
    // its PDF when triggered.
    for (const char *name : {"actReportsStudentList", "actReportsGroupLists"}) {
        SCOPED_TRACE(name);
        QAction *command = m_window->findChild<QAction *>(name);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        EXPECT_FALSE(item()->Connect()); // AutoUnload
    }
    EXPECT_GT(QFileInfo(written("Список выделенных студентов")).size(), 1000);
    EXPECT_GT(QFileInfo(written("Списки групп")).size(), 1000);
}

TEST_F(ReportsPluginTest, FailuresReachTheCallerAsLxErrorAndThePluginIsDisconnected)
{
    // Each case must fail with an LxError containing its fragment and leave Connect returning
    // false.
    const struct
    {
        QString file;
        TReportInputs inputs;
        const char *message;
    } cases[] = {
            {"Нет такого отчёта.xrp", {}, "не найден"},
            {"../Список выделенных студентов.xrp", {}, "из папки отчётов"},
            {"Списки групп.xrp", {{"STUDENTIDS", "5) or (1=1"}}, "STUDENTIDS"},
            {"Списки групп.xrp", {{"GROUPID", "1"}}, "GROUPID"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString message = messageOf(c.file, c.inputs);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_FALSE(item()->Connect());
    }
}

TEST_F(ReportsPluginTest, TheRegisterExportsItsGridFromFileAndPopUpMenus)
{
    ASSERT_NE(m_window, nullptr);
    QAction *fileMenu = nullptr;
    // Accelerator marks are removed before comparing captions; the last menu titled "Файл" is
    // kept.
    for (QAction *menu : m_window->menuBar()->actions())
        if (menu->text().remove(u'&') == "Файл")
            fileMenu = menu;
    ASSERT_NE(fileMenu, nullptr);
    QStringList captions;
    for (QAction *item : fileMenu->menu()->actions())
        captions << item->text().remove(u'&');
    EXPECT_TRUE(captions.contains("Экспорт...")) << captions.join(", ").toStdString();
    auto *popup = m_window->findChild<QMenu *>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    QStringList popupCaptions;
    for (QAction *item : popup->actions())
        popupCaptions << item->text().remove(u'&');
    EXPECT_TRUE(popupCaptions.contains("Экспорт...")) << popupCaptions.join(", ").toStdString();

    const QString file = QDir(m_application.TempDir()).filePath("register.csv");
    ASSERT_TRUE(ExportGrid(m_window->Grid(), file, m_window));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The first three bytes are skipped before decoding; lines are split on CRLF and empty ones
    // dropped.
    const QStringList lines
            = QString::fromUtf8(in.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6); // captions and the five students
    EXPECT_TRUE(lines[1].contains("Андреев")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[5].contains("Дмитриев"));
}

TEST_F(ReportsPluginTest, ThePreviewMovesBetweenPagesZoomsAndSaves)
{
    // Built by the engine directly, without the plugin.
    const auto document = TXrpEngine::Run(m_options.filePath("reports/Списки групп.xrp"),
                                          {{"STUDENTIDS", "101, 102"}},
                                          *DM->DB());
    // Moving student 102 to another group between the runs is meant to give the second report two
    // groups and two pages.
    m_db.run("update STUDENTS set GROUPNUM = '22' where STUDENTID = 102");
    const auto twoGroups = TXrpEngine::Run(m_options.filePath("reports/Списки групп.xrp"),
                                           {{"STUDENTIDS", "101, 102, 103"}},
                                           *DM->DB());
    ASSERT_EQ(document->PageCount(), 1);
    ASSERT_EQ(twoGroups->PageCount(), 2);
    TfmReportPreview preview(*twoGroups, "Списки групп");
    preview.show();
    auto pageLabel = [&] {
        for (QLabel *label : preview.findChildren<QLabel *>())
            if (label->text().startsWith("Страница"))
                return label->text();
        return QString();
    };
    EXPECT_EQ(pageLabel(), "Страница 1 из 2");
    // Pages out of range clamp: 5 goes to the last page, 1, and -1 goes to 0.
    preview.SetPage(5);
    EXPECT_EQ(preview.Page(), 1);
    EXPECT_EQ(pageLabel(), "Страница 2 из 2");
    preview.SetPage(-1);
    EXPECT_EQ(preview.Page(), 0);
    // The width at the fitted zoom; doubling the zoom must more than widen it by half.
    const QSize fitted = preview.findChild<QLabel *>("PageImage")->size();
    preview.SetZoom(preview.Zoom() * 2);
    EXPECT_GT(preview.findChild<QLabel *>("PageImage")->width(), fitted.width() * 3 / 2);
    for (const char *format : {"pdf", "xlsx", "csv"}) {
        SCOPED_TRACE(format);
        const QString file = QDir(m_application.TempDir()).filePath(QString("saved.") + format);
        // SaveTo writes without a file dialog; each result must exceed 100 bytes.
        preview.SaveTo(format, file);
        EXPECT_GT(QFileInfo(file).size(), 100);
    }
}

} // namespace

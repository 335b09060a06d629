/*
 * Tests of context help. F1 pressed in a window that carries a HelpContext property must open that
 * context's page in the selected language. Contents and unknown contexts open the index page, and
 * a missing collection warns and opens nothing. A scan of the program's sources collects every
 * HelpContext number. Each language's help project and pages are then checked against it, and
 * every context is opened in each built collection. HelpProbe supplies the shown viewer, presses
 * F1 and collects warnings.
 */
#include "fmfilter.h"
#include "fmstudentlist.h"
#include "helptesting.h"
#include "pluginfixture.h"

#include <lxlib/lxhelp.h>
#include <lxlib/lxhelpviewer.h>
#include <lxlib/lxnls.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The help collections built beside the programs.
class HelpTest : public testing::Test
{
protected:
    // LANGUAGE is saved here and put back after each test, so a language chosen by one test does
    // not carry over to the next.
    void SetUp() override { m_language = qgetenv("LANGUAGE"); }
    void TearDown() override { qputenv("LANGUAGE", m_language); }

    static LxHelpViewer *viewer() { return HelpProbe::Viewer(); }

    // A window with a help context and an edit of its own; F1 is pressed in the edit.
    static void pressF1In(QWidget *window)
    {
        // The edit is the window's child. F1 pressed in it must therefore find the context set on
        // the window above it.
        auto *edit = new QLineEdit(window);
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(edit);
        HelpProbe::PressF1(edit);
    }

    HelpProbe m_help;
    // Refers into m_help, which is declared first and so is constructed before this reference is
    // bound.
    QStringList &m_warnings = m_help.Warnings;
    QByteArray m_language;
};

TEST_F(HelpTest, F1OpensThePageOfTheWindowsContextInTheLanguage)
{
    struct Case
    {
        const char *language;
        int context;
        const char *title;
    };
    // Each case pairs a language and a context with the title its page must carry. The filter
    // panel's page is checked in the ua language.
    const Case cases[] = {
            {"ru", 2000, "Список студентов"},
            {"ru", 2100, "Личная карточка"},
            {"ua", 2010, "Панель фільтра"},
            {"en", 2020, "Choosing the list's columns"},
            {"en", 2100, "Personal card"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.context));
        LxSelectLanguage(QString::fromLatin1(c.language));
        QWidget window;
        window.setProperty("HelpContext", c.context);
        pressF1In(&window);
        LxHelpViewer *shown = viewer();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Url().fileName(), QString::number(c.context) + QStringLiteral(".html"));
        EXPECT_EQ(shown->PageTitle(), QString::fromUtf8(c.title));
    }
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join(u'\n').toStdString();
}

TEST_F(HelpTest, ContentsAndUnknownContextsOpenTheFirstPage)
{
    LxSelectLanguage(QStringLiteral("en"));
    ASSERT_TRUE(LxHelp::ShowContents());
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->Url().fileName(), QStringLiteral("index.html"));
    EXPECT_EQ(viewer()->PageTitle(), QStringLiteral("Velmor help"));
    // A context that no page is registered for still opens, and lands on the index page.
    ASSERT_TRUE(LxHelp::ShowContext(9999));
    EXPECT_EQ(viewer()->Url().fileName(), QStringLiteral("index.html"));
}

TEST_F(HelpTest, AMissingCollectionWarnsAndOpensNothing)
{
    // The collection points at a file that does not exist. F1 must then leave no viewer open and
    // give exactly one warning.
    LxHelp::SetHelpFile(QStringLiteral(VELMOR_BIN_DIR "/no-such-help.qhc"));
    QWidget window;
    window.setProperty("HelpContext", 2000);
    pressF1In(&window);
    EXPECT_EQ(viewer(), nullptr);
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings.first().startsWith(QStringLiteral("Warning!|Unable to view HTML help")))
            << m_warnings.first().toStdString();
}

// The help contexts the windows name, with the sources that name them: every
// setProperty("HelpContext", N) in the program's sources (tests left out).
QMap<int, QStringList> windowContexts()
{
    const QDir root(QStringLiteral(VELMOR_SOURCE_DIR));
    // Captures the digits of the context number, allowing spaces around the arguments.
    static const QRegularExpression named(
            QStringLiteral(R"re(setProperty\(\s*"HelpContext"\s*,\s*(\d+)\s*\))re"));
    // Top-level folders whose names match are skipped whole. Only subfolders of the source root
    // are walked, so .cpp files lying directly in it are not scanned.
    static const QRegularExpression outside(QStringLiteral("^(build.*|bench|demo|po|help)$"));
    QMap<int, QStringList> contexts;
    for (const QString &top : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (outside.match(top).hasMatch())
            continue;
        QDirIterator files(root.filePath(top),
                           {QStringLiteral("*.cpp")},
                           QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString relative = root.relativeFilePath(files.next());
            // Tests are left out, so contexts that only tests set do not have to have pages.
            if (relative.contains(QLatin1String("/tests/")))
                continue;
            QFile file(root.filePath(relative));
            // An unreadable file is skipped without a failure.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = named.globalMatch(text); it.hasNext();)
                contexts[it.next().captured(1).toInt()] << relative;
        }
    }
    return contexts;
}

QString readText(const QString &path)
{
    QFile file(path);
    // Gives an empty string when the file cannot be opened, and callers treat empty text as a
    // missing page.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a language's help project declares: the keyword identifiers with their pages, and
// the files it puts into the collection.
struct HelpProject
{
    QMap<QString, QString> keywords;
    QSet<QString> files;
};

HelpProject readProject(const QString &path)
{
    HelpProject project;
    QXmlStreamReader xml(readText(path));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("keyword")) {
            // Maps keyword id to page. With a duplicate id, the later entry replaces the earlier
            // one.
            project.keywords.insert(xml.attributes().value(QLatin1String("id")).toString(),
                                    xml.attributes().value(QLatin1String("ref")).toString());
        } else if (xml.name() == QLatin1String("file")) {
            // The file names are trimmed so that whitespace around them in the project file does
            // not spoil later lookups.
            project.files.insert(xml.readElementText().trimmed());
        }
    }
    return project;
}

// The help source folder names. Only the ru collection is built without a language suffix.
const char *const Languages[] = {"ru", "uk", "en"};

TEST(HelpPagesTest, EveryHelpContextOfAWindowHasItsPageInEveryLanguage)
{
    const QMap<int, QStringList> contexts = windowContexts();
    // The scan itself is checked on windows that have always named their contexts.
    ASSERT_TRUE(contexts.contains(2000) && contexts.contains(2100)) << contexts.size();
    static const QRegularExpression picture(QStringLiteral(R"re(<img\s[^>]*src="([^"]+)")re"));
    static const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
    for (const char *language : Languages) {
        const QString dir = QStringLiteral(VELMOR_SOURCE_DIR "/help/") + QLatin1String(language);
        const HelpProject project = readProject(dir + QStringLiteral("/velmor.qhp"));
        const QString contents = readText(dir + QStringLiteral("/index.html"));
        ASSERT_FALSE(project.keywords.isEmpty()) << language;
        for (auto it = contexts.cbegin(); it != contexts.cend(); ++it) {
            const QString page = QString::number(it.key()) + QStringLiteral(".html");
            SCOPED_TRACE(std::string(language) + "/" + page.toStdString() + " named in "
                         + it.value().join(u' ').toStdString());
            const QString text = readText(dir + u'/' + page);
            // Every context must have its own page with a title. It must be mapped to that page by
            // its keyword, be listed among the project's files, and be linked from the contents.
            ASSERT_FALSE(text.isEmpty()) << "no page";
            EXPECT_TRUE(title.match(text).hasMatch()) << "no title";
            EXPECT_EQ(project.keywords.value(QString::number(it.key())), page)
                    << "not the page of its context in velmor.qhp";
            EXPECT_TRUE(project.files.contains(page)) << "not among the files of velmor.qhp";
            EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1\"").arg(page)))
                    << "not in the contents (index.html)";
            bool pictured = false;
            // Every picture a page shows must exist beside it and be listed in the project. Each
            // page must have at least one picture.
            for (auto pictures = picture.globalMatch(text); pictures.hasNext();) {
                const QString name = pictures.next().captured(1);
                pictured = true;
                EXPECT_TRUE(QFile::exists(dir + u'/' + name))
                        << "missing picture " << name.toStdString();
                EXPECT_TRUE(project.files.contains(name))
                        << "picture not among the files of velmor.qhp: " << name.toStdString();
            }
            EXPECT_TRUE(pictured) << "no screenshot";
        }
    }
}

// The collections built from the projects open each window's own page.
TEST(HelpPagesTest, TheBuiltCollectionsOpenEveryWindowsPage)
{
    const QMap<int, QStringList> contexts = windowContexts();
    for (const char *language : Languages) {
        const QString name = QLatin1String(language) == QLatin1String("ru")
                                     ? QStringLiteral("velmor.qhc")
                                     : QStringLiteral("velmor_%1.qhc").arg(QLatin1String(language));
        // Each language's built collection is opened in turn, and every scanned context must open
        // its own page with a title. The viewer is closed before the next language.
        LxHelpViewer *viewer = LxHelpViewer::Instance(QStringLiteral(VELMOR_BIN_DIR "/") + name);
        ASSERT_NE(viewer, nullptr) << name.toStdString();
        for (const int context : contexts.keys()) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(context));
            viewer->ShowContext(context);
            EXPECT_EQ(viewer->Url().fileName(), QString::number(context) + QStringLiteral(".html"));
            EXPECT_FALSE(viewer->PageTitle().isEmpty());
        }
        viewer->close();
    }
}

// F1 in the real register: its own page, and the filter panel's page from inside the panel.
class RegisterHelpTest : public RegisterFixture
{
protected:
    void TearDown() override
    {
        // The probe is released before the fixture's own tear-down runs.
        m_probe.reset();
        RegisterFixture::TearDown();
    }
    std::unique_ptr<HelpProbe> m_probe = std::make_unique<HelpProbe>();
};

TEST_F(RegisterHelpTest, F1InTheRegisterAndItsFilterPanelOpensTheirPages)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto *grid = m_window->findChild<QAbstractItemView *>();
    ASSERT_NE(grid, nullptr);
    // PressF1 returns the file name of the page opened. The grid, the first item view found, gets
    // the window's page.
    EXPECT_EQ(HelpProbe::PressF1(grid), QStringLiteral("2000.html"));
    // The panel's tree sits inside the register window but gets the panel's own page, not the
    // window's.
    EXPECT_EQ(HelpProbe::PressF1(m_window->FilterPanel()->Tree()), QStringLiteral("2010.html"));
    EXPECT_TRUE(m_probe->Warnings.isEmpty()) << m_probe->Warnings.join(u'\n').toStdString();
}

} // namespace

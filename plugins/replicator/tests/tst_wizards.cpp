/*
 * Drives the export and import wizards as a user would, through SetFileName and the buttons, on
 * the fixture's databases. The tests check which file names enable Next and that the options tree
 * writes each check straight into the job's options. They also check which page each click leads
 * to, what the console shows after Finish and which buttons stay enabled. An import without
 * options skips the options page. A failed import shows its error in red and leaves Finish
 * enabled.
 */
#include "fmexport.h"
#include "fmimport.h"
#include "optionstree.h"
#include "replfixture.h"
#include "richconsole.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidgetItem>

TEST_F(ReplFixture, ExportWizardPagesAndTheChoicesWrittenBack)
{
    TfmExport wizard(job("rpExportGuides"), environment());
    wizard.show();
    const struct
    {
        const char *name;
        bool next;
    } names[] = {{"", false},
                 {"guides.zip", false},
                 {"guides.pkg.txt", false},
                 {"guides.PKG", true},
                 {"/tmp/guides.pkg", true}};
    for (const auto &n : names) {
        // Next is updated as soon as the name is set.
        wizard.SetFileName(QString::fromUtf8(n.name));
        EXPECT_EQ(wizard.NextButton()->isEnabled(), n.next) << n.name;
    }

    // Unchecking a guide writes "0" into the script's own element at once.
    QTreeWidgetItem *folder = wizard.OptionsTree()->topLevelItem(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(0), QStringLiteral("Справочники"));
    ASSERT_GT(folder->childCount(), 3);
    // The first guide stays checked, every other one is unchecked.
    for (int i = 1; i < folder->childCount(); ++i)
        folder->child(i)->setCheckState(0, Qt::Unchecked);
    const QDomElement guides = wizard.Job().Options().firstChildElement();
    // A checked guide keeps -1, an unchecked one now holds 0.
    EXPECT_EQ(guides.firstChildElement().attribute(QStringLiteral("Checked")),
              QStringLiteral("-1"));
    EXPECT_EQ(guides.firstChildElement().nextSiblingElement().attribute(QStringLiteral("Checked")),
              QStringLiteral("0"));

    // With nothing chosen the script refuses to go on: the wizard stays on its first page.
    folder->child(0)->setCheckState(0, Qt::Unchecked);
    const QString package = m_work.filePath(QStringLiteral("guides.pkg"));
    wizard.SetFileName(package);
    // The script refuses with no guide chosen, so Next leaves the wizard on FilePage.
    wizard.NextButton()->click();
    EXPECT_EQ(wizard.CurrentPage(), TfmReplWizard::FilePage);

    folder->child(0)->setCheckState(0, Qt::Checked);
    // With a guide checked again, Next leads from FilePage straight to ConsolePage.
    wizard.NextButton()->click();
    ASSERT_EQ(wizard.CurrentPage(), TfmReplWizard::ConsolePage);
    EXPECT_TRUE(wizard.BackButton()->isEnabled());
    // Finish runs the job; the package is written and the progress line ends on 100%.
    wizard.FinishButton()->click();
    EXPECT_TRUE(QFileInfo::exists(package));
    EXPECT_TRUE(wizard.Console()->toPlainText().contains(
            QStringLiteral("Создание пакета завершено успешно.")))
            << qPrintable(wizard.Console()->toPlainText());
    EXPECT_TRUE(wizard.Console()->toPlainText().contains(QStringLiteral("GUIDE_EDUYEAR ... 100%")))
            << qPrintable(wizard.Console()->toPlainText());
    // Run once: only "Закрыть" remains.
    EXPECT_FALSE(wizard.FinishButton()->isEnabled());
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    EXPECT_TRUE(wizard.CloseButton()->isEnabled());
}

TEST_F(ReplFixture, ImportWizardWithoutOptionsGoesStraightToTheConsole)
{
    const QString package = zip(QStringLiteral("empty.pkg"), {{QStringLiteral("a.xml"), "<a/>"}});
    const TReplJob importJob
            = scriptJob(QStringLiteral("import_plain.pass"), true, QStringLiteral(R"(
function GetOptions: Variant;
begin
  Result := Null;
end;
procedure Start;
begin
  OutMessage('taken', clBlue);
end;
begin
end.)"));
    // The script's GetOptions returns Null, so there are no options to show.
    TfmImport wizard(importJob, environment());
    wizard.show();
    wizard.SetFileName(m_work.filePath(QStringLiteral("missing.pkg")));
    // Next stays off while the named package does not exist.
    EXPECT_FALSE(wizard.NextButton()->isEnabled());
    wizard.SetFileName(package);
    ASSERT_TRUE(wizard.NextButton()->isEnabled());
    wizard.NextButton()->click();
    // Without options, Next goes from the file to the console and Back returns to the file.
    EXPECT_EQ(wizard.CurrentPage(), TfmReplWizard::ConsolePage);
    wizard.BackButton()->click();
    EXPECT_EQ(wizard.CurrentPage(), TfmReplWizard::FilePage);
    wizard.NextButton()->click();
    // Finish runs the script's Start on the console page.
    wizard.FinishButton()->click();
    EXPECT_TRUE(wizard.Console()->toPlainText().contains(
            QStringLiteral("Приём пакета завершен успешно.")))
            << qPrintable(wizard.Console()->toPlainText());
    EXPECT_FALSE(wizard.FinishButton()->isEnabled());
}

TEST_F(ReplFixture, ImportWizardShowsThePackagesPartsAndAnErrorInRed)
{
    const QString package = m_work.filePath(QStringLiteral("guides.pkg"));
    {
        // A real guides package is exported from the host first.
        TDMRepl repl(job("rpExportGuides"), environment(), console);
        repl.Compile();
        repl.RunMain();
        repl.GetOptions();
        ASSERT_TRUE(repl.Export(package));
    }
    // The target refuses the rows of a file: the import stops, in red, and leaves nothing.
    fb::Database &other = target();
    {
        fb::Transaction tr(other);
        // The constraint makes the target refuse every GUIDE_EDUYEAR row whose EDUYEAR is not
        // negative.
        fb::Query::run(
                tr,
                QStringLiteral(
                        "alter table GUIDE_EDUYEAR add constraint CK_TEST check (EDUYEAR < 0)"));
        tr.commit();
    }
    // The journal count before the run, to show the failed import adds none.
    const int journal
            = scalar(other, QStringLiteral("select count(*) from JOURNAL_ACTIONS")).toInt();
    TfmImport wizard(job("rpImport"), environment(&other));
    wizard.show();
    wizard.SetFileName(package);
    wizard.NextButton()->click();
    // This package has options, so Next leads to the options page and Back from the console
    // returns there.
    ASSERT_EQ(wizard.CurrentPage(), TfmReplWizard::OptionsPage);
    EXPECT_EQ(wizard.OptionsTree()->topLevelItem(0)->text(0), QStringLiteral("Справочники"));
    wizard.NextButton()->click();
    ASSERT_EQ(wizard.CurrentPage(), TfmReplWizard::ConsolePage);
    wizard.BackButton()->click();
    EXPECT_EQ(wizard.CurrentPage(), TfmReplWizard::OptionsPage);
    wizard.NextButton()->click();
    wizard.FinishButton()->click();
    const QString html = wizard.Console()->toHtml();
    // The error is written in red, and the failing file is named in the text.
    EXPECT_TRUE(html.contains(QStringLiteral("color:#ff0000"))) << qPrintable(html);
    EXPECT_TRUE(wizard.Console()->toPlainText().contains(QStringLiteral("guide_eduyear.xml")))
            << qPrintable(wizard.Console()->toPlainText());
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from JOURNAL_ACTIONS")).toInt(),
              journal);
    // Not done: it may be tried again.
    EXPECT_TRUE(wizard.FinishButton()->isEnabled());
}

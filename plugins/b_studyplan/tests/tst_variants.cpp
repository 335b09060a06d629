// The variant editor and selector without their windows, and the editor's window: what an
// abandoned edit leaves, module numbering, rights.

#include "bstudyplanfixture.h"
#include "fmvarianteditor.h"
#include "frmodule.h"
#include "variantdelete.h"
#include "varianteditor.h"
#include "variantselector.h"

#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <velmlib/windowactions.h>

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QTest>

namespace {

// Variants and modules as "id:parent:num:theme:delta" lines, to compare before and after.
const char *VariantsState
        = "select VI.VARIANTID, coalesce(VI.PARENTVARIANTID, 0), coalesce(VI.END_EDUYEAR, 0), "
          "VI.SEMESTER_DELTA, coalesce(VM.MODULENUM, 0), coalesce(VM.MODULETHEME, ''), "
          "coalesce(VM.CREDITS, 0), coalesce(VD.DISCIPLINETYPE, '') from B_VARIANT_ITEMS VI left "
          "join B_VARIANT_MODULE VM on VM.VARIANTID = VI.VARIANTID left join B_VARIANT_DISCIPLINE "
          "VD on VD.VARIANTID = VI.VARIANTID order by 1";

// Only the year and the discipline are set; every other parameter keeps its default.
TStudyplanParams Params(int year, int discipline)
{
    TStudyplanParams params;
    params.EduYear = qint16(year);
    params.DisciplineID = qint16(discipline);
    return params;
}

} // namespace

class VariantsTest : public BStudyPlanFixture
{};

TEST_F(VariantsTest, CancelAfterAddingMovingAndDeletingModulesLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // This snapshot is compared after the commit, so any row the editors left behind would show up
    // as a difference.
    const QStringList before = rows(VariantsState);
    fb::Transaction tran(*DM->DB());
    {
        TVariantEditor editor(tran, Params(2025, 1));
        editor.Open(100);
        EXPECT_EQ(editor.Caption(), "Изменить вариант");
        const int added = editor.AddModule();
        // Variant 100 starts with modules 1 and 2, so the first added module takes number 3.
        EXPECT_EQ(editor.ModuleValue(added, "MODULENUM").toInt(), 3);
        editor.AddModule();
        // Moving module 1 down swaps its number with module 2's.
        editor.MoveModule(0, true);
        editor.SetModuleValue(1, "CREDITS", "1,5");
        editor.SetValue("DISCIPLINETYPE", "Е");
        editor.DeleteModule(0);
        // Two modules are added and one is deleted, so 2 + 2 - 1 gives 3.
        EXPECT_EQ(editor.ModuleCount(), 3);
        editor.Cancel();
    }
    // A new variant goes as well; so does one whose editor is left without OK or Cancel.
    {
        // Id 0 creates a new variant, and Cancel has to remove that variant together with its
        // module.
        TVariantEditor editor(tran, Params(2025, 3));
        editor.Open(0);
        EXPECT_EQ(editor.Caption(), "Добавить вариант");
        editor.AddModule();
        editor.Cancel();
    }
    {
        // This editor is only destroyed at the end of the block, and its destructor has to undo
        // the new variant.
        TVariantEditor editor(tran, Params(2025, 3));
        editor.Open(0);
        editor.AddModule();
    }
    // Everything the editors did is committed, so only the savepoint rollbacks can account for the
    // unchanged state.
    tran.commit();
    EXPECT_EQ(rows(VariantsState), before);
}

TEST_F(VariantsTest, TheEditorWindowUndoesOnCancelEscapeAndTheCloseButton)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    const QStringList before = rows(VariantsState);
    fb::Transaction tran(*DM->DB());
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // ShowInformation and Confirm are replaced, so the window never blocks on a message;
        // Confirm answers yes to every question.
        TfmVariantEditor window(tran, Params(2025, 1));
        window.ShowInformation = [](const QString &) {};
        window.Confirm = [](const QString &) { return true; };
        window.Open(100);
        window.show();
        // Variant 100 opens with one frame for each of its two modules.
        ASSERT_EQ(window.Frames().size(), 2);
        window.Actions().Run("actModuleAdd");
        ASSERT_EQ(window.Frames().size(), 3);
        window.Frames()[0]->CreditsEdit()->setValue(7.5);
        window.Actions().Run("actModuleDelete"); // the added module, focused
        window.Actions().Run("actModuleAdd");
        // The three ways of closing the window are Reject, the Escape key and the close button;
        // each must finish the editor and undo its changes.
        if (way == 0)
            window.reject();
        else if (way == 1)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.Editor().Finished());
    }
    tran.commit();
    EXPECT_EQ(rows(VariantsState), before);
}

TEST_F(VariantsTest, AGapInTheNumbersIsNamedAndTheNextModuleFillsIt)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    fb::Transaction tran(*DM->DB());
    TVariantEditor editor(tran, Params(2025, 1));
    editor.Open(100);
    editor.AddModule();         // 3
    editor.MoveModule(2, true); // 3 -> 4: modules 1, 2, 4
    EXPECT_EQ(editor.ModuleValue(2, "MODULENUM").toInt(), 4);
    // The module numbers are 1, 2 and 4, so the first number missing is 3.
    EXPECT_EQ(editor.MissingModuleNumber(), 3);
    // Ok refuses the gap and leaves the editor open, so the gap can still be filled.
    EXPECT_EQ(MessageOf([&] { editor.Ok(); }), "Пропущен модуль № 3");
    EXPECT_FALSE(editor.Finished());
    // NextModuleNumber fills the gap before it extends the end, and the new module gets the
    // default theme.
    const int added = editor.AddModule();
    EXPECT_EQ(editor.ModuleValue(added, "MODULENUM").toInt(), 3);
    EXPECT_EQ(editor.ModuleValue(added, "MODULETHEME").toString(), "Тема модуля");
    // Up from 1 does nothing; up from 4 exchanges with 3.
    EXPECT_EQ(editor.MoveModule(0, false), 0);
    EXPECT_EQ(editor.MoveModule(3, false), 2);
    // Each bad value must raise a message and leave the cached value as it was. For example, "0,3"
    // is not a half step, 100.5 is above 100, 12 is above the last semester delta of 11, MODULENUM
    // cannot be set directly, and a theme of a single space trims to empty.
    struct Bad
    {
        const char *column;
        QVariant value;
    };
    for (const Bad &bad : {Bad{"CREDITS", "100.5"},
                           Bad{"CREDITS", "0,3"},
                           Bad{"CREDITS", "-1"},
                           Bad{"SEMESTER_DELTA", 12},
                           Bad{"HOURS_SELF", "-2"},
                           Bad{"HOURS_SELF", "много"},
                           Bad{"MODULETHEME", " "},
                           Bad{"MODULENUM", 9}}) {
        SCOPED_TRACE(bad.column);
        const QVariant was = editor.ModuleValue(0, bad.column);
        EXPECT_FALSE(MessageOf([&] { editor.SetModuleValue(0, bad.column, bad.value); }).isEmpty());
        EXPECT_EQ(editor.ModuleValue(0, bad.column), was);
    }
    editor.SetModuleValue(0, "HOURS_PRACT", 10); // practice is not in the total
    EXPECT_EQ(editor.ModuleValue(0, "HOURS_ALL").toInt(), 90);
    // Ok and commit keep both added modules, so numbers 3 and 4 stay with the default theme next
    // to the original two.
    editor.Ok();
    tran.commit();
    EXPECT_EQ(rows("select VM.MODULENUM, VM.MODULETHEME from B_VARIANT_MODULE VM join "
                   "B_VARIANT_ITEMS VI on VI.VARIANTID = VM.VARIANTID where VI.PARENTVARIANTID = "
                   "100 order by 1"),
              QStringList({"1:Кости", "2:Мышцы", "3:Тема модуля", "4:Тема модуля"}));
}

TEST_F(VariantsTest, AModuleWithSheetsKeepsItsSemesterAndIsNotDeleted)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // The sheet names module 102, the variant's second module, which is index 1 in the editor.
    sql("insert into B_TESTLIST (TESTLISTID, EDUYEAR, SEMESTER, VARIANTID) values (900, 2025, 1, "
        "102)");
    const QStringList before = rows(VariantsState);
    fb::Transaction tran(*DM->DB());
    TVariantEditor editor(tran, Params(2025, 1));
    editor.Open(100);
    EXPECT_TRUE(editor.ModuleHasSheets(1));
    EXPECT_FALSE(editor.ModuleHasSheets(0));
    // The semester of a module that has sheets is refused before anything is written.
    EXPECT_FALSE(MessageOf([&] { editor.SetModuleValue(1, "SEMESTER_DELTA", 0); }).isEmpty());
    editor.SetModuleValue(0, "MODULETHEME", "Скелет");
    // The database refuses the delete because of the sheet, and the message carries the foreign
    // key's name.
    const QString refusal = MessageOf([&] { editor.DeleteModule(1); });
    EXPECT_TRUE(refusal.contains("FK_B_TESTLIST_VARIANT")) << refusal.toStdString();
    // The module is taken out of the list only after a successful delete, so the count stays at 2.
    EXPECT_EQ(editor.ModuleCount(), 2);
    EXPECT_TRUE(editor.UsageReport().contains("найдено ведомостей: 1"));
    // Cancel also undoes the theme change that did succeed.
    editor.Cancel();
    tran.commit();
    EXPECT_EQ(rows(VariantsState), before);
}

TEST_F(VariantsTest, TheUsageReportListsCurriculaYearsAndSheets)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    fb::Transaction tran(*DM->DB());
    // Variant 120 is not in any curriculum, has no student assigned and has no sheets.
    TVariantEditor unused(tran, Params(2025, 3));
    unused.Open(120);
    EXPECT_FALSE(unused.Used());
    EXPECT_EQ(unused.UsageReport(), "Вариант не использовался\n\nведомостей не найдено");
    EXPECT_TRUE(unused.UsageWarning().isEmpty());
    unused.Cancel();
    sql("insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, VARIANTID) "
        "values (101, 1, 2025, 1, 100)");
    TVariantEditor used(tran, Params(2025, 1));
    used.Open(100);
    // The year and speciality names are read from the guides, so the expected text does not rely
    // on how they are spelled.
    const QString name
            = scalar("select EDUYEARSTR from GUIDE_EDUYEAR where EDUYEAR = 2025").toString();
    const QString speciality
            = scalar("select SPECIALITY from GUIDE_SPECIALITY where SPECIALITYID = 1").toString();
    EXPECT_EQ(used.UsageReport(),
              "Вариант используется в следующих учебных планах:\n   уч.год: " + name
                      + "; семестр: 1; спец.: " + speciality
                      + "; поток: 2; доп.инф.: основной\n\nВариант используется в следующих "
                        "учебных годах:\n   "
                      + name + "\n\nведомостей не найдено");
    EXPECT_TRUE(used.UsageWarning().startsWith("Внимание! Изменения варианта будут применены"));
    used.Cancel();
}

TEST_F(VariantsTest, ModifyingFromAYearThenCancellingTakesTheCloneAway)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    const QStringList before = rows(VariantsState);
    TStudyplanParams params = Params(2026, 1);
    // A year of 0 leaves the year box free, so the selector's year can be changed below.
    params.EduYear = 0; // the year box is free
    TVariantSelector selector(params, &Entries);
    selector.Open();
    selector.SetDisciplineId(1);
    selector.SetEduYear(2024);
    ASSERT_TRUE(selector.GoToVariant(100));
    EXPECT_FALSE(selector.CanModify()); // the variant's own first year
    selector.SetEduYear(2026);
    ASSERT_TRUE(selector.GoToVariant(100));
    EXPECT_TRUE(selector.CanModify());
    qint64 edited = 0;
    // The hook receives the id of the clone made for the year; returning false means the edit was
    // not kept.
    Entries.Edit = [&](fb::Transaction &t, qint64 &id, const TStudyplanParams &p) {
        edited = id;
        EXPECT_EQ(p.EduYear, 2026);
        // The editor works inside the clone's save point and is cancelled.
        TVariantEditor editor(t, p);
        editor.Open(id);
        editor.AddModule();
        editor.Cancel();
        return false;
    };
    // The clone's id was handed to the hook, and after the refusal the selector is back on 100
    // with nothing changed.
    EXPECT_FALSE(selector.ModifyFromYear());
    EXPECT_NE(edited, 0);
    EXPECT_NE(edited, 100);
    EXPECT_FALSE(selector.Changed());
    EXPECT_EQ(selector.CurrentVariant(), 100);
    // The selector's own transaction is committed, and the state still matches, so the clone was
    // taken away inside that transaction.
    selector.Commit();
    EXPECT_EQ(rows(VariantsState), before);

    // Kept: the continuation is there, the original ends the year before.
    Entries.Edit = [](fb::Transaction &, qint64 &, const TStudyplanParams &) { return true; };
    ASSERT_TRUE(selector.GoToVariant(100));
    EXPECT_TRUE(selector.ModifyFromYear());
    EXPECT_TRUE(selector.Changed());
    EXPECT_NE(selector.CurrentVariant(), 100);
    selector.Rollback();
    EXPECT_EQ(rows(VariantsState), before);
}

TEST_F(VariantsTest, NothingWritesWithoutTheRightToEditCurricula)
{
    // This user may view and deliver but lacks StudyPlanEdit; the rights are separated by a CR LF
    // pair.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanDeliver=1"));
    const QStringList before = rows(VariantsState);
    fb::Transaction tran(*DM->DB());
    TVariantEditor editor(tran, Params(2025, 1));
    // The right is checked before any writing, so each of these calls fails at its first step.
    EXPECT_TRUE(MessageOf([&] { editor.Open(100); }).startsWith("Недостаточно прав"));
    EXPECT_TRUE(MessageOf([&] { editor.AddModule(); }).startsWith("Недостаточно прав"));
    EXPECT_TRUE(MessageOf([&] {
                    DeleteVariantInYear(tran, 130, 2025);
                }).startsWith("Недостаточно прав"));
    // Opening and navigating the selector need no right; only the commands below must be refused.
    TVariantSelector selector(Params(2026, 1), &Entries);
    selector.Open();
    ASSERT_TRUE(selector.GoToVariant(100));
    EXPECT_FALSE(selector.CanEdit());
    EXPECT_FALSE(selector.CanModify());
    for (const auto &command :
         std::initializer_list<std::function<void()>>{[&] { selector.Add(); },
                                                      [&] { selector.Edit(); },
                                                      [&] { selector.CopyCurrent(); },
                                                      [&] { selector.ModifyFromYear(); },
                                                      [&] { selector.Delete(); }})
        EXPECT_TRUE(MessageOf(command).startsWith("Недостаточно прав"));
    // The refused commands never reached the edit hook.
    EXPECT_EQ(Entries.Edits, 0);
    // Choosing needs no right.
    EXPECT_TRUE(selector.Choose());
    EXPECT_EQ(selector.Params().VariantID, 100);
    // Open and DeleteVariantInYear check the right before they touch the transaction, so it was
    // never started.
    EXPECT_FALSE(tran.isActive());
    EXPECT_EQ(rows(VariantsState), before);
}

TEST_F(VariantsTest, TheSelectorShowsTitlesAndTheDeleteEntryTellsTheOutcome)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // A stream and an extra note are given to variant 100 so that its title has both parts.
    sql("update B_VARIANT_ITEMS set STREAM = 2, ADDINFO = 'для иностранцев' where VARIANTID = "
        "100");
    TVariantSelector selector(Params(2025, 1), &Entries);
    selector.Open();
    EXPECT_TRUE(selector.YearLocked());
    EXPECT_EQ(selector.Disciplines().first().name, "Анатомия"); // with variants first
    const fb::DataSet &ds = selector.Variants();
    ASSERT_EQ(ds.rowCount(), 3);
    // A variant row's title is built from its stream and extra note, and a module row's title is
    // built from its number and theme.
    EXPECT_EQ(TVariantSelector::Title(ds, 0), "Поток: 2; доп. инфо.: для иностранцев");
    EXPECT_EQ(TVariantSelector::Title(ds, 2), "2. Мышцы");
    // A variant shows its discipline type, and a module shows its semester delta, with a plus sign
    // when it is positive.
    EXPECT_EQ(TVariantSelector::TypeOrDelta(ds, 0), "Н");
    EXPECT_EQ(TVariantSelector::TypeOrDelta(ds, 1), "0");
    EXPECT_EQ(TVariantSelector::TypeOrDelta(ds, 2), "+1");
    bool error = false;
    EXPECT_EQ(VariantDeleteOutcome(1, &error), "Вариант удален.");
    EXPECT_FALSE(error);
    // Results 1 and 2 are successes and leave the error flag false; 0 sets the flag.
    EXPECT_EQ(VariantDeleteOutcome(2, &error), "Действие варианта остановлено в выбранном году.");
    EXPECT_FALSE(error);
    EXPECT_TRUE(VariantDeleteOutcome(0, &error).startsWith("Вариант не был удален"));
    EXPECT_TRUE(error);
}

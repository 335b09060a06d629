// The administration's windows and plug-in object, offscreen on the real host.

#include "optionsfixture.h"

#include "colorbutton.h"
#include "fmcolorsettings.h"
#include "fmgroupprops.h"
#include "fmoptions.h"
#include "fmuserprops.h"
#include "frgroups.h"
#include "frinfo.h"
#include "frparams.h"
#include "frprogramusers.h"
#include "frserverusers.h"
#include "frusersettings.h"
#include "optionsplugin.h"
#include "pairlists.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/windowactions.h>
#include <velmtypelib/ilxparams.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture that collects every message TfrInfo reports through its static ErrorHook into Errors, so
// a test can assert that no page reported an error while it ran.
class FmOptionsTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        // The hook is static and captures this fixture, so it has to be cleared in TearDown before
        // the fixture goes away.
        TfrInfo::ErrorHook = [this](const QString &message) { Errors << message; };
    }
    void TearDown() override
    {
        // Both static hooks are reset before the base teardown, so nothing run afterwards can call
        // a lambda that captured this fixture or a finished test's locals, such as the shown list
        // in the Execute test.
        TfrInfo::ErrorHook = nullptr;
        TOptionsPlugin::ShowWindowHook = nullptr;
        OptionsFixture::TearDown();
    }
    // Plays a user other than SYSDBA whose rights allow only these actions.
    void playUser(const QStringList &allowed)
    {
        // The name matters as well as the rights, because some commands check for SYSDBA by name,
        // as CommandsCheckTheirRuleWhenTheyRun shows.
        TDMTestHooks::SetUserName(*DM, u"PETROV"_s);
        TDMTestHooks::SetAllowedRights(*DM, allowed);
    }
    // Selects the tree node with this caption and casts the page then shown to Page; the result is
    // nullptr when the page is of another class, which callers check with ASSERT_NE. A failed
    // selection is reported with the caption but does not stop the test.
    template<typename Page>
    Page *select(TfmOptions &window, const QString &caption)
    {
        EXPECT_TRUE(window.SelectNode(caption)) << caption.toStdString();
        return qobject_cast<Page *>(window.Page());
    }
    // Works out the check box rect the way the view's style lays out a checkable item, then clicks
    // its centre, so the state changes through the view's own click handling rather than through
    // setCheckState. The item must be scrolled into view first, or visualRect gives an empty rect.
    static void clickCheck(QTreeView *view, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = view->style()->subElementRect(
                QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Messages received through TfrInfo::ErrorHook during the current test.
    QStringList Errors;
};

// Execute checks the right on every call: with no rights it throws, and with actOptionsView each
// known action shows its window through ShowWindowHook and returns true. An unknown action returns
// false and shows nothing, so shown ends with exactly two windows.
TEST_F(FmOptionsTest, ExecuteChecksTheRightWhoeverCalls)
{
    QStringList shown;
    TOptionsPlugin::ShowWindowHook
            = [&shown](const char *window) { shown << QLatin1String(window); };
    // The plugin is reference counted: AddRef takes the reference that Release gives back at the
    // end, and the log must show the count reaching zero exactly once.
    auto *plugin = new TOptionsPlugin;
    plugin->AddRef();
    const std::unique_ptr<ILxParams> params = CoLxParams::Create();
    params->SetValue(u"Action"_s, u"optionsview"_s);
    playUser({});
    EXPECT_THROW(plugin->Execute(params.get()), LxError);
    playUser({u"actOptionsView"_s});
    EXPECT_EQ(plugin->Execute(params.get()), QVariant(true));
    params->SetValue(u"Action"_s, u"ColorSettingsView"_s);
    EXPECT_EQ(plugin->Execute(params.get()), QVariant(true));
    params->SetValue(u"Action"_s, u"Other"_s);
    EXPECT_EQ(plugin->Execute(params.get()), QVariant(false));
    EXPECT_EQ(shown, (QStringList{u"TfmOptions"_s, u"TfmColorSettings"_s}));
    plugin->Release();
    EXPECT_EQ(m_log.Lines(u"On Options release. RefCount = 0"_s).size(), 1);
}

// The fixture's options.xml has two top-level nodes, the first with three children. Each page is
// reached by its caption, and its content is checked against the fixture data.
TEST_F(FmOptionsTest, TheTreeShowsEveryPageOfItsNode)
{
    TfmOptions window(m_options.filePath(u"options.xml"_s), nullptr);
    EXPECT_EQ(window.Model()->rowCount(), 2);
    EXPECT_EQ(window.Model()->item(0)->text(), u"Пользователи и права"_s);
    EXPECT_EQ(window.Model()->item(0)->rowCount(), 3);

    auto *users = select<TfrProgramUsers>(window, u"Пользователи программы"_s);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->List()->topLevelItemCount(), 2);
    auto *groups = select<TfrGroups>(window, u"Группы"_s);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->List()->topLevelItemCount(), 1);
    auto *accounts = select<TfrServerUsers>(window, u"Пользователи сервера БД"_s);
    ASSERT_NE(accounts, nullptr);
    // In personal mode there is no server, so the accounts page shows a note and an empty list.
    EXPECT_TRUE(accounts->Note()->text().contains(u"без сервера"_s));
    EXPECT_EQ(accounts->List()->topLevelItemCount(), 0);

    auto *params = select<TfrParams>(window, u"Параметры организации"_s);
    ASSERT_NE(params, nullptr);
    params->Field(u"OrgName"_s)->setText(u"Академия"_s);
    // setText does not emit textEdited, so the signal is emitted by hand to mark the field as
    // edited, the way typing would.
    emit params->Field(u"OrgName"_s)->textEdited(u"Академия"_s);
    // Leaving the node writes the field edited.
    select<TfrInfo>(window, u"Подключение к БД"_s);
    EXPECT_EQ(scalar(u"select PARAMETERVALUE from PARAMETERS where PARAMETERNAME = 'OrgName'"_s)
                      .toString(),
              u"Академия"_s);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u"\n"_s).toStdString();
}

TEST_F(FmOptionsTest, ABrokenOrStrangeStructureFileIsNamed)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(u"options.xml"_s);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Options>\n  <Folder Caption=\"x\">\n</Options>\n");
    file.close();
    try {
        TfmOptions window(broken, nullptr);
        ADD_FAILURE() << "opened";
    } catch (const LxError &e) {
        EXPECT_TRUE(e.message().contains(broken)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"3"_s)) << e.message().toStdString();
    }
    EXPECT_THROW(TfmOptions(dir.filePath(u"missing.xml"_s), nullptr), LxError);

    // WriteOnly truncates the file, so the second structure fully replaces the broken one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Options><Page Caption=\"Странная\" ClassName=\"TfrNoSuchPage\"/></Options>");
    file.close();
    // An unknown ClassName does not stop the window from opening; a placeholder page is shown
    // instead, with a label that names the class.
    TfmOptions window(broken, nullptr);
    ASSERT_NE(window.Page(), nullptr);
    auto *label = window.Page()->findChild<QLabel *>(u"lbUnknownPage"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(u"TfrNoSuchPage"_s));
}

TEST_F(FmOptionsTest, CommandsCheckTheirRuleWhenTheyRun)
{
    TfrProgramUsers page;
    int opened = 0;
    // Stands in for the edit dialog and only counts how often it was asked to open.
    page.EditUser = [&opened](int) {
        ++opened;
        return false;
    };
    page.ShowNode({});
    page.SelectById(11);
    // As the fixture's initial user, Return opens the editor once.
    QTest::keyClick(page.List(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    playUser({u"actOptionsView"_s});
    TDMTestHooks::SetAllRights(*DM, {u"actOptionsView"_s, u"RightsEdit"_s, u"OptionsEdit"_s});
    // After the switch to PETROV, Return and a double-click are both refused when they run, and
    // each refusal adds one error while opened stays at 1.
    QTest::keyClick(page.List(), Qt::Key_Return);
    emit page.List()->itemDoubleClicked(page.List()->currentItem(), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Errors.size(), 2);
    // Only SYSDBA adds and deletes users, whatever the rights say.
    playUser({u"actOptionsView"_s, u"RightsEdit"_s});
    // Update recomputes each action's enabled state from the current user and rights; without it
    // the actions keep the states they had for the previous user.
    page.Actions()->Update();
    EXPECT_TRUE(page.Actions()->Action(u"actProgramUsersProps"_s)->isEnabled());
    EXPECT_FALSE(page.Actions()->Action(u"actProgramUsersNew"_s)->isEnabled());
    EXPECT_FALSE(page.Actions()->Action(u"actProgramUsersDelete"_s)->isEnabled());
}

TEST_F(FmOptionsTest, TheUserDialogCyclesRightsAndKeepsThePassword)
{
    {
        // Opening an existing user leaves the password box empty, and confirming without typing a
        // password keeps the stored one.
        TfmUserProps dialog(11);
        QStringList errors;
        dialog.ShowError = [&errors](const QString &message) { errors << message; };
        // Personal mode: no "Доступ".
        EXPECT_EQ(dialog.Pages()->count(), 4);
        EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
        dialog.Groups()->Right()->setCurrentRow(0);
        // Removes the user's only group, so confirming deletes his membership row.
        dialog.Groups()->RemoveButton()->click();
        EXPECT_EQ(dialog.Groups()->Right()->count(), 0);
        dialog.show();
        // Shows the page holding the rights tree, so its items have a visual rect that can be
        // clicked.
        dialog.Pages()->setCurrentIndex(2);
        auto &rights = dialog.Props().Rights();
        QStandardItem *item = rights.ItemOf(u"DossierView"_s);
        dialog.RightsTree()->expandAll();
        dialog.RightsTree()->scrollTo(item->index());
        ASSERT_EQ(item->checkState(), Qt::PartiallyChecked);
        // A user's right cycles through three states, starting from partial: checked, unchecked,
        // partial. The fourth click lands on checked again, which is stored as DossierView=1.
        clickCheck(dialog.RightsTree(), item->index());
        EXPECT_EQ(item->checkState(), Qt::Checked);
        clickCheck(dialog.RightsTree(), item->index());
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
        clickCheck(dialog.RightsTree(), item->index());
        EXPECT_EQ(item->checkState(), Qt::PartiallyChecked);
        clickCheck(dialog.RightsTree(), item->index());
        EXPECT_TRUE(dialog.Accept()) << errors.join(u"\n"_s).toStdString();
    }
    // No password was typed, so the stored value is unchanged.
    EXPECT_EQ(scalar(u"select PASSWD from SEC_PASSWORDS where UGID = 11"_s).toString(),
              u"cGV0cm92"_s);
    EXPECT_EQ(scalar(u"select count(*) from SEC_USERSTOGROUPS where USERID = 11"_s).toInt(), 0);
    EXPECT_TRUE(scalar(u"select RIGHTS from SEC_USERSGROUPS where UGID = 11"_s)
                        .toString()
                        .contains(u"DossierView=1"_s));

    // Id 0 opens a new user, and only the first page is shown.
    TfmUserProps fresh(0);
    QStringList errors;
    fresh.ShowError = [&errors](const QString &message) { errors << message; };
    EXPECT_EQ(fresh.Pages()->count(), 1);
    fresh.NameEdit()->setText(u"sidorov"_s);
    fresh.PasswordEdit()->setText(u"one"_s);
    fresh.RepeatEdit()->setText(u"two"_s);
    // Mismatched passwords are refused with exactly one message, and nothing is written.
    EXPECT_FALSE(fresh.Accept());
    EXPECT_EQ(errors, QStringList{u"Пароли не совпадают"_s});
    fresh.RepeatEdit()->setText(u"one"_s);
    EXPECT_TRUE(fresh.Accept());
    EXPECT_EQ(scalar(u"select count(*) from SEC_USERSGROUPS where UGNAME = 'SIDOROV'"_s).toInt(),
              1);
}

// A group's rights have only two states. A folder shows partial when its children differ, and
// checking the folder checks every child.
TEST_F(FmOptionsTest, TheGroupDialogHasTwoStates)
{
    TfmGroupProps dialog(10);
    dialog.show();
    auto &rights = dialog.Props().Rights();
    QStandardItem *item = rights.ItemOf(u"DossierView"_s);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    EXPECT_FALSE(item->isUserTristate());
    // A folder shows its rights' state and sets them all.
    QStandardItem *folder = item->parent();
    EXPECT_EQ(folder->checkState(), Qt::PartiallyChecked);
    folder->setCheckState(Qt::Checked);
    EXPECT_EQ(rights.State(u"DossierInsert"_s), Qt::Checked);
    rights.ItemOf(u"DossierInsert"_s)->setCheckState(Qt::Unchecked);
    // Unchecking one child puts the folder back to partial.
    EXPECT_EQ(folder->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(dialog.Accept());
    const QString stored
            = scalar(u"select RIGHTS from SEC_USERSGROUPS where UGID = 10"_s).toString();
    EXPECT_TRUE(stored.contains(u"DossierEdit=1"_s));
    // Groups store only 0 and 1, so no line holds =2.
    EXPECT_FALSE(stored.contains(u"=2"_s));
}

TEST_F(FmOptionsTest, ColoursShowAtOnceAndCancelUndoesThem)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    // A snapshot of the whole colour document, to compare with after Cancel.
    const QString before = XmlUserColorSettings.toString();
    {
        TfmColorSettings window(&m_application);
        ASSERT_GT(window.GridKinds()->count(), 0);
        ASSERT_GT(window.Elements()->count(), 0);
        window.Elements()->setCurrentRow(0);
        emit window.Background()->ValueChanged(0x0000FF);
        window.Background()->SetValue(0x0000FF);
        emit window.Background()->ValueChanged(0x0000FF);
        const QString grid = window.Settings().GridKey(0);
        const QString element = window.Settings().ElementKey(0, 0);
        QDomElement stored = XmlUserColorSettings.documentElement()
                                     .firstChildElement(grid)
                                     .firstChildElement(u"ColorSettings"_s)
                                     .firstChildElement(element);
        // The colour 0x0000FF is stored as decimal 255.
        EXPECT_EQ(stored.attribute(u"BG"_s), u"255"_s);
        // The sample shows it at once.
        QFont font;
        QColor background, foreground;
        GetColorSettings(grid, element, font, background, foreground);
        // The sample shows 0x0000FF as pure red, so the value keeps red in its low byte.
        EXPECT_EQ(background, QColor(Qt::red));
        // The default colour is never stored.
        window.Background()->SetValue(TUserColorSettings::DefaultColor);
        emit window.Background()->ValueChanged(TUserColorSettings::DefaultColor);
        EXPECT_FALSE(stored.hasAttribute(u"BG"_s));
        // A font style of its own with nothing ticked is 0, not absent.
        if (window.FontStyle()->isEnabled()) {
            window.FontStyle()->setChecked(true);
            EXPECT_EQ(stored.attribute(u"FS"_s), u"0"_s);
        }
        // Cancel must undo every change that was applied while editing, which the comparison after
        // the scope checks.
        window.reject();
    }
    // Compares the whole document as text, so any leftover attribute would fail the test.
    EXPECT_EQ(XmlUserColorSettings.toString(), before);
}

} // namespace

namespace {

// User 11 has no OPTIONS, so the settings page opens with its default selections. Choosing the
// department whose item data is 2 and confirming writes OPTIONS, which TUserSettings reads back as
// department 2.
TEST_F(FmOptionsTest, SettingsOfAUserWithoutOptionsOpenWithTheirDefaults)
{
    {
        TfmUserProps dialog(11);
        dialog.show();
        dialog.Pages()->setCurrentWidget(dialog.Settings());
        // Shown reports that the page has loaded its content; confirming saves the settings only
        // after that.
        ASSERT_TRUE(dialog.Settings()->Shown());
        EXPECT_EQ(dialog.Settings()->Department()->currentText(), u"!вибір"_s);
        EXPECT_EQ(dialog.Settings()->EduForm()->currentText(), u"!вибір"_s);
        EXPECT_EQ(dialog.Settings()->CountryType()->currentText(), u"для всех контрактников"_s);
        EXPECT_TRUE(dialog.Settings()->Declension()->isChecked());
        dialog.Settings()->Department()->setCurrentIndex(
                dialog.Settings()->Department()->findData(2));
        EXPECT_TRUE(dialog.Accept());
    }
    TUserSettings settings;
    ASSERT_TRUE(settings.Load(
            scalar(u"select OPTIONS from SEC_USERSGROUPS where UGID = 11"_s).toByteArray()));
    EXPECT_EQ(settings.Department(), 2);
    // Confirming without showing the page leaves OPTIONS as it was; unreadable ones stay read only.
    sql(u"update SEC_USERSGROUPS set OPTIONS = 'junk' where UGID = 11"_s);
    {
        // The dialog is confirmed without ever showing the settings page, so the unreadable
        // OPTIONS are not rewritten.
        TfmUserProps dialog(11);
        EXPECT_TRUE(dialog.Accept());
    }
    EXPECT_EQ(scalar(u"select OPTIONS from SEC_USERSGROUPS where UGID = 11"_s).toByteArray(),
              "junk");
    {
        TfmUserProps dialog(11);
        dialog.show();
        dialog.Pages()->setCurrentWidget(dialog.Settings());
        // Unreadable OPTIONS open read only with a note, and confirming still leaves them as they
        // were.
        EXPECT_FALSE(dialog.Settings()->Department()->isEnabled());
        EXPECT_FALSE(dialog.Settings()->Note()->text().isEmpty());
        EXPECT_TRUE(dialog.Accept());
    }
    EXPECT_EQ(scalar(u"select OPTIONS from SEC_USERSGROUPS where UGID = 11"_s).toByteArray(),
              "junk");
}

} // namespace

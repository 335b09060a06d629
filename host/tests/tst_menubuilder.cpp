/*
 * Tests of the menu builder and its helpers. Each build test parses a small UI document and builds
 * it into a fresh QMainWindow through TMenuBuilder. It then checks the actions, menus and toolbars
 * that result. Other tests cover the rights rule, parameter filling, boolean attribute reading and
 * the check of an encoded menu file. Command hooks are replaced by a recorder, so triggering an
 * action shows what it asked for without any plug-in collection. Each test makes its own window
 * and document, so no state passes between tests.
 */
#include "menuutils.h"
#include "velmmain.h"

#include <lxlib/lxerror.h>
#include <velmdm/security.h>
#include <velmdm/xmlsecurity.h>
#include <velmtypelib/ilxparams.h>

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Parses the text as XML and records a test failure that quotes the text when it is not well
// formed; the document is still returned, so the test goes on and fails on its own checks.
QDomDocument parse(const QString &xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return document;
}

// Turns actions into their texts and writes each separator as "|", so a menu's whole layout
// compares as one list: an item, a separator and an item give {"a", "|", "b"}.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Hooks that record what a command asks for instead of reaching a plug-in collection.
struct RecordingHooks
{
    // How many times a triggered command asked for the plug-in collection.
    int lookups = 0;
    // Messages in arrival order: those passed to showError get a "shown: " prefix, while those
    // from onError are the exception text as it is, so the tests can tell which path a failure
    // took.
    QStringList errors;

    // The returned hooks capture this, so the recorder must outlive the builder and every action
    // that may still be triggered.
    TMenuBuilder::CommandHooks hooks()
    {
        TMenuBuilder::CommandHooks h;
        // Returning no collection makes each plug-in command fail at lookup; the test below
        // expects that failure to reach onError, since its messages carry no "shown: " prefix.
        h.plugins = [this] {
            ++lookups;
            return nullptr;
        };
        h.showError = [this](const QString &message) { errors << "shown: " + message; };
        h.onError = [this](const std::exception &error) {
            errors << QString::fromLocal8Bit(error.what());
        };
        return h;
    }
};

// Each case leaves out one of the three top-level parts. The build must throw an error naming that
// part and leave neither a menu entry nor an action named "a", which shows the parts are checked
// before anything is made.
TEST(MenuBuilder, AMissingPartStopsTheBuildBeforeAnythingIsMade)
{
    const struct
    {
        const char *xml;
        const char *message;
    } cases[] = {
            {"<UI><Menu/><Toolbars/></UI>", "Actions not found"},
            {"<UI><Actions><A Name='a'/></Actions><Toolbars/></UI>", "Menu not found"},
            {"<UI><Actions/><Menu><Item Action='a'/></Menu></UI>", "Toolbars not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh window for each case, so leftovers from an earlier case can neither hide nor
        // cause a failure.
        QMainWindow window;
        const QDomDocument document = parse(c.xml);
        try {
            TMenuBuilder(&window).Build(document.documentElement());
            ADD_FAILURE() << "no error";
        } catch (const LxError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_TRUE(window.menuBar()->actions().isEmpty());
        // The second and third cases mention "a"; finding no such action proves the build stopped
        // before making it.
        EXPECT_TRUE(window.findChildren<QAction *>(QStringLiteral("a")).isEmpty());
    }
}

// One document covers the reuse of a window's action, unnamed actions, actions made from menu
// items, a Category tag in mixed case, labels, and toolbar buttons with and without their own
// caption.
TEST(MenuBuilder, BuildsActionsMenusAndToolbarsInDocumentOrder)
{
    const QDomDocument document = parse(R"(
<UI>
  <Actions>
    <Action Name="actOwn" Caption="Обновить" ShortCut="Ctrl+R"/>
    <Action Name="actView" Caption="Карточка" Hint="Личная карточка" Plugin="Dossier"
            NotEmpty="True" ImageIndex="x"/>
    <Action Caption="Без имени"/>
    <Action Name="actBare"/>
  </Actions>
  <Menu>
    <Category Caption="Файл">
      <Item Action="actOwn"/>
      <Item Caption="-"/>
      <Item Action="actView" Caption="Открыть карточку"/>
      <cAtEgOrY Caption="Ещё">
        <Item Action="actMissing" Caption="Новый" Plugin="Orders"/>
      </cAtEgOrY>
      <Label Caption="Надпись"><Item Action="actOwn"/></Label>
    </Category>
  </Menu>
  <Toolbars>
    <Bar Caption="Главная">
      <Button Action="actView"/>
      <Button Action="-"/>
      <Button Action=""/>
      <Button Action="actNowhere"/>
      <Button Action="actBare" Caption="Подсказка кнопки"/>
      <Button Action="actOwn" Caption="Не заменяет подсказку"/>
    </Bar>
  </Toolbars>
</UI>)");
    QMainWindow window;
    // An action already on the window under the document's name, marked with velmOwnUpdate; Build
    // reuses it instead of making a new one and leaves its own triggered handler in charge.
    auto *own = new QAction(&window);
    own->setObjectName("actOwn");
    own->setProperty("velmOwnUpdate", true);
    (new QAction(&window))->setObjectName("Action1");
    int ownRuns = 0;
    QObject::connect(own, &QAction::triggered, [&] { ++ownRuns; });
    RecordingHooks recorder;
    // The recorder's hooks stand in for the plug-in collection and the error paths.
    const QHash<QString, QAction *> actions
            = TMenuBuilder(&window, {}, recorder.hooks()).Build(document.documentElement());

    EXPECT_EQ(actions.value("actOwn"), own); // the window's own action is reused
    EXPECT_EQ(own->text(), "Обновить");
    EXPECT_EQ(own->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_FALSE(TMenuBuilder::HasRightsRule(own));
    // An action without a name gets the first free one.
    ASSERT_TRUE(actions.contains("Action2"));
    EXPECT_EQ(actions.value("Action2")->text(), "Без имени");
    QAction *view = actions.value("actView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toolTip(), "Личная карточка");
    EXPECT_TRUE(view->icon().isNull());
    EXPECT_TRUE(TMenuBuilder::HasRightsRule(view));
    EXPECT_TRUE(window.actions().contains(view)); // its shortcut needs no menu entry
    // A menu item naming a missing action makes it from the item itself.
    QAction *made = actions.value("actMissing");
    ASSERT_NE(made, nullptr);
    // The action made from the item keeps that item as its element, so its Plugin attribute is
    // read from the menu item.
    EXPECT_EQ(TMenuBuilder::Element(made).attribute("Plugin"), "Orders");

    const QList<QAction *> top = window.menuBar()->actions();
    ASSERT_EQ(captions(top), QStringList{"Файл"});
    // The mixed-case cAtEgOrY still opens a submenu, so tag names are matched without regard to
    // case.
    QMenu *file = top.first()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(captions(file->actions()),
              (QStringList{"Обновить", "|", "Открыть карточку", "Ещё", "Надпись"}));
    // Index 3 is the "Ещё" entry, because the separator holds position 1.
    EXPECT_EQ(captions(file->actions().at(3)->menu()->actions()), QStringList{"Новый"});
    EXPECT_EQ(file->actions().at(4)->menu(), nullptr); // only Category opens a submenu

    const QList<QToolBar *> bars = window.findChildren<QToolBar *>();
    ASSERT_EQ(bars.size(), 1);
    const QList<QAction *> buttons = bars.first()->actions();
    // Six Button elements yield five toolbar actions.
    ASSERT_EQ(buttons.size(), 5);
    EXPECT_EQ(buttons.at(0), view);
    EXPECT_TRUE(buttons.at(1)->isSeparator());
    EXPECT_TRUE(buttons.at(2)->text().isEmpty()); // a missing action leaves an empty button
    // actBare has no caption of its own, so the button's Caption becomes its hint.
    EXPECT_EQ(buttons.at(3)->toolTip(), "Подсказка кнопки");
    EXPECT_EQ(own->toolTip(), "Обновить"); // the caption already gave the hint

    // The own action keeps its handler; the menu entry with its own caption runs the action.
    file->actions().at(0)->trigger();
    EXPECT_EQ(ownRuns, 1);
    // The entry with its own caption runs actView's Dossier command, and made runs Orders; each
    // does one lookup, finds no collection and reports through onError.
    file->actions().at(2)->trigger();
    made->trigger();
    EXPECT_EQ(recorder.lookups, 2);
    EXPECT_EQ(recorder.errors,
              (QStringList{"Модуль \"Dossier\" не найден", "Модуль \"Orders\" не найден"}));
    EXPECT_EQ(ownRuns, 1);
    // actBare has no Plugin, so triggering it neither looks anything up nor reports an error.
    actions.value("actBare")->trigger(); // no Plugin: nothing happens
    EXPECT_EQ(recorder.errors.size(), 2);
}

// A rights rule with NotEmpty makes RightsEnabled answer false only when its second argument is
// true; an action without NotEmpty is enabled either way.
TEST(MenuBuilder, RightsRuleHonoursNotEmptyAndParamsAreTakenAsText)
{
    const QDomDocument document = parse(R"(
<UI>
  <Actions>
    <Action Name="actAny"/>
    <Action Name="actNeedsRows" NotEmpty="1">
      <Params><Param Name="Action" Value="View"/><Param Name="Count" Value="3"/></Params>
    </Action>
  </Actions>
  <Menu/><Toolbars/>
</UI>)");
    QMainWindow window;
    const QHash<QString, QAction *> actions
            = TMenuBuilder(&window).Build(document.documentElement());
    EXPECT_TRUE(TMenuBuilder::RightsEnabled(actions.value("actAny"), true));
    EXPECT_TRUE(TMenuBuilder::RightsEnabled(actions.value("actNeedsRows"), false));
    EXPECT_FALSE(TMenuBuilder::RightsEnabled(actions.value("actNeedsRows"), true));

    const std::unique_ptr<ILxParams> params = CoLxParams::Create();
    TMenuBuilder::FillParams(TMenuBuilder::Element(actions.value("actNeedsRows")), *params);
    ASSERT_EQ(params->Count(), 2);
    // Parameter names are looked up without regard to case, so "Action" is found as "action".
    EXPECT_EQ(params->Value("action"), QVariant("View"));
    EXPECT_EQ(params->Value("Count"), QVariant("3")); // text, not a number
}

// CheckUserInterface must refuse a missing file, plain XML that is not encoded, and an encoded
// document lacking a part, and must accept a complete encoded one.
TEST(MenuBuilder, TheStartNeedsALoadableAndCompleteMenuFile)
{
    const char *loadError = "Ошибка при загрузке файла меню \"userinterface.cml\"";
    const struct
    {
        const char *name;
        QByteArray content;  // empty: no file
        const char *message; // null: accepted
    } cases[] = {
            {"missing file", {}, loadError},
            {"not encoded", "<UI><Actions/><Menu/><Toolbars/></UI>", loadError},
            {"no menu",
             EncodeString("<UI><Actions/><Toolbars/></UI>", DefinitionFileKey),
             "Menu not found"},
            {"complete",
             EncodeString("<UI><Actions/><Menu/><Toolbars/></UI>", DefinitionFileKey),
             nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString fileName = QDir(dir.path()).filePath("userinterface.cml");
        if (!c.content.isEmpty()) {
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        try {
            CheckUserInterface(fileName);
            EXPECT_EQ(c.message, nullptr);
        } catch (const LxError &error) {
            // When a case meant to pass throws anyway, comparing with "accepted" makes the failure
            // show the unexpected message.
            EXPECT_EQ(error.message(), QString(c.message ? c.message : "accepted"));
        }
    }
}

// "1", "true" in any case, and " 1 " with blanks read as true; "0", "False", "yes", an empty value
// and a missing attribute read as false.
TEST(MenuBuilder, BooleanAttributesTakeOneZeroTrueFalseInAnyCase)
{
    const QDomDocument document
            = parse("<A a='1' b='TRUE' c='true' d='0' e='False' f='yes' g='' h=' 1 '/>");
    const QDomElement e = document.documentElement();
    for (const char *name : {"a", "b", "c", "h"})
        EXPECT_TRUE(TMenuBuilder::BoolAttribute(e, name)) << name;
    for (const char *name : {"d", "e", "f", "g", "missing"})
        EXPECT_FALSE(TMenuBuilder::BoolAttribute(e, name)) << name;
}

} // namespace

/*
 * Tests the helpers of velmutils: the product registry key and the plugins key beneath it, file
 * names joined with directories read from that key, and the Russian message boxes. The message box
 * tests drive real modal dialogs. answer() schedules a zero-delay timer that fires inside the
 * box's own event loop, records what the box shows, and then presses a button or rejects the box.
 * Each call therefore blocks until the box is closed. The registry key is shared state, so the
 * first test restores the default before it ends.
 */
#include <velmlib/velmutils.h>

#include <lxlib/registry.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

TEST(VelmConsts, PluginKeyFollowsTheProductKey)
{
    EXPECT_EQ(rgVelmKey(), QStringLiteral("Software\\Orvane\\Velmor\\5"));
    EXPECT_EQ(rgPluginsKey(), QStringLiteral("Software\\Orvane\\Velmor\\5\\Plugins"));
    SetVelmKey(QStringLiteral("Software\\Orvane\\Velmor\\Test"));
    EXPECT_EQ(rgPluginsKey(), QStringLiteral("Software\\Orvane\\Velmor\\Test\\Plugins"));
    // An empty key restores the default, which later tests rely on through rgVelmKey().
    SetVelmKey(QString());
    EXPECT_EQ(rgVelmKey(), QStringLiteral("Software\\Orvane\\Velmor\\5"));
}

TEST(VelmUtils, FullFileNameJoinsTheProductKeyDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The variable is set to a file in the temporary directory before the Registry is built, and
    // it is cleared at the end so that no later test sees it.
    qputenv("VELMOR_REGISTRY", dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    Registry registry;
    registry.CreateKey(rgVelmKey());
    registry.SetValue(
            rgVelmKey(), QStringLiteral("OptionsPath"), QStringLiteral("/srv/velmor/options"));
    registry.SetValue(rgVelmKey(), QStringLiteral("OrdersPath"), QStringLiteral("/srv/orders/"));

    // These cases expect the following: value names match regardless of case, a directory already
    // ending in '/' gets no second one, and an absent value leaves only the file name.
    const struct
    {
        const char *value;
        const char *expected;
    } cases[] = {
            {"OptionsPath", "/srv/velmor/options/userinterface.cml"},
            {"optionspath", "/srv/velmor/options/userinterface.cml"},
            {"OrdersPath", "/srv/orders/userinterface.cml"},
            {"BinPath", "userinterface.cml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GetFullFileName(QString::fromUtf8(c.value), QStringLiteral("userinterface.cml")),
                  QString::fromUtf8(c.expected));
    }
    qunsetenv("VELMOR_REGISTRY");
}

// What answer() saw on the box. The buttons are in the box's own order, and defaultButton is empty
// when the box has none.
struct Shown
{
    QString caption;
    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
};

// Answers the next message box by pressing the button with that text (or Escape when the
// text is empty) and records what the box showed.
Shown answer(const QString &buttonText, const std::function<void()> &show)
{
    Shown shown;
    // The timer fires once the box is running its modal loop, so activeModalWidget() is the box.
    // The captures by reference stay valid because show() returns only after the box closes.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = {box->windowTitle(),
                 box->text(),
                 {},
                 box->icon(),
                 box->defaultButton() ? box->defaultButton()->text() : QString()};
        QAbstractButton *pressed = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            shown.buttons.append(button->text());
            if (button->text() == buttonText)
                pressed = button;
        }
        // When no button has the wanted text, including an empty text, the box is rejected, which
        // the tests treat as Escape.
        if (pressed)
            pressed->click();
        else
            box->reject();
    });
    show();
    return shown;
}

// Enter must not delete: a yes/no question defaults to no; "save the changes?" with cancel
// keeps the work by default.
TEST(VelmUtils, EnterAnswersNoToAYesNoQuestion)
{
    EXPECT_EQ(answer(QStringLiteral("Нет"), [] { MsgConfirmation(QStringLiteral("Удалить?")); })
                      .defaultButton,
              QStringLiteral("Нет"));
    // With cancel offered, the default stays Да; pressing Отмена only closes the box.
    EXPECT_EQ(answer(QStringLiteral("Отмена"),
                     [] { MsgConfirmation(QStringLiteral("Сохранить?"), true); })
                      .defaultButton,
              QStringLiteral("Да"));
}

TEST(VelmUtils, MessageBoxesAskAndAnswer)
{
    const QString text = QStringLiteral("Сохранить изменения?");
    const QStringList yesNo{QStringLiteral("Да"), QStringLiteral("Нет")};
    const QStringList yesNoCancel{
            QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")};
    const QStringList ok{QStringLiteral("OK")};
    // Starts as Yes, so a case expecting No or Cancel cannot pass on a value left by an earlier
    // case. Each case's show writes it and its outcome reads it.
    MsgButton result = MsgButton::Yes;
    bool confirmed = false;
    const struct
    {
        const char *what;
        QString press; // empty: Escape
        std::function<void()> show;
        QString caption;
        QMessageBox::Icon icon;
        QStringList buttons;
        // Checks the return value stored by show; the message-only cases have nothing to check and
        // return true.
        std::function<bool()> outcome;
    } cases[] = {
            {"confirmed",
             QStringLiteral("Да"),
             [&] { confirmed = MsgConfirmation(text); },
             QStringLiteral("Подтверждение"),
             QMessageBox::Question,
             yesNo,
             [&] { return confirmed; }},
            {"declined",
             QStringLiteral("Нет"),
             [&] { confirmed = MsgConfirmation(text); },
             QStringLiteral("Подтверждение"),
             QMessageBox::Question,
             yesNo,
             [&] { return !confirmed; }},
            {"escaped without cancel",
             QString(),
             [&] { result = MsgConfirmation(text, false); },
             QStringLiteral("Подтверждение"),
             QMessageBox::Question,
             yesNo,
             [&] { return result == MsgButton::No; }},
            {"cancelled",
             QStringLiteral("Отмена"),
             [&] { result = MsgConfirmation(text, true); },
             QStringLiteral("Подтверждение"),
             QMessageBox::Question,
             yesNoCancel,
             [&] { return result == MsgButton::Cancel; }},
            {"escaped with cancel",
             QString(),
             [&] { result = MsgConfirmation(text, true); },
             QStringLiteral("Подтверждение"),
             QMessageBox::Question,
             yesNoCancel,
             [&] { return result == MsgButton::Cancel; }},
            {"no with cancel",
             QStringLiteral("Нет"),
             [&] { result = MsgConfirmation(text, true); },
             QStringLiteral("Подтверждение"),
             QMessageBox::Question,
             yesNoCancel,
             [&] { return result == MsgButton::No; }},
            {"information",
             QStringLiteral("OK"),
             [&] { MsgInformation(text); },
             QStringLiteral("Информация"),
             QMessageBox::Information,
             ok,
             [] { return true; }},
            {"warning",
             QStringLiteral("OK"),
             [&] { MsgWarning(text); },
             QStringLiteral("Предупреждение"),
             QMessageBox::Warning,
             ok,
             [] { return true; }},
            {"error",
             QString(),
             [&] { MsgError(text); },
             QStringLiteral("Ошибка"),
             QMessageBox::Critical,
             ok,
             [] { return true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Shown shown = answer(c.press, c.show);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.icon, c.icon);
        // Buttons compare as sets, so the order in which the box lays them out does not matter.
        EXPECT_EQ(QSet<QString>(shown.buttons.begin(), shown.buttons.end()),
                  QSet<QString>(c.buttons.begin(), c.buttons.end()));
        // The outcome runs after the box has closed and reads what show stored.
        EXPECT_TRUE(c.outcome());
    }
}

} // namespace

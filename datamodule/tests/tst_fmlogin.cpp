// The login dialog as a real widget: upper-cased name, remembered name, focus, and a login
// through the dialog itself.

#include "dmfixture.h"

#include <velmdm/fmlogin.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Both halves share one temporary folder, so the remembered name starts out empty and the test can
// read the machine-wide file and the per-user file afterwards.
TEST(TfmLogin, UpperCasesTheNameAndOffersTheLastOneNextTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // These variables are unset only at the end of the test, so a failed ASSERT above that point
    // leaves them pointing at a folder that has already been deleted.
    qputenv("VELMOR_REGISTRY", dir.filePath("registry.ini").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    {
        TfmLogin dialog;
        EXPECT_EQ(dialog.windowTitle(), "Вход в программу");
        EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dialog.btnOK->isDefault());
        EXPECT_TRUE(dialog.edUser->text().isEmpty());
        dialog.show();
        // keyClicks types lower-case letters, and the name field is expected to hold them in upper
        // case.
        QTest::keyClicks(dialog.edUser, "petrov");
        EXPECT_EQ(dialog.edUser->text(), "PETROV");
        dialog.edUser->setCursorPosition(2);
        // The key event carries text and no key code, and it is sent with the cursor at 2. The
        // inserted letter must come out upper-cased in the middle of the name, and the cursor must
        // end one past it, at 3.
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ё"));
        QApplication::sendEvent(dialog.edUser, &typed);
        EXPECT_EQ(dialog.edUser->text(), "PEЁTROV");
        EXPECT_EQ(dialog.edUser->cursorPosition(), 3);
        dialog.reject(); // a cancelled dialog remembers nothing
    }
    // This is checked after the rejected dialog is destroyed, so a reject must not have stored any
    // name.
    EXPECT_TRUE(TfmLogin::LastUserName().isEmpty());
    {
        TfmLogin dialog;
        dialog.SetCredentials("ivanov", "");
        // Accepting stores the name. The next dialog shows it already upper-cased, as "IVANOV".
        dialog.accept();
    }
    TfmLogin next;
    EXPECT_EQ(next.edUser->text(), "IVANOV");
    next.SetCredentials("sidorov", "");
    EXPECT_EQ(next.edUser->text(), "SIDOROV");
    // When a name is given, focus goes to the password field. When the name is empty, focus
    // returns to the name field.
    EXPECT_EQ(next.focusWidget(), next.edPassword);
    next.SetCredentials("", "");
    EXPECT_EQ(next.focusWidget(), next.edUser);
    // The name is the user's own: it stays out of the machine's file that every user shares.
    QFile machine(dir.filePath("registry.ini"));
    // This passes when the machine file is absent or does not contain the name.
    EXPECT_FALSE(machine.open(QIODevice::ReadOnly) && machine.readAll().contains("IVANOV"));
    QFile own(dir.filePath("config/velmor/registry.ini"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(own.readAll().contains("IVANOV"));
    qunsetenv("VELMOR_REGISTRY");
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(TfmLogin, LoginThroughTheDialogItself)
{
    DMFixture f;
    f.AddUser(2, "IVANOV", "secret");
    QStringList shown;
    // Plays the user: types the password into the modal dialog and presses OK (Enter).
    std::function<void()> answer = [&] {
        auto *dialog = qobject_cast<TfmLogin *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        shown << dialog->edUser->text() + "/" + dialog->edPassword->text();
        dialog->edPassword->setText("secret");
        // Return activates btnOK, which the first test shows is the default button.
        QTest::keyClick(dialog->edPassword, Qt::Key_Return);
    };
    QTimer::singleShot(0, answer);
    // The name is passed in lower case with an empty password, and true asks for the dialog. The
    // dialog must open with the name upper-cased and an empty password field.
    ASSERT_TRUE(f.dm->Login("ivanov", "", true));
    EXPECT_EQ(shown, QStringList{"IVANOV/"});
    EXPECT_EQ(f.dm->UserName(), "IVANOV");
    // A login that goes through the dialog also records the remembered name.
    EXPECT_EQ(TfmLogin::LastUserName(), "IVANOV");
}

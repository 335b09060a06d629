/*
 * Tests the updater's Qt windows directly, without running an update. The update window's title
 * and size must follow its stage list. The password dialog must capitalize the user name and
 * choose its focus. The information window must load an RTF readme and report a missing file by
 * name. The widget UI's progress counter must stop at its maximum and reset when its window
 * closes.
 */
#include "fminfo.h"
#include "fmpassword.h"
#include "fmprogress.h"
#include "fmupdate.h"
#include "widgetupdaterui.h"

#include <lxlib/stages.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

TEST(UpdaterWindows, TheUpdateWindowFitsItsStages)
{
    TfmUpdate window;
    const QStringList stages = {QStringLiteral("Обновление версии 5.0.1.1 до версии 5.0.1.2"),
                                QStringLiteral("Обновление версии 5.0.1.2 до версии 5.0.1.3"),
                                QStringLiteral("Обновление версии 5.0.1.3 до версии 5.0.1.4")};
    window.SetUp(QStringLiteral("Велмор 5"), stages);
    EXPECT_EQ(window.Title()->text(), QStringLiteral("Обновление программы \"Велмор 5\""));
    EXPECT_EQ(window.Stages()->Items(), stages);
    // The height must equal the stage list's height plus exactly 90, so the window grows with the
    // number of stages.
    EXPECT_EQ(window.height(), window.Stages()->height() + 90);
    EXPECT_GE(window.width(), window.Stages()->width());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(UpdaterWindows, ThePasswordDialogShowsTheUserInCapitalsAndFocusesThePassword)
{
    struct Case
    {
        QString user;
        bool passwordFocused;
    };
    // With a user name given, focus must land on the password field; with a null name it stays on
    // the user field so the name can be typed first.
    for (const Case &c : {Case{QStringLiteral("ivanova"), true}, Case{QString(), false}}) {
        TfmPassword dialog(c.user, QString());
        dialog.show();
        // Processing events lets the shown dialog settle its focus before focusWidget is read.
        QApplication::processEvents();
        EXPECT_EQ(dialog.User(), c.user.toUpper());
        EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.focusWidget(),
                  c.passwordFocused ? static_cast<QWidget *>(dialog.PasswordEdit())
                                    : dialog.UserEdit());
    }
}

TEST(UpdaterWindows, TheInformationWindowShowsTheReadme)
{
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("readme.rtf"));
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi {\\b New} build\\par}");
    file.close();
    TfmInfo info(QStringLiteral("Велмор 5"),
                 QStringLiteral("5.0.1.2"),
                 QStringLiteral("https://velmor.example/"));
    QString error;
    EXPECT_TRUE(info.LoadFile(rtf, &error)) << error.toStdString();
    EXPECT_TRUE(info.Text()->toPlainText().contains(QStringLiteral("New build")));
    // A failed load returns false and puts the missing file's name into the error text.
    EXPECT_FALSE(info.LoadFile(dir.filePath(QStringLiteral("missing.rtf")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.rtf")));
}

TEST(UpdaterWindows, TheProgressStepsByOneAndEndsWithTheWindow)
{
    TWidgetUpdaterUi ui;
    // Before ShowProgress, stepping does nothing and reports -1.
    EXPECT_EQ(ui.StepProgress(), -1);
    ui.ShowProgress(2);
    EXPECT_EQ(ui.StepProgress(), 1);
    EXPECT_EQ(ui.StepProgress(), 2);
    // With a maximum of 2 the position stops at 2, so the third step returns 2 again rather than
    // 3.
    EXPECT_EQ(ui.StepProgress(), 2);
    // Closing the window discards it.
    ui.ProgressWindow()->close();
    // Processing events lets the close take effect. After that, both position and step read -1, as
    // they did before ShowProgress.
    QApplication::processEvents();
    EXPECT_EQ(ui.ProgressPosition(), -1);
    EXPECT_EQ(ui.StepProgress(), -1);
}

/*
 * Tests the confirmation dialog TfmOrderConfirm on an order made by ConfirmFixture from
 * nextcourse.rzt. On success Run is pressed twice: the first run confirms and writes the log,
 * turning the button into "Применить", and the second applies and accepts the dialog. An error
 * leaves the button as "Утвердить" for another try, and leaving a pending confirmation asks
 * through Question and rolls back. colours reads the log's colours back, blue for success and red
 * for an error.
 */
#include "confirmfixture.h"
#include "fmorderconfirm.h"

#include <velmdm/tdm.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// The colours the log's text is written in, in order, without repeats.
QList<QColor> colours(QTextEdit *edit)
{
    // Walks every fragment of every block and appends its foreground colour only when it differs
    // from the last one appended, so blue, blue, red, blue gives blue, red, blue.
    QList<QColor> result;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QColor c = it.fragment().charFormat().foreground().color();
            if (result.isEmpty() || result.last() != c)
                result << c;
        }
    return result;
}

} // namespace

TEST_F(ConfirmFixture, TheWindowConfirmsAppliesAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    TfmOrderConfirm window(&m_application, id);
    window.show();
    // The date the head asked for; no number yet.
    EXPECT_EQ(window.edDate->text(), QStringLiteral("01.09.2026"));
    // Confirm stays disabled until a number is typed.
    EXPECT_FALSE(window.btnConfirm->isEnabled());
    window.edNumber->setText(QStringLiteral("15-к"));
    EXPECT_TRUE(window.btnConfirm->isEnabled());

    // During the run the log lets events through: nothing may start again or close.
    bool checked = false;
    // The zero timer fires inside Run while the log lets events through; both buttons must be
    // disabled there, and the close and the nested Run issued there must both be ignored.
    QTimer::singleShot(0, &window, [&] {
        checked = true;
        EXPECT_FALSE(window.btnConfirm->isEnabled());
        EXPECT_FALSE(window.btnCancel->isEnabled());
        window.close();
        window.Run();
    });
    window.Run();
    EXPECT_TRUE(checked);
    // The close sent during the run left the window open.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.btnConfirm->text(), QStringLiteral("Применить"));
    EXPECT_TRUE(window.btnConfirm->isEnabled());
    EXPECT_TRUE(window.reLog->toPlainText().contains(QStringLiteral("Андреев")));
    // Blue at both ends of the log marks a run without errors.
    EXPECT_EQ(colours(window.reLog).first(), QColor(Qt::blue));
    EXPECT_EQ(colours(window.reLog).last(), QColor(Qt::blue));

    // The second Run applies the confirmation and accepts the dialog; both students move from
    // course 2 to 3.
    window.Run();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ORDERS where ORDERNUM = '15-к'")).toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select list(COURSE) from STUDENTS where STUDENTID in (101, "
                                    "102)"))
                      .toString(),
              QStringLiteral("3,3"));
}

TEST_F(ConfirmFixture, TheWindowShowsAnErrorAndOffersToConfirmAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    // Course 6 for student 102 makes the next-course template fail for that student.
    sql(QStringLiteral("update STUDENTS set COURSE = 6 where STUDENTID = 102"));
    TfmOrderConfirm window(&m_application, id);
    window.show();
    window.edNumber->setText(QStringLiteral("3"));
    window.Run();
    EXPECT_EQ(window.btnConfirm->text(), QStringLiteral("Утвердить"));
    EXPECT_TRUE(window.btnConfirm->isEnabled());
    EXPECT_FALSE(window.edNumber->isReadOnly());
    // The log ends in red and names the failing student.
    EXPECT_EQ(colours(window.reLog).last(), QColor(Qt::red));
    EXPECT_TRUE(window.reLog->toPlainText().contains(QStringLiteral("Борисов")));
    // Leaving after an error asks nothing.
    window.Question = [](const QString &) {
        ADD_FAILURE() << "asked";
        return true;
    };
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(confirmedRows(), 0);
}

TEST_F(ConfirmFixture, LeavingAPendingConfirmationAsksAndRollsBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101"));
    TfmOrderConfirm window(&m_application, id);
    window.show();
    window.edNumber->setText(QStringLiteral("4"));
    window.Run();
    ASSERT_EQ(window.btnConfirm->text(), QStringLiteral("Применить"));
    QStringList asked;
    bool answer = false;
    window.Question = [&](const QString &question) {
        asked << question;
        return answer;
    };
    // Answered no, the window stays and the confirmation is still inside its transaction.
    window.btnCancel->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Confirmation().InTransaction());
    answer = true;
    window.btnCancel->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked.size(), 2);
    // The first question is the warning that the order changed the database.
    EXPECT_EQ(asked.value(0),
              QStringLiteral("Внимание! Приказом были произведены изменения БД.\r\nХотите выйти "
                             "без сохранения изменений?"));
    // After the rollback nothing confirmed is left and the unconfirmed order still exists.
    EXPECT_EQ(confirmedRows(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS where NCORDERID = %1").arg(id))
                      .toInt(),
              1);
}

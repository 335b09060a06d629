/*
 * Tests the helper that order scripts call: name declension, which a user option turns off,
 * message output and SQL execution passed on to an attached window, and calls by member ID.
 * RecordingWindow stands in for the window, records what it is given, and throws on statements
 * when asked. LibraryName saves the shared declension-library name and restores it on scope exit,
 * because the tests overwrite it. The remaining tests check the word-count rule for declined names
 * and the sink that routes engine events to their handlers.
 */
#include "ordersfixture.h"
#include "orderutils.h"
#include "reportirozivozaevents.h"

#include <lxlib/lxerror.h>
#include <velmcom/connectionpoint.h>
#include <velmordertemplates/corozivoza.h>
#include <velmordertemplates/rzplainutils.h>
#include <velmtypelib/ilxparams.h>

namespace {

// Stores each message as "text|size|colour", the same form the confirmation tests read from their
// log.
struct RecordingWindow : TOrderUtilsWindow
{
    QStringList log;
    QStringList statements;
    bool fail = false;
    void AppendLog(const QString &text, int fontSize, int color) override
    {
        log << QStringLiteral("%1|%2|%3").arg(text).arg(fontSize).arg(color);
    }
    void ExecStatement(const QString &sql) override
    {
        // While fail is set, a statement throws instead of being recorded, as a database error
        // would.
        if (fail)
            throw LxError(QStringLiteral("table STUDENTZ is unknown"));
        statements << sql;
    }
};

// LibraryName() returns a reference to state shared by every TOrderUtils, so a changed name would
// otherwise leak into later tests.
struct LibraryName
{
    QString saved = TOrderUtils::LibraryName();
    ~LibraryName() { TOrderUtils::LibraryName() = saved; }
};

} // namespace

TEST_F(OrdersFixture, NamesAreDeclinedUnlessTheUserTurnedItOff)
{
    ASSERT_NO_FATAL_FAILURE(start());
    LibraryName restore;
    TOrderUtils utils(&m_application);
    EXPECT_EQ(utils.GetFIOPadeg(QStringLiteral("Андреев Андрей Андреевич"), 1, 3),
              QStringLiteral("Андрееву Андрею Андреевичу"));
    EXPECT_EQ(utils.GetFIOPadeg(QStringLiteral("Борисова Бэлла Борисовна"), 0, 2),
              QStringLiteral("Борисовой Бэллы Борисовны"));
    // Initials stay words of their own.
    EXPECT_EQ(utils.GetFIOPadeg(QStringLiteral("Иванов И. И."), 1, 3),
              QStringLiteral("Иванову И. И."));
    QVariant result;
    // The same declension reached by dispatch ID, with its three arguments in order, as a script
    // would call it.
    EXPECT_EQ(utils.Invoke(int(IOrderUtilsDispid::GetFIOPadeg),
                           InvokeKind::Method,
                           {QStringLiteral("Андреев Андрей"), 1, 4},
                           &result),
              S_OK);
    EXPECT_EQ(result.toString(), QStringLiteral("Андреева Андрея"));

    // Turned off, the library is not even loaded.
    m_application.UserOptions()->SetValue(QStringLiteral("DeclentionFIO"), false);
    TOrderUtils::LibraryName() = QStringLiteral("no-such-declension-library");
    EXPECT_EQ(utils.GetFIOPadeg(QStringLiteral("Андреев Андрей Андреевич"), 1, 3),
              QStringLiteral("Андреев Андрей Андреевич"));
}

TEST_F(OrdersFixture, UtilsWithoutAWindowWriteNothingAndRunNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    LibraryName restore;
    TOrderUtils utils(&m_application);
    // Without a window, MsgOut is silently dropped, while ExecSQL throws and the fixture's five
    // students stay.
    utils.MsgOut(QStringLiteral("x"), 10, 255);
    EXPECT_THROW(utils.ExecSQL(QStringLiteral("delete from STUDENTS")), LxError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STUDENTS")).toInt(), 5);
    // 204 is not a member ID the helper answers to.
    EXPECT_EQ(utils.Invoke(204, InvokeKind::Method, {}, nullptr), DISP_E_MEMBERNOTFOUND);

    // With a window: the log gets the text, and a failing declension is echoed in red.
    RecordingWindow window;
    TOrderUtils bound(&m_application, &window);
    bound.MsgOut(QStringLiteral("Готово"), 12, 0);
    bound.ExecSQL(QStringLiteral("update STUDENTS set COURSE = 3"));
    TOrderUtils::LibraryName() = QStringLiteral("no-such-declension-library");
    // The bad library makes declension throw; the error is also written to the window's log at
    // size 10 and colour 255.
    EXPECT_THROW(bound.GetFIOPadeg(QStringLiteral("Андреев"), 1, 2), LxError);
    ASSERT_EQ(window.log.size(), 2);
    EXPECT_EQ(window.log[0], QStringLiteral("Готово|12|0"));
    EXPECT_TRUE(window.log[1].contains(QStringLiteral("no-such-declension-library")));
    EXPECT_TRUE(window.log[1].endsWith(QStringLiteral("|10|255")));
    EXPECT_EQ(window.statements, QStringList{QStringLiteral("update STUDENTS set COURSE = 3")});

    // A failing statement is echoed in red and logged with its text, and reaches the script.
    window.fail = true;
    EXPECT_THROW(bound.ExecSQL(QStringLiteral("update STUDENTZ set COURSE = 4")), LxError);
    EXPECT_EQ(window.log.last(), QStringLiteral("table STUDENTZ is unknown|10|255"));
    EXPECT_TRUE(m_log.Text().contains(QStringLiteral("update STUDENTZ set COURSE = 4")));
}

// A declined name is kept only if it has as many words as the original: "И.И." counts as one word,
// and a hyphenated surname counts as one.
TEST(OrderUtils, ADeclensionWithAnotherNumberOfWordsIsDropped)
{
    struct Case
    {
        const char *fio;
        const char *declined;
        bool kept;
    };
    for (const Case &c : {Case{"Иванов И. И.", "Иванову И. И.", true},
                          Case{"Иванов И.И.", "Иванову И.И.", true},
                          Case{"Иванов И. И.", "Иванову И.", false},
                          Case{"Петров-Водкин Кузьма", "Петрова-Водкина Кузьмы", true},
                          Case{"Анна Мария", "Анне Марии Ивановне", false}})
        EXPECT_EQ(TRzPlainUtils::SameWordCount(QString::fromUtf8(c.fio),
                                               QString::fromUtf8(c.declined)),
                  c.kept)
                << c.fio << " -> " << c.declined;
}

// Events fired on the engine's connection point reach the connected sink's handlers, with the
// dispatch ID choosing the handler and the arguments passed in order.
TEST(ReportIRoZivozaEvents, EventsReachTheirHandlersWithTheArgumentsInOrder)
{
    CoRoZivoza engine;
    TReportIRoZivozaEvents sink;
    QStringList calls;
    sink.OnProgress = [&](TReportIRoZivozaEvents *sender, int position, int max, bool &cancel) {
        EXPECT_EQ(sender, &sink);
        calls << QStringLiteral("progress %1 of %2").arg(position).arg(max);
        // The handler asks to cancel once position reaches max, so the first call leaves cancel
        // false and the second sets it.
        cancel = position >= max;
    };
    sink.OnMessage = [&](TReportIRoZivozaEvents *, const QString &kind, const QString &text) {
        calls << kind + QLatin1Char(':') + text;
    };
    sink.Connect(&engine);
    auto *point = dynamic_cast<ConnectionPoint *>(engine.FindConnectionPoint(IID_IRoZivozaEvents));
    ASSERT_TRUE(point);
    bool cancel = false;
    // The flag is passed as a pointer, so the handler's write to cancel reaches this local
    // variable.
    point->Fire(201, {3, 10, QVariant::fromValue(RzCancelFlag{&cancel})});
    EXPECT_FALSE(cancel);
    point->Fire(201, {10, 10, QVariant::fromValue(RzCancelFlag{&cancel})});
    EXPECT_TRUE(cancel);
    point->Fire(204, {QStringLiteral("Warning"), QStringLiteral("text")});
    // 203 has no handler set, and firing it must neither throw nor be recorded.
    point->Fire(203, {1}); // no handler: nothing happens
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("progress 3 of 10"),
                           QStringLiteral("progress 10 of 10"),
                           QStringLiteral("Warning:text")}));
    EXPECT_EQ(sink.Invoke(206, InvokeKind::Method, {}, nullptr), DISP_E_MEMBERNOTFOUND);
    // An event ID called as a property get is an error rather than DISP_E_MEMBERNOTFOUND.
    EXPECT_THROW(sink.Invoke(201, InvokeKind::PropertyGet, {}, nullptr), LxError);
    sink.Disconnect();
    EXPECT_TRUE(point->Sinks().isEmpty());
    // A source without these events cannot be connected.
    CoRoZivoza other;
    // A sink for a random interface ID that the engine has no connection point for.
    TVelmorEventsBaseSink wrong(QUuid::createUuid());
    EXPECT_THROW(wrong.Connect(&other), LxError);
}

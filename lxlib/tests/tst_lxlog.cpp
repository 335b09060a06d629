/*
 * Tests the log writer and the error handler that feeds it. Writing depends on global settings. A
 * message is written only when its level does not exceed DebugLevel. MinLevel keeps the lowest,
 * most severe, level seen, whether it was written or not, and ExitWarningDue compares it with
 * Warninglevel. Because these are globals, LogTest puts them back to their load-time values and
 * gives each test its own log file in a temporary folder. Tests without that fixture must restore
 * whatever they change.
 */
#include "testfiles.h"
#include <lxlib/lxapplication.h>
#include <lxlib/lxerror.h>
#include <lxlib/lxerrorhandle.h>
#include <lxlib/lxlog.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace {

// Every test starts from the load-time settings and a log file of its own.
class LogTest : public ::testing::Test
{
protected:
    // An ASSERT in SetUp stops the test before its body runs if the temporary folder could not be
    // made.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_fileName = m_dir.filePath(QStringLiteral("velmor.log"));
        SetLogFileName(m_fileName);
        DebugLevel = -1;
        Warninglevel = -1;
        MinLevel = 99;
    }
    void TearDown() override
    {
        SetLogFileName(QString());
        DebugLevel = -1;
        Warninglevel = -1;
        MinLevel = 99;
    }
    QStringList lines() const
    {
        // Lines end in CR LF, so the final line break leaves an empty last piece, which is
        // dropped; an empty file gives an empty list.
        QStringList result = QString::fromUtf8(readBytes(m_fileName)).split(QStringLiteral("\r\n"));
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    QTemporaryDir m_dir;
    QString m_fileName;
};

// One row of the threshold table: the settings, the levels logged in order, the level tags
// expected in the file, and the MinLevel and exit-warning result expected afterwards.
struct ThresholdCase
{
    const char *name;
    int debugLevel;
    int warningLevel;
    std::vector<TErrorLevels> logged;
    QStringList writtenTags;
    int minLevel;
    bool exitWarning;
};

// Lets gtest print a case by its name instead of its raw bytes in failure messages.
void PrintTo(const ThresholdCase &c, std::ostream *out)
{
    *out << c.name;
}

class LogThresholdTest : public LogTest, public ::testing::WithParamInterface<ThresholdCase>
{};

TEST_P(LogThresholdTest, WritesUpToDebugLevelAndTracksMinLevel)
{
    const ThresholdCase &c = GetParam();
    DebugLevel = c.debugLevel;
    Warninglevel = c.warningLevel;
    for (TErrorLevels level : c.logged)
        Log(QStringLiteral("message"), level);

    QStringList tags;
    // Captures the bracketed level tag that follows the date and time fields, e.g. [FATAL ERROR].
    static const QRegularExpression tag(QStringLiteral("^\\S+ \\S+ (\\[[A-Z ]+\\])"));
    for (const QString &line : lines())
        tags.append(tag.match(line).captured(1));
    EXPECT_EQ(tags, c.writtenTags);
    EXPECT_EQ(MinLevel, c.minLevel);
    EXPECT_EQ(ExitWarningDue(), c.exitWarning);
}

const std::vector<TErrorLevels> kAllLevels{
        elInfo, elWarning, elAppException, elError, elFatalError};

// The expected MinLevel values imply the levels number from elFatalError 0 up to elInfo 4.
// DebugLevel 1 writes only errors and fatal errors, 4 writes everything and -1 writes nothing.
// ExitWarningDue is expected exactly when MinLevel is at most Warninglevel. For example, MinLevel
// 1 after an error gives no warning against Warninglevel 0 but does give one against Warninglevel
// 1.
INSTANTIATE_TEST_SUITE_P(
        Levels,
        LogThresholdTest,
        ::testing::Values(
                ThresholdCase{"LoadTimeNothingWritten", -1, -1, kAllLevels, {}, 0, false},
                ThresholdCase{"NothingLogged", 4, 1, {}, {}, 99, false},
                ThresholdCase{"NormalRunErrorsOnly",
                              1,
                              0,
                              kAllLevels,
                              {"[ERROR]", "[FATAL ERROR]"},
                              0,
                              true},
                ThresholdCase{"NormalRunNoWarningAfterError",
                              1,
                              0,
                              {elError, elAppException},
                              {"[ERROR]"},
                              1,
                              false},
                ThresholdCase{"NormalRunExceptionNotWritten", 1, 0, {elAppException}, {}, 2, false},
                ThresholdCase{"DebugRunEverything",
                              4,
                              1,
                              kAllLevels,
                              {"[INFO]", "[WARNING]", "[EXCEPTION]", "[ERROR]", "[FATAL ERROR]"},
                              0,
                              true},
                ThresholdCase{"DebugRunWarnsAfterError",
                              4,
                              1,
                              {elWarning, elError},
                              {"[WARNING]", "[ERROR]"},
                              1,
                              true},
                ThresholdCase{"DebugRunNoWarningAfterException",
                              4,
                              1,
                              {elAppException},
                              {"[EXCEPTION]"},
                              2,
                              false},
                ThresholdCase{"SilentButMinLevelDrops", -1, 3, {elWarning}, {}, 3, true}),
        [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogTest, LineFormat)
{
    DebugLevel = elInfo;
    Log(QStringLiteral("Start plugins creation"), elInfo);
    Log(QStringLiteral("Ошибка соединения"), elFatalError);

    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    const QString thread = QString::number(::gettid());
    // A line reads the date as dd.MM.yyyy, then the time, the level tag, the writing thread's
    // kernel id and the message.
    const QRegularExpression format(
            QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\[INFO\\] \\[%1\\] "
                           "Start plugins creation$")
                    .arg(thread));
    EXPECT_TRUE(format.match(written[0]).hasMatch()) << written[0].toStdString();
    EXPECT_TRUE(written[1].endsWith(
            QStringLiteral("[FATAL ERROR] [%1] Ошибка соединения").arg(thread)));
    EXPECT_TRUE(readBytes(m_fileName).endsWith("\r\n"));
    // LogLine builds the part after the timestamp from a given thread id, here 7.
    EXPECT_EQ(LogLine(QStringLiteral("x"), elAppException, 7), QStringLiteral("[EXCEPTION] [7] x"));
}

TEST_F(LogTest, ConcurrentWritersKeepLinesWhole)
{
    DebugLevel = elInfo;
    const int writers = 8;
    const int perWriter = 400;
    // 300 padding characters make each line long. If another writer's output broke into a line,
    // that line would fail the whole-line match.
    const QString padding(300, QLatin1Char('x'));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back(QThread::create([w, padding] {
            for (int i = 0; i < perWriter; ++i)
                Log(QStringLiteral("writer %1 line %2 %3").arg(w).arg(i).arg(padding), elInfo);
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();

    const QRegularExpression whole(
            QStringLiteral("^\\S+ \\S+ \\[INFO\\] \\[\\d+\\] writer (\\d) line (\\d+) x{300}$"));
    // next holds, for each writer, the line number it should write next. At the end each writer
    // must have reached 400.
    std::vector<int> next(writers, 0);
    for (const QString &line : lines()) {
        const auto match = whole.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.left(120).toStdString();
        const int writer = match.captured(1).toInt();
        // Each writer's lines appear complete and in its own order.
        EXPECT_EQ(match.captured(2).toInt(), next[writer]++);
    }
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(next[w], perWriter) << "writer " << w;
}

TEST_F(LogTest, UnwritableLogIsIgnored)
{
    DebugLevel = elInfo;
    // The folder does not exist. Logging must carry on, and MinLevel is still lowered to elError.
    SetLogFileName(m_dir.filePath(QStringLiteral("missing/dir/velmor.log")));
    EXPECT_NO_THROW(Log(QStringLiteral("lost"), elError));
    EXPECT_EQ(MinLevel, elError);
}

// An installed program cannot write beside itself: the log goes to the user's state folder,
// $XDG_STATE_HOME (when absolute) or ~/.local/state, created for the owner only.
TEST(LogFileNameTest, InTheUsersStateFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray previousHome = qgetenv("HOME");
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    const QString logName = QCoreApplication::applicationName() + QStringLiteral(".log");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Clearing the name makes LogFileName build the default path from the environment.
    SetLogFileName(QString());

    struct Case
    {
        const char *stateHome; // null: not set
        QString expectedDir;
    };
    const Case cases[] = {
            {nullptr, home.filePath(QStringLiteral(".local/state/velmor"))},
            {"relative/state", home.filePath(QStringLiteral(".local/state/velmor"))},
            {"", home.filePath(QStringLiteral(".local/state/velmor"))},
    };
    for (const Case &c : cases) {
        if (c.stateHome)
            qputenv("XDG_STATE_HOME", c.stateHome);
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(LogFileName(), c.expectedDir + QLatin1Char('/') + logName)
                << (c.stateHome ? c.stateHome : "unset");
    }
    const QString state = home.filePath(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    const QString expected = state + QStringLiteral("/velmor/") + logName;
    EXPECT_EQ(LogFileName(), expected);

    // This test has no LogTest fixture, so DebugLevel and MinLevel are saved and restored by hand
    // around the one log call.
    const int debugLevel = DebugLevel;
    const int minLevel = MinLevel;
    DebugLevel = elError;
    Log(QStringLiteral("Ошибка соединения"), elError);
    DebugLevel = debugLevel;
    MinLevel = minLevel;
    EXPECT_TRUE(readBytes(expected).contains("[ERROR]"));
    struct stat file = {};
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(expected).absolutePath()).constData(), &folder),
              0);
    // Only the permission bits are compared: 0600 for the file and 0700 for its folder.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);

    // A null previous value means the variable was not set, so it is removed rather than set to
    // empty.
    if (previousState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", previousState);
    qputenv("HOME", previousHome);
}

struct MessageCase
{
    QString message;
    QString shown;
};

TEST(ErrorHandleTest, MessageGetsOneFullStop)
{
    // A full stop is added only when the message does not already end with one. A trailing
    // ellipsis counts as one, and in a message of several lines only the very end is looked at.
    const std::vector<MessageCase> cases{
            {QStringLiteral("Нет соединения с сервером"),
             QStringLiteral("Нет соединения с сервером.")},
            {QStringLiteral("Файл не найден."), QStringLiteral("Файл не найден.")},
            {QStringLiteral("Wait..."), QStringLiteral("Wait...")},
            {QStringLiteral("Line one.\r\nLine two"), QStringLiteral("Line one.\r\nLine two.")},
    };
    for (const MessageCase &c : cases)
        EXPECT_EQ(TLxErrorHandle::MessageText(c.message), c.shown) << c.message.toStdString();
}

class DatabaseError : public LxError
{
public:
    using LxError::LxError;
    // Overriding className is how an LxError subclass reports its own class name.
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

TEST(ErrorHandleTest, ClassNames)
{
    EXPECT_EQ(TLxErrorHandle::ClassName(LxError(QStringLiteral("x"))), QStringLiteral("Exception"));
    EXPECT_EQ(TLxErrorHandle::ClassName(DatabaseError(QStringLiteral("x"))),
              QStringLiteral("EDatabaseError"));
    // Exceptions outside LxError are named by their C++ type, here std::out_of_range.
    EXPECT_EQ(TLxErrorHandle::ClassName(std::out_of_range("x")),
              QStringLiteral("std::out_of_range"));
}

class ThrowingObject : public QObject
{
public:
    // Throws out of event handling on QEvent::User, and the test sends this event once and posts
    // it once.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw DatabaseError(QStringLiteral("Нарушение ключа"));
        return QObject::event(event);
    }
};

TEST_F(LogTest, ExceptionFromAnEventIsLoggedAndTheLoopGoesOn)
{
    DebugLevel = elInfo;
    ThrowingObject object;
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&object, &event));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    EXPECT_NO_THROW(QCoreApplication::processEvents());

    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    // Each line holds the class name, a full stop and the message, logged at the exception level
    // with the calling thread's id.
    for (const QString &line : written)
        EXPECT_TRUE(line.endsWith(
                QStringLiteral("[EXCEPTION] [%1] EDatabaseError. Нарушение ключа").arg(::gettid())))
                << line.toStdString();
    EXPECT_EQ(MinLevel, elAppException);
}

} // namespace

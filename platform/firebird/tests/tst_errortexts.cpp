// The engine's common errors reach the user as Russian texts with a hint, while the engine's
// own words stay available for the log.

#include <velmfb/error.h>
#include <velmfb/errortexts.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <lxlib/lxlog.h>

#include <QFile>
#include <QTemporaryDir>

#include <ibase.h>
#include <iberror.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Shared second line for the errors that point at the database path.
const QString PathHint = "Проверьте путь к базе данных в программе настройки подключения.";

// One input to userText: a name for the trace, the error details, and the text expected back.
struct TextCase
{
    const char *name;
    fb::ErrorTexts::Details details;
    QString text; // empty: the engine's text is kept
};

TEST(ErrorTexts, CommonCodesGetRussianTextsWithHints)
{
    // Arguments of the first code: the operation and the file path.
    const QStringList io = {"open", "/data/velmor.fdb"};
    // Each Details holds the status codes, an argument list per code and a system error number.
    // The first three cases differ only in that number. Lock and update conflicts share one text,
    // a literal %s in an argument is not expanded, and missing arguments leave the quotes empty.
    const TextCase cases[] = {
            {"missing file",
             {{isc_io_error, isc_io_open_err}, {io, {}}, ENOENT},
             "Файл базы данных \"/data/velmor.fdb\" не найден.\n" + PathHint},
            {"permission denied",
             {{isc_io_error, isc_io_open_err}, {io, {}}, EACCES},
             "Нет доступа к файлу базы данных \"/data/velmor.fdb\": недостаточно прав.\n"
             "Проверьте права на файл базы данных и на его папку."},
            {"read-only disk",
             {{isc_io_error, isc_io_open_err}, {io, {}}, EROFS},
             "Файл базы данных \"/data/velmor.fdb\" находится на диске, доступном только для "
             "чтения.\nПроверьте права на файл базы данных и на его папку."},
            {"other I/O error",
             {{isc_io_error, isc_random}, {{"read", "/data/velmor.fdb"}, {"short"}}, 0},
             "Ошибка ввода-вывода при работе с файлом базы данных \"/data/velmor.fdb\".\n"
                     + PathHint},
            {"opened by another program",
             {{isc_io_error, isc_already_opened}, {{"lock", "/data/velmor.fdb"}, {}}, 0},
             "Файл базы данных \"/data/velmor.fdb\" уже открыт другой программой.\nЗакройте "
             "программу, которая работает с этой базой данных, и повторите попытку."},
            {"not a database",
             {{isc_bad_db_format}, {{"/tmp/x.txt"}}, 0},
             "Файл \"/tmp/x.txt\" не является базой данных.\n" + PathHint},
            {"lock conflict",
             {{isc_lock_conflict, isc_concurrent_transaction}, {{}, {"12"}}, 0},
             "Данные изменены или заняты другим пользователем.\nПовторите действие позже."},
            {"update conflict",
             {{isc_deadlock, isc_update_conflict}, {{}, {}}, 0},
             "Данные изменены или заняты другим пользователем.\nПовторите действие позже."},
            {"no permission",
             {{isc_no_priv}, {{"SELECT", "TABLE", "STUDENTS"}}, 0},
             "Нет прав на доступ к объекту базы данных \"STUDENTS\".\nОбратитесь к "
             "администратору системы."},
            {"unavailable",
             {{isc_unavailable}, {{}}, 0},
             "База данных недоступна.\nПроверьте путь к базе данных в программе настройки "
             "подключения и то, что сервер базы данных запущен."},
            {"network",
             {{isc_network_error, isc_net_connect_err}, {{"db-server"}, {}}, 0},
             "Нет связи с сервером базы данных \"db-server\".\nПроверьте имя сервера в "
             "программе настройки подключения, работу сети и то, что сервер базы данных "
             "запущен."},
            {"connection lost",
             {{isc_net_read_err}, {{}}, 0},
             "Соединение с сервером базы данных потеряно."},
            {"login", {{isc_login}, {{}}, 0}, "Имя пользователя или пароль введены не верно."},
            {"read-only database",
             {{isc_read_only_database}, {{}}, 0},
             "База данных открыта только для чтения: изменения невозможны.\nОбратитесь к "
             "администратору системы."},
            {"unique key",
             {{isc_unique_key_violation}, {{"PK_T", "T"}}, 0},
             "Такая запись уже есть (ограничение \"PK_T\" таблицы \"T\")."},
            {"an argument with %s stays as it is",
             {{isc_bad_db_format}, {{"/tmp/%s.fdb"}}, 0},
             "Файл \"/tmp/%s.fdb\" не является базой данных.\n" + PathHint},
            {"missing arguments leave the quotes empty",
             {{isc_bad_db_format}, {}, 0},
             "Файл \"\" не является базой данных.\n" + PathHint},
            {"unknown column: the engine's words", {{isc_dsql_error}, {{}}, 0}, ""},
            {"no codes", {{}, {}, 0}, ""},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fb::ErrorTexts::userText(c.details), c.text);
    }
}

TEST(ErrorTexts, AMissingDatabaseFileGivesTheRussianTextWithTheHint)
{
    QTemporaryDir dir;
    SetLogFileName(dir.filePath("test.log"));
    const int debugLevel = DebugLevel;
    // The debug level is raised for the connection attempt and restored afterwards. The log goes
    // to a file in the temporary directory so the engine's words can be looked for in it.
    DebugLevel = elAppException;
    const QString path = dir.filePath("none.fdb");
    fb::Database db;
    fb::ConnectParams p;
    p.databaseName = path;
    p.userName = "SYSDBA";
    try {
        db.connect(p);
        FAIL() << "connected to a missing file";
    } catch (const fb::Error &e) {
        // The user's text is Russian, while the GDS code and the engine's own English text stay on
        // the error.
        EXPECT_EQ(e.message(), "Файл базы данных \"" + path + "\" не найден.\n" + PathHint);
        EXPECT_TRUE(e.hasGdsCode(isc_io_error));
        EXPECT_TRUE(e.engineText().startsWith("I/O error")) << e.engineText().toStdString();
    }
    DebugLevel = debugLevel;
    SetLogFileName({});
    QFile log(dir.filePath("test.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log keeps the engine's wording after a "Database engine:" prefix.
    EXPECT_TRUE(log.readAll().contains("Database engine: I/O error during \"open\""));
}

TEST(ErrorTexts, ALockConflictBetweenTwoTransactionsIsRussian)
{
    fb::TestDatabase db;
    db.run("create table T (ID integer not null primary key, A integer);"
           "insert into T values (1, 0)");
    // A second attachment to the same database, so the two transactions below act as separate
    // users.
    fb::Database second;
    second.connect(db.params());
    fb::Transaction first(db.database());
    fb::Transaction other(second);
    // first holds an uncommitted update of row 1, so other's update of the same row must fail with
    // a lock conflict.
    fb::Query::run(first, "update T set A = 1 where ID = 1");
    try {
        fb::Query::run(other, "update T set A = 2 where ID = 1");
        FAIL() << "no conflict";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(
                e.engineMessage().startsWith("Данные изменены или заняты другим пользователем."))
                << e.message().toStdString();
    }
    other.rollback();
    first.rollback();
}

} // namespace

// Passwords never reach the log: neither the SQL monitor's lines nor an error naming its
// statement show a connection's password or its Base64.

#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <lxlib/lxlog.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A Debug run logs statements and values; a connection's password, and its Base64 that a local
// database compares in a statement, show as "***" there and in an error naming the statement.
TEST(SqlMonitor, PasswordsNeverReachTheLog)
{
    QTemporaryDir dir;
    SetLogFileName(dir.filePath("test.log"));
    const int debugLevel = DebugLevel;
    DebugLevel = elInfo;
    fb::TestDatabase db; // connects with the password "masterkey"
    db.run("create table S (V varchar(64))");
    const QString base64 = QString::fromLatin1(QByteArray("masterkey").toBase64());
    fb::Transaction tr(db.database());
    QString message;
    try {
        fb::Query::run(tr,
                       "select NOSUCH from RDB$DATABASE where 'masterkey' = ?P or '" + base64
                               + "' = ?P",
                       {{"P", "masterkey"}});
    } catch (const fb::Error &e) {
        message = e.message();
    }
    fb::Query::run(tr, "insert into S values (?P)", {{"P", base64}});
    tr.commit();
    DebugLevel = debugLevel;
    SetLogFileName({});
    EXPECT_TRUE(message.contains("where '***' = ?P or '***' = ?P")) << message.toStdString();
    QFile file(dir.filePath("test.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains("insert into S values (?P)\n  P = '***'")) << log.toStdString();
    EXPECT_FALSE(log.contains("masterkey")) << log.toStdString();
    EXPECT_FALSE(log.contains(base64)) << log.toStdString();
}

} // namespace

// Upgrades: a database made by earlier scripts, with data, gets the scripts it lacks and ends
// with the same schema as a new database and every row it had; a database whose applied script
// was changed since, or that is newer than the scripts, is refused before anything runs.

#include "installationfixture.h"

#include <databasefile.h>
#include <schemascripts.h>

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A copy of the sources' scripts without the names given, with extra files added.
QString copyScripts(const InstallationFixture &fixture,
                    const QString &folder,
                    const QStringList &left,
                    const QList<std::pair<QString, QByteArray>> &extra = {})
{
    const QString dir = fixture.path(folder);
    QDir().mkpath(dir);
    const QDir sources(InstallationFixture::sourceFile(u"sql"_s));
    for (const QString &name : sources.entryList({u"*.sql"_s}, QDir::Files)) {
        if (!left.contains(name))
            QFile::copy(sources.filePath(name), QDir(dir).filePath(name));
    }
    for (const auto &[name, content] : extra) {
        QFile file(QDir(dir).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    return dir;
}

QString newestScript()
{
    return QDir(InstallationFixture::sourceFile(u"sql"_s))
            .entryList({u"*.sql"_s}, QDir::Files, QDir::Name)
            .last();
}

QStringList lines(fb::Transaction &tr, const QString &sql)
{
    QStringList result;
    fb::Query q(tr, sql);
    q.execute();
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.fieldCount(); ++i)
            fields << (q.isNull(i) ? u"<null>"_s : q.value(i).toString().trimmed());
        result << fields.join(u'|');
    }
    std::sort(result.begin(), result.end());
    return result;
}

// What the scripts made: columns, views, triggers, procedures, exceptions, indices, roles and
// privileges. Names the engine generates (RDB$...) are left out, as they differ between
// databases.
QStringList schema(fb::Database &db)
{
    fb::Transaction tr(db);
    QStringList result;
    const char *const queries[] = {
            "select 'column', F.RDB$RELATION_NAME, F.RDB$FIELD_NAME, F.RDB$FIELD_POSITION, "
            "iif(F.RDB$FIELD_SOURCE starting with 'RDB$', '', F.RDB$FIELD_SOURCE), "
            "T.RDB$FIELD_TYPE, T.RDB$FIELD_LENGTH, T.RDB$CHARACTER_SET_ID, F.RDB$NULL_FLAG, "
            "cast(F.RDB$DEFAULT_SOURCE as varchar(200)) "
            "from RDB$RELATION_FIELDS F "
            "join RDB$FIELDS T on T.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE "
            "where coalesce(F.RDB$SYSTEM_FLAG, 0) = 0",
            "select 'relation', RDB$RELATION_NAME, RDB$RELATION_TYPE, "
            "cast(RDB$VIEW_SOURCE as varchar(8000)) from RDB$RELATIONS "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
            "select 'trigger', RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
            "RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, "
            "cast(RDB$TRIGGER_SOURCE as varchar(8000)) from RDB$TRIGGERS "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
            "select 'procedure', RDB$PROCEDURE_NAME, cast(RDB$PROCEDURE_SOURCE as varchar(8000)) "
            "from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
            "select 'exception', RDB$EXCEPTION_NAME, RDB$MESSAGE from RDB$EXCEPTIONS "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
            "select 'index', I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, "
            "cast(I.RDB$EXPRESSION_SOURCE as varchar(2000)), "
            "(select list(trim(S.RDB$FIELD_NAME)) from RDB$INDEX_SEGMENTS S "
            "where S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), "
            "iif(I.RDB$INDEX_NAME starting with 'RDB$', '', I.RDB$INDEX_NAME) "
            "from RDB$INDICES I where coalesce(I.RDB$SYSTEM_FLAG, 0) = 0",
            "select 'generator', RDB$GENERATOR_NAME from RDB$GENERATORS "
            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
            "select 'role', RDB$ROLE_NAME from RDB$ROLES where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
            "select 'privilege', RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$RELATION_NAME, "
            "RDB$FIELD_NAME, RDB$GRANT_OPTION from RDB$USER_PRIVILEGES "
            // Grants to users (type 8) belong to an installation's accounts, not to its schema:
            // the demo's users hold roles that a database without them lacks.
            "where RDB$USER_TYPE <> 8 and RDB$RELATION_NAME not starting with 'RDB$' "
            "and RDB$RELATION_NAME not starting with 'MON$' "
            "and RDB$RELATION_NAME not starting with 'SEC$'",
    };
    for (const char *sql : queries)
        result << lines(tr, QString::fromLatin1(sql));
    tr.commit();
    return result;
}

// Every row of every table but the record of the scripts.
// The rows of every table, each as a line of text.
QMap<QString, QStringList> rows(fb::Database &db)
{
    fb::Transaction tr(db);
    QMap<QString, QStringList> result;
    const QStringList tables = lines(
            tr,
            u"select RDB$RELATION_NAME from RDB$RELATIONS where RDB$RELATION_TYPE = 0 "
            "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$RELATION_NAME <> 'SCHEMA_SCRIPTS'"_s);
    for (const QString &table : tables)
        result.insert(table, lines(tr, u"select * from %1"_s.arg(table)));
    tr.commit();
    return result;
}

QMap<QString, QString> applied(fb::Database &db)
{
    fb::Transaction tr(db);
    auto result = SchemaScripts::applied(tr);
    tr.commit();
    return result;
}

} // namespace

TEST(Upgrade, AnOlderDatabaseGetsTheNewScriptsAndKeepsEveryRow)
{
    // A database made before the record of scripts existed was made by the scripts of that
    // time, the last of them 105-schema-guard.sql.
    struct Case
    {
        const char *what;
        const char *lastScript; // the newest script it was made with; null: all but the newest
        bool withoutRecord;     // made before the record of scripts existed
    };
    const Case cases[] = {
            {"made by the previous scripts", nullptr, false},
            {"made before the record, without its last script", "100-security-rules.sql", true},
            {"made before the record, complete", "105-schema-guard.sql", true},
    };
    InstallationFixture fixture;
    const auto fresh = fixture.install(fixture.options(u"new.fdb"_s));
    const QStringList expectedSchema = schema(*fresh);
    const QMap<QString, QString> expectedScripts = applied(*fresh);
    fresh->disconnect();
    const QStringList shipped = Installer::scriptFiles(InstallationFixture::sourceFile(u"sql"_s));
    ASSERT_EQ(expectedScripts.size(), shipped.size());
    for (const QString &file : shipped)
        EXPECT_EQ(expectedScripts.value(QFileInfo(file).fileName()), SchemaScripts::checksum(file));

    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InstallOptions o = fixture.options(u"old%1.fdb"_s.arg(++number));
        o.demo.students = 300;
        o.demo.year = 2025;
        QStringList left{newestScript()};
        if (c.lastScript)
            for (const QString &file : shipped)
                if (QFileInfo(file).fileName() > QLatin1String(c.lastScript))
                    left << QFileInfo(file).fileName();
        o.scriptsDir = copyScripts(fixture, u"sql%1"_s.arg(number), left);
        auto db = fixture.install(o);
        if (c.withoutRecord) {
            fb::Transaction tr(*db);
            fb::Query::run(tr, u"drop table SCHEMA_SCRIPTS"_s);
            tr.commit();
        }
        const QMap<QString, QStringList> before = rows(*db);
        ASSERT_GE(before.value(u"STUDENTS"_s).size(), 300); // with the applicants, when made
        // The comparison below sees what the upgrade has to add.
        EXPECT_NE(schema(*db), expectedSchema);
        db->disconnect();

        QStringList reports;
        InstallOptions upgrade = fixture.options(QFileInfo(o.database).fileName());
        upgrade.upgrade = true;
        Installer installer(upgrade);
        installer.setReport([&](const QString &message) { reports << message; });
        installer.run();
        EXPECT_TRUE(reports.contains(u"applied %1"_s.arg(newestScript())))
                << reports.join(u'\n').toStdString();
        EXPECT_EQ(reports.contains(u"applied 105-schema-guard.sql"_s),
                  c.lastScript && QLatin1String(c.lastScript) < u"105-schema-guard.sql"_s)
                << reports.join(u'\n').toStdString();

        db = fixture.connect(o.database, u"SYSDBA"_s);
        // Every table it had keeps its rows (a new script may add reference rows); the new
        // tables hold what their scripts write.
        const QMap<QString, QStringList> after = rows(*db);
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QStringList now = after.value(it.key());
            const QSet<QString> kept(now.begin(), now.end());
            for (const QString &row : it.value())
                EXPECT_TRUE(kept.contains(row))
                        << it.key().toStdString() << ": " << row.toStdString();
        }
        EXPECT_EQ(schema(*db), expectedSchema);
        EXPECT_EQ(applied(*db).keys(), expectedScripts.keys());
        EXPECT_EQ(applied(*db).values(), expectedScripts.values());
        db->disconnect();

        reports.clear();
        Installer again(upgrade);
        again.setReport([&](const QString &message) { reports << message; });
        again.run();
        EXPECT_EQ(reports.last(), u"the database is up to date"_s);
    }
}

TEST(Upgrade, ADatabaseTheScriptsCannotDescribeIsRefusedBeforeAnythingRuns)
{
    struct Case
    {
        const char *what;
        QString changedScript; // a shipped script whose bytes change after it was applied
        bool extraApplied;     // the database has run a script that is not shipped
        bool empty;            // not a Velmor database at all
        QString expected;
    };
    const Case cases[] = {
            {"changed script", u"030-students.sql"_s, false, false, u"030-students.sql"_s},
            {"newer database", {}, true, false, u"999-later.sql"_s},
            {"not a Velmor database", {}, false, true, u"not a Velmor database"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InstallationFixture fixture;
        InstallOptions o = fixture.options();
        if (c.empty) {
            DatabaseFile::create({o.database, u"SYSDBA"_s, u"masterkey"_s, {}}, 8192, false);
        } else {
            const auto db = fixture.install(o);
            if (c.extraApplied) {
                fb::Transaction tr(*db);
                fb::Query::run(tr,
                               u"insert into SCHEMA_SCRIPTS (NAME, CHECKSUM) "
                               "values ('999-later.sql', '00')"_s);
                tr.commit();
            }
            db->disconnect();
        }
        // A new script waits in the folder: it must not run.
        QList<std::pair<QString, QByteArray>> extra{
                {u"990-new.sql"_s, "CREATE TABLE NEW_TABLE (ID INTEGER);\nCOMMIT;\n"}};
        QStringList left;
        if (!c.changedScript.isEmpty()) {
            QFile source(InstallationFixture::sourceFile(u"sql/"_s + c.changedScript));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            extra.append({c.changedScript, source.readAll() + "\n/* changed */\n"});
            left << c.changedScript;
        }
        InstallOptions upgrade = o;
        upgrade.upgrade = true;
        upgrade.scriptsDir = copyScripts(fixture, u"sql"_s, left, extra);
        try {
            Installer(upgrade).run();
            ADD_FAILURE() << "the upgrade ran";
        } catch (const SchemaScripts::ChangedScript &e) {
            EXPECT_FALSE(c.changedScript.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        } catch (const LxError &e) {
            EXPECT_TRUE(c.changedScript.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        }
        const auto db = fixture.connect(o.database, u"SYSDBA"_s);
        fb::Transaction tr(*db);
        EXPECT_EQ(fb::Query::scalar(tr,
                                    u"select count(*) from RDB$RELATIONS "
                                    "where RDB$RELATION_NAME = 'NEW_TABLE'"_s)
                          .toInt(),
                  0);
        tr.commit();
    }
}

// History rows may name orders before the orders table exists (the data exchange or a hand-made
// script could write ORDERID); the foreign keys the orders add must not refuse them, and the
// upgrade must not lose which rows came from an order.
TEST(Upgrade, HistoryKeepsTheOrderKeysItHadBeforeTheOrdersTable)
{
    InstallationFixture fixture;
    InstallOptions o = fixture.options(u"old.fdb"_s);
    o.demo.students = 50;
    o.demo.year = 2025;
    QStringList left;
    for (const QString &file : Installer::scriptFiles(InstallationFixture::sourceFile(u"sql"_s))) {
        if (QFileInfo(file).fileName() >= u"130-orders.sql"_s)
            left << QFileInfo(file).fileName();
    }
    o.scriptsDir = copyScripts(fixture, u"sql"_s, left);
    auto db = fixture.install(o);
    {
        fb::Transaction tr(*db);
        fb::Query::run(tr, u"update HS_COURSE set ORDERID = 7001 where COURSE = 2"_s);
        fb::Query::run(tr, u"update HS_GROUPNUM set ORDERID = 7001 where GROUPNUM starting '2'"_s);
        fb::Query::run(tr, u"update HS_MOVEMENT set ORDERID = 7002 where MOVEMENTID = 1"_s);
        tr.commit();
    }
    const QMap<QString, QStringList> before = rows(*db);
    db->disconnect();

    InstallOptions upgrade = fixture.options(u"old.fdb"_s);
    upgrade.upgrade = true;
    Installer(upgrade).run();

    db = fixture.connect(o.database, u"SYSDBA"_s);
    const QMap<QString, QStringList> after = rows(*db);
    for (const char *table : {"HS_COURSE", "HS_GROUPNUM", "HS_MOVEMENT"})
        EXPECT_EQ(after.value(QString::fromLatin1(table)), before.value(QString::fromLatin1(table)))
                << table;
    fb::Transaction tr(*db);
    EXPECT_EQ(lines(tr, u"select ORDERID, ORDERNUM, ORDERDATE from ORDERS"_s),
              (QStringList{u"7001|<null>|<null>"_s, u"7002|<null>|<null>"_s}));
    // The keys now refer to their orders: deleting one lets its rows go free.
    fb::Query::run(tr, u"delete from ORDERS where ORDERID = 7001"_s);
    EXPECT_EQ(
            fb::Query::scalar(tr, u"select count(*) from HS_COURSE where ORDERID = 7001"_s).toInt(),
            0);
    tr.rollback();
}

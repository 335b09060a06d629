/*
 * Helpers shared by the packet tests: they create the table holding every column type and fill it
 * with two rows, read and write raw files, write a packet text in windows-1251, and build paths to
 * the test data files.
 */
#pragma once

#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <QFile>
#include <QString>
#include <QStringEncoder>

// The table of every column type the packets carry, and its two rows as the hand-written
// data/all_types.xml holds them.
inline const QString AllTypesTable
        = QStringLiteral("create table %1 (ID bigint not null primary key, NAME varchar(40), "
                         "SHORTNUM smallint, NUM integer, FLAG boolean, AMOUNT numeric(15,2), "
                         "RATE double precision, BORN date, AT_TIME time, STAMP timestamp, "
                         "PHOTO blob sub_type 0, NOTE blob sub_type 1)");

// The table is created first, outside the transaction that fills it; the commit at the end lets
// the tests' own transactions read both rows.
inline void fillAllTypes(fb::TestDatabase &db, const QString &table = QStringLiteral("T_ALL"))
{
    db.run(AllTypesTable.arg(table));
    fb::Transaction tr(db.database());
    fb::Query q(tr,
                QStringLiteral("insert into %1 values (?ID, ?NAME, ?SHORTNUM, ?NUM, ?FLAG, "
                               "?AMOUNT, ?RATE, ?BORN, ?AT_TIME, ?STAMP, ?PHOTO, ?NOTE)")
                        .arg(table));
    // Each row starts from cleared parameters; the first, ID 2, sets only five of them, while the
    // second sets all twelve.
    q.clearParams();
    q.setParam("ID", 2LL);
    q.setParam("NAME", QStringLiteral(""));
    q.setParam("FLAG", false);
    q.setParam("AMOUNT", QStringLiteral("-0.5"));
    q.setParam("STAMP", QDateTime(QDate(2009, 1, 2), QTime(0, 0)));
    q.execute();
    q.clearParams();
    q.setParam("ID", 9007199254740993LL); // 2^53 + 1: no double holds it
    // The name mixes XML's special characters, both kinds of quote, CR, LF and a tab with Cyrillic
    // letters.
    q.setParam("NAME", QStringLiteral("Иванов & <Co> \"x\" 'y'\r\n\tz"));
    q.setParam("SHORTNUM", -5);
    q.setParam("NUM", 123456);
    q.setParam("FLAG", true);
    q.setParam("AMOUNT", QStringLiteral("1234567890123.45"));
    q.setParam("RATE", 1.5);
    q.setParam("BORN", QDate(2008, 12, 31));
    q.setParam("AT_TIME", QTime(12, 30, 45));
    q.setParam("STAMP", QDateTime(QDate(2008, 12, 31), QTime(12, 30, 45, 123)));
    // The explicit length keeps the leading zero byte, which would otherwise end the C string.
    q.setParam("PHOTO", QByteArray("\x00\x01\xff", 3));
    q.setParam("NOTE", QStringLiteral("Текст\r\nвторая"));
    q.execute();
    tr.commit();
}

// A file that cannot be opened reads as empty instead of failing the call.
inline QByteArray readFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A packet written in windows-1251 from text.
inline void writePacket(const QString &name, const QString &text)
{
    QStringEncoder encoder("windows-1251");
    writeFile(name, encoder.encode(text));
}

inline QString dataFile(const char *name)
{
    return QStringLiteral(VELMOR_TEST_DATA "/data/") + QLatin1String(name);
}

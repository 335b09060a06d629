// The database code: keys made by SP_GEN_UID carry it, so two databases that exchange
// students never make the same key.

#include "installationfixture.h"

#include <lxlib/lxerror.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<qint64> newKeys(fb::Database &database, int count)
{
    fb::Transaction transaction(database);
    QList<qint64> keys;
    for (int i = 0; i < count; ++i)
        keys << fb::Query::scalar(transaction, u"select ID from SP_GEN_UID"_s).toLongLong();
    transaction.commit();
    return keys;
}

} // namespace

TEST(DBCode, KeysOfTwoDatabasesNeverMeet)
{
    InstallationFixture fixture;
    InstallOptions first = fixture.options(u"first.fdb"_s);
    first.dbCode = u"01"_s;
    InstallOptions second = fixture.options(u"second.fdb"_s);
    second.dbCode = u"02"_s;
    const auto a = fixture.install(first);
    const auto b = fixture.install(second);
    const qint64 prefix = 1000000000000000LL;
    const QList<qint64> keysA = newKeys(*a, 3);
    const QList<qint64> keysB = newKeys(*b, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keysA.at(i) / prefix, 1);
        EXPECT_EQ(keysB.at(i) / prefix, 2);
        EXPECT_EQ(keysA.at(i) % prefix, keysB.at(i) % prefix);
    }

    // Without a code the keys are the bare sequence, below every prefixed one.
    const auto bare = fixture.install(fixture.options(u"bare.fdb"_s));
    EXPECT_LT(newKeys(*bare, 1).front(), prefix);
}

TEST(DBCode, OnlyTwoDigitsAreTaken)
{
    InstallationFixture fixture;
    InstallOptions options = fixture.options();
    options.dbCode = u"1"_s;
    EXPECT_THROW(fixture.install(options), LxError);
}

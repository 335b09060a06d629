/*
 * Runs the built velmminstat tool as a separate process against a fixture database of two
 * students, checking its exit code, stdout and stderr. One test creates a package, merges it with
 * itself under --skip and summarises one study form. The other runs a set of bad invocations, each
 * of which must fail with the tool's prefix on stderr and leave no package file behind.
 */
#include "minstatfixture.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

struct ToolRun
{
    int code;
    QString out;
    QString err;
};

ToolRun velmminstat(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(VELMOR_BIN_DIR "/velmminstat"), args);
    // Waits up to two minutes, and reads both output streams only after the process has ended.
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class Velmminstat : public MinStatFixture
{
protected:
    void SetUp() override
    {
        MinStatFixture::SetUp();
        addStudent({.id = 1, .admission = d(2024, 9, 1)});
        addStudent({.id = 2, .course = 3, .eduForm = u"ЗЧ"_s});
        m_db->disconnect(); // the tool opens the file itself
    }
};

TEST_F(Velmminstat, NewMergeAndSummary)
{
    const QString pkg = path(u"MinStat.pkg"_s);
    ToolRun run = velmminstat({u"new"_s, m_db.path(), u"01.09.2024"_s, u"31.08.2025"_s, pkg});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(QFile::exists(pkg));

    // The same workplace again: skipped, nothing counts twice.
    run = velmminstat({u"merge"_s, m_db.path(), u"--skip"_s, pkg, pkg});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"01"_s));

    run = velmminstat({u"summary"_s, pkg, u"--form"_s, u"ЗЧ"_s});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    const QStringList header = lines[0].split(u';');
    const QStringList row = lines[1].split(u';');
    // Only student 2 (course 3) is in ЗЧ, so CS3 and CSALL both read 1. Columns are found by their
    // header names.
    EXPECT_EQ(row.value(header.indexOf(u"CS3"_s)), u"1"_s);
    EXPECT_EQ(row.value(header.indexOf(u"CSALL"_s)), u"1"_s);
}

TEST_F(Velmminstat, FailuresWriteNothing)
{
    const QString pkg = path(u"bad.pkg"_s);
    // In order: FROM after TO, 31 February, a missing database, a missing package, and merge with
    // neither --replace nor --skip.
    const QList<QStringList> cases = {
            {u"new"_s, m_db.path(), u"01.09.2025"_s, u"31.08.2025"_s, pkg},
            {u"new"_s, m_db.path(), u"31.02.2025"_s, u"31.08.2025"_s, pkg},
            {u"new"_s, path(u"missing.fdb"_s), u"01.09.2024"_s, u"31.08.2025"_s, pkg},
            {u"summary"_s, path(u"missing.pkg"_s)},
            {u"merge"_s, m_db.path(), pkg, pkg},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun run = velmminstat(args);
        EXPECT_NE(run.code, 0);
        EXPECT_TRUE(run.err.startsWith(u"velmminstat: "_s)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(pkg));
    }
}

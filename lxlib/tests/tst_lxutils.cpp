/*
 * Tests the file and directory helpers on trees built inside a per-test temporary directory. They
 * cover recursive clearing and copying, temporary names, path slashes, reading text files as CRLF
 * text, raising LxError, and a delay that keeps the event loop running. Files are written and read
 * through writeBytes and readBytes from testfiles.h.
 */
#include "testfiles.h"
#include <lxlib/lxerror.h>
#include <lxlib/lxutils.h>

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A small tree: root/a.txt, root/sub/b.txt, root/sub/deeper/c.txt.
void makeTree(const QString &root)
{
    // mkpath also creates the root itself, so writeBytes can write at every level.
    QDir().mkpath(root + QStringLiteral("/sub/deeper"));
    writeBytes(root + QStringLiteral("/a.txt"), "a");
    writeBytes(root + QStringLiteral("/sub/b.txt"), "b");
    writeBytes(root + QStringLiteral("/sub/deeper/c.txt"), "c");
}

class DirTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

TEST_F(DirTest, ClearDirRemovesEverythingAndTheDirOnRequest)
{
    makeTree(path("keep"));
    // With false, the root itself remains; the call still reports success.
    EXPECT_TRUE(ClearDir(path("keep"), false));
    // Without the flag subdirectories are emptied the same way and stay.
    EXPECT_TRUE(DirExists(path("keep/sub/deeper")));
    EXPECT_FALSE(QFileInfo::exists(path("keep/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("keep/sub/b.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("keep/sub/deeper/c.txt")));

    makeTree(path("gone"));
    EXPECT_TRUE(ClearDir(path("gone"), true));
    EXPECT_FALSE(QFileInfo::exists(path("gone")));

    // A missing directory counts as failure, even when removal is requested.
    EXPECT_FALSE(ClearDir(path("missing"), true));
}

TEST_F(DirTest, ClearDirLeavesDotFilesAndReportsIt)
{
    makeTree(path("work"));
    writeBytes(path("work/sub/.hidden"), "h");
    // Fails because .hidden is left behind; the files are still removed. sub/deeper has no dot
    // file, so it goes, while sub and work stay because they are not empty.
    EXPECT_FALSE(ClearDir(path("work"), true));
    EXPECT_TRUE(QFileInfo::exists(path("work/sub/.hidden")));
    EXPECT_FALSE(QFileInfo::exists(path("work/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("work/sub/deeper")));
    EXPECT_TRUE(DirExists(path("work")));
}

TEST_F(DirTest, ClearDirRemovesLinksNotWhatTheyPointTo)
{
    makeTree(path("target"));
    QDir().mkpath(path("work"));
    // ClearDir must delete the link itself and leave the linked tree intact.
    ASSERT_TRUE(QFile::link(path("target"), path("work/link")));
    EXPECT_TRUE(ClearDir(path("work"), true));
    EXPECT_FALSE(QFileInfo::exists(path("work")));
    EXPECT_TRUE(QFileInfo::exists(path("target/sub/deeper/c.txt")));
}

TEST_F(DirTest, CopyDirCopiesTheTreeAndOverwrites)
{
    makeTree(path("src"));
    // Unlike ClearDir, CopyDir copies dot files as well.
    writeBytes(path("src/.config"), "dot");
    QDir().mkpath(path("dst/sub"));
    writeBytes(path("dst/sub/b.txt"), "old contents");
    // Files only in the destination survive: the copy merges into the destination and overwrites
    // on conflict.
    writeBytes(path("dst/other.txt"), "other");

    EXPECT_TRUE(CopyDir(path("src"), path("dst")));
    EXPECT_EQ(readBytes(path("dst/a.txt")), "a");
    EXPECT_EQ(readBytes(path("dst/sub/b.txt")), "b");
    EXPECT_EQ(readBytes(path("dst/sub/deeper/c.txt")), "c");
    EXPECT_EQ(readBytes(path("dst/.config")), "dot");
    EXPECT_EQ(readBytes(path("dst/other.txt")), "other");

    // Missing parents of the destination are created.
    EXPECT_TRUE(CopyDir(path("src"), path("new/nested")));
    EXPECT_EQ(readBytes(path("new/nested/sub/deeper/c.txt")), "c");
}

TEST_F(DirTest, CopyDirFailures)
{
    makeTree(path("src"));
    EXPECT_FALSE(CopyDir(path("missing"), path("dst")));
    // Into itself would never end.
    EXPECT_FALSE(CopyDir(path("src"), path("src/sub/copy")));
    // The refusal happens before anything is created.
    EXPECT_FALSE(QFileInfo::exists(path("src/sub/copy")));
    // A destination that cannot be made.
    EXPECT_FALSE(CopyDir(path("src"), path("src/a.txt/dst")));
}

TEST_F(DirTest, TempFileForms)
{
    // The one-argument form creates an empty file in the system temp directory; a second call must
    // give a different name.
    const QString file = GetTempFile(QStringLiteral("vlmx"));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("vlm")));
    EXPECT_NE(GetTempFile(QStringLiteral("vlm")), file);
    QFile::remove(file);

    // The (directory, extension) form only returns a name starting with "tmp"; nothing is created,
    // so the directory stays empty.
    const QString report = GetTempFile(m_dir.path(), QStringLiteral(".rtf"));
    EXPECT_TRUE(report.endsWith(QStringLiteral(".rtf")));
    EXPECT_TRUE(QFileInfo(report).fileName().startsWith(QStringLiteral("tmp")));
    EXPECT_EQ(QFileInfo(report).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());

    // The returned directory path ends with a slash; ClearDir with true then removes it.
    const QString dir = CreateTempDir(QStringLiteral("vlm"));
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(DirExists(dir));
    EXPECT_TRUE(ClearDir(dir, true));
}

TEST(PathTest, SlashesAndDirs)
{
    // Each case holds an input and its expected form. AddSlash2, NormalDir and the in-place
    // AddSlash must agree, and an empty path stays empty rather than becoming "/".
    const std::vector<std::pair<QString, QString>> cases{
            {QString(), QString()},
            {QStringLiteral("/tmp"), QStringLiteral("/tmp/")},
            {QStringLiteral("/tmp/"), QStringLiteral("/tmp/")},
            {QStringLiteral("data"), QStringLiteral("data/")},
    };
    for (const auto &[path, expected] : cases) {
        EXPECT_EQ(AddSlash2(path), expected);
        EXPECT_EQ(NormalDir(path), expected);
        QString variable = path;
        AddSlash(variable);
        EXPECT_EQ(variable, expected);
    }
    EXPECT_FALSE(DirExists(QString()));
    EXPECT_TRUE(DirExists(QStringLiteral("/")));
}

TEST_F(DirTest, GetFileAsStringEndsEveryLineWithCrLf)
{
    // LF, CRLF and a final line without a newline all come out as CRLF, and CRLF is not doubled.
    writeBytes(path("unix.txt"), "one\ntwo\r\nthree");
    EXPECT_EQ(GetFileAsString(path("unix.txt")), QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    // A windows-1251 file and a UTF-8 file must both decode to the same Cyrillic text.
    writeBytes(path("cyr.txt"), QStringEncoder("windows-1251").encode(QStringLiteral("Приказ\n")));
    EXPECT_EQ(GetFileAsString(path("cyr.txt")), QStringLiteral("Приказ\r\n"));
    writeBytes(path("utf8.txt"), QStringLiteral("Приказ\n\n").toUtf8());
    EXPECT_EQ(GetFileAsString(path("utf8.txt")), QStringLiteral("Приказ\r\n\r\n"));
    writeBytes(path("empty.txt"), QByteArray());
    // An empty file gives an empty string, not a lone CRLF.
    EXPECT_EQ(GetFileAsString(path("empty.txt")), QString());
    EXPECT_THROW(GetFileAsString(path("missing.txt")), LxError);
}

TEST(RaiseExceptionTest, ThrowsLxErrorWithTheMessage)
{
    try {
        RaiseException(QStringLiteral("Приказ %1 не найден").arg(12));
        FAIL();
    } catch (const LxError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Приказ 12 не найден"));
    }
}

TEST(DelayTest, WaitsAndPumpsEvents)
{
    bool fired = false;
    // A zero-delay timer fires only if Delay processes events while it waits.
    QTimer::singleShot(0, [&fired] { fired = true; });
    // Delay returns the milliseconds it actually waited, at least the amount asked for.
    const qint64 waited = Delay(50);
    EXPECT_GE(waited, 50);
    EXPECT_TRUE(fired);
}

} // namespace

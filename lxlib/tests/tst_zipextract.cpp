/*
 * Tests TZipExtractor by building zip archives in memory with QuaZip and extracting them into a
 * fresh temporary folder. Each test then checks both the error text and the files left on disk.
 * The fixture makes root/pkg/unpacked as the target and root/outside as a separate folder, so a
 * write that escapes the target can be seen. Hostile names, links, special entries, exceeded
 * limits, sizes that do not match the data, and data that is not an archive must each be refused
 * with a message naming the version and the entry, and must leave nothing behind.
 */
#include <lxlib/lxerror.h>
#include <lxlib/zipextract.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One archive member to write: its path inside the archive, its contents, and the Unix mode that
// marks it as a file, folder, link or other kind.
struct Entry
{
    QString name;
    QByteArray data;
    quint32 mode = S_IFREG | 0644; // Unix type and permissions
};

QByteArray makeZip(const std::vector<Entry> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const Entry &e : entries) {
        QuaZipNewInfo info(e.name);
        // The Unix type and permission bits go in the high 16 bits of the external attributes,
        // where zip tools keep Unix modes; the low 16 bits stay zero.
        info.externalAttr = e.mode << 16;
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, info));
        file.write(e.data);
        file.close();
    }
    zip.close();
    return bytes;
}

// Every file below the folder, relative to it.
QStringList filesBelow(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    // The iterator's order is not fixed, so the list is sorted before it is compared.
    files.sort();
    return files;
}

// An archive whose one entry inflates to more bytes than its headers declare.
QByteArray lyingZip()
{
    QByteArray zip = makeZip({{QStringLiteral("big.txt"), QByteArray(5000, 'a')}});
    // The four bytes of each size as the integers lie in memory; these must match the byte order
    // the archive stores its size fields in.
    const quint32 real = 5000;
    const quint32 declared = 10;
    const QByteArray from(reinterpret_cast<const char *>(&real), 4);
    const QByteArray to(reinterpret_cast<const char *>(&declared), 4);
    // The local header, the central directory and the descriptor after the data.
    int at = 0;
    int patched = 0;
    // Every place that holds the real size of 5000 is overwritten with 10, so the headers claim 10
    // bytes while the data still inflates to 5000.
    while ((at = zip.indexOf(from, at)) >= 0) {
        zip.replace(at, 4, to);
        ++patched;
    }
    // At least the local header and the central directory must have been patched, or the archive
    // would not lie.
    EXPECT_GE(patched, 2);
    return zip;
}

class ZipExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The target sits one level below pkg, so a test can also check that nothing was written
        // beside it.
        target = root.filePath(QStringLiteral("pkg/unpacked"));
        ASSERT_TRUE(QDir().mkpath(target));
        outside = root.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(outside));
    }

    // The error text, or empty when the archive was extracted.
    QString extract(const QByteArray &zip, const ZipLimits &limits = {})
    {
        QBuffer buffer;
        buffer.setData(zip);
        buffer.open(QIODevice::ReadOnly);
        try {
            // The version text is passed so that tests can check every error message names it.
            TZipExtractor(limits).Extract(buffer, QStringLiteral("5.0.1.7"), target);
        } catch (const LxError &error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir root;
    QString target;
    QString outside;
};

} // namespace

// Folder entries with a trailing slash, executable files, and folders implied only by a file's
// path must all come out as ordinary folders and files.
TEST_F(ZipExtractTest, AnOrdinaryPackageKeepsItsFolders)
{
    const QString error = extract(makeZip({{QStringLiteral("update.pass"), "begin end."},
                                           {QStringLiteral("bin/"), {}, S_IFDIR | 0755},
                                           {QStringLiteral("bin/velmor"), "ELF", S_IFREG | 0755},
                                           {QStringLiteral("options/a/b.xml"), "<x/>"}}));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(filesBelow(target),
              QStringList({"bin",
                           "bin/velmor",
                           "options",
                           "options/a",
                           "options/a/b.xml",
                           "update.pass"}));
    QFile file(target + QStringLiteral("/options/a/b.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<x/>");
}

// The first entry in every case is harmless, so a refusal must also undo or prevent writing that
// first entry: the target must hold nothing but the link made beforehand.
TEST_F(ZipExtractTest, UnsafeArchivesAreRefusedAndLeaveNothing)
{
    // A symbolic link made in the folder before, to catch an entry written through it.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(target + QStringLiteral("/link")).constData()),
              0);
    const Entry first{QStringLiteral("update.pass"), "begin end."};
    struct Case
    {
        const char *what;
        std::vector<Entry> entries;
        ZipLimits limits;
        const char *entry; // named in the error
    };
    // The three limit numbers follow the case names: three entries against a first limit of 2
    // refuse "c"; a 300-byte entry against 200 refuses "b"; 10 + 150 + 150 = 310 bytes against 250
    // refuses "c", the entry that passes the total.
    const Case cases[] = {
            {"parent reference", {first, {"../escape.txt", "x"}}, {}, "../escape.txt"},
            {"deeper parent reference",
             {first, {"a/../../escape.txt", "x"}},
             {},
             "a/../../escape.txt"},
            {"absolute path", {first, {"/tmp/escape.txt", "x"}}, {}, "/tmp/escape.txt"},
            {"backslash", {first, {"..\\escape.txt", "x"}}, {}, "..\\escape.txt"},
            {"symbolic link", {first, {"evil", "/etc", S_IFLNK | 0777}}, {}, "evil"},
            {"device entry", {first, {"fifo", "", S_IFIFO | 0644}}, {}, "fifo"},
            {"file through a symbolic link",
             {first, {"link/escape.txt", "x"}},
             {},
             "link/escape.txt"},
            {"too many entries", {first, {"b", "1"}, {"c", "2"}}, {2, 1 << 20, 1 << 20}, "c"},
            {"entry too large", {first, {"b", QByteArray(300, 'b')}}, {100, 200, 1 << 20}, "b"},
            {"too much in total",
             {first, {"b", QByteArray(150, 'b')}, {"c", QByteArray(150, 'c')}},
             {100, 200, 250},
             "c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = extract(makeZip(c.entries), c.limits);
        EXPECT_TRUE(error.contains(QStringLiteral("5.0.1.7"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.entry))) << error.toStdString();
        // The link made before extraction is the only thing allowed to remain, and because it is
        // not followed, nothing written through it would show up here.
        EXPECT_EQ(filesBelow(target), QStringList({"link"}));
        // Anything written through the link would appear in this folder.
        EXPECT_TRUE(filesBelow(outside).isEmpty());
        // pkg must hold exactly "unpacked" and "unpacked/link", so no entry was written beside the
        // target.
        EXPECT_TRUE(filesBelow(root.path() + QStringLiteral("/pkg")).size() == 2);
    }
}

TEST_F(ZipExtractTest, AnEntryLongerThanDeclaredIsRefused)
{
    // The headers say the entry is 10 bytes, but it inflates to 5000, so the entry must be refused
    // by name and no partial file kept.
    const QString error = extract(lyingZip());
    EXPECT_TRUE(error.contains(QStringLiteral("big.txt"))) << error.toStdString();
    EXPECT_TRUE(filesBelow(target).isEmpty());
}

TEST_F(ZipExtractTest, NotAZipIsRefusedByName)
{
    // Plain text is not an archive; the message must still name the version being installed.
    const QString error = extract("this is not a zip archive");
    EXPECT_TRUE(error.contains(QStringLiteral("5.0.1.7"))) << error.toStdString();
    EXPECT_TRUE(filesBelow(target).isEmpty());
}

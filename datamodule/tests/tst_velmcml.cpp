/*
 * Runs the velmcml tool at VELMCML_PATH as a child process and checks its files against
 * EncodeString and DecodeString called in-process. Each test gets its own temporary folder, and
 * the helpers start the tool, read and write files there and list what the folder holds. Listing
 * the folder lets the tests prove that a run leaves no temporary file behind and that a failure
 * creates nothing and leaves an existing output unchanged. The cases cover a round trip with the
 * default key, a round trip with another key, and failures that exit 1 for file or data errors or
 * 2 for usage errors.
 */
#include <velmdm/security.h>
#include <velmdm/xmlsecurity.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The result of one tool run; exitCode stays -1 only if the helper returns without a process
// result.
struct ToolRun
{
    int exitCode = -1;
    QString errors;
};

class VelmcmlTest : public testing::Test
{
protected:
    // A failed assertion in SetUp stops the test before any file is written to a folder that does
    // not exist.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Waits up to 30 seconds and uses EXPECT rather than ASSERT, so a hang or crash is reported
    // while the test goes on with whatever exit code QProcess gives; stderr is read as UTF-8
    // because the messages checked contain Cyrillic text.
    static ToolRun velmcml(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(VELMCML_PATH), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An unreadable or missing file reads as an empty array, so comparing it shows up as a failed
    // expectation rather than an error.
    static QByteArray read(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // ASSERT here returns only from this helper, so a failed open is reported but the calling test
    // keeps running.
    static void write(const QString &fileName, const QByteArray &content)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The files of the folder, to prove that no temporary file stays behind.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    // Removed with its contents when the fixture is destroyed, so files made by one test never
    // reach another.
    QTemporaryDir m_dir;
};

TEST_F(VelmcmlTest, EncodeAndDecodeGiveBackTheSameBytes)
{
    const QString source = QStringLiteral(VELMOR_TEST_DATA "/data/rights.xml");
    ASSERT_EQ(velmcml({QStringLiteral("encode"), source, path(QStringLiteral("r.cml"))}).exitCode,
              0);
    ASSERT_EQ(velmcml({QStringLiteral("decode"),
                       path(QStringLiteral("r.cml")),
                       path(QStringLiteral("r.xml"))})
                      .exitCode,
              0);
    // The decoded file must match the source byte for byte, not just parse to the same XML.
    EXPECT_EQ(read(path(QStringLiteral("r.xml"))), read(source));
    // The tool's encoded file is the library's EncodeString output with the default key plus a
    // trailing CR LF.
    EXPECT_EQ(read(path(QStringLiteral("r.cml"))),
              EncodeString(read(source), DefinitionFileKey) + "\r\n");
    // Exactly the two outputs remain, so neither run left a temporary file in the folder.
    EXPECT_EQ(files(), QStringList({QStringLiteral("r.cml"), QStringLiteral("r.xml")}));
}

TEST_F(VelmcmlTest, AnotherKeyNumberIsUsedBothWays)
{
    const QString source = QStringLiteral(VELMOR_TEST_DATA "/data/rights.xml");
    const QString encoded = path(QStringLiteral("k.cml"));
    ASSERT_EQ(velmcml({QStringLiteral("--key"),
                       QStringLiteral("5"),
                       QStringLiteral("encode"),
                       source,
                       encoded})
                      .exitCode,
              0);
    // Decoding in-process with key 5 restores the source, so --key reached the encoder.
    EXPECT_EQ(DecodeString(read(encoded), 5), read(source));

    // Without --key the tool decodes with the default key, so the checksum fails: exit 1, stderr
    // names the file and the checksum message, and no output appears.
    const ToolRun wrongKey
            = velmcml({QStringLiteral("decode"), encoded, path(QStringLiteral("k.xml"))});
    EXPECT_EQ(wrongKey.exitCode, 1);
    EXPECT_TRUE(wrongKey.errors.contains(encoded));
    EXPECT_TRUE(wrongKey.errors.contains(QStringLiteral("Неверная контрольная сумма.")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("k.xml"))));
}

TEST_F(VelmcmlTest, FailuresExitNonZeroAndLeaveNoOutput)
{
    write(path(QStringLiteral("malformed.xml")), "<?xml version=\"1.0\"?><a><b></a>");
    write(path(QStringLiteral("garbage.cml")), "not encoded\r\n");
    const QString kept = path(QStringLiteral("kept.xml"));
    // Each case gives its arguments, the expected exit code and a piece of text that stderr must
    // contain: the file name for file errors and "usage" for bad command lines.
    const struct
    {
        const char *what;
        QStringList arguments;
        int exitCode;
        QString message; // the file name and text expected on stderr
    } cases[] = {
            {"missing input",
             {QStringLiteral("encode"),
              path(QStringLiteral("none.xml")),
              path(QStringLiteral("o"))},
             1,
             path(QStringLiteral("none.xml"))},
            {"malformed XML",
             {QStringLiteral("encode"), path(QStringLiteral("malformed.xml")), path("o")},
             1,
             path(QStringLiteral("malformed.xml")) + QStringLiteral(": XML error")},
            {"undecodable input over an existing output",
             {QStringLiteral("decode"), path(QStringLiteral("garbage.cml")), kept},
             1,
             path(QStringLiteral("garbage.cml")) + QStringLiteral(": Ошибка декодирования.")},
            {"output folder missing",
             {QStringLiteral("encode"),
              QStringLiteral(VELMOR_TEST_DATA "/data/rights.xml"),
              path(QStringLiteral("no/such/dir/o.cml"))},
             1,
             path(QStringLiteral("no/such/dir/o.cml"))},
            {"no arguments", {}, 2, QStringLiteral("usage")},
            {"unknown command", {QStringLiteral("pack"), path("a"), path("b")}, 2, "usage"},
            {"key out of range",
             {QStringLiteral("--key"),
              QStringLiteral("256"),
              QStringLiteral("encode"),
              path("a"),
              path("o")},
             2,
             QStringLiteral("usage")},
            {"key not a number",
             {QStringLiteral("--key=x"), QStringLiteral("decode"), path("a"), path("o")},
             2,
             QStringLiteral("usage")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten before every case so the case that decodes over kept.xml can prove that a
        // failed run leaves an existing output as it was.
        write(kept, "old content");
        const ToolRun run = velmcml(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.errors.contains(c.message)) << run.errors.toStdString();
        EXPECT_EQ(read(kept), QByteArray("old content"));
        // No case may create "o", whether it fails on input, on XML, on the key or on usage.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("o"))));
    }
    // Only the three files the test wrote remain; no failed run left an output or a temporary
    // file.
    EXPECT_EQ(files(),
              QStringList({QStringLiteral("garbage.cml"),
                           QStringLiteral("kept.xml"),
                           QStringLiteral("malformed.xml")}));
}

} // namespace

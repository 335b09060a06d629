#include <padeg/padeg.h>

#include <lxlib/lxerror.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

QByteArray toCp1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

QString fromCp1251(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

// The name through the exported function, as a caller of the library passes it.
struct RawResult
{
    int code;
    QByteArray bytes; // without the length byte
};

RawResult callRaw(const QByteArray &fio, int sex, int padeg)
{
    EXPECT_LE(fio.size(), 255);
    char in[256];
    in[0] = char(fio.size());
    memcpy(in + 1, fio.constData(), fio.size());
    char out[256];
    memset(out, 0x55, sizeof out);
    const int code = GetFIOFromStr(out, in, sex, padeg);
    return {code, QByteArray(out + 1, uchar(out[0]))};
}

QString declineRaw(const QString &fio, int sex, int padeg)
{
    const RawResult r = callRaw(toCp1251(fio), sex, padeg);
    EXPECT_EQ(r.code, r.bytes.size()) << fio.toStdString();
    return fromCp1251(r.bytes);
}

struct Case
{
    QString fio;
    int sex;
    int padeg;
    QString expected;
};

} // namespace

// Known forms, through both the exported function and DeclineFio.
TEST(Padeg, DeclinesFullNames)
{
    const Case cases[] = {
            {u"Иванов Иван Иванович"_s, 0, 2, u"Иванова Ивана Ивановича"_s},
            {u"Иванов Иван Иванович"_s, 1, 3, u"Иванову Ивану Ивановичу"_s},
            {u"Иванов Иван Иванович"_s, 0, 4, u"Иванова Ивана Ивановича"_s},
            {u"Иванова Анна Петровна"_s, 0, 5, u"Ивановой Анной Петровной"_s},
            {u"Иванова Анна Петровна"_s, 2, 6, u"Ивановой Анне Петровне"_s},
            {u"Вишневская Мария Ильинична"_s, 0, 3, u"Вишневской Марии Ильиничне"_s},
            {u"Шевченко Ольга Сергеевна"_s, 0, 2, u"Шевченко Ольги Сергеевны"_s},
            {u"Петров-Водкин Кузьма Сергеевич"_s, 0, 3, u"Петрову-Водкину Кузьме Сергеевичу"_s},
            // blanks stay as written; a word with a full stop is an initial
            {u"  Иванов   Иван  "_s, 1, 3, u"  Иванову   Ивану  "_s},
            {u"Иванов И.И."_s, 1, 3, u"Иванову И.И."_s},
            {u"Иванова А. С."_s, 2, 2, u"Ивановой А. С."_s},
            {u"И.И. Иванов"_s, 1, 5, u"И.И. Ивановым"_s},
            // a name in capitals keeps its capitals
            {u"ИВАНОВ ИВАН ИВАНОВИЧ"_s, 1, 2, u"ИВАНОВА ИВАНА ИВАНОВИЧА"_s},
            // words after the patronymic stay as written
            {u"Алиев Рашид Мамед оглы"_s, 1, 3, u"Алиеву Рашиду Мамед оглы"_s},
            // the nominative, other cases and other sexes: the name unchanged
            {u"Иванов Иван Иванович"_s, 1, 1, u"Иванов Иван Иванович"_s},
            {u"Иванов Иван Иванович"_s, 1, 0, u"Иванов Иван Иванович"_s},
            {u"Иванов Иван Иванович"_s, 1, 7, u"Иванов Иван Иванович"_s},
            {u"Иванов Иван Иванович"_s, 3, 2, u"Иванов Иван Иванович"_s},
            {u"Иванов Иван Иванович"_s, -1, 2, u"Иванов Иван Иванович"_s},
            {QString(), 1, 2, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, sex %2, case %3")
                             .arg(c.fio)
                             .arg(c.sex)
                             .arg(c.padeg)
                             .toStdString());
        EXPECT_EQ(declineRaw(c.fio, c.sex, c.padeg).toStdString(), c.expected.toStdString());
        EXPECT_EQ(DeclineFio(c.fio, c.sex, c.padeg).toStdString(), c.expected.toStdString());
    }
    EXPECT_TRUE(PadegError().isEmpty());
}

TEST(Padeg, ExportedFunctionUsesLengthPrefixedWindows1251)
{
    const QByteArray in = "\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED"; // Иванов Иван
    const RawResult r = callRaw(in, 1, 2);
    EXPECT_EQ(r.code, in.size() + 2);
    EXPECT_EQ(r.bytes, QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\xE0 \xC8\xE2\xE0\xED\xE0"));

    // The same buffer for the name and the result.
    char buffer[256];
    buffer[0] = char(in.size());
    memcpy(buffer + 1, in.constData(), in.size());
    EXPECT_EQ(GetFIOFromStr(buffer, buffer, 1, 3), in.size() + 2);
    EXPECT_EQ(fromCp1251(QByteArray(buffer + 1, uchar(buffer[0]))), u"Иванову Ивану"_s);

    char out[256];
    EXPECT_EQ(GetFIOFromStr(nullptr, buffer, 1, 2), -2);
    EXPECT_EQ(GetFIOFromStr(out, nullptr, 1, 2), -2);
    EXPECT_EQ(out[0], 0);
}

// 255 bytes is all the result holds: a name that would grow past it comes back whole,
// never cut inside a word.
TEST(Padeg, NameThatWouldNotFitComesBackUnchanged)
{
    QStringList parts(36, u"Иванов"_s);
    const QString fio = parts.join(u'-'); // 251 bytes, each part one letter longer in the dative
    ASSERT_EQ(toCp1251(fio).size(), 251);
    const RawResult r = callRaw(toCp1251(fio), 1, 3);
    EXPECT_EQ(r.code, 251);
    EXPECT_EQ(fromCp1251(r.bytes), fio);

    // DeclineFio has no such limit, nor that of the code page.
    EXPECT_EQ(DeclineFio(fio, 1, 3), QStringList(36, u"Иванову"_s).join(u'-'));
    EXPECT_EQ(DeclineFio(u"Әлиев Иван"_s, 1, 3), u"Әлиеву Ивану"_s);
}

// The rules are read once per process, so each file is tried in a process of its own.
TEST(PadegRules, FileNamedByTheEnvironment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct RulesCase
    {
        const char *name;
        QByteArray content;   // empty: no file
        const char *expected; // stderr of the child
    };
    // Every surname ending in -ов gets "!" in every case but the nominative.
    const QByteArray own = R"({"lastname": {"suffixes": [{"gender": "androgynous", "test": ["ов"],
        "mods": ["!", "!", "!", "!", "!"]}]}, "firstname": {"suffixes": []},
        "middlename": {"suffixes": []}})";
    const RulesCase cases[] = {
            {"own.json", own, "declined: Иванов! Иван"},
            {"missing.json", QByteArray(), "missing\\.json"},
            {"broken.json", "{\"lastname\": ", "broken\\.json"},
            {"nolast.json",
             R"({"firstname": {"suffixes": []}, "middlename": {"suffixes": []}})",
             "nolast\\.json.*lastname"},
            {"fourmods.json",
             R"({"lastname": {"suffixes": [{"gender": "male", "test": ["ов"], "mods": ["а", "у", "а", "ым"]}]},
             "firstname": {"suffixes": []}, "middlename": {"suffixes": []}})",
             "fourmods\\.json.*lastname\\.suffixes\\[0\\]"},
    };
    for (const RulesCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        qputenv("VELMOR_PETROVICH_RULES", path.toLocal8Bit());
        EXPECT_EXIT(
                {
                    const QString fio = u"Иванов Иван"_s;
                    const RawResult r = callRaw(toCp1251(fio), 1, 2);
                    const QString error = PadegError();
                    if (error.isEmpty()) {
                        std::cerr << "declined: " << fromCp1251(r.bytes).toStdString();
                        std::exit(r.code >= 0 && DeclineFio(fio, 1, 2) == fromCp1251(r.bytes) ? 0
                                                                                              : 1);
                    }
                    std::cerr << error.toStdString();
                    bool thrown = false;
                    try {
                        DeclineFio(fio, 1, 2);
                    } catch (const LxError &e) {
                        thrown = e.message() == error;
                    }
                    std::exit(r.code == -1 && fromCp1251(r.bytes) == fio && thrown ? 0 : 1);
                },
                testing::ExitedWithCode(0),
                c.expected);
        qunsetenv("VELMOR_PETROVICH_RULES");
    }
}

/*
 * Checks the declension library's two entry points against the petrovich JavaScript package, which
 * is run under node. The byte-string call is GetFIOFromStr and the QString call is DeclineFio.
 * Tests first fill m_requests through add, which makes one request for each case from 2 to 6 for
 * each name. compare then calls askPetrovich, which sends every request to one node process
 * through a temporary JSON file and reads back one answer per request in the same order. compare
 * runs both library calls for each request and gathers all mismatches into a single expectation.
 */
#include <padeg/padeg.h>

#include <russiannames.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The package whose rules the library reads: the folder of its rules file.
QString petrovichPackage()
{
    // When set, the variable names a rules file, and the folder holding it is taken as the
    // package; otherwise the build's npm root is used.
    const QString rules = qEnvironmentVariable("VELMOR_PETROVICH_RULES");
    if (!rules.isEmpty())
        return QFileInfo(rules).absolutePath();
    return QStringLiteral(PADEG_NPM_ROOT "/petrovich");
}

// Indexed by padeg - 1, so padeg 2 asks petrovich for "genitive" and padeg 6 for "prepositional".
const char *const kCases[]
        = {"nominative", "genitive", "dative", "accusative", "instrumental", "prepositional"};

// One name to decline: what the library is given and what petrovich is asked.
struct Request
{
    // The words joined by single spaces, with the initials last; only the library calls receive
    // it.
    QString fio;
    // 1 male, 2 female, 0 for none given; add maps the same codes to petrovich's gender.
    int sex;
    int padeg;
    QJsonObject person; // gender (absent: from the patronymic), last, first, middle
    QString initials;   // written after petrovich's answer
};

class PetrovichComparison : public testing::Test
{
protected:
    void add(const QString &last,
             const QString &first,
             const QString &middle,
             const QString &initials,
             int sex)
    {
        // The nominative, case 1, is never requested, so each call adds five requests.
        for (int padeg = 2; padeg <= 6; ++padeg) {
            QJsonObject person;
            // With sex 0 and no patronymic, petrovich is told "androgynous", since it has nothing
            // to infer a gender from.
            if (sex == 1 || sex == 2)
                person[u"gender"_s] = sex == 1 ? u"male"_s : u"female"_s;
            else if (middle.isEmpty())
                person[u"gender"_s] = u"androgynous"_s;
            QStringList words;
            for (const auto &[key, word] : {std::pair(u"last"_s, last),
                                            std::pair(u"first"_s, first),
                                            std::pair(u"middle"_s, middle)}) {
                // Empty words are left out of both the JSON and fio. For example, a surname with
                // only initials "В. И." gives the fio "Лебедев-Кумач В. И." and a person with just
                // "last".
                if (!word.isEmpty()) {
                    person[key] = word;
                    words << word;
                }
            }
            // Initials reach the library but not petrovich; compare appends them to petrovich's
            // answer.
            if (!initials.isEmpty())
                words << initials;
            // The index in m_requests is the index of the answer, which compare relies on.
            m_requests.push_back({words.join(u' '), sex, padeg, person, initials});
        }
    }

    // petrovich's answers, in the order of the requests.
    QStringList askPetrovich()
    {
        QJsonArray array;
        for (const Request &r : m_requests) {
            QJsonObject o = r.person;
            o[u"case"_s] = QString::fromLatin1(kCases[r.padeg - 1]);
            array << o;
        }
        // The file is flushed and stays open, so it exists with its content when node reads it by
        // name; it is removed when the function returns.
        QTemporaryFile file;
        EXPECT_TRUE(file.open());
        file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
        file.flush();

        const QString node = QStandardPaths::findExecutable(u"node"_s);
        // A missing node is one failure and an empty answer list, which makes compare stop without
        // further checks.
        if (node.isEmpty()) {
            ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
            return {};
        }
        QProcess process;
        process.start(node,
                      {QStringLiteral(VELMOR_TEST_DATA "/petrovich.js"),
                       petrovichPackage(),
                       file.fileName()});
        // Waits up to 60 seconds; on a nonzero exit code, node's stderr is shown with the failure.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QStringList answers;
        // Output that is not a JSON array yields no answers; elements that are not strings become
        // empty strings.
        for (const QJsonValue &v : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
            answers << v.toString();
        EXPECT_EQ(size_t(answers.size()), m_requests.size());
        return answers;
    }

    void compare()
    {
        const QStringList answers = askPetrovich();
        // A count mismatch has already failed in askPetrovich; comparing anyway would pair answers
        // with the wrong requests.
        if (size_t(answers.size()) != m_requests.size())
            return;
        QStringList differences;
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const Request &r = m_requests[i];
            QString expected = answers[i];
            if (!r.initials.isEmpty())
                expected += u' ' + r.initials;
            // The byte call takes and returns a windows-1251 string whose first byte holds its
            // length. The result is read back through uchar, so lengths above 127 are not taken as
            // negative. A 12-letter fio encodes to 12 bytes, giving in[0] = 12.
            const QString viaBytes = [&] {
                QStringEncoder encoder("windows-1251");
                QStringDecoder decoder("windows-1251");
                const QByteArray fio = encoder.encode(r.fio);
                char in[256], out[256];
                in[0] = char(fio.size());
                memcpy(in + 1, fio.constData(), fio.size());
                GetFIOFromStr(out, in, r.sex, r.padeg);
                return QString(decoder.decode(QByteArrayView(out + 1, uchar(out[0]))));
            }();
            const QString direct = DeclineFio(r.fio, r.sex, r.padeg);
            // One line is added when either call disagrees; all three results go into it.
            if (viaBytes != expected || direct != expected) {
                differences << QStringLiteral("%1 (sex %2, case %3): petrovich \"%4\", "
                                              "GetFIOFromStr \"%5\", DeclineFio \"%6\"")
                                       .arg(r.fio)
                                       .arg(r.sex)
                                       .arg(r.padeg)
                                       .arg(expected, viaBytes, direct);
            }
        }
        // Reports how many differ and lists at most the first 30.
        EXPECT_TRUE(differences.isEmpty())
                << differences.size() << " of " << answers.size() << " differ:\n"
                << differences.mid(0, 30).join(u'\n').toStdString();
    }

    std::vector<Request> m_requests;
};

} // namespace

// Every surname, given name and patronymic of the demo data, with the sex given and taken from
// the patronymic, without a patronymic and with initials.
TEST_F(PetrovichComparison, DemoNames)
{
    for (const Sex sex : {Sex::Male, Sex::Female}) {
        const int sexCode = sex == Sex::Male ? 1 : 2;
        const QStringList last = RussianNames::everySurname(sex);
        const QStringList first = RussianNames::everyGivenName(sex);
        const QStringList middle = RussianNames::everyPatronymic(sex);
        ASSERT_FALSE(last.isEmpty() || first.isEmpty() || middle.isEmpty());
        // The lists are walked together up to the longest one, and the shorter ones wrap by
        // modulo. With sizes 50, 30 and 40 there are 50 rows, and given names restart at row 30,
        // so every name of every list is used.
        const qsizetype n = std::max({last.size(), first.size(), middle.size()});
        for (qsizetype i = 0; i < n; ++i) {
            const QString &l = last[i % last.size()];
            const QString &f = first[i % first.size()];
            const QString &m = middle[i % middle.size()];
            // Five shapes per row, 25 requests: full name with sex taken from the patronymic, full
            // name with sex given, no patronymic with and without sex, and surname plus initials
            // from the first letters of the given name and patronymic.
            add(l, f, m, {}, 0);
            add(l, f, m, {}, sexCode);
            add(l, f, {}, {}, sexCode);
            add(l, f, {}, {}, 0);
            add(l, {}, {}, f.left(1) + u'.' + m.left(1) + u'.', sexCode);
        }
    }
    compare();
}

TEST_F(PetrovichComparison, DoubleNames)
{
    // Hyphenated surnames and given names, with sex given or left to the patronymic, and one
    // surname with initials only.
    add(u"Петров-Водкин"_s, u"Кузьма"_s, u"Сергеевич"_s, {}, 0);
    add(u"Салтыков-Щедрин"_s, u"Михаил"_s, u"Евграфович"_s, {}, 0);
    add(u"Мамин-Сибиряк"_s, u"Дмитрий"_s, u"Наркисович"_s, {}, 1);
    add(u"Бонч-Бруевич"_s, u"Владимир"_s, u"Дмитриевич"_s, {}, 0);
    add(u"Римская-Корсакова"_s, u"Анна"_s, u"Петровна"_s, {}, 0);
    add(u"Соколова-Микитова"_s, u"Анна-Мария"_s, u"Ивановна"_s, {}, 2);
    add(u"Иванова-Петрова"_s, u"Елена"_s, {}, {}, 2);
    add(u"Лебедев-Кумач"_s, {}, {}, u"В. И."_s, 1);
    compare();
}

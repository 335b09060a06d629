/*
 * Declines Russian full names with the petrovich rules. The rules file is found and read on first
 * use, and the rules or the reason for failure are kept for the rest of the process. GetFIOFromStr
 * decodes its length-prefixed windows-1251 input through a code page table built once, declines
 * the text with declineFull and encodes it back, falling back to the unchanged name when the rules
 * are missing or the result is too long. DeclineFio runs the same declineFull on a QString, and
 * PadegError reports why the rules failed to load.
 */
#include "padeg.h"

#include "petrovichrules.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using Gender = PetrovichRules::Gender;
using NameType = PetrovichRules::NameType;

// The rules file is looked for in order: the environment variable, then the file under the
// installed data folder, then the path under the npm root fixed at build time. That last path is
// not checked for existence. The result is empty only when none of them applies.
QString rulesFileName()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMOR_PETROVICH_RULES");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // An installed client carries the rules in its data folder.
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(
                QCoreApplication::applicationDirPath()
                + QStringLiteral("/" PADEG_DATA_DIR_FROM_BIN "/petrovich/rules.json"));
        if (QFileInfo::exists(installed))
            return installed;
    }
    const QString npmRoot = QStringLiteral(PADEG_NPM_ROOT);
    if (npmRoot.isEmpty())
        return {};
    return npmRoot + QStringLiteral("/petrovich/rules.json");
}

struct LoadedRules
{
    std::optional<PetrovichRules> rules;
    QString error;
};

const LoadedRules &loadedRules()
{
    // The function-local static is initialised once. A load failure is stored as the error instead
    // of being thrown, so every later call gets the same outcome without reading the file again.
    static const LoadedRules loaded = [] {
        LoadedRules result;
        const QString fileName = rulesFileName();
        if (fileName.isEmpty()) {
            result.error = LxTr("Правила склонения ФИО не найдены: npm при сборке не найден, "
                                "а переменная VELMOR_PETROVICH_RULES не задана");
            return result;
        }
        try {
            result.rules = PetrovichRules::load(fileName);
        } catch (const LxError &error) {
            result.error = error.message();
        }
        return result;
    }();
    return loaded;
}

// windows-1251 both ways, built once from Qt's codec.
class CodePage
{
public:
    static const CodePage &instance()
    {
        static const CodePage codePage;
        return codePage;
    }

    // Each byte maps through the 256-entry table, so the result has exactly size characters; a
    // byte that the decoder did not turn into one character reads as U+FFFD.
    QString decode(const char *data, int size) const
    {
        QString result(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            result[i] = QChar(m_toUnicode[uchar(data[i])]);
        return result;
    }

    // Characters without a byte of the code page become '?'.
    QByteArray encode(const QString &text) const
    {
        QByteArray result(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // ASCII passes through byte for byte, so the output has as many bytes as the text has
            // characters.
            if (c < 0x80) {
                result[i] = char(c);
                continue;
            }
            // This is a binary search in m_fromUnicode, which the constructor sorts by code point.
            const auto it = std::lower_bound(m_fromUnicode.cbegin(),
                                             m_fromUnicode.cend(),
                                             c,
                                             [](const std::pair<char16_t, char> &entry,
                                                char16_t key) { return entry.first < key; });
            result[i] = it != m_fromUnicode.cend() && it->first == c ? it->second : '?';
        }
        return result;
    }

private:
    CodePage()
    {
        QStringDecoder decoder("windows-1251");
        for (int i = 0; i < 256; ++i) {
            const char byte = char(i);
            // Without the codec only ASCII maps, and every upper-half byte becomes U+FFFD, so
            // encode then turns each non-ASCII character into '?'.
            const QString ch = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1))
                                                 : QString(QChar(i < 0x80 ? i : 0xFFFD));
            m_toUnicode[i] = ch.size() == 1 ? ch.at(0).unicode() : char16_t(0xFFFD);
        }
        // The reverse table holds only the upper half because encode handles ASCII directly. Bytes
        // that decoded to U+FFFD are left out, so no character maps back to them.
        for (int b = 0x80; b < 256; ++b) {
            if (m_toUnicode[b] != 0xFFFD)
                m_fromUnicode.emplace_back(m_toUnicode[b], char(b));
        }
        std::sort(m_fromUnicode.begin(), m_fromUnicode.end());
    }

    std::array<char16_t, 256> m_toUnicode{};
    std::vector<std::pair<char16_t, char>> m_fromUnicode;
};

bool isAllUpper(const QString &word)
{
    // At least two characters and at least one cased letter are needed. "И" alone or "123" does
    // not count, so a single capital or a number keeps the case that the rules produce.
    return word.size() > 1 && word == word.toUpper() && word != word.toLower();
}

// The words of the name in place: blanks between them are kept as they are. A word with a
// full stop is an initial; the others are, in order, the surname, the given name and the
// patronymic, and anything after them stays as written.
QString declineFull(const PetrovichRules &rules, const QString &fio, int sex, int padeg)
{
    // An out-of-range sex or case returns the text before any splitting, so the blanks stay
    // exactly as given.
    if (sex < 0 || sex > 2 || padeg < 1 || padeg > 6)
        return fio;
    struct Word
    {
        qsizetype start;
        qsizetype length;
    };
    QList<Word> words;
    for (qsizetype i = 0; i < fio.size();) {
        if (fio.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < fio.size() && !fio.at(end).isSpace())
            ++end;
        // A word containing a full stop anywhere takes no slot. For "И.И. Иванов", Иванов becomes
        // the surname.
        if (!fio.sliced(i, end - i).contains(u'.'))
            words << Word{i, end - i};
        i = end;
    }
    if (words.size() > 3)
        words.resize(3);

    // With sex 0, the gender comes from the patronymic only when there are exactly three words.
    // "Иванов Иван" with sex 0 uses the common (androgynous) rules.
    Gender gender = sex == 1 ? Gender::Male : Gender::Female;
    if (sex == 0) {
        gender = words.size() == 3
                         ? PetrovichRules::detectGender(fio.sliced(words[2].start, words[2].length))
                         : Gender::Androgynous;
    }

    QString result = fio;
    // From the last word back, so the positions of the earlier ones stay true.
    for (qsizetype n = words.size() - 1; n >= 0; --n) {
        const QString word = fio.sliced(words[n].start, words[n].length);
        // A word's index in words is its name type: 0 surname, 1 given name, 2 patronymic.
        QString declined = rules.inflect(word, gender, NameType(n), padeg);
        if (isAllUpper(word))
            declined = declined.toUpper();
        result.replace(words[n].start, words[n].length, declined);
    }
    return result;
}

int copyUnchanged(char *result, const char *fio)
{
    // The length byte is read as unsigned, giving 0..255. memmove is used because result and fio
    // may be the same buffer; it copies the length byte plus that many characters.
    const unsigned char length = uchar(fio[0]);
    std::memmove(result, fio, length + 1);
    return length;
}

} // namespace

int GetFIOFromStr(char *result, const char *fio, int sex, int padeg)
{
    if (!result || !fio) {
        // With a null argument, a non-null result still receives an empty string (length 0).
        if (result)
            result[0] = 0;
        return -2;
    }
    const LoadedRules &loaded = loadedRules();
    if (!loaded.rules)
        return copyUnchanged(result, fio), -1;

    const CodePage &codePage = CodePage::instance();
    const QString name = codePage.decode(fio + 1, uchar(fio[0]));
    const QByteArray declined = codePage.encode(declineFull(*loaded.rules, name, sex, padeg));
    // The length byte cannot exceed 255. For example, 36 hyphen-joined "Иванов" take 251 bytes,
    // and the dative adds one letter to each part (287 bytes), so the original 251 bytes come back
    // with code 251.
    if (declined.size() > 255)
        return copyUnchanged(result, fio);
    result[0] = char(declined.size());
    // declined is a separate buffer, and fio was already decoded before this point, so writing
    // into a result that aliases fio is harmless here.
    std::memcpy(result + 1, declined.constData(), declined.size());
    return int(declined.size());
}

QString PadegError()
{
    // Calling this first also triggers the load, so the error is known even before any declension.
    return loadedRules().error;
}

QString DeclineFio(const QString &fio, int sex, int padeg)
{
    const LoadedRules &loaded = loadedRules();
    if (!loaded.rules)
        throw LxError(loaded.error);
    return declineFull(*loaded.rules, fio, sex, padeg);
}

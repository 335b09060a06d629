/*
 * Maps RTF font charsets to Windows code page numbers and turns bytes of such a page into UTF-16.
 * CodePage::get hands out one shared object per page number, built on first request and kept in a
 * mutex-guarded static map for the rest of the program. Single-byte pages fill a 256-entry table
 * from a Qt decoder once and keep a sorted reverse list for toByte. The four multibyte pages keep
 * only the codec name and decode on every call. The symbol page maps its upper half into the
 * private-use area without any codec.
 */
#include "codepage.h"

#include <QMutex>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <memory>

namespace rtf {

namespace {

// Gives the Qt codec name for a page number. A number not listed and outside 1250 to 1258 falls
// back to windows-1252, so 1251 gives windows-1251 and 1300 gives windows-1252.
QByteArray codecName(int number)
{
    switch (number) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 866:
        return "IBM866";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    default:
        if (number >= 1250 && number <= 1258)
            return "windows-" + QByteArray::number(number);
        return "windows-1252";
    }
}

} // namespace

// Charset 2 gives Symbol and any unlisted charset gives 0. The parser reads a 0 page as unset and
// falls back to the document's page.
int CodePage::fromCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return Symbol;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

// Entries are created on first request and never removed. The lock covers both the lookup and the
// construction, so two threads asking for the same number get the same object. std::map nodes
// never move, so a returned pointer stays valid while other pages are added.
const CodePage *CodePage::get(int number)
{
    static QMutex mutex;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    QMutexLocker lock(&mutex);
    auto &page = pages[number];
    if (!page)
        page.reset(new CodePage(number));
    return page.get();
}

CodePage::CodePage(int number)
    : m_number(number)
{
    // On every page, the multibyte ones included, the lower 128 bytes are taken as ASCII. That is
    // why toByte can answer c < 0x80 without the table.
    for (int b = 0; b < 128; ++b)
        m_toUnicode[b] = char16_t(b);
    if (number == Symbol) {
        for (int b = 128; b < 256; ++b)
            m_toUnicode[b] = char16_t(0xF000 + b);
        return;
    }
    m_codecName = codecName(number);
    // Multibyte pages stop here with an ASCII-only table. decode() runs the codec on the whole
    // byte string instead, since a lead byte alone has no character.
    m_singleByte = !(number == 932 || number == 936 || number == 949 || number == 950);
    if (!m_singleByte)
        return;
    QStringDecoder decoder(m_codecName.constData());
    // A page Qt does not know decodes as Latin-1, so its upper half maps to U+0080 to U+00FF.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Latin1);
    for (int b = 128; b < 256; ++b) {
        const char byte = char(b);
        // Each byte is decoded on its own. A byte that gives U+FFFD, or not exactly one code unit,
        // stays out of the reverse list, so toByte returns -1 for it.
        const QString s = decoder.decode(QByteArrayView(&byte, 1));
        m_toUnicode[b] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
        if (s.size() == 1 && s.at(0).unicode() != 0xFFFD)
            m_fromUnicode.emplace_back(s.at(0).unicode(), (unsigned char)b);
    }
    // The pairs are sorted by character for the binary search in toByte. When two bytes decode to
    // the same character, lower_bound finds the smaller byte.
    std::sort(m_fromUnicode.begin(), m_fromUnicode.end());
}

QString CodePage::decode(const char *data, qsizetype size) const
{
    if (m_singleByte) {
        QString s(size, Qt::Uninitialized);
        QChar *out = s.data();
        for (qsizetype i = 0; i < size; ++i)
            out[i] = QChar(m_toUnicode[(unsigned char)data[i]]);
        return s;
    }
    // A fresh decoder is built for each call, so no decoder state carries over from one call to
    // the next.
    QStringDecoder decoder(m_codecName.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(data, size);
    return decoder.decode(QByteArrayView(data, size));
}

int CodePage::toByte(char16_t c) const
{
    if (c < 0x80)
        return c;
    // Searching with byte 0 lands on the first pair for c, whatever byte that pair carries.
    auto it = std::lower_bound(
            m_fromUnicode.begin(), m_fromUnicode.end(), std::pair<char16_t, unsigned char>(c, 0));
    if (it != m_fromUnicode.end() && it->first == c)
        return it->second;
    return -1;
}

} // namespace rtf

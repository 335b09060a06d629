#pragma once

#include "velmrtf_global.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace rtf {

// A Windows code page as RTF uses it for \'xx and 8-bit text: single-byte pages decode through a
// table built once from Qt's codec, the East Asian ones through the codec itself.
class VELMRTF_EXPORT CodePage
{
public:
    static constexpr int Symbol = 42; // the symbol fonts: byte b is U+F000 + b

    // The code page of an RTF \fcharset, or 0 when the charset leaves it to the document.
    static int fromCharset(int charset);
    // The code page of that number; an unknown number gives windows-1252. Never null.
    static const CodePage *get(int number);

    int number() const { return m_number; }
    bool singleByte() const { return m_singleByte; }
    char16_t byteToChar(unsigned char b) const { return m_toUnicode[b]; }
    QString decode(const char *data, qsizetype size) const;
    // The byte of a character in this page, or -1 (single-byte pages only).
    int toByte(char16_t c) const;

private:
    explicit CodePage(int number);

    int m_number;
    bool m_singleByte = true;
    QByteArray m_codecName;
    std::array<char16_t, 256> m_toUnicode{};
    std::vector<std::pair<char16_t, unsigned char>> m_fromUnicode; // upper half, sorted
};

} // namespace rtf

// The standard library's string routines.

#include "stdlibroutines.h"

#include <algorithm>
#include <bitset>

namespace script::stdlib {

// The same registration pattern as the other areas. Positions and indexes are 1-based as in
// Pascal, while QString is 0-based.
void registerStrings(EngineImpl *e)
{
    static const Routine routines[] = {
            {"function Pos(const SubStr, S: string): Integer",
             [](Args &a) {
                 // indexOf returns -1 when the substring is missing, so +1 maps that to 0. An
                 // empty SubStr also gives 0 instead of 1.
                 QString sub = a[0].toString();
                 if (sub.isEmpty())
                     return Value(int64_t(0));
                 return Value(int64_t(a[1].toString().indexOf(sub) + 1));
             }},
            {"function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer",
             [](Args &a) {
                 QString sub = a[0].toString();
                 // A 1-based Offset below 1 gives 0. An Offset past the end makes indexOf return
                 // -1, which also gives 0. For example, PosEx('b', 'abab', 3) gives 4.
                 int64_t off = a[2].toInt();
                 if (sub.isEmpty() || off < 1)
                     return Value(int64_t(0));
                 return Value(int64_t(a[1].toString().indexOf(sub, qsizetype(off - 1)) + 1));
             }},
            {"function AnsiPos(const SubStr, S: string): Integer",
             [](Args &a) {
                 QString sub = a[0].toString();
                 // Behaves like Pos, including case sensitivity and 0 for an empty SubStr.
                 return Value(int64_t(sub.isEmpty() ? 0 : a[1].toString().indexOf(sub) + 1));
             }},
            {"procedure Delete(var S: string; Index, Count: Integer)",
             [](Args &a) {
                 QString s = a[0].toString();
                 int64_t i = a[1].toInt(), n = a[2].toInt();
                 // An Index outside 1..length or a Count of zero or less leaves S unchanged,
                 // although it is still written back. Count is clipped to the end, so
                 // Delete('abcdef', 5, 10) leaves 'abcd'.
                 if (i >= 1 && i <= s.size() && n > 0)
                     s.remove(qsizetype(i - 1), qsizetype(std::min<int64_t>(n, s.size() - i + 1)));
                 a[0] = Value(s);
                 return Value();
             }},
            {"procedure Insert(const Source: string; var S: string; Index: Integer)",
             [](Args &a) {
                 QString s = a[1].toString();
                 // Index is clamped, so 0 inserts at the front and any index past the end appends.
                 int64_t i = std::clamp<int64_t>(a[2].toInt(), 1, s.size() + 1);
                 s.insert(qsizetype(i - 1), a[0].toString());
                 a[1] = Value(s);
                 return Value();
             }},
            {"function Trim(const S: string): string",
             [](Args &a) { return Value(a[0].toString().trimmed()); }},
            {"function TrimLeft(const S: string): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 qsizetype i = 0;
                 // Strips every code unit up to and including the space character, so control
                 // characters are removed too, while non-ASCII spaces are kept.
                 while (i < s.size() && s[i] <= QLatin1Char(' '))
                     ++i;
                 return Value(s.mid(i));
             }},
            {"function TrimRight(const S: string): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 qsizetype n = s.size();
                 // Mirrors TrimLeft from the right end of the string.
                 while (n > 0 && s[n - 1] <= QLatin1Char(' '))
                     --n;
                 return Value(s.left(n));
             }},
            {"function UpperCase(const S: string): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 // Only ASCII a-z changes, by subtracting 32, so accented letters stay as they
                 // are. The Ansi variants use Qt's full Unicode mapping.
                 for (auto &c : s)
                     if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                         c = QChar(c.unicode() - 32);
                 return Value(s);
             }},
            {"function LowerCase(const S: string): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 // Only ASCII A-Z changes, by adding 32.
                 for (auto &c : s)
                     if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                         c = QChar(c.unicode() + 32);
                 return Value(s);
             }},
            {"function AnsiUpperCase(const S: string): string",
             [](Args &a) { return Value(a[0].toString().toUpper()); }},
            {"function AnsiLowerCase(const S: string): string",
             [](Args &a) { return Value(a[0].toString().toLower()); }},
            {"function UpCase(C: Char): Char",
             [](Args &a) { return Value(a[0].toString().toUpper()); }},
            {"function CompareStr(const S1, S2: string): Integer",
             [](Args &a) { return Value(int64_t(a[0].toString().compare(a[1].toString()))); }},
            {"function CompareText(const S1, S2: string): Integer",
             [](Args &a) {
                 // Only the sign of QString::compare is meaningful, not its magnitude.
                 return Value(
                         int64_t(a[0].toString().compare(a[1].toString(), Qt::CaseInsensitive)));
             }},
            {"function AnsiCompareStr(const S1, S2: string): Integer",
             [](Args &a) {
                 // Compares using the current locale's collation rather than code-unit order.
                 return Value(
                         int64_t(QString::localeAwareCompare(a[0].toString(), a[1].toString())));
             }},
            {"function AnsiCompareText(const S1, S2: string): Integer",
             [](Args &a) {
                 // Both sides are lowercased before the locale-aware comparison, which makes the
                 // result ignore case.
                 return Value(int64_t(QString::localeAwareCompare(a[0].toString().toLower(),
                                                                  a[1].toString().toLower())));
             }},
            {"function SameText(const S1, S2: string): Boolean",
             [](Args &a) {
                 return Value(a[0].toString().compare(a[1].toString(), Qt::CaseInsensitive) == 0);
             }},
            {"function AnsiSameText(const S1, S2: string): Boolean",
             [](Args &a) {
                 return Value(a[0].toString().compare(a[1].toString(), Qt::CaseInsensitive) == 0);
             }},
            {"function StringReplace(const S, OldPattern, NewPattern: string; Flags: "
             "TReplaceFlags): "
             "string",
             [](Args &a) {
                 QString s = a[0].toString(), o = a[1].toString(), n = a[2].toString();
                 // The flags arrive as a set box. Bit 0 means replace all and bit 1 means ignore
                 // case, and a non-set or null argument means neither.
                 std::bitset<256> f;
                 if (a[3].t == VType::Set && a[3].p)
                     f = static_cast<SetBox *>(a[3].p)->bits;
                 // An empty OldPattern returns S unchanged instead of matching everywhere.
                 if (o.isEmpty())
                     return Value(s);
                 Qt::CaseSensitivity cs = f.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                 if (f.test(0))
                     return Value(s.replace(o, n, cs));
                 // Without the replace-all bit, only the first match is replaced.
                 qsizetype i = s.indexOf(o, 0, cs);
                 if (i >= 0)
                     s.replace(i, o.size(), n);
                 return Value(s);
             }},
            {"function QuotedStr(const S: string): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 // Embedded single quotes are doubled, so it's becomes 'it''s'.
                 s.replace(QStringLiteral("'"), QStringLiteral("''"));
                 return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
             }},
            {"function AnsiQuotedStr(const S: string; Quote: Char): string",
             [](Args &a) {
                 QString s = a[0].toString(), q = a[1].toString();
                 // The whole Quote string is doubled inside S and wrapped around it.
                 s.replace(q, q + q);
                 return Value(q + s + q);
             }},
            {"function StringOfChar(Ch: Char; Count: Integer): string",
             [](Args &a) {
                 int64_t n = a[1].toInt();
                 // The length check and the memory charge come before any allocation. A Count of
                 // zero or less, or an empty Ch, gives an empty string, and only the first
                 // character of Ch is used.
                 if (n > a.engine.limits().maxStringLength)
                     raiseError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
                 MemoryMeter::require(stringCharge(n));
                 QString c = a[0].toString();
                 return Value(n <= 0 || c.isEmpty() ? QString() : QString(qsizetype(n), c.at(0)));
             }},
            {"function DupeString(const S: string; Count: Integer): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 int64_t n = a[1].toInt();
                 if (n <= 0)
                     return Value(QString());
                 int64_t total;
                 // The multiplication is overflow-checked: a length of 3 and a count of 4 give 12,
                 // which is compared with maxStringLength before MemoryMeter is charged.
                 if (__builtin_mul_overflow(int64_t(s.size()), n, &total)
                     || total > a.engine.limits().maxStringLength)
                     raiseError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
                 MemoryMeter::require(stringCharge(total));
                 return Value(s.repeated(qsizetype(n)));
             }},
            {"function ReverseString(const S: string): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 // Reverses the string one UTF-16 code unit at a time.
                 std::reverse(s.begin(), s.end());
                 return Value(s);
             }},
            {"function LeftStr(const S: string; Count: Integer): string",
             [](Args &a) {
                 // A negative Count is treated as 0, which gives an empty string.
                 return Value(a[0].toString().left(qsizetype(std::max<int64_t>(0, a[1].toInt()))));
             }},
            {"function RightStr(const S: string; Count: Integer): string",
             [](Args &a) {
                 return Value(a[0].toString().right(qsizetype(std::max<int64_t>(0, a[1].toInt()))));
             }},
            {"function MidStr(const S: string; Start, Count: Integer): string",
             [](Args &a) {
                 QString s = a[0].toString();
                 // A Start below 1 is treated as 1, and Count is capped at the string length, so
                 // MidStr('hello', 2, 3) gives 'ell'.
                 int64_t st = std::max<int64_t>(1, a[1].toInt()), n = a[2].toInt();
                 if (n <= 0 || st > s.size())
                     return Value(QString());
                 return Value(s.mid(qsizetype(st - 1), qsizetype(std::min<int64_t>(n, s.size()))));
             }},
            {"function ContainsText(const AText, ASubText: string): Boolean",
             [](Args &a) {
                 // Here the text comes first. In StartsText and EndsText below the substring comes
                 // first, so their indexes are swapped.
                 return Value(a[0].toString().contains(a[1].toString(), Qt::CaseInsensitive));
             }},
            {"function ContainsStr(const AText, ASubText: string): Boolean",
             [](Args &a) { return Value(a[0].toString().contains(a[1].toString())); }},
            {"function StartsText(const ASubText, AText: string): Boolean",
             [](Args &a) {
                 return Value(a[1].toString().startsWith(a[0].toString(), Qt::CaseInsensitive));
             }},
            {"function EndsText(const ASubText, AText: string): Boolean",
             [](Args &a) {
                 return Value(a[1].toString().endsWith(a[0].toString(), Qt::CaseInsensitive));
             }},
            {"function StartsStr(const ASubText, AText: string): Boolean",
             [](Args &a) { return Value(a[1].toString().startsWith(a[0].toString())); }},
            {"function EndsStr(const ASubText, AText: string): Boolean",
             [](Args &a) { return Value(a[1].toString().endsWith(a[0].toString())); }},
            {"function Format(const Fmt: string; const Args: array of const): string",
             [](Args &a) { return Value(formatString(a[0].toString(), a[1])); }},
    };
    // Host registrations with the same names shadow these string routines.
    addRoutines(e, routines);
}

} // namespace script::stdlib

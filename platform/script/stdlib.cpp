// The standard library: string, math, date, conversion, variant and file routines with
// Object Pascal names and semantics (1-based strings, dates as days since 1899-12-30). Each
// area registers its routines from a table in its own file (stdlibstrings.cpp, ...); this one
// holds the constants, the helpers they share and Format.

#include "stdlibroutines.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace script {

namespace stdlib {

// Turns each table row into a HostFunc appended to the engine's hostFns. Only the declaration text
// and the function are copied; the text is read as Latin-1, and every entry is flagged as system.
void addRoutines(EngineImpl *e, std::span<const Routine> routines)
{
    for (const Routine &r : routines) {
        HostFunc h;
        h.decl = QString::fromLatin1(r.decl);
        h.fn = r.fn;
        h.system = true;
        e->hostFns.push_back(std::move(h));
    }
}

// Registers a named constant as a host variable with isConst set and no typeName, unlike the
// TColor entries registered further down.
void constant(EngineImpl *e, const char *name, const Value &v)
{
    HostVar h;
    h.name = QString::fromLatin1(name);
    h.init = v;
    h.isConst = true;
    e->hostVars.push_back(h);
}

// Never returns. It raises EConvertError through raiseError, and the date and time encoders and
// Format rely on it to abandon the call.
[[noreturn]] void convertError(const QString &msg)
{
    raiseError(QStringLiteral("EConvertError"), msg);
}

namespace {

// Function-local static, built once on first use and shared by every conversion below.
const QDateTime &epoch()
{
    static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0));
    return e;
}

} // namespace

QDate toDate(double v)
{
    return epoch().date().addDays(qint64(std::floor(v)));
}

// Only the fraction of a day counts, always in [0,1). For example, 1.75 gives 0.75 * 86400000 =
// 64800000 ms, which is 18:00. A fraction close enough to 1 rounds to 86400000 ms and is clamped
// to 23:59:59.999 so it does not wrap to midnight.
QTime toTime(double v)
{
    double frac = v - std::floor(v);
    int ms = int(std::llround(frac * 86400000.0));
    if (ms >= 86400000)
        ms = 86400000 - 1;
    return QTime(0, 0).addMSecs(ms);
}

// Whole days from the epoch; dates before it give negative values.
double fromDate(const QDate &d)
{
    return double(epoch().date().daysTo(d));
}

// Milliseconds since midnight over milliseconds per day; 12:00 gives 0.5.
double fromTime(const QTime &t)
{
    return t.msecsSinceStartOfDay() / 86400000.0;
}

double fromDateTime(const QDateTime &dt)
{
    return fromDate(dt.date()) + fromTime(dt.time());
}

double encodeDate(int64_t y, int64_t m, int64_t d)
{
    QDate dt{int(y), int(m), int(d)};
    if (!dt.isValid() || y < 1 || y > 9999)
        convertError(QStringLiteral("Invalid argument to date encode"));
    return fromDate(dt);
}

// Every component is range-checked before the arithmetic, which runs in int64 and divides last.
// For example, 12:30:00.000 gives 45000000 / 86400000 ≈ 0.5208.
double encodeTime(int64_t h, int64_t n, int64_t s, int64_t ms)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        convertError(QStringLiteral("Invalid argument to time encode"));
    return (((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0;
}

// Expects day, month, year in that order. Any of '.', '/' or '-' separates them, even mixed. A
// year written with at most two characters is windowed: below 50 goes to the 2000s, otherwise to
// the 1900s, so "5.3.49" is 2049 and "5.3.50" is 1950. It returns false instead of raising.
bool parseDate(const QString &s0, double &out)
{
    QString s = s0.trimmed();
    QStringList parts = s.split(QRegularExpression(QStringLiteral("[./-]")));
    if (parts.size() != 3)
        return false;
    bool a, b, c;
    int d = parts[0].toInt(&a), m = parts[1].toInt(&b), y = parts[2].toInt(&c);
    if (!a || !b || !c)
        return false;
    if (parts[2].size() <= 2)
        y += y < 50 ? 2000 : 1900;
    QDate dt(y, m, d);
    if (!dt.isValid())
        return false;
    out = fromDate(dt);
    return true;
}

// Accepts h:n or h:n:s, with seconds defaulting to 0. The range checks here match encodeTime's, so
// the encodeTime call cannot raise, and a bad string yields false rather than an exception.
bool parseTime(const QString &s0, double &out)
{
    QStringList parts = s0.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool a, b, c = true;
    int h = parts[0].toInt(&a), n = parts[1].toInt(&b),
        sec = parts.size() > 2 ? parts[2].toInt(&c) : 0;
    if (!a || !b || !c || h > 23 || n > 59 || sec > 59 || h < 0 || n < 0 || sec < 0)
        return false;
    out = encodeTime(h, n, sec, 0);
    return true;
}

// Without a space the text is tried as a date first, then as a time. "10:30" is therefore a pure
// time and "12.05.2020" a pure date. With a space, the text splits at the first one and both
// halves must parse. Extra spaces before the time are trimmed by parseTime.
bool parseDateTime(const QString &s0, double &out)
{
    QString s = s0.trimmed();
    qsizetype sp = s.indexOf(QLatin1Char(' '));
    double d = 0, t = 0;
    if (sp < 0) {
        if (parseDate(s, d)) {
            out = d;
            return true;
        }
        if (parseTime(s, t)) {
            out = t;
            return true;
        }
        return false;
    }
    if (!parseDate(s.left(sp), d) || !parseTime(s.mid(sp + 1), t))
        return false;
    out = d + t;
    return true;
}

// Round half to even, as Object Pascal's Round.
int64_t bankersRound(double v)
{
    // The 9.2e18 bound keeps the cast below the int64 limit. NaN, infinities and larger magnitudes
    // raise EInvalidOp instead. nearbyint uses the current rounding mode, which by default rounds
    // halves to even: 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        raiseError(QStringLiteral("EInvalidOp"),
                   QStringLiteral("Invalid floating point operation"));
    return int64_t(std::nearbyint(v));
}

namespace {

// Never truncates. With left set, the text comes first and the spaces follow.
QString pad(const QString &s, int width, bool left)
{
    if (s.size() >= width)
        return s;
    QString fill(width - s.size(), QLatin1Char(' '));
    return left ? s + fill : fill + s;
}

} // namespace

namespace {

// Expects bare digits with no sign. A comma goes before each digit whose count of remaining digits
// is a multiple of three. For "1234567" (n = 7), commas go at i = 1 and i = 4, giving "1,234,567".
QString thousands(const QString &digits)
{
    QString out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

} // namespace

// Formats the magnitude so grouping never sees a minus sign, then adds the sign back only if a
// nonzero digit survived rounding. -0.001 at precision 2 thus gives "0.00", not "-0.00".
QString fixed(double v, int prec, bool groups)
{
    QString s = QString::number(std::fabs(v), 'f', prec);
    if (groups) {
        qsizetype dot = s.indexOf(QLatin1Char('.'));
        QString ip = dot < 0 ? s : s.left(dot);
        s = thousands(ip) + (dot < 0 ? QString() : s.mid(dot));
    }
    bool zero = s.count(QRegularExpression(QStringLiteral("[1-9]"))) == 0;
    return (v < 0 && !zero) ? QLatin1Char('-') + s : s;
}

// Sections are positive;negative;zero. A negative value with a second section uses that section
// and is negated, so the section itself decides how the sign is shown. The zero section needs all
// three sections. A single-section format keeps the sign and prefixes '-' at the end.
QString formatFloat(const QString &fmt, double v)
{
    QString f = fmt;
    // sections: positive;negative;zero
    QStringList secs = f.split(QLatin1Char(';'));
    if (secs.size() > 1 && v < 0) {
        f = secs[1];
        v = -v;
    } else if (secs.size() > 2 && v == 0) {
        f = secs[2];
    } else {
        f = secs[0];
    }
    QString prefix, suffix, core;
    // first and last bound the span of placeholder characters; text before and after it is literal
    // prefix and suffix.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')
            || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A format with no placeholders is returned unchanged, quotes included.
    if (first < 0)
        return f;
    prefix = f.left(first);
    core = f.mid(first, last - first + 1);
    suffix = f.mid(last + 1);
    // Quote characters are simply dropped, leaving the quoted text as literal.
    prefix.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    suffix.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    // A comma anywhere in the placeholder span switches on grouping, whatever its position.
    bool groups = core.contains(QLatin1Char(','));
    core.remove(QLatin1Char(','));
    qsizetype dot = core.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? core : core.left(dot);
    QString fp = dot < 0 ? QString() : core.mid(dot + 1);
    // Example "#,##0.0#" with 1234.5: ip "###0", fp "0#", so minDec 1, maxDec 2, minInt 1.
    // Formatting gives "1234.50", the trailing zero is trimmed to "5", and grouping yields
    // "1,234.5".
    int minDec = int(fp.count(QLatin1Char('0')));
    int maxDec = int(fp.size());
    int minInt = int(ip.count(QLatin1Char('0')));
    QString s = QString::number(std::fabs(v), 'f', maxDec);
    qsizetype sdot = s.indexOf(QLatin1Char('.'));
    QString si = sdot < 0 ? s : s.left(sdot);
    QString sf = sdot < 0 ? QString() : s.mid(sdot + 1);
    while (sf.size() > minDec && sf.endsWith(QLatin1Char('0')))
        sf.chop(1);
    // With no '0' before the point, a lone zero integer part is dropped: "#.##" on 0.5 gives ".5".
    if (si == QLatin1String("0") && minInt == 0)
        si.clear();
    while (si.size() < minInt)
        si.prepend(QLatin1Char('0'));
    if (groups)
        si = thousands(si);
    QString res = si;
    if (!sf.isEmpty())
        res += QLatin1Char('.') + sf;
    // When both parts vanished, as 0 under "#", a single "0" is shown.
    if (res.isEmpty())
        res = QStringLiteral("0");
    // After a section switch v is non-negative, so this minus only appears for single-section
    // formats and only when a nonzero digit is shown.
    bool negative = v < 0 && res.count(QRegularExpression(QStringLiteral("[1-9]"))) > 0;
    return (negative ? QStringLiteral("-") : QString()) + prefix + res + suffix;
}

// Reads the format as runs of one letter, compared case-insensitively. Quoted text and unknown
// characters pass through as they are. An empty format falls back to a default.
QString formatDateTime(const QString &fmt, double v)
{
    QDate d = toDate(v);
    QTime t = toTime(v);
    static const char *const shortMonths[]
            = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const longMonths[] = {"January",
                                             "February",
                                             "March",
                                             "April",
                                             "May",
                                             "June",
                                             "July",
                                             "August",
                                             "September",
                                             "October",
                                             "November",
                                             "December"};
    static const char *const shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const longDays[]
            = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    QString out;
    QString f = fmt.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:nn:ss") : fmt;
    // afterHour makes a following m or mm mean minutes. It is set by an h run, survives ':' and '
    // ', and is cleared by any other run, so "hh:mm" shows minutes while "hh.mm" shows the month.
    bool afterHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return int(n);
    };
    while (i < f.size()) {
        QChar c = f[i].toLower();
        // Copies quoted text verbatim. An unterminated quote copies to the end, and the ++i leaves
        // i past the end so the loop stops.
        if (f[i] == QLatin1Char('\'') || f[i] == QLatin1Char('"')) {
            QChar q = f[i++];
            while (i < f.size() && f[i] != q)
                out += f[i++];
            ++i;
            continue;
        }
        int n = run(c);
        switch (c.unicode()) {
        case 'y':
            // One or two y's give the year modulo 100, padded to two digits (2024 gives "24");
            // three or more give a four-digit year.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'm':
            if (afterHour && n <= 2) {
                out += n == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(t.minute());
            } else if (n >= 4) {
                out += QLatin1String(longMonths[d.month() - 1]);
            } else if (n == 3) {
                out += QLatin1String(shortMonths[d.month() - 1]);
            } else {
                out += n == 2 ? QString::number(d.month()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(d.month());
            }
            afterHour = false;
            break;
        case 'd':
            // QDate numbers Monday 1 through Sunday 7, so % 7 maps Sunday to 0, matching the
            // Sunday-first tables.
            if (n >= 4)
                out += QLatin1String(longDays[d.dayOfWeek() % 7]);
            else if (n == 3)
                out += QLatin1String(shortDays[d.dayOfWeek() % 7]);
            else
                out += n == 2 ? QString::number(d.day()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(d.day());
            break;
        case 'h':
            out += n >= 2 ? QString::number(t.hour()).rightJustified(2, QLatin1Char('0'))
                          : QString::number(t.hour());
            afterHour = true;
            // The h case advances and continues on its own so the reset of afterHour below is
            // skipped.
            i += n;
            continue;
        case 'n':
            out += n >= 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0'))
                          : QString::number(t.minute());
            break;
        case 's':
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, QLatin1Char('0'))
                          : QString::number(t.second());
            break;
        case 'z':
            // Fewer than three z's print milliseconds unpadded.
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0'))
                          : QString::number(t.msec());
            break;
        default:
            out += f.mid(i, n);
            break;
        }
        if (c != QLatin1Char(':') && c != QLatin1Char(' ') && c != QLatin1Char('h'))
            if (c != QLatin1Char('m'))
                afterHour = afterHour && (c == QLatin1Char(':') || c == QLatin1Char(' '));
        i += n;
    }
    return out;
}

// Follows one Ref level. An array with items returns a copy of them, while an array without a box
// or an Empty value gives no items. Any other value becomes a one-item list, so Format can take a
// single argument without brackets.
std::vector<Value> arrayItems(const Value &v0)
{
    const Value &v = v0.t == VType::Ref ? *v0.r : v0;
    if (v.t == VType::Array && v.p)
        return static_cast<ArrayBox *>(v.p)->items;
    if (v.t == VType::Array || v.isEmpty())
        return {};
    return {v};
}

// Reads argument i as text; the caller must keep i within a.
QString fileArg(const Args &a, size_t i)
{
    return a[i].toString();
}

// The codes match the var* constants registered below: Int reports varInt64 (20) and String
// varUString (0x102). An array reports varArray | varVariant, that is 0x2000 | 12 = 0x200C.
int64_t varTypeOf(const Value &v)
{
    switch (v.t) {
    case VType::Empty:
        return 0;
    case VType::Null:
        return 1;
    case VType::Int:
        return 20;
    case VType::Float:
        return 5;
    case VType::Date:
        return 7;
    case VType::Bool:
        return 11;
    case VType::String:
        return 0x102;
    case VType::Dispatch:
        return 9;
    case VType::Array:
        return 0x200C;
    default:
        return 13; // varUnknown
    }
}

// MaxInt keeps the 32-bit limit even though script integers are int64_t.
void registerConstants(EngineImpl *e)
{
    constant(e, "MaxInt", Value(int64_t(2147483647)));
    constant(e, "MaxInt64", Value(INT64_MAX));
    constant(e, "PathDelim", Value(QStringLiteral("/")));
    constant(e, "sLineBreak", Value(QStringLiteral("\n")));
    constant(e, "CRLF", Value(QStringLiteral("\r\n")));
    const std::pair<const char *, int64_t> colors[] = {
            {"clBlack", 0x000000},     {"clMaroon", 0x000080},        {"clGreen", 0x008000},
            {"clOlive", 0x008080},     {"clNavy", 0x800000},          {"clPurple", 0x800080},
            {"clTeal", 0x808000},      {"clGray", 0x808080},          {"clSilver", 0xC0C0C0},
            {"clRed", 0x0000FF},       {"clLime", 0x00FF00},          {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},       {"clAqua", 0xFFFF00},
            {"clWhite", 0xFFFFFF},     {"clNone", 0x1FFFFFFF},        {"clDefault", 0x20000000},
            {"clWindow", -0x7FFFFFFB}, {"clWindowText", -0x7FFFFFF8}, {"clBtnFace", -0x7FFFFFF1},
    };
    // Colors are registered directly rather than through constant() so they can carry the TColor
    // type name.
    for (auto &[n, v] : colors) {
        HostVar h;
        h.name = QString::fromLatin1(n);
        h.init = Value(v);
        h.typeName = QStringLiteral("TColor");
        h.isConst = true;
        e->hostVars.push_back(h);
    }
    const std::pair<const char *, int64_t> varTypes[] = {{"varEmpty", 0},
                                                         {"varNull", 1},
                                                         {"varSmallint", 2},
                                                         {"varInteger", 3},
                                                         {"varSingle", 4},
                                                         {"varDouble", 5},
                                                         {"varCurrency", 6},
                                                         {"varDate", 7},
                                                         {"varOleStr", 8},
                                                         {"varDispatch", 9},
                                                         {"varBoolean", 11},
                                                         {"varVariant", 12},
                                                         {"varByte", 17},
                                                         {"varInt64", 20},
                                                         {"varString", 0x100},
                                                         {"varUString", 0x102},
                                                         {"varArray", 0x2000}};
    for (auto &[n, v] : varTypes)
        constant(e, n, Value(v));
    // The enum is added before the set that names it as its base.
    e->pub->addEnum(QStringLiteral("TReplaceFlag"),
                    {QStringLiteral("rfReplaceAll"), QStringLiteral("rfIgnoreCase")});
    e->pub->addSet(QStringLiteral("TReplaceFlags"), QStringLiteral("TReplaceFlag"));
}

} // namespace stdlib

using namespace stdlib;

// Each spec reads [index:][-][width][.prec]type. next is the cursor into args: an index moves it,
// and later specs continue from there. For example, '%1:s %0:s %s' on ['a','b'] gives "b a b". '*'
// takes a width or precision from the next argument, and values above 10000 raise EConvertError.
QString formatString(const QString &fmt, const Value &argv)
{
    std::vector<Value> args = arrayItems(argv);
    QString out;
    size_t next = 0;
    qsizetype i = 0;
    auto bad = [&]() {
        convertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
    };
    while (i < fmt.size()) {
        QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // "%%" emits a single percent sign and consumes no argument.
        if (i < fmt.size() && fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        auto number = [&](int &val) {
            bool any = false;
            if (i < fmt.size() && fmt[i] == QLatin1Char('*')) {
                if (next >= args.size())
                    bad();
                int64_t w = args[next++].toInt();
                if (w < 0 || w > 10000)
                    bad();
                val = int(w);
                ++i;
                return true;
            }
            val = 0;
            while (i < fmt.size() && fmt[i].isDigit()) {
                val = val * 10 + fmt[i].digitValue();
                if (val > 10000)
                    bad();
                ++i;
                any = true;
            }
            return any;
        };
        int num = 0;
        bool left = false;
        int width = -1, prec = -1;
        qsizetype save = i;
        // A number counts as an argument index only when ':' follows; otherwise the position is
        // rewound so the digits are reread as the width.
        if (number(num) && i < fmt.size() && fmt[i] == QLatin1Char(':')) {
            next = size_t(num);
            ++i;
        } else {
            i = save;
        }
        if (i < fmt.size() && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int w;
        if (number(w))
            width = w;
        // A '.' with no digits after it leaves precision 0.
        if (i < fmt.size() && fmt[i] == QLatin1Char('.')) {
            ++i;
            int p;
            number(p);
            prec = p;
        }
        if (i >= fmt.size())
            bad();
        QChar type = fmt[i++].toLower();
        if (next >= args.size())
            bad();
        const Value &a = args[next++];
        QString s;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            // Accepts Int or Bool only. The precision zero-pads the digits before the sign is
            // added, so '%.4d' on -42 gives "-0042".
            if (a.t != VType::Int && a.t != VType::Bool)
                bad();
            int64_t v = a.toInt();
            s = QString::number(v < 0 ? -v : v);
            if (prec > 0)
                s = s.rightJustified(prec, QLatin1Char('0'));
            if (v < 0)
                s.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            if (a.t != VType::Int)
                bad();
            // Negative values are shown as their 64-bit two's complement, so -1 gives sixteen F's.
            s = QString::number(uint64_t(a.i), 16).toUpper();
            if (prec > 0)
                s = s.rightJustified(prec, QLatin1Char('0'));
            break;
        }
        case 'f':
        case 'n':
        case 'm': {
            if (!a.isNumber())
                bad();
            // 'f' never groups, while 'n' and 'm' group thousands. Both default to two decimals.
            s = fixed(a.toFloat(), prec < 0 ? 2 : prec, type != QLatin1Char('f'));
            break;
        }
        case 'e': {
            if (!a.isNumber())
                bad();
            // The precision counts significant digits, hence prec - 1 decimals. With no precision,
            // 14 decimals are used. For example, '%.3e' on 1234.5 gives "1.23E+03".
            s = QString::number(a.toFloat(), 'E', prec < 0 ? 14 : std::max(0, prec - 1));
            break;
        }
        case 'g': {
            if (!a.isNumber())
                bad();
            s = prec < 0 ? floatToStr(a.toFloat()) : QString::number(a.toFloat(), 'g', prec);
            break;
        }
        case 's': {
            if (a.t == VType::Object || a.t == VType::Array || a.t == VType::Dispatch)
                bad();
            s = a.toString();
            // For strings, the precision is a maximum length.
            if (prec >= 0)
                s.truncate(prec);
            break;
        }
        case 'p':
            // Prints the raw integer payload as at least eight uppercase hex digits.
            s = QString::number(a.i, 16).toUpper().rightJustified(8, QLatin1Char('0'));
            break;
        default:
            bad();
        }
        // Width only pads, never truncates; '-' puts the padding on the right.
        if (width > 0)
            s = pad(s, width, left);
        // The grown length of out is checked with the MemoryMeter before the text is appended.
        MemoryMeter::require(stringCharge(out.size() + s.size()));
        out += s;
    }
    return out;
}

// Calls each area's registration in a fixed order; each appends its routines and constants to the
// engine's host tables.
void registerStdlib(EngineImpl *e)
{
    registerConstants(e);
    registerVariants(e);
    registerStrings(e);
    registerConversions(e);
    registerMath(e);
    registerDates(e);
    registerFiles(e);
    registerMisc(e);
}

} // namespace script

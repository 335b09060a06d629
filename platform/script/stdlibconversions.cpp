// The standard library's conversions between strings, numbers and dates.

#include "stdlibroutines.h"

#include <algorithm>

namespace script::stdlib {

namespace {

// Backs both StrToInt and StrToInt64, so the Integer variant also parses into a full int64_t
// through tryStrToInt. Because convertError is [[noreturn]], v is only read after a successful
// parse.
Value strToInt(Args &a)
{
    int64_t v;
    if (!tryStrToInt(a[0].toString(), v))
        convertError(QStringLiteral("'%1' is not a valid integer value").arg(a[0].toString()));
    return Value(v);
}

// Backs both StrToIntDef and StrToInt64Def. When the parse fails, the Default argument is returned
// exactly as it was passed, without conversion, so StrToIntDef('x1', 7) yields 7.
Value strToIntDef(Args &a)
{
    int64_t v;
    return tryStrToInt(a[0].toString(), v) ? Value(v) : a[1];
}

} // namespace

void registerConversions(EngineImpl *e)
{
    // Each entry pairs a Pascal declaration with a plain function pointer. That is why the helpers
    // above and the lambdas below capture nothing; addRoutines then registers the entries in table
    // order.
    static const Routine routines[] = {
            {"function IntToStr(Value: Int64): string",
             [](Args &a) { return Value(intToStr(a[0].toInt())); }},
            {"function IntToHex(Value: Int64; Digits: Integer = 1): string",
             [](Args &a) {
                 // Digits is clamped to 0..32, so a negative or huge width never reaches
                 // rightJustified. Padding only lengthens the text and never cuts it, so
                 // IntToHex(255, 4) gives "00FF" and IntToHex(4096, 1) gives "1000".
                 int64_t d = std::clamp<int64_t>(a[1].toInt(), 0, 32);
                 // The cast to uint64_t prints negative values as their two's-complement bit
                 // pattern, so -1 becomes sixteen 'F' digits instead of "-1".
                 return Value(QString::number(uint64_t(a[0].toInt()), 16)
                                      .toUpper()
                                      .rightJustified(qsizetype(d), QLatin1Char('0')));
             }},
            {"function StrToInt(const S: string): Integer", strToInt},
            {"function StrToInt64(const S: string): Int64", strToInt},
            {"function StrToIntDef(const S: string; Default: Integer): Integer", strToIntDef},
            {"function StrToInt64Def(const S: string; Default: Int64): Int64", strToIntDef},
            {"function TryStrToInt(const S: string; var Value: Integer): Boolean",
             [](Args &a) {
                 int64_t v;
                 // The var parameter is only assigned on success, so a failed TryStrToInt leaves
                 // the caller's variable as it was.
                 bool ok = tryStrToInt(a[0].toString(), v);
                 if (ok)
                     a[1] = Value(v);
                 return Value(ok);
             }},
            {"function FloatToStr(Value: Double): string",
             [](Args &a) { return Value(floatToStr(a[0].toFloat())); }},
            {"function CurrToStr(Value: Double): string",
             [](Args &a) { return Value(floatToStr(a[0].toFloat())); }},
            {"function StrToFloat(const S: string): Double",
             [](Args &a) {
                 double v;
                 // convertError does not return, so the raise path never reads the uninitialized
                 // v.
                 if (!tryStrToFloat(a[0].toString(), v))
                     convertError(QStringLiteral("'%1' is not a valid floating point value")
                                          .arg(a[0].toString()));
                 return Value(v);
             }},
            {"function StrToFloatDef(const S: string; Default: Double): Double",
             [](Args &a) {
                 double v;
                 // As with StrToIntDef, a failed parse hands back the Default argument unchanged.
                 return tryStrToFloat(a[0].toString(), v) ? Value(v) : a[1];
             }},
            {"function TryStrToFloat(const S: string; var Value: Double): Boolean",
             [](Args &a) {
                 double v;
                 // On failure only False is returned, and the var parameter keeps its previous
                 // value.
                 bool ok = tryStrToFloat(a[0].toString(), v);
                 if (ok)
                     a[1] = Value(v);
                 return Value(ok);
             }},
            {"function FormatFloat(const Format: string; Value: Double): string",
             [](Args &a) { return Value(formatFloat(a[0].toString(), a[1].toFloat())); }},
            {"function FloatToStrF(Value: Double; Format, Precision, Digits: Integer): string",
             [](Args &a) {
                 // Only the Digits argument (a[3]), clamped to 0..18, is used as the decimal
                 // count. Format and Precision are accepted but ignored, and false asks fixed for
                 // no digit grouping.
                 return Value(fixed(
                         a[0].toFloat(), int(std::clamp<int64_t>(a[3].toInt(), 0, 18)), false));
             }},
            {"function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string",
             [](Args &a) {
                 bool b = a[0].toBool();
                 // UseBoolStrs chooses between the words True/False and the numeric strings
                 // "-1"/"0". It defaults to False, so BoolToStr(True) gives "-1".
                 if (a[1].toBool())
                     return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
                 return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
             }},
            {"function StrToBool(const S: string): Boolean",
             [](Args &a) {
                 // The input is trimmed first, so " TRUE " matches. The words are tried
                 // case-insensitively, then any integer is accepted: "2" gives True and "0" gives
                 // False. Anything else, such as "yes", raises.
                 QString s = a[0].toString().trimmed();
                 if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                     return Value(true);
                 if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                     return Value(false);
                 int64_t v;
                 if (tryStrToInt(s, v))
                     return Value(v != 0);
                 // convertError is [[noreturn]], which lets this lambda end without a return
                 // statement.
                 convertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
             }},
    };
    addRoutines(e, routines);
}

} // namespace script::stdlib

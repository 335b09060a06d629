// The standard library's arithmetic routines.

#include "stdlibroutines.h"

#include <QRandomGenerator>

#include <cmath>

namespace script::stdlib {

namespace {

// Turns a NaN result into EInvalidOp and an infinite one into EOverflow. For example, Sqrt(-1)
// gives NaN, while Exp(1000) and Ln(0) give infinities, so these raise instead of returning a
// non-finite value.
Value checked(double r)
{
    if (std::isnan(r))
        raiseError(QStringLiteral("EInvalidOp"),
                   QStringLiteral("Invalid floating point operation"));
    if (std::isinf(r))
        raiseError(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
    return Value(r);
}

} // namespace

void registerMath(EngineImpl *e)
{
    static const Routine routines[] = {
            {"function Round(X: Double): Int64",
             [](Args &a) {
                 // An Int argument is returned as is, which avoids a double round trip that would
                 // lose precision above 2^53.
                 if (a[0].t == VType::Int)
                     return a[0];
                 // Halves round to even: 2.5 becomes 2 and 3.5 becomes 4.
                 return Value(bankersRound(a[0].toFloat()));
             }},
            {"function Trunc(X: Double): Int64",
             [](Args &a) {
                 if (a[0].t == VType::Int)
                     return a[0];
                 double v = std::trunc(a[0].toFloat());
                 // The negated range test also catches NaN, because both comparisons are false for
                 // it. The ±9.2e18 bound stays just inside the int64 range, so the cast below is
                 // defined.
                 if (!(v >= -9.2e18 && v <= 9.2e18))
                     raiseError(QStringLiteral("EInvalidOp"),
                                QStringLiteral("Invalid floating point operation"));
                 return Value(int64_t(v));
             }},
            {"function Ceil(X: Double): Int64",
             [](Args &a) {
                 // Unlike Round and Trunc, there is no Int shortcut, so integers go through
                 // toFloat before the same range check.
                 double v = std::ceil(a[0].toFloat());
                 if (!(v >= -9.2e18 && v <= 9.2e18))
                     raiseError(QStringLiteral("EInvalidOp"),
                                QStringLiteral("Invalid floating point operation"));
                 return Value(int64_t(v));
             }},
            {"function Floor(X: Double): Int64",
             [](Args &a) {
                 // Uses the same guard as Ceil. Floor(-1.5) is -2, while Trunc(-1.5) is -1.
                 double v = std::floor(a[0].toFloat());
                 if (!(v >= -9.2e18 && v <= 9.2e18))
                     raiseError(QStringLiteral("EInvalidOp"),
                                QStringLiteral("Invalid floating point operation"));
                 return Value(int64_t(v));
             }},
            {"function Int(X: Double): Double",
             [](Args &a) { return Value(std::trunc(a[0].toFloat())); }},
            {"function Frac(X: Double): Double",
             [](Args &a) {
                 double v = a[0].toFloat();
                 // The fraction keeps the sign of X because trunc rounds toward zero: Frac(-1.75)
                 // is -0.75.
                 return Value(v - std::trunc(v));
             }},
            {"function Sqrt(X: Double): Double",
             [](Args &a) { return checked(std::sqrt(a[0].toFloat())); }},
            {"function Power(Base, Exponent: Double): Double",
             [](Args &a) { return checked(std::pow(a[0].toFloat(), a[1].toFloat())); }},
            {"function IntPower(Base: Double; Exponent: Integer): Double",
             [](Args &a) { return checked(std::pow(a[0].toFloat(), double(a[1].toInt()))); }},
            {"function Exp(X: Double): Double",
             [](Args &a) { return checked(std::exp(a[0].toFloat())); }},
            {"function Ln(X: Double): Double",
             [](Args &a) { return checked(std::log(a[0].toFloat())); }},
            {"function Log10(X: Double): Double",
             [](Args &a) { return checked(std::log10(a[0].toFloat())); }},
            {"function Sin(X: Double): Double",
             [](Args &a) { return Value(std::sin(a[0].toFloat())); }},
            {"function Cos(X: Double): Double",
             [](Args &a) { return Value(std::cos(a[0].toFloat())); }},
            {"function ArcTan(X: Double): Double",
             [](Args &a) { return Value(std::atan(a[0].toFloat())); }},
            {"function Pi: Double", [](Args &) { return Value(M_PI); }},
            {"function Odd(X: Int64): Boolean",
             [](Args &a) { return Value((a[0].toInt() & 1) != 0); }},
            {"function RoundTo(const AValue: Double; const ADigit: Integer): Double",
             [](Args &a) {
                 // ADigit is a power of ten to round to, so f = 10^-ADigit. For example,
                 // RoundTo(1234, 2) uses f = 0.01, scales to 12.34, rounds to 12 and returns 1200.
                 // nearbyint follows the current rounding mode, which by default rounds halves to
                 // even.
                 double f = std::pow(10.0, double(-a[1].toInt()));
                 return Value(std::nearbyint(a[0].toFloat() * f) / f);
             }},
            {"function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double",
             [](Args &a) {
                 double f = std::pow(10.0, double(-a[1].toInt()));
                 double v = a[0].toFloat() * f;
                 // Halves round away from zero, for example to 3 and -3 with ADigit = 0 for 2.5
                 // and -2.5. The default ADigit of -2 keeps two decimals.
                 return Value((v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)) / f);
             }},
            {"function Random(Range: Integer = 0): Variant",
             [](Args &a) {
                 // A positive Range gives an integer in [0, Range). Zero or a negative Range gives
                 // a double in [0, 1).
                 int64_t r = a[0].toInt();
                 if (r > 0)
                     return Value(int64_t(QRandomGenerator::global()->bounded(quint64(r))));
                 return Value(QRandomGenerator::global()->generateDouble());
             }},
            {"procedure Randomize", [](Args &) { return Value(); }},
            {"function RGB(R, G, B: Integer): TColor",
             [](Args &a) {
                 // Only the low byte of each component is kept: R goes in bits 0-7, G in 8-15 and
                 // B in 16-23. For example, RGB(256, 0, 1) gives 65536.
                 return Value((a[0].toInt() & 255) | ((a[1].toInt() & 255) << 8)
                              | ((a[2].toInt() & 255) << 16));
             }},
    };
    // Host registrations with the same names shadow these math routines.
    addRoutines(e, routines);
}

} // namespace script::stdlib

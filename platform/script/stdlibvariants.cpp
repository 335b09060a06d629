// The standard library's variant routines.

#include "stdlibroutines.h"

namespace script::stdlib {

namespace {

// Gives the low bound, or low plus item count minus one for the high bound; an array with 5 as its
// low bound and 3 items has 7 as its high bound. The Dim argument of the two callers is never
// passed in, so only this one range is reported.
Value bound(const Value &v, bool high)
{
    // Any non-array value, including an empty or null Variant, raises EVariantError instead of
    // returning a bound.
    if (v.t != VType::Array)
        raiseError(QStringLiteral("EVariantError"), QStringLiteral("Variant is not an array"));
    auto *b = static_cast<ArrayBox *>(v.p);
    // A null box reads as low 0 and no items, so the low bound is 0 and the high bound is -1.
    int64_t lo = b ? b->low : 0, n = b ? int64_t(b->items.size()) : 0;
    return Value(high ? lo + n - 1 : lo);
}

} // namespace

void registerVariants(EngineImpl *e)
{
    // Each entry pairs a script declaration with a lambda that reads its arguments from Args by
    // position; the table is static, so it is built once and handed to addRoutines on every
    // registration.
    static const Routine routines[] = {
            {"function Null: Variant", [](Args &) { return Value::null(); }},
            {"function Unassigned: Variant", [](Args &) { return Value(); }},
            {"function VarIsNull(const V: Variant): Boolean",
             [](Args &a) { return Value(a[0].isNull()); }},
            {"function VarIsEmpty(const V: Variant): Boolean",
             [](Args &a) { return Value(a[0].isEmpty()); }},
            {"function VarIsClear(const V: Variant): Boolean",
             [](Args &a) {
                 // A Variant counts as clear when it is empty, when it is a Dispatch holding a
                 // null pointer, or when it is nil.
                 return Value(a[0].isEmpty() || (a[0].t == VType::Dispatch && !a[0].p)
                              || a[0].isNil());
             }},
            {"function VarIsArray(const V: Variant): Boolean",
             [](Args &a) { return Value(a[0].t == VType::Array); }},
            {"function VarIsStr(const V: Variant): Boolean",
             [](Args &a) { return Value(a[0].t == VType::String); }},
            {"function VarIsNumeric(const V: Variant): Boolean",
             [](Args &a) { return Value(a[0].t == VType::Int || a[0].t == VType::Float); }},
            {"function VarType(const V: Variant): Integer",
             [](Args &a) { return Value(varTypeOf(a[0])); }},
            {"function VarIsType(const V: Variant; AVarType: Integer): Boolean",
             [](Args &a) {
                 // Only the requested code is folded before comparing; the value's own code from
                 // varTypeOf is compared as it comes.
                 int64_t t = varTypeOf(a[0]), want = a[1].toInt();
                 // Each group of requested codes is folded onto the one code varTypeOf gives for
                 // them, so asking for 3, 2 or 17 matches a value whose code is 20.
                 if (want == 3 || want == 2 || want == 17)
                     want = 20;
                 if (want == 0x100 || want == 8)
                     want = 0x102;
                 if (want == 4 || want == 6)
                     want = 5;
                 return Value(t == want);
             }},
            {"function VarToStr(const V: Variant): string",
             [](Args &a) { return Value(a[0].isNull() ? QString() : a[0].toString()); }},
            {"function VarToStrDef(const V: Variant; const ADefault: string): string",
             [](Args &a) {
                 // Both Null and Unassigned give the default; any other value, even an empty
                 // string, is converted.
                 return Value(a[0].isNull() || a[0].isEmpty() ? a[1].toString() : a[0].toString());
             }},
            {"function VarArrayOf(const Values: array of Variant): Variant",
             [](Args &a) { return Value::array(arrayItems(a[0])); }},
            {"function VarArrayCreate(const Bounds: array of Integer; VarType: Integer): Variant",
             [](Args &a) {
                 // The bounds array must have exactly two items, low then high; any other count
                 // raises EVariantError.
                 auto b = arrayItems(a[0]);
                 if (b.size() != 2)
                     raiseError(QStringLiteral("EVariantError"), QStringLiteral("Invalid bounds"));
                 int64_t lo = b[0].toInt(), hi = b[1].toInt(), span;
                 // span is hi minus lo, so [1, 3] gives span 2 and three items starting at index
                 // 1. A span of -1, as in [1, 0], makes an empty array. A subtraction that
                 // overflows int64, as with [-9223372036854775807, 9223372036854775807], raises
                 // EVariantError, and so does a span at or past the engine's maxArrayLength.
                 if (__builtin_sub_overflow(hi, lo, &span) || span < -1
                     || span >= a.engine.limits().maxArrayLength)
                     raiseError(QStringLiteral("EVariantError"), QStringLiteral("Invalid bounds"));
                 // The budget is asked for the array's charge before the vector is built, so an
                 // array within the length limit but past the memory budget fails before any
                 // allocation.
                 MemoryMeter::require(arrayCharge(size_t(span + 1)));
                 // Items start as default Values and keep lo as the array's low bound; VarArrayOf
                 // passes no low bound.
                 return Value::array(std::vector<Value>(size_t(span + 1)), lo);
             }},
            {"function VarArrayLowBound(const A: Variant; Dim: Integer = 1): Integer",
             [](Args &a) { return bound(a[0], false); }},
            {"function VarArrayHighBound(const A: Variant; Dim: Integer = 1): Integer",
             [](Args &a) { return bound(a[0], true); }},
    };
    // Registering the table makes every routine in it callable by its declared name in scripts
    // compiled afterwards.
    addRoutines(e, routines);
}

} // namespace script::stdlib

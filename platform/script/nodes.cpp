/*
 * Evaluates the script's compiled expression and statement nodes: checked integer and floating
 * arithmetic, variant operators and comparisons, indexing, properties and dynamic members, calls
 * to script and host routines, string appends, sets, casts and control statements. Each node works
 * on a Ctx that carries the engine and the current frame, through eval, evalInt, evalBool, ref and
 * assign. A script call reserves its parameter and local slots on the engine's value stack, and a
 * StackGuard clears them and restores the stack pointer and call depth on every exit, exceptions
 * included. Errors travel as C++ exceptions raised through the engine or raiseError. TryExcept
 * turns them, and allocation failures, into runs of script handlers.
 */
#include "nodes.h"

#include <cmath>

namespace script {

// The default for nodes that name no storage: assigning to a call or a literal raises EInvalidOp.
// Nodes that do name storage override this.
void Expr::assign(Ctx &c, const Value &) const
{
    c.e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Left side cannot be assigned to"));
}

// Takes no engine pointer, so the integer helpers can raise EIntOverflow straight after a failed
// __builtin_*_overflow check. Being noreturn, the caller's switch case needs no return after the
// call.
[[noreturn]] void overflow()
{
    raiseError(QStringLiteral("EIntOverflow"), QStringLiteral("Integer overflow"));
}

// The message carries the offending index. For example, s[0] on a 1-based string reports "Index
// out of bounds (0)".
[[noreturn]] void indexError(EngineImpl *e, int64_t i)
{
    e->raise(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(i));
}

// Gives the ordinal that case labels, set constructors and `in` work with. A one-character string
// yields its UTF-16 code unit ('A' gives 65), a Boolean gives 0 or 1, and a reference is followed
// first. Strings of any other length raise EConvertError, and every other value goes through
// toInt.
int64_t ordinalOf(const Value &v)
{
    switch (v.t) {
    case VType::String: {
        const QString &s = v.str();
        if (s.size() != 1)
            raiseError(QStringLiteral("EConvertError"),
                       QStringLiteral("'%1' is not a character").arg(s));
        return s.at(0).unicode();
    }
    case VType::Bool:
        return v.b ? 1 : 0;
    case VType::Ref:
        return ordinalOf(*v.r);
    default:
        return v.toInt();
    }
}

// Turns an ordinal back into a value of type t. Char is range-checked before the char16_t
// conversion so no value is silently truncated: 65 gives "A", while 70000 raises ERangeError. Any
// kind other than Bool or Char stays a plain Int.
Value makeOrdinal(const Type *t, int64_t v)
{
    switch (t->k) {
    case TK::Bool:
        return Value(v != 0);
    case TK::Char:
        if (v < 0 || v > 0xFFFF)
            raiseError(QStringLiteral("ERangeError"), QStringLiteral("Range check error"));
        return Value(QString(QChar(char16_t(v))));
    default:
        return Value(v);
    }
}

// A null type is accepted. Only an Enum with an in-range value gets its declared name; everything
// else prints as a decimal number.
QString ordinalName(const Type *t, int64_t v)
{
    if (t && t->k == TK::Enum && v >= 0 && v < t->enumNames.size())
        return t->enumNames[int(v)];
    return QString::number(v);
}

// Add, Sub and Mul are checked with the compiler overflow builtins, so INT64_MAX + 1 raises
// EIntOverflow instead of wrapping.
int64_t intOp(EngineImpl *e, Op op, int64_t a, int64_t b)
{
    int64_t r;
    switch (op) {
    case Op::Add:
        if (__builtin_add_overflow(a, b, &r))
            overflow();
        return r;
    case Op::Sub:
        if (__builtin_sub_overflow(a, b, &r))
            overflow();
        return r;
    case Op::Mul:
        if (__builtin_mul_overflow(a, b, &r))
            overflow();
        return r;
    case Op::IDiv:
    case Op::Mod:
        // Tested before dividing: the hardware traps on both.
        if (b == 0)
            e->raise(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero"));
        // INT64_MIN div -1 would be 2^63, which cannot be represented, so div raises overflow. The
        // remainder is mathematically 0, so mod returns it without dividing.
        if (b == -1 && a == INT64_MIN) {
            if (op == Op::Mod)
                return 0;
            overflow();
        }
        return op == Op::IDiv ? a / b : a % b;
    case Op::And:
        return a & b;
    case Op::Or:
        return a | b;
    case Op::Xor:
        return a ^ b;
    case Op::Shl:
        // Counts outside 0..63 give 0 instead of undefined behaviour. The shift runs on the
        // unsigned bit pattern, so shl of a negative number is defined and shr is logical: -1 shr
        // 60 gives 15.
        return (b < 0 || b > 63) ? 0 : int64_t(uint64_t(a) << b);
    case Op::Shr:
        return (b < 0 || b > 63) ? 0 : int64_t(uint64_t(a) >> b);
    // Comparison operators and FDiv have no integer meaning here and raise EInvalidOp.
    default:
        e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid operation"));
    }
}

// Division by zero is sorted before dividing: 0/0 and NaN/0 raise EInvalidOp, and any other x/0
// raises EZeroDivide. Every result is then checked, so 1e308 * 10 (infinity) raises EOverflow and
// a NaN result raises EInvalidOp.
double floatOp(EngineImpl *e, Op op, double a, double b)
{
    double r = 0;
    switch (op) {
    case Op::Add:
        r = a + b;
        break;
    case Op::Sub:
        r = a - b;
        break;
    case Op::Mul:
        r = a * b;
        break;
    case Op::FDiv:
        if (b == 0) {
            if (a == 0 || std::isnan(a))
                e->raise(QStringLiteral("EInvalidOp"),
                         QStringLiteral("Invalid floating point operation"));
            e->raise(QStringLiteral("EZeroDivide"),
                     QStringLiteral("Floating point division by zero"));
        }
        r = a / b;
        break;
    default:
        e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    }
    if (!std::isfinite(r)) {
        if (std::isnan(r))
            e->raise(QStringLiteral("EInvalidOp"),
                     QStringLiteral("Invalid floating point operation"));
        e->raise(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
    }
    return r;
}

// Empty and Bool count as integers, so they do not force variant arithmetic into floating point.
static bool isIntLike(const Value &v)
{
    return v.t == VType::Int || v.t == VType::Bool || v.t == VType::Empty;
}

// Converts a variant to a number. A string tries integer first and then float, so "12" gives Int
// 12, "1.5" gives Float 1.5, and "abc" raises EVariantTypeCastError. Empty gives 0. Int, Float and
// Date pass through unchanged, and any other kind raises with its type name.
static Value numericOf(const Value &v)
{
    if (v.t == VType::String) {
        int64_t i;
        if (tryStrToInt(v.str(), i))
            return Value(i);
        double d;
        if (tryStrToFloat(v.str(), d))
            return Value(d);
        raiseError(QStringLiteral("EVariantTypeCastError"),
                   QStringLiteral("Could not convert variant of type (String) into type (Double)"));
    }
    if (v.t == VType::Bool)
        return Value(int64_t(v.b ? -1 : 0)); // a variant Boolean counts as -1
    if (v.t == VType::Empty)
        return Value(int64_t(0));
    if (v.t == VType::Int || v.t == VType::Float || v.t == VType::Date)
        return v;
    raiseError(QStringLiteral("EVariantTypeCastError"),
               QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                       .arg(v.typeName()));
}

// Variant arithmetic. Null on either side yields Null. Two Booleans keep and/or/xor logical. The
// integer-only operators always use toInt, and / always goes through floatOp. Add, Sub and Mul
// stay integer when both operands are integer-like and go to float otherwise.
Value varOp(EngineImpl *e, Op op, const Value &a0, const Value &b0)
{
    const Value &a = a0.t == VType::Ref ? *a0.r : a0;
    const Value &b = b0.t == VType::Ref ? *b0.r : b0;
    if (a.isNull() || b.isNull())
        return Value::null();
    // `+` concatenates only when both sides are String or Empty. "1" + 2 falls through to the
    // numeric path: x is Int 1, y is Int 2, so the result is Int 3.
    if (op == Op::Add && (a.t == VType::String || b.t == VType::String)) {
        bool aText = a.t == VType::String || a.t == VType::Empty;
        bool bText = b.t == VType::String || b.t == VType::Empty;
        if (aText && bText)
            return Value(a.str() + b.str());
    }
    if ((op == Op::And || op == Op::Or || op == Op::Xor) && a.t == VType::Bool
        && b.t == VType::Bool) {
        bool r = op == Op::And ? (a.b && b.b) : op == Op::Or ? (a.b || b.b) : (a.b != b.b);
        return Value(r);
    }
    Value x = numericOf(a);
    Value y = numericOf(b);
    bool ints = isIntLike(x) && isIntLike(y);
    switch (op) {
    case Op::IDiv:
    case Op::Mod:
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Shl:
    case Op::Shr:
        return Value(intOp(e, op, x.toInt(), y.toInt()));
    case Op::FDiv:
        return Value(floatOp(e, op, x.toFloat(), y.toFloat()));
    default:
        break;
    }
    if (ints)
        return Value(intOp(e, op, x.i, y.i));
    double r = floatOp(e, op, x.toFloat(), y.toFloat());
    // A Date combined with a non-Date (date + 1, date - 0.5) stays a Date, except under
    // multiplication. Two Dates never produce a Date, so their difference is a plain Float count
    // of days.
    bool date = (x.t == VType::Date) != (y.t == VType::Date) && op != Op::Mul;
    if (x.t == VType::Date && y.t == VType::Date && op == Op::Sub)
        date = false;
    return date ? Value::date(r) : Value(r);
}

// Operators that are not comparisons yield false.
template<class T>
static bool cmp(Op op, const T &a, const T &b)
{
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return a != b;
    case Op::Lt:
        return a < b;
    case Op::Le:
        return a <= b;
    case Op::Gt:
        return a > b;
    case Op::Ge:
        return a >= b;
    default:
        return false;
    }
}

// Maps the sign of a three-way comparison onto op by comparing it with 0. For example, compare
// returning -3 with Lt gives true.
static bool cmpOrder(Op op, int c)
{
    return cmp(op, c, 0);
}

// Variant comparison. A Null makes only = and <> meaningful (Null = Null is true), and every
// ordering is false. Two strings compare with QString::compare. Objects compare by identity, with
// Empty on the left taken as nil. Dispatch values are equal only for the same kind and pointer.
// Two Booleans compare as 0 and 1.
bool varCompare(EngineImpl *e, Op op, const Value &a0, const Value &b0)
{
    const Value &a = a0.t == VType::Ref ? *a0.r : a0;
    const Value &b = b0.t == VType::Ref ? *b0.r : b0;
    if (a.isNull() || b.isNull()) {
        bool both = a.isNull() && b.isNull();
        if (op == Op::Eq)
            return both;
        if (op == Op::Ne)
            return !both;
        return false;
    }
    if (a.t == VType::String && b.t == VType::String)
        return cmpOrder(op, a.str().compare(b.str()));
    if ((a.t == VType::Object || a.t == VType::Empty) && (b.t == VType::Object)) {
        HeapBox *x = a.t == VType::Object ? a.p : nullptr;
        bool eq = x == b.p;
        if (op == Op::Eq)
            return eq;
        if (op == Op::Ne)
            return !eq;
    }
    if (a.t == VType::Dispatch || b.t == VType::Dispatch) {
        bool eq = a.t == b.t && a.p == b.p;
        if (op == Op::Eq)
            return eq;
        if (op == Op::Ne)
            return !eq;
    }
    if (a.t == VType::Empty && b.t == VType::Empty)
        return cmpOrder(op, 0);
    if (a.t == VType::Bool && b.t == VType::Bool)
        return cmp(op, int(a.b), int(b.b));
    // "10" against 9 compares numerically (10 > 9). "abc" against 9 falls back to comparing the
    // texts "abc" and "9".
    if (a.t == VType::String || b.t == VType::String) {
        // a number against a text: numerically when the text is a number
        const Value &s = a.t == VType::String ? a : b;
        double d;
        if (!tryStrToFloat(s.str(), d))
            return cmpOrder(op, a.toString().compare(b.toString()));
    }
    Value x = numericOf(a);
    Value y = numericOf(b);
    // Stays exact in int64 when both sides are integer-like, so large integers are not rounded
    // through double.
    if (isIntLike(x) && isIntLike(y))
        return cmp(op, x.toInt(), y.toInt());
    (void)e;
    return cmp(op, x.toFloat(), y.toFloat());
}

// ---------------------------------------------------------------- expressions

Value StrIndex::eval(Ctx &c) const
{
    // Indexes are 1-based: valid values run from 1 to the length, and 0 or length + 1 raises
    // ERangeError.
    Value s = str->eval(c);
    int64_t i = index->evalInt(c);
    const QString &t = s.str();
    if (i < 1 || i > t.size())
        indexError(c.e, i);
    return Value(QString(t.at(qsizetype(i - 1))));
}

// The new value must be exactly one character. When the string has storage, an unshared box (refs
// == 1) is changed in place. A shared one gets a fresh copy, so other holders of the same text do
// not see the change. Without storage, the text is read, changed and written back through assign.
void StrIndex::assign(Ctx &c, const Value &v) const
{
    int64_t i = index->evalInt(c);
    QString ch = v.toString();
    if (ch.size() != 1)
        c.e->raise(QStringLiteral("EConvertError"), QStringLiteral("Character expected"));
    // k lives to the end of the function, as long as the pointer p from ref is used.
    Keep k;
    Value *p = str->ref(c, k);
    if (!p) {
        QString t = str->eval(c).toString();
        if (i < 1 || i > t.size())
            indexError(c.e, i);
        t[qsizetype(i - 1)] = ch.at(0);
        str->assign(c, Value(t));
        return;
    }
    const QString &t = p->str();
    if (i < 1 || i > t.size())
        indexError(c.e, i);
    if (p->p->refs == 1) {
        static_cast<StrBox *>(p->p)->s[qsizetype(i - 1)] = ch.at(0);
    } else {
        QString n = t;
        n[qsizetype(i - 1)] = ch.at(0);
        *p = Value(n);
    }
}

// Evaluates strictly left to right, so side effects in arguments happen in source order.
static std::vector<Value> evalAll(Ctx &c, const std::vector<Expr *> &es)
{
    std::vector<Value> v;
    v.reserve(es.size());
    for (auto *e : es)
        v.push_back(e->eval(c));
    return v;
}

static Value
dynGet(Ctx &c, const Value &o, const QString &name, std::vector<Value> &args, bool call);

// An array applies each index in turn, so a[i, j] walks from a[i] to its j-th element. A string
// accepts exactly one index. Anything else goes to dynGet with an empty name: a dispatch get or a
// default property.
Value VarIndex::eval(Ctx &c) const
{
    Value b = base->eval(c);
    if (b.t == VType::Ref)
        b = *b.r;
    if (b.t == VType::Array) {
        Value cur = b;
        for (auto *ix : index)
            cur = *ArrayIndex::element(c, cur, ix->evalInt(c));
        return cur;
    }
    if (b.t == VType::String && index.size() == 1) {
        int64_t i = index[0]->evalInt(c);
        if (i < 1 || i > b.str().size())
            indexError(c.e, i);
        return Value(QString(b.str().at(qsizetype(i - 1))));
    }
    std::vector<Value> args = evalAll(c, index);
    return dynGet(c, b, QString(), args, false);
}

// Arrays are written through the element pointer chain that starts at the base's storage. Other
// bases get a dispatch set with an empty name, or an object's default property. Its host setter
// comes first; otherwise its writer is called with the value appended after the indexes.
void VarIndex::assign(Ctx &c, const Value &v) const
{
    Keep k;
    Value *p = base->ref(c, k);
    Value b = p ? *p : base->eval(c);
    if (b.t == VType::Array) {
        Value *cur = p;
        Value hold = b;
        if (!cur)
            cur = &hold;
        for (auto *ix : index)
            cur = ArrayIndex::element(c, *cur, ix->evalInt(c));
        *cur = v;
        return;
    }
    std::vector<Value> args = evalAll(c, index);
    if (auto d = b.toDispatch()) {
        hostBoundary(c.e, [&] { d->set(QString(), args, v); });
        return;
    }
    if (b.t == VType::Object) {
        Object *o = c.e->live(b, QStringLiteral("[]"));
        PropInfo *pi = o->scriptClass() ? o->scriptClass()->defaultProp() : nullptr;
        if (!pi)
            c.e->raise(QStringLiteral("EInvalidOp"),
                       QStringLiteral("Class %1 has no default property").arg(o->className()));
        PropExpr pe;
        (void)pe;
        if (pi->hostSet) {
            Args a(*c.e->pub, args);
            hostBoundary(c.e, [&] { pi->hostSet(*o, a, v); });
            return;
        }
        if (pi->writer) {
            args.push_back(v);
            c.e->callValues(pi->writer, args, o->cell());
            return;
        }
    }
    c.e->raise(QStringLiteral("EVariantTypeCastError"),
               QStringLiteral("Variant of type (%1) cannot be indexed").arg(b.typeName()));
}

// Tried in this order: a backing field, a script reader (indexes as arguments, the object as
// self), then a host getter. A property with none of these is write-only.
static Value propGet(Ctx &c, Object *o, PropInfo *p, std::vector<Value> &idx)
{
    if (p->readField >= 0)
        return o->fields[size_t(p->readField)];
    if (p->reader)
        return c.e->callValues(p->reader, idx, o->cell());
    if (p->hostGet) {
        Args a(*c.e->pub, idx);
        return hostBoundary(c.e, [&] { return p->hostGet(*o, a); });
    }
    c.e->raise(QStringLiteral("EInvalidOp"),
               QStringLiteral("Property %1 is write-only").arg(p->name));
}

// The value is coerced to the property's type before it is stored. Then comes a backing field, a
// script writer (the value appended after the indexes) or a host setter. With none of these the
// property is read-only.
static void propSet(Ctx &c, Object *o, PropInfo *p, std::vector<Value> &idx, const Value &v)
{
    Value cv = p->type ? coerceValue(c.e, v, p->type) : v;
    if (p->writeField >= 0) {
        o->fields[size_t(p->writeField)] = cv;
        return;
    }
    if (p->writer) {
        idx.push_back(cv);
        c.e->callValues(p->writer, idx, o->cell());
        return;
    }
    if (p->hostSet) {
        Args a(*c.e->pub, idx);
        hostBoundary(c.e, [&] { p->hostSet(*o, a, cv); });
        return;
    }
    c.e->raise(QStringLiteral("EInvalidOp"),
               QStringLiteral("Property %1 is read-only").arg(p->name));
}

// Without a self (a plain routine) this yields nil. Otherwise the cell's refs is raised by one for
// the Value that wraps it.
static Value selfValue(Ctx &c)
{
    Cell *s = c.f->self;
    if (!s)
        return Value::nil();
    s->refs++;
    return Value::fromBox(VType::Object, s);
}

// Without an explicit object the property belongs to the current self. The object is resolved
// before any index is evaluated.
Value PropExpr::eval(Ctx &c) const
{
    Value ov = obj ? obj->eval(c) : selfValue(c);
    Object *o = c.e->live(ov, prop->name);
    std::vector<Value> idx = evalAll(c, index);
    return propGet(c, o, prop, idx);
}

void PropExpr::assign(Ctx &c, const Value &v) const
{
    Value ov = obj ? obj->eval(c) : selfValue(c);
    Object *o = c.e->live(ov, prop->name);
    std::vector<Value> idx = evalAll(c, index);
    propSet(c, o, prop, idx, v);
}

// Late-bound member access. A dispatch value is invoked when it is a call, read with its arguments
// when indexed, and read without arguments otherwise. On an object, names are matched in lower
// case. The order is: the default property for an empty name, then method, property, field (only
// without arguments), and finally the built-in ClassName and Free.
static Value
dynGet(Ctx &c, const Value &ov, const QString &name, std::vector<Value> &args, bool call)
{
    const Value &o = ov.t == VType::Ref ? *ov.r : ov;
    if (auto d = o.toDispatch()) {
        if (call || !args.empty()) {
            if (call)
                return hostBoundary(c.e, [&] { return d->invoke(name, args); });
            return hostBoundary(c.e, [&] { return d->get(name, args); });
        }
        return hostBoundary(c.e, [&] { return d->get(name, {}); });
    }
    if (o.t == VType::Object) {
        Object *obj = c.e->live(o, name);
        ClassInfo *k = obj->scriptClass();
        QString ln = name.toLower();
        if (name.isEmpty()) {
            if (PropInfo *p = k ? k->defaultProp() : nullptr)
                return propGet(c, obj, p, args);
        } else if (k) {
            if (Routine *r = k->findMethod(ln)) {
                if (r->isHostFn)
                    return c.e->callHostRoutine(r, args, obj);
                // Virtual dispatch: a slot inside the object's class vtable selects the override.
                // So a base-class method called on a derived object runs the derived body.
                if (r->vslot >= 0 && size_t(r->vslot) < k->vtable.size())
                    r = k->vtable[size_t(r->vslot)];
                return c.e->callValues(r, args, obj->cell());
            }
            if (PropInfo *p = k->findProp(ln))
                return propGet(c, obj, p, args);
            int f = k->findField(ln);
            if (f >= 0 && args.empty())
                return obj->fields[size_t(f)];
            if (ln == QLatin1String("classname"))
                return Value(obj->className());
            // Free destroys the object and the expression yields Empty.
            if (ln == QLatin1String("free")) {
                c.e->freeObject(o);
                return {};
            }
        }
        c.e->raise(QStringLiteral("EInvalidOp"),
                   QStringLiteral("Class %1 has no member %2").arg(obj->className(), name));
    }
    c.e->raise(QStringLiteral("EVariantTypeCastError"),
               QStringLiteral("Member %1 of a variant of type (%2) is not accessible")
                       .arg(name.isEmpty() ? QStringLiteral("[]") : name, o.typeName()));
}

Value DynMember::eval(Ctx &c) const
{
    Value o = obj->eval(c);
    std::vector<Value> a = evalAll(c, args);
    return dynGet(c, o, name, a, call);
}

// Assignment to a late-bound member. A dispatch value gets set. On an object, a property is
// written through propSet, and a field is written (only without arguments) after coercion to its
// declared type. An event is routed through a temporary EventExpr so the same handler rules apply.
void DynMember::assign(Ctx &c, const Value &v) const
{
    Value ov = obj->eval(c);
    const Value &o = ov.t == VType::Ref ? *ov.r : ov;
    std::vector<Value> a = evalAll(c, args);
    if (auto d = o.toDispatch()) {
        hostBoundary(c.e, [&] { d->set(name, a, v); });
        return;
    }
    if (o.t == VType::Object) {
        Object *obj = c.e->live(o, name);
        ClassInfo *k = obj->scriptClass();
        QString ln = name.toLower();
        if (k) {
            if (PropInfo *p = k->findProp(ln)) {
                propSet(c, obj, p, a, v);
                return;
            }
            int f = k->findField(ln);
            if (f >= 0 && a.empty()) {
                obj->fields[size_t(f)] = coerceValue(c.e, v, k->fieldTypes[size_t(f)]);
                return;
            }
            if (k->hasEvent(ln)) {
                EventExpr ev;
                ev.name = name;
                // Tmp hands EventExpr the already evaluated object, so obj is not evaluated a
                // second time. Its copy keeps a reference while ev.assign runs.
                Value hold = o;
                struct Tmp : Expr
                {
                    Value v;
                    Value eval(Ctx &) const override { return v; }
                } t;
                t.v = hold;
                ev.obj = &t;
                ev.assign(c, v);
                return;
            }
        }
        c.e->raise(QStringLiteral("EInvalidOp"),
                   QStringLiteral("Class %1 has no member %2").arg(obj->className(), name));
    }
    c.e->raise(QStringLiteral("EVariantTypeCastError"),
               QStringLiteral("Member %1 of a variant of type (%2) is not accessible")
                       .arg(name, o.typeName()));
}

// Yields whatever handler is currently stored under this event name.
Value EventExpr::eval(Ctx &c) const
{
    Value o = obj->eval(c);
    return c.e->live(o, name)->handler(name);
}

// A string names a program function, looked up in lower case, and is wrapped in a new ProcBox.
// Otherwise only a Proc, nil or Empty is accepted. A Proc without a box is stored as Empty, which
// clears the handler.
void EventExpr::assign(Ctx &c, const Value &v) const
{
    Value o = obj->eval(c);
    Object *ob = c.e->live(o, name);
    if (v.t == VType::String) {
        Routine *r = c.e->prog->functions.value(v.str().toLower());
        if (!r)
            c.e->raise(QStringLiteral("EInvalidOp"),
                       QStringLiteral("Unknown event handler '%1'").arg(v.str()));
        auto *pb = new ProcBox;
        pb->routine = r;
        ob->setHandler(name, Value::fromBox(VType::Proc, pb));
        return;
    }
    if (v.t != VType::Proc && !v.isNil() && !v.isEmpty())
        c.e->raise(QStringLiteral("EInvalidOp"),
                   QStringLiteral("Event %1 needs a procedure").arg(name));
    ob->setHandler(name, v.t == VType::Proc && !v.p ? Value() : v);
}

// ---------------------------------------------------------------- calls

namespace {
// The destructor runs on normal return and during unwinding. It resets the n slots so the values
// they held are released, puts sp back at base, and lowers depth. savedCur is read by callers to
// restore the position on normal return.
struct StackGuard
{
    EngineImpl *e;
    Value *base;
    int n;
    const Pos *savedCur;
    ~StackGuard()
    {
        for (int i = 0; i < n; ++i)
            base[i] = Value();
        e->sp = base;
        e->depth--;
    }
};
} // namespace

// Kept out of line and marked cold so the raising code stays off the call fast path.
[[noreturn, gnu::noinline, gnu::cold]] static void stackOverflow(EngineImpl *e)
{
    e->raise(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow"));
}

// var and out parameters: the arguments are references, written back for those that had no
// storage of their own
[[gnu::noinline]] static Value invokeWithRefs(Ctx &c,
                                              const Routine *r,
                                              const std::vector<Expr *> &args,
                                              Cell *self,
                                              Frame *outer,
                                              Value *base)
{
    EngineImpl *e = c.e;
    const int n = r->nLocals;
    // sp moves past the callee's slots before any argument is evaluated. A call nested in an
    // argument then uses stack above base + n and cannot overwrite these slots.
    e->sp = base + n;
    e->depth++;
    StackGuard guard{e, base, n, e->cur};
    const size_t np = r->params.size();
    const size_t na = args.size();
    // Each var or out argument gets its own Keep, held until return. The loops assume no more
    // arguments than parameters.
    std::unique_ptr<Keep[]> keeps(new Keep[np]);
    std::vector<Value> temps(np);
    for (size_t i = 0; i < na; ++i) {
        const Param &p = r->params[i];
        if (p.mode == PMode::Var || p.mode == PMode::Out) {
            Value *target = args[i]->ref(c, keeps[i]);
            // The argument has no storage (a property, say), so it is bound to a temporary, which
            // is written back through assign after the body has run.
            if (!target) {
                temps[i] = args[i]->eval(c);
                target = &temps[i];
            }
            base[i] = Value::ref(target);
        } else {
            base[i] = args[i]->eval(c);
        }
    }
    // Trailing parameters without an argument take their declared default values.
    for (size_t i = na; i < np; ++i)
        base[i] = r->params[i].defValue;
    // Locals start from the routine's initial values. Kinds from Array upward in VType order are
    // cloned, so each call gets its own aggregate and changes never reach the template.
    for (size_t i = np; i < size_t(n); ++i) {
        const Value &iv = r->localInit[i - np];
        base[i] = iv.t >= VType::Array ? cloneAggregate(iv) : iv;
    }
    // An explicit self wins. A nested routine otherwise inherits its outer frame's self, and a
    // top-level routine has none.
    Frame fr{base, outer, self ? self : (outer ? outer->self : nullptr)};
    Ctx cc{e, &fr};
    r->body->exec(cc);
    Value result;
    // The result is moved out before the guard clears the slots.
    if (r->resultSlot >= 0)
        result = std::move(base[r->resultSlot]);
    for (size_t i = 0; i < na; ++i) {
        const Param &p = r->params[i];
        // A reference pointing at temps[i] marks an argument that had no storage of its own, and
        // only those are written back.
        if ((p.mode == PMode::Var || p.mode == PMode::Out) && base[i].r == &temps[i])
            args[i]->assign(c, temps[i]);
    }
    e->cur = guard.savedCur;
    return result;
}

static Value
invokeScript(Ctx &c, const Routine *r, const std::vector<Expr *> &args, Cell *self, Frame *outer)
{
    EngineImpl *e = c.e;
    const int n = r->nLocals;
    Value *base = e->sp;
    // Both limits are checked before any slot is touched: once depth reaches maxCallDepth, or the
    // locals would pass stackEnd, the call raises EStackOverflow.
    if (e->depth >= e->limits.maxCallDepth || base + n > e->stackEnd) [[unlikely]]
        stackOverflow(e);
    e->checkNativeStack();
    // Routines with var or out parameters take the slower path, which binds references and writes
    // them back.
    if (r->hasVarParams) [[unlikely]]
        return invokeWithRefs(c, r, args, self, outer, base);
    e->sp = base + n;
    e->depth++;
    StackGuard guard{e, base, n, e->cur};
    const size_t np = r->params.size();
    const size_t na = args.size();
    for (size_t i = 0; i < na; ++i) {
        const Expr *a = args[i];
        if (a->type && a->type->k == TK::Int) // in a register, not through a Value
            base[i] = Value(a->evalInt(c));
        else
            base[i] = a->eval(c);
    }
    for (size_t i = na; i < np; ++i)
        base[i] = r->params[i].defValue;
    const Value *init = r->localInit.data();
    for (size_t i = np; i < size_t(n); ++i, ++init)
        base[i] = init->t >= VType::Array ? cloneAggregate(*init) : *init;
    Frame fr{base, outer, self ? self : (outer ? outer->self : nullptr)};
    Ctx cc{e, &fr};
    r->body->exec(cc);
    // e->cur is restored only on normal return. After an exception it still points at the position
    // where the error arose.
    e->cur = guard.savedCur;
    return r->resultSlot >= 0 ? std::move(base[r->resultSlot]) : Value();
}

// hops counts the frames to walk up to reach a nested routine's enclosing frame: 0 means the
// caller's own frame, and a negative value means no outer frame.
Value CallScript::eval(Ctx &c) const
{
    Frame *outer = nullptr;
    if (hops >= 0) {
        outer = c.f;
        for (int i = 0; i < hops; ++i)
            outer = outer->outer;
    }
    return invokeScript(c, r, args, nullptr, outer);
}

// Host calls get an argument array of max(params, arguments) slots, on the stack for up to four. A
// var or out argument passes its current value. After the call, each such value is coerced to the
// parameter's type and stored through the reference, or through assign when the argument had no
// storage.
static Value invokeHost(Ctx &c, const Routine *r, const std::vector<Expr *> &args, Object *self)
{
    const size_t np = r->params.size();
    const size_t nv = std::max(np, args.size());
    Value inlineVals[4]; // most host routines take few arguments: no allocation for them
    std::unique_ptr<Value[]> heapVals;
    Value *vals = inlineVals;
    if (nv > std::size(inlineVals)) {
        heapVals.reset(new Value[nv]);
        vals = heapVals.get();
    }
    std::unique_ptr<Keep[]> keeps;
    std::vector<Value *> refs;
    if (r->hasVarParams) {
        keeps.reset(new Keep[np]);
        refs.assign(np, nullptr);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (i < np && (r->params[i].mode == PMode::Var || r->params[i].mode == PMode::Out)) {
            refs[i] = args[i]->ref(c, keeps[i]);
            vals[i] = refs[i] ? *refs[i] : args[i]->eval(c);
        } else {
            vals[i] = args[i]->eval(c);
        }
    }
    for (size_t i = args.size(); i < np; ++i)
        vals[i] = r->params[i].defValue;
    // The host routine may run script code that moves e->cur, so the caller's position is put back
    // afterwards.
    const Pos *saved = c.e->cur;
    Value res = c.e->callHostRoutine(r, std::span<Value>(vals, nv), self);
    c.e->cur = saved;
    if (r->hasVarParams) {
        for (size_t i = 0; i < args.size() && i < np; ++i) {
            const Param &p = r->params[i];
            if (p.mode != PMode::Var && p.mode != PMode::Out)
                continue;
            Value v = coerceValue(c.e, vals[i], p.type);
            if (refs[i])
                *refs[i] = std::move(v);
            else
                args[i]->assign(c, v);
        }
    }
    return res;
}

Value CallHost::eval(Ctx &c) const
{
    return invokeHost(c, r, args, nullptr);
}

// A virtual method is resolved through the object's vtable unless the call is `inherited`, which
// keeps the statically bound routine.
Value CallMethod::eval(Ctx &c) const
{
    Value ov = obj ? obj->eval(c) : selfValue(c);
    Object *o = c.e->live(ov, r->name);
    const Routine *target = r;
    if (!inherited && r->vslot >= 0) {
        ClassInfo *k = o->scriptClass();
        if (k && size_t(r->vslot) < k->vtable.size())
            target = k->vtable[size_t(r->vslot)];
    }
    if (target->isHostFn)
        return invokeHost(c, target, args, o);
    return invokeScript(c, target, args, o->cell(), nullptr);
}

// A class reference is carried as a class name and looked up at run time. Without a constructor
// routine the bare new object is returned.
Value CallCtor::eval(Ctx &c) const
{
    ClassInfo *k = cls;
    if (classExpr) {
        Value cv = classExpr->eval(c);
        // class references are carried as the class name
        k = c.e->findClass(cv.toString());
        if (!k)
            c.e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Class expected"));
    }
    Value obj = c.e->newObject(k);
    if (!r)
        return obj;
    try {
        Object *o = obj.toObject();
        if (r->isHostFn)
            invokeHost(c, r, args, o);
        else
            invokeScript(c, r, args, o->cell(), nullptr);
    } catch (...) {
        // If the constructor throws, the half-built object is freed while its cell still holds it,
        // then the exception continues. A failed construction therefore leaves no live object
        // behind.
        if (obj.p && static_cast<Cell *>(obj.p)->obj)
            c.e->freeObject(obj);
        throw;
    }
    return obj;
}

// A nil method pointer raises EInvalidOp. A pointer taken from an object method passes that object
// as self.
Value CallProcRef::eval(Ctx &c) const
{
    Value pv = proc->eval(c);
    if (pv.t != VType::Proc || !pv.p)
        c.e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Procedure reference is nil"));
    auto *pb = static_cast<ProcBox *>(pv.p);
    std::vector<Value> a = evalAll(c, args);
    Cell *self = pb->self.t == VType::Object ? static_cast<Cell *>(pb->self.p) : nullptr;
    return c.e->callValues(pb->routine, a, self);
}

Value AddrOf::eval(Ctx &c) const
{
    auto *pb = new ProcBox;
    // The box is owned by v before it is charged, so it is released with v if anything after this
    // point throws.
    Value v = Value::fromBox(VType::Proc, pb);
    MemoryMeter::charge(pb->charged, sizeof(ProcBox));
    pb->routine = r;
    if (self)
        pb->self = self->eval(c);
    return v;
}

// ---------------------------------------------------------------- operators

Value Concat::eval(Ctx &c) const
{
    Value a = l->eval(c);
    Value b = r->eval(c);
    const QString &x = a.t == VType::String ? a.str() : a.toString();
    QString y = b.t == VType::String ? b.str() : b.toString();
    // The length limit is checked before the joined string is built. With maxStringLength 1 << 20,
    // a join that would exceed 1048576 characters raises EOutOfMemory.
    if (x.size() + y.size() > c.e->limits.maxStringLength)
        c.e->raise(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    // refs == 1 means only this temporary holds the box. In ((a + b) + c) the inner result is
    // therefore extended in place instead of being copied.
    if (a.t == VType::String && a.p && a.p->refs == 1) {
        // a temporary: append in place
        auto *box = static_cast<StrBox *>(a.p);
        box->reserveFor(x.size() + y.size());
        box->s.append(y);
        return a;
    }
    return Value(x + y);
}

Flow AppendStr::exec(Ctx &c) const
{
    // The parts are evaluated before the variable is looked at: a part may read or change it.
    const size_t n = parts.size();
    // Up to four parts are held on the stack, and more are held on the heap.
    Value inlineVals[4];
    std::unique_ptr<Value[]> heapVals;
    Value *vals = inlineVals;
    if (n > std::size(inlineVals)) {
        heapVals.reset(new Value[n]);
        vals = heapVals.get();
    }
    qsizetype add = 0;
    for (size_t i = 0; i < n; ++i) {
        vals[i] = parts[i]->eval(c);
        if (vals[i].t != VType::String)
            vals[i] = Value(vals[i].toString());
        add += vals[i].str().size();
    }
    Keep k;
    Value *p = lhs->ref(c, k);
    if (!p)
        c.e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Variable expected"));
    // A non-string variable is first converted to its text, so the appends always work on a
    // string.
    if (p->t != VType::String)
        *p = Value(p->toString());
    const qsizetype total = p->str().size() + add;
    // The limit is checked before any change is made, so an oversized append leaves the variable
    // untouched.
    if (total > c.e->limits.maxStringLength)
        c.e->raise(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    if (add == 0)
        return Flow::Normal;
    if (p->p && p->p->refs == 1) {
        auto *box = static_cast<StrBox *>(p->p);
        box->reserveFor(total);
        for (size_t i = 0; i < n; ++i)
            box->s.append(vals[i].str());
        return Flow::Normal;
    }
    // shared or empty: the variable gets a string of its own
    MemoryMeter::require(stringCharge(total));
    QString s;
    s.reserve(total);
    s.append(p->str());
    for (size_t i = 0; i < n; ++i)
        s.append(vals[i].str());
    *p = Value(s);
    return Flow::Normal;
}

// Follows a reference. Callers treat a null result, whether not a set or a set without a box, as
// the empty set.
static const SetBox *setOf(const Value &v)
{
    const Value &x = v.t == VType::Ref ? *v.r : v;
    if (x.t == VType::Set && x.p)
        return static_cast<const SetBox *>(x.p);
    return nullptr;
}

// The kind is fixed when the node is built. Int and Float compare natively, and Str compares the
// two texts. Obj treats Empty as a nil pointer, and Var defers to varCompare.
bool Compare::evalBool(Ctx &c) const
{
    switch (kind) {
    case CmpKind::Int:
        return cmp(op, l->evalInt(c), r->evalInt(c));
    case CmpKind::Float:
        return cmp(op, l->evalFloat(c), r->evalFloat(c));
    case CmpKind::Str: {
        Value a = l->eval(c);
        Value b = r->eval(c);
        return cmpOrder(op, a.str().compare(b.str()));
    }
    case CmpKind::Obj: {
        Value a = l->eval(c);
        Value b = r->eval(c);
        HeapBox *x = (a.t == VType::Empty) ? nullptr : a.p;
        HeapBox *y = (b.t == VType::Empty) ? nullptr : b.p;
        return op == Op::Eq ? x == y : x != y;
    }
    case CmpKind::Set: {
        Value a = l->eval(c);
        Value b = r->eval(c);
        std::bitset<256> x, y;
        if (auto *s = setOf(a))
            x = s->bits;
        if (auto *s = setOf(b))
            y = s->bits;
        switch (op) {
        case Op::Eq:
            return x == y;
        case Op::Ne:
            return x != y;
        // <= is the subset test: [1] <= [1, 2] holds because x & ~y has no bits left.
        case Op::Le:
            return (x & ~y).none();
        case Op::Ge:
            return (y & ~x).none();
        default:
            return false;
        }
    }
    case CmpKind::Var:
        return varCompare(c.e, op, l->eval(c), r->eval(c));
    }
    return false;
}

// Boolean not is logical and Integer not is bitwise. A variant keeps Null, negates a Boolean, and
// otherwise complements toInt: not 5 gives -6.
Value NotExpr::eval(Ctx &c) const
{
    if (type->k == TK::Bool)
        return Value(!e->evalBool(c));
    if (type->k == TK::Int)
        return Value(~e->evalInt(c));
    Value v = e->eval(c);
    if (v.isNull())
        return v;
    if (v.t == VType::Bool)
        return Value(!v.b);
    return Value(~v.toInt());
}

Value NegExpr::eval(Ctx &c) const
{
    if (type->k == TK::Int)
        return Value(evalInt(c));
    if (type->k == TK::Float)
        return Value(-e->evalFloat(c));
    Value v = e->eval(c);
    if (v.isNull())
        return v;
    // Negating INT64_MIN has no int64 result and raises EIntOverflow.
    if (v.t == VType::Int) {
        if (v.i == INT64_MIN)
            overflow();
        return Value(-v.i);
    }
    return Value(-v.toFloat());
}

// Set elements are limited to 0..255, the bitset's size.
static void setBit(EngineImpl *e, std::bitset<256> &b, int64_t v)
{
    if (v < 0 || v > 255)
        e->raise(QStringLiteral("ERangeError"),
                 QStringLiteral("Set element out of range (%1)").arg(v));
    b.set(size_t(v));
}

Value SetCtor::eval(Ctx &c) const
{
    auto *b = new SetBox;
    Value res = Value::fromBox(VType::Set, b);
    MemoryMeter::charge(b->charged, sizeof(SetBox));
    // A range with hi below lo adds nothing. A single element uses lo as both ends.
    for (auto &[lo, hi] : items) {
        int64_t a = ordinalOf(lo->eval(c));
        int64_t z = hi ? ordinalOf(hi->eval(c)) : a;
        // The span is taken on unsigned values so that INT64_MIN..INT64_MAX cannot overflow. Spans
        // over 255 are rejected before looping, so the loop runs at most 256 times. A span that is
        // small but out of place, like [300..310], raises in setBit at 300.
        if (z > a && uint64_t(z) - uint64_t(a) > 255)
            c.e->raise(QStringLiteral("ERangeError"), QStringLiteral("Set range too large"));
        for (int64_t v = a; v <= z; ++v)
            setBit(c.e, b->bits, v);
    }
    return res;
}

Value ArrayCtor::eval(Ctx &c) const
{
    return Value::array(evalAll(c, items), 0, false);
}

// Null or Empty is never a member. A string must be one character. Ordinals outside 0..255 give
// false here, while building a set raises. Against an array, membership uses variant equality with
// each item.
bool InSet::evalBool(Ctx &c) const
{
    Value a = l->eval(c);
    Value s = r->eval(c);
    if (a.isNull() || a.isEmpty())
        return false;
    int64_t v;
    if (a.t == VType::String) {
        if (a.str().size() != 1)
            return false;
        v = a.str().at(0).unicode();
    } else {
        v = ordinalOf(a);
    }
    if (v < 0 || v > 255)
        return false;
    if (auto *b = setOf(s))
        return b->bits.test(size_t(v));
    const Value &sv = s.t == VType::Ref ? *s.r : s;
    if (sv.t == VType::Array && sv.p) {
        for (auto &x : static_cast<ArrayBox *>(sv.p)->items)
            if (varCompare(c.e, Op::Eq, x, a))
                return true;
    }
    return false;
}

Value SetBin::eval(Ctx &c) const
{
    Value a = l->eval(c);
    Value b = r->eval(c);
    std::bitset<256> x, y;
    if (auto *s = setOf(a))
        x = s->bits;
    if (auto *s = setOf(b))
        y = s->bits;
    auto *res = new SetBox;
    Value v = Value::fromBox(VType::Set, res);
    MemoryMeter::charge(res->charged, sizeof(SetBox));
    // + is union, - is difference, and any other operator is intersection. A missing operand
    // counts as the empty set.
    res->bits = op == Op::Add ? (x | y) : op == Op::Sub ? (x & ~y) : (x & y);
    return v;
}

// nil and Empty are instances of no class, and an object without a script class never matches.
bool IsExpr::evalBool(Ctx &c) const
{
    Value v = obj->eval(c);
    if (v.isNil() || v.isEmpty())
        return false;
    Object *o = c.e->live(v, QStringLiteral("is"));
    return o->scriptClass() && o->scriptClass()->isA(cls);
}

Value ClassCast::eval(Ctx &c) const
{
    Value v = obj->eval(c);
    if (v.t == VType::Ref)
        v = *v.r;
    // nil passes any class cast unchanged. A live object of the wrong class raises EInvalidCast.
    if (v.isNil() || v.isEmpty())
        return Value::nil();
    Object *o = c.e->live(v, cls->name);
    if (!o->scriptClass() || !o->scriptClass()->isA(cls))
        c.e->raise(QStringLiteral("EInvalidCast"),
                   QStringLiteral("Invalid class typecast: %1 is not %2")
                           .arg(o->className(), cls->name));
    return v;
}

Value ValueCast::eval(Ctx &c) const
{
    Value v = e->eval(c);
    if (v.t == VType::Ref)
        v = *v.r;
    // For Integer and Enum, a one-character string gives its code unit (Integer('A') = 65) and
    // True gives 1. For Char, an Int is range-checked through makeOrdinal, and any other value
    // keeps the first character of its text.
    switch (type->k) {
    case TK::Int:
    case TK::Enum:
        if (v.t == VType::String && v.str().size() == 1)
            return Value(int64_t(v.str().at(0).unicode()));
        if (v.t == VType::Bool)
            return Value(int64_t(v.b));
        return Value(v.toInt());
    case TK::Char:
        if (v.t == VType::Int)
            return makeOrdinal(type, v.i);
        return Value(v.toString().left(1));
    case TK::Bool:
        return Value(v.toBool());
    case TK::String:
        return Value(v.toString());
    case TK::Float:
        return Value(v.toFloat());
    case TK::Date:
        return Value::date(v.toFloat());
    default:
        return v;
    }
}

// ---------------------------------------------------------------- statements

Flow ForStmt::exec(Ctx &c) const
{
    // Both bounds are evaluated once, before the loop variable is first set.
    int64_t a = from->evalInt(c);
    int64_t b = to->evalInt(c);
    Keep k;
    Value *p = var->ref(c, k);
    const Type *t = var->type;
    const bool plainInt = t->k == TK::Int || t->k == TK::Enum;
    auto set = [&](int64_t i) {
        // A slot that already holds an Int is updated in place. Char and Bool variables go through
        // makeOrdinal, and a variable without storage goes through assign.
        if (p && plainInt) {
            if (p->t == VType::Int)
                p->i = i;
            else
                *p = Value(i);
        } else if (p) {
            *p = makeOrdinal(t, i);
        } else {
            var->assign(c, makeOrdinal(t, i));
        }
    };
    // An empty range (from > to, or from < to for downto) runs the body zero times.
    if (down ? a < b : a > b)
        return Flow::Normal;
    for (int64_t i = a;; down ? --i : ++i) {
        set(i);
        Flow f = runStmt(c, body);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        // The loop stops once i reaches b, before the next step. So `for i := INT64_MAX - 1 to
        // INT64_MAX` ends without overflowing i.
        if (i == b)
            break;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Ctx &c) const
{
    // The first matching label in source order wins. Ordinal cases compare selector and labels as
    // ordinals. Other cases use variant equality, or Ge and Le for a range.
    if (ordinal) {
        Value sv = sel->eval(c);
        int64_t v = ordinalOf(sv);
        for (auto &b : branches)
            for (auto &l : b.labels) {
                int64_t lo = ordinalOf(l.lo);
                int64_t hi = l.hi.isEmpty() ? lo : ordinalOf(l.hi);
                if (v >= lo && v <= hi)
                    return runStmt(c, b.body);
            }
    } else {
        Value sv = sel->eval(c);
        for (auto &b : branches)
            for (auto &l : b.labels) {
                bool hit = l.hi.isEmpty() ? varCompare(c.e, Op::Eq, sv, l.lo)
                                          : (varCompare(c.e, Op::Ge, sv, l.lo)
                                             && varCompare(c.e, Op::Le, sv, l.hi));
                if (hit)
                    return runStmt(c, b.body);
            }
    }
    if (otherwise)
        return runStmt(c, otherwise);
    return Flow::Normal;
}

Flow TryFinally::exec(Ctx &c) const
{
    // On normal completion a non-Normal flow from the finally block (Exit, Break) overrides the
    // body's flow.
    Flow f;
    try {
        f = body->exec(c);
    } catch (TerminateSignal &) {
        // The request is honoured; the finally block runs and may itself be stopped by a new
        // terminate(). Termination wins over errors raised on the way out.
        c.e->terminateReq = false;
        try {
            fin->exec(c);
        } catch (ScriptException &) {
        } catch (TerminateSignal &) {
        }
        // A fresh TerminateSignal is thrown, so the termination goes on past this block even when
        // the finally block raised.
        throw TerminateSignal{};
    } catch (...) {
        // For any other exception the finally block runs, then the exception continues. If the
        // finally block throws, its exception replaces the first one.
        fin->exec(c);
        throw;
    }
    Flow g = fin->exec(c);
    return g != Flow::Normal ? g : f;
}

// An allocation failure of the runtime or of a container it uses is the script's EOutOfMemory.
static Flow handleOutOfMemory(const TryExcept &t, Ctx &c)
{
    // Carries the current source position when one is known, just like a script-raised error.
    ScriptException ex;
    ex.cls = QStringLiteral("EOutOfMemory");
    ex.msg = QStringLiteral("Out of memory");
    if (c.e->cur) {
        ex.pos = *c.e->cur;
        ex.hasPos = true;
    }
    return t.handle(c, ex);
}

Flow TryExcept::exec(Ctx &c) const
{
    try {
        return body->exec(c);
    } catch (ScriptException &ex) {
        // An error raised without a position takes the position where it was caught.
        if (!ex.hasPos && c.e->cur) {
            ex.pos = *c.e->cur;
            ex.hasPos = true;
        }
        return handle(c, ex);
    } catch (std::bad_alloc &) {
        return handleOutOfMemory(*this, c);
    } catch (std::length_error &) {
        return handleOutOfMemory(*this, c);
    }
}

Flow TryExcept::handle(Ctx &c, ScriptException &ex) const
{
    Value obj = c.e->materialize(ex);
    Object *o = obj.toObject();
    const Stmt *chosen = nullptr;
    int slot = -1;
    // The first handler in order whose class the exception object isA, or an untyped handler, is
    // chosen. So a broader class listed first shadows narrower ones after it.
    for (auto &h : handlers) {
        if (!h.cls || (o->scriptClass() && o->scriptClass()->isA(h.cls))) {
            chosen = h.body;
            slot = h.slot;
            break;
        }
    }
    if (!chosen)
        chosen = otherwise;
    // With no handler and no else part, a copy of the exception continues outward.
    if (!chosen)
        throw ex;
    // A handler of the form `on E: ...` receives the object in its local slot.
    if (slot >= 0)
        c.f->locals[slot] = obj;
    // The handling stack lets a bare `raise` find this exception. It is popped on both the normal
    // and the throwing path. A re-raise leaves by the throwing path, so the object is not freed
    // there.
    c.e->handling.push_back(&ex);
    Flow f;
    try {
        f = runStmt(c, chosen);
    } catch (...) {
        c.e->handling.pop_back();
        throw;
    }
    c.e->handling.pop_back();
    // The handled exception object dies with its handler, as in Object Pascal.
    if (o->scriptOwned())
        c.e->freeObject(obj);
    return f;
}

// A bare `raise` is only allowed inside a handler and rethrows a copy of the innermost exception
// being handled. Otherwise the raised value must be a live object. Its class name becomes the
// error class, and only an ExceptionObject supplies a message.
Flow RaiseStmt::exec(Ctx &c) const
{
    if (!e) {
        if (c.e->handling.empty())
            c.e->raise(QStringLiteral("EInvalidOp"),
                       QStringLiteral("Re-raising an exception only allowed in exception handler"));
        throw ScriptException(*c.e->handling.back());
    }
    Value v = e->eval(c);
    Object *o = c.e->live(v, QStringLiteral("raise"));
    auto *x = dynamic_cast<ExceptionObject *>(o);
    ScriptException ex;
    ex.obj = v;
    ex.cls = o->className();
    ex.msg = x ? x->message : QString();
    if (c.e->cur) {
        ex.pos = *c.e->cur;
        ex.hasPos = true;
    }
    throw ex;
}

} // namespace script

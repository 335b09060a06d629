/*
 * Executable tree nodes. Expressions implement eval plus typed evalInt, evalFloat and evalBool
 * paths, so arithmetic and comparisons on known types skip building a Value. Writable expressions
 * either return a slot pointer from ref, with a Keep holding any container alive until the write
 * is done, or override assign. Statements return a Flow that blocks and loops pass outward or
 * consume. runStmt records each statement's position in the engine before it runs.
 */
#pragma once

// The executable tree. Every node is created by the compiler with its static type resolved,
// so variables are slots and members are indexes: nothing is looked up by name at run time
// except late-bound members.

#include "engineimpl.h"

namespace script {

// Sets c.e->cur before exec so anything raised inside the statement reports this position. The
// beforeStmt hook runs only while the engine's slow flag is set, so the normal path costs a single
// branch. Block, IfStmt and WhileStmt run their children through here; RepeatStmt calls its body's
// exec directly and calls the hook itself.
inline Flow runStmt(Ctx &c, const Stmt *s)
{
    c.e->cur = &s->pos;
    if (c.e->slow)
        c.e->beforeStmt(s->pos);
    return s->exec(c);
}

[[noreturn]] void overflow();
Value makeOrdinal(const Type *t, int64_t v);
int64_t ordinalOf(const Value &v);
QString ordinalName(const Type *t, int64_t v);

// ---------------------------------------------------------------- values and variables

struct ConstExpr final : Expr
{
    // Holds the compiler's folded value; each typed eval reads the matching field directly when
    // the tag agrees and converts otherwise.
    Value v;
    Value eval(Ctx &) const override { return v; }
    int64_t evalInt(Ctx &) const override { return v.t == VType::Int ? v.i : v.toInt(); }
    double evalFloat(Ctx &) const override { return v.t == VType::Float ? v.d : v.toFloat(); }
    bool evalBool(Ctx &) const override { return v.t == VType::Bool ? v.b : v.toBool(); }
    bool isConst() const override { return true; }
};

struct LocalVar final : Expr
{
    int slot = 0;
    bool byRef = false;
    // For a by-reference slot the local holds a Value whose r points at the caller's variable, so
    // reads and writes go straight through to that variable.
    Value *slotp(Ctx &c) const
    {
        Value *p = &c.f->locals[slot];
        return byRef ? p->r : p;
    }
    Value eval(Ctx &c) const override { return *slotp(c); }
    int64_t evalInt(Ctx &c) const override
    {
        Value *p = slotp(c);
        return p->t == VType::Int ? p->i : p->toInt();
    }
    double evalFloat(Ctx &c) const override
    {
        Value *p = slotp(c);
        return p->t == VType::Float ? p->d : p->toFloat();
    }
    bool evalBool(Ctx &c) const override
    {
        Value *p = slotp(c);
        return p->t == VType::Bool ? p->b : p->toBool();
    }
    // The slot lives in the frame for the whole statement, so nothing needs holding in the Keep
    // and Assign writes in place.
    Value *ref(Ctx &c, Keep &) const override { return slotp(c); }
    bool isLValue() const override { return true; }
};

struct OuterVar : Expr
{
    int hops = 1;
    int slot = 0;
    bool byRef = false;
    // Walks the static chain hops times from the current frame. With hops 2 the slot is read from
    // c.f->outer->outer. A by-reference slot is then followed like a local one.
    Value *slotp(Ctx &c) const
    {
        Frame *f = c.f;
        for (int i = 0; i < hops; ++i)
            f = f->outer;
        Value *p = &f->locals[slot];
        return byRef ? p->r : p;
    }
    Value eval(Ctx &c) const override { return *slotp(c); }
    int64_t evalInt(Ctx &c) const override { return slotp(c)->toInt(); }
    Value *ref(Ctx &c, Keep &) const override { return slotp(c); }
    bool isLValue() const override { return true; }
};

struct GlobalVar final : Expr
{
    int idx = 0;
    // idx indexes the program's globals vector directly; the compiler has already resolved the
    // name to this index.
    Value *slotp(Ctx &c) const { return &c.e->prog->globals[size_t(idx)]; }
    Value eval(Ctx &c) const override { return *slotp(c); }
    int64_t evalInt(Ctx &c) const override
    {
        Value *p = slotp(c);
        return p->t == VType::Int ? p->i : p->toInt();
    }
    double evalFloat(Ctx &c) const override { return slotp(c)->toFloat(); }
    bool evalBool(Ctx &c) const override { return slotp(c)->toBool(); }
    Value *ref(Ctx &c, Keep &) const override { return slotp(c); }
    bool isLValue() const override { return true; }
};

struct SelfExpr : Expr
{
    Value eval(Ctx &c) const override
    {
        // A frame without a Self yields nil rather than raising.
        Cell *s = c.f->self;
        if (!s)
            return Value::nil();
        // The count is raised before wrapping so the returned Value owns its own reference to the
        // cell.
        s->refs++;
        return Value::fromBox(VType::Object, s);
    }
};

// A field of Self, reached implicitly inside a method.
struct SelfField : Expr
{
    int idx = 0;
    // The cell can still exist after its object is freed, with obj set to null. Any read or write
    // through a freed Self therefore raises EAccessViolation instead of touching the fields.
    Value *slotp(Ctx &c) const
    {
        Cell *s = c.f->self;
        if (!s || !s->obj)
            c.e->raise(QStringLiteral("EAccessViolation"),
                       QStringLiteral("Access to a freed object"));
        return &s->obj->fields[size_t(idx)];
    }
    Value eval(Ctx &c) const override { return *slotp(c); }
    int64_t evalInt(Ctx &c) const override { return slotp(c)->toInt(); }
    void assign(Ctx &c, const Value &v) const override { *slotp(c) = v; }
    bool isLValue() const override { return true; }
};

struct ObjField : Expr
{
    Expr *obj = nullptr;
    int idx = 0;
    QString name;
    // The evaluated object is stored in the caller's hold so it stays alive while the returned
    // field pointer is used. live checks the value and uses name when it raises. The pointer is
    // valid only while hold lives, which is why eval copies the field before h goes out of scope.
    Value *slotp(Ctx &c, Value &hold) const
    {
        hold = obj->eval(c);
        Object *o = c.e->live(hold, name);
        return &o->fields[size_t(idx)];
    }
    Value eval(Ctx &c) const override
    {
        Value h;
        return *slotp(c, h);
    }
    void assign(Ctx &c, const Value &v) const override
    {
        Value h;
        *slotp(c, h) = v;
    }
    bool isLValue() const override { return true; }
};

struct RecField : Expr
{
    Expr *rec = nullptr;
    int idx = 0;
    Value eval(Ctx &c) const override
    {
        Value r = rec->eval(c);
        if (r.t != VType::Record || !r.p)
            c.e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Record expected"));
        return static_cast<RecordBox *>(r.p)->fields[size_t(idx)];
    }
    // Prefers a pointer to the record variable itself, so a field write changes that variable.
    // When the base is not addressable, it is evaluated into tmp. k.hold keeps the record box
    // alive after tmp is destroyed on return, so the returned field pointer does not dangle.
    Value *ref(Ctx &c, Keep &k) const override
    {
        Value tmp;
        Value *r = rec->ref(c, k);
        if (!r) {
            tmp = rec->eval(c);
            r = &tmp;
        }
        if (r->t != VType::Record || !r->p)
            c.e->raise(QStringLiteral("EInvalidOp"), QStringLiteral("Record expected"));
        k.hold(r->p);
        return &static_cast<RecordBox *>(r->p)->fields[size_t(idx)];
    }
    // A field is writable only when its record expression is writable.
    bool isLValue() const override { return rec->isLValue(); }
};

[[noreturn]] void indexError(EngineImpl *e, int64_t i);

struct ArrayIndex : Expr
{
    Expr *arr = nullptr;
    Expr *index = nullptr;
    static Value *element(Ctx &c, const Value &a, int64_t i)
    {
        // A non-array or null array reports the requested index, not a type error.
        if (a.t != VType::Array || !a.p)
            indexError(c.e, i);
        auto *b = static_cast<ArrayBox *>(a.p);
        // unsigned: no overflow for extreme bounds, and a negative offset is out of range
        uint64_t k = uint64_t(i) - uint64_t(b->low);
        if (k >= b->items.size())
            indexError(c.e, i);
        return &b->items[size_t(k)];
    }
    Value eval(Ctx &c) const override
    {
        Value a = arr->eval(c);
        return *element(c, a, index->evalInt(c));
    }
    int64_t evalInt(Ctx &c) const override
    {
        Keep k;
        // Reading through ref avoids copying the whole array Value just to fetch one integer.
        // Non-addressable arrays fall back to a full eval.
        if (Value *a = arr->ref(c, k)) {
            Value *el = element(c, *a, index->evalInt(c));
            return el->t == VType::Int ? el->i : el->toInt();
        }
        return eval(c).toInt();
    }
    Value *ref(Ctx &c, Keep &k) const override
    {
        Value tmp;
        Value *a = arr->ref(c, k);
        if (!a) {
            tmp = arr->eval(c);
            a = &tmp;
        }
        // The array expression is evaluated before the index, and the element is checked before
        // the box is held.
        int64_t i = index->evalInt(c);
        Value *el = element(c, *a, i);
        // The box is held in k so an array evaluated into tmp survives until the caller finishes
        // using the element pointer.
        k.hold(a->p);
        return el;
    }
    bool isLValue() const override { return true; }
};

struct StrIndex : Expr
{
    Expr *str = nullptr;
    Expr *index = nullptr;
    Value eval(Ctx &c) const override;
    void assign(Ctx &c, const Value &v) const override;
    bool isLValue() const override { return str->isLValue(); }
};

// Index on a Variant: a variant array element, a string character or a late-bound default member.
struct VarIndex : Expr
{
    Expr *base = nullptr;
    std::vector<Expr *> index;
    Value eval(Ctx &c) const override;
    void assign(Ctx &c, const Value &v) const override;
    bool isLValue() const override { return true; }
};

// ---------------------------------------------------------------- properties and members

struct PropExpr : Expr
{
    Expr *obj = nullptr; // nullptr: Self
    PropInfo *prop = nullptr;
    std::vector<Expr *> index;
    Value eval(Ctx &c) const override;
    void assign(Ctx &c, const Value &v) const override;
    bool isLValue() const override { return true; }
};

// Late-bound member: Dispatch objects by name, or objects whose class is known only at run time.
struct DynMember : Expr
{
    Expr *obj = nullptr;
    QString name;
    std::vector<Expr *> args;
    bool call = false; // written with parentheses
    Value eval(Ctx &c) const override;
    void assign(Ctx &c, const Value &v) const override;
    bool isLValue() const override { return true; }
};

// Assignment of a script handler to a host object's event.
struct EventExpr : Expr
{
    Expr *obj = nullptr;
    QString name;
    Value eval(Ctx &c) const override;
    void assign(Ctx &c, const Value &v) const override;
    bool isLValue() const override { return true; }
};

// ---------------------------------------------------------------- calls

struct CallScript final : Expr
{
    Routine *r = nullptr;
    std::vector<Expr *> args;
    int hops = -1; // static link: frames to walk up; -1 for top-level routines
    Value eval(Ctx &c) const override;
    int64_t evalInt(Ctx &c) const override
    {
        Value v = eval(c);
        return v.t == VType::Int ? v.i : v.toInt();
    }
};

struct CallHost : Expr
{
    Routine *r = nullptr;
    std::vector<Expr *> args;
    Value eval(Ctx &c) const override;
};

struct CallMethod : Expr
{
    Expr *obj = nullptr; // nullptr: Self
    Routine *r = nullptr;
    std::vector<Expr *> args;
    bool inherited = false; // no virtual dispatch
    Value eval(Ctx &c) const override;
};

struct CallCtor : Expr
{
    ClassInfo *cls = nullptr;
    Expr *classExpr = nullptr; // a class reference value, when not known statically
    Routine *r = nullptr;
    std::vector<Expr *> args;
    Value eval(Ctx &c) const override;
};

// Calls a procedure reference held in a variable.
struct CallProcRef : Expr
{
    Expr *proc = nullptr;
    std::vector<Expr *> args;
    Value eval(Ctx &c) const override;
};

struct AddrOf : Expr
{
    Routine *r = nullptr;
    Expr *self = nullptr;
    Value eval(Ctx &c) const override;
};

enum class Builtin {
    Length,
    High,
    Low,
    Ord,
    Chr,
    Succ,
    Pred,
    Assigned,
    Abs,
    Sqr,
    Min,
    Max,
    Copy,
    Inc,
    Dec,
    SetLength,
    Include,
    Exclude,
    Write,
    WriteLn,
    Free,
    ClassName,
    SizeOf,
    ExceptionMessage,
};

struct BuiltinCall : Expr
{
    Builtin id;
    std::vector<Expr *> args;
    Type *argType = nullptr;
    Value eval(Ctx &c) const override;
};

// ---------------------------------------------------------------- operators

enum class Op {
    Add,
    Sub,
    Mul,
    FDiv,
    IDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    In,
};

int64_t intOp(EngineImpl *e, Op op, int64_t a, int64_t b);
double floatOp(EngineImpl *e, Op op, double a, double b);
Value varOp(EngineImpl *e, Op op, const Value &a, const Value &b);
bool varCompare(EngineImpl *e, Op op, const Value &a, const Value &b);

// if constexpr compiles only one branch into each instantiation. Add, Sub and Mul use the
// compiler's checked builtins and call overflow() when the signed 64-bit result does not fit.
// Every other operator goes through intOp, which receives the engine.
template<Op op>
inline int64_t intApply(EngineImpl *e, int64_t a, int64_t b)
{
    int64_t res;
    if constexpr (op == Op::Add) {
        if (__builtin_add_overflow(a, b, &res))
            overflow();
        return res;
    } else if constexpr (op == Op::Sub) {
        if (__builtin_sub_overflow(a, b, &res))
            overflow();
        return res;
    } else if constexpr (op == Op::Mul) {
        if (__builtin_mul_overflow(a, b, &res))
            overflow();
        return res;
    } else {
        return intOp(e, op, a, b);
    }
}

template<Op op>
struct IntBin final : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    // The left operand is evaluated before the right, so side effects in calls happen in source
    // order.
    int64_t evalInt(Ctx &c) const override
    {
        int64_t a = l->evalInt(c);
        int64_t b = r->evalInt(c);
        return intApply<op>(c.e, a, b);
    }
    Value eval(Ctx &c) const override { return Value(evalInt(c)); }
    double evalFloat(Ctx &c) const override { return double(evalInt(c)); }
};

// A variable and a constant (i mod 7, N - 1): read in place, without calls for the operands.
template<Op op, class Var>
struct IntBinVarConst final : Expr
{
    Var *l = nullptr;
    int64_t k = 0;
    int64_t evalInt(Ctx &c) const override
    {
        // The variable's slot is read in place, with no virtual call for either operand. A non-Int
        // value in the slot is converted through toInt.
        const Value *p = l->slotp(c);
        return intApply<op>(c.e, p->t == VType::Int ? p->i : p->toInt(), k);
    }
    Value eval(Ctx &c) const override { return Value(evalInt(c)); }
    double evalFloat(Ctx &c) const override { return double(evalInt(c)); }
};

struct FloatBin : Expr
{
    Op op;
    Expr *l = nullptr;
    Expr *r = nullptr;
    double evalFloat(Ctx &c) const override
    {
        return floatOp(c.e, op, l->evalFloat(c), r->evalFloat(c));
    }
    Value eval(Ctx &c) const override
    {
        double v = evalFloat(c);
        // When the node's static type is a date, the result is tagged as a date, so date
        // arithmetic stays a date.
        return type->k == TK::Date ? Value::date(v) : Value(v);
    }
};

struct VarBin : Expr
{
    Op op;
    Expr *l = nullptr;
    Expr *r = nullptr;
    Value eval(Ctx &c) const override { return varOp(c.e, op, l->eval(c), r->eval(c)); }
};

struct Concat : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    Value eval(Ctx &c) const override;
};

// Chosen by the compiler from the operand types. It selects which comparison evalBool performs.
enum class CmpKind { Int, Float, Str, Var, Obj, Set };

struct Compare : Expr
{
    Op op;
    CmpKind kind;
    Expr *l = nullptr;
    Expr *r = nullptr;
    bool evalBool(Ctx &c) const override;
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

template<Op op>
inline bool intCmp(int64_t a, int64_t b)
{
    // Each instantiation compiles to a single comparison; any op other than the first five is
    // treated as Ge.
    if constexpr (op == Op::Eq)
        return a == b;
    else if constexpr (op == Op::Ne)
        return a != b;
    else if constexpr (op == Op::Lt)
        return a < b;
    else if constexpr (op == Op::Le)
        return a <= b;
    else if constexpr (op == Op::Gt)
        return a > b;
    else
        return a >= b;
}

template<Op op>
struct IntCompare final : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    bool evalBool(Ctx &c) const override
    {
        int64_t a = l->evalInt(c);
        int64_t b = r->evalInt(c);
        return intCmp<op>(a, b);
    }
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

template<Op op, class Var>
struct IntCmpVarConst final : Expr
{
    Var *l = nullptr;
    int64_t k = 0;
    bool evalBool(Ctx &c) const override
    {
        const Value *p = l->slotp(c);
        return intCmp<op>(p->t == VType::Int ? p->i : p->toInt(), k);
    }
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

struct LogicAnd : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    // The right operand is not evaluated when the left already decides the result. LogicOr below
    // does the same when the left is true.
    bool evalBool(Ctx &c) const override { return l->evalBool(c) && r->evalBool(c); }
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

struct LogicOr : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    bool evalBool(Ctx &c) const override { return l->evalBool(c) || r->evalBool(c); }
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

struct LogicXor : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    // Both sides are always evaluated, because xor cannot short-circuit.
    bool evalBool(Ctx &c) const override { return l->evalBool(c) != r->evalBool(c); }
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

struct NotExpr : Expr
{
    Expr *e = nullptr;
    bool evalBool(Ctx &c) const override { return !e->evalBool(c); }
    // On integers "not" is a bitwise complement, for example not 5 gives -6, while evalBool is a
    // logical negation.
    int64_t evalInt(Ctx &c) const override { return ~e->evalInt(c); }
    Value eval(Ctx &c) const override;
};

struct NegExpr : Expr
{
    Expr *e = nullptr;
    int64_t evalInt(Ctx &c) const override
    {
        int64_t v = e->evalInt(c);
        // INT64_MIN has no positive counterpart in 64 bits, so negating it raises an overflow
        // instead of wrapping.
        if (v == INT64_MIN)
            overflow();
        return -v;
    }
    double evalFloat(Ctx &c) const override
    {
        // An integer-typed negation goes through evalInt so the INT64_MIN check still applies
        // before converting to double.
        return type->k == TK::Int ? double(evalInt(c)) : -e->evalFloat(c);
    }
    Value eval(Ctx &c) const override;
};

struct SetCtor : Expr
{
    // Each item is a single element, or a range lo..hi when the second pointer is set.
    std::vector<std::pair<Expr *, Expr *>> items; // (lo, hi or nullptr)
    Value eval(Ctx &c) const override;
};

struct ArrayCtor : Expr
{
    std::vector<Expr *> items;
    Value eval(Ctx &c) const override;
};

struct InSet : Expr
{
    Expr *l = nullptr;
    Expr *r = nullptr;
    bool evalBool(Ctx &c) const override;
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

struct SetBin : Expr
{
    Op op; // Add: union, Sub: difference, Mul: intersection
    Expr *l = nullptr;
    Expr *r = nullptr;
    Value eval(Ctx &c) const override;
};

struct IsExpr : Expr
{
    Expr *obj = nullptr;
    ClassInfo *cls = nullptr;
    bool evalBool(Ctx &c) const override;
    Value eval(Ctx &c) const override { return Value(evalBool(c)); }
};

// "as" and class typecasts: checked, nil passes.
struct ClassCast : Expr
{
    Expr *obj = nullptr;
    ClassInfo *cls = nullptr;
    Value eval(Ctx &c) const override;
};

struct Convert : Expr
{
    Expr *e = nullptr;
    // The full coerceValue path builds a Value of the node's type. The typed paths below skip it
    // unless the operand is a Variant, which needs a run-time conversion.
    Value eval(Ctx &c) const override { return coerceValue(c.e, e->eval(c), type); }
    int64_t evalInt(Ctx &c) const override
    {
        return e->type->k == TK::Variant ? eval(c).toInt() : e->evalInt(c);
    }
    double evalFloat(Ctx &c) const override
    {
        return e->type->k == TK::Variant ? eval(c).toFloat() : e->evalFloat(c);
    }
};

// Explicit value typecasts: Integer(x), Char(65), TColor(x), string(x), Boolean(0)...
struct ValueCast : Expr
{
    Expr *e = nullptr;
    Value eval(Ctx &c) const override;
};

struct CloneExpr : Expr
{
    Expr *e = nullptr;
    Value eval(Ctx &c) const override { return cloneAggregate(e->eval(c)); }
};

// ---------------------------------------------------------------- statements

struct EmptyStmt : Stmt
{
    Flow exec(Ctx &) const override { return Flow::Normal; }
};

struct ExprStmt final : Stmt
{
    Expr *e = nullptr;
    Flow exec(Ctx &c) const override
    {
        e->eval(c);
        return Flow::Normal;
    }
};

struct Assign final : Stmt
{
    Expr *lhs = nullptr;
    Expr *rhs = nullptr;
    Flow exec(Ctx &c) const override
    {
        // The right side is evaluated before the target pointer is taken, so a call on the right
        // side cannot leave a pointer obtained earlier dangling, for example by resizing the array
        // it points into. Targets without a ref pointer fall back to assign.
        Value v = rhs->eval(c);
        Keep k;
        if (Value *p = lhs->ref(c, k))
            *p = std::move(v);
        else
            lhs->assign(c, v);
        return Flow::Normal;
    }
};

template<class Var>
struct AssignIntVar final : Stmt
{
    Var *lhs = nullptr;
    Expr *rhs = nullptr;
    Flow exec(Ctx &c) const override
    {
        int64_t v = rhs->evalInt(c);
        Value *p = lhs->slotp(c);
        // When the slot already holds an Int, only the integer field is overwritten; any other
        // content is replaced by a whole new Value.
        if (p->t == VType::Int)
            p->i = v;
        else
            *p = Value(v);
        return Flow::Normal;
    }
};

using AssignLocalInt = AssignIntVar<LocalVar>;
using AssignGlobalInt = AssignIntVar<GlobalVar>;

// s := s + x on a string variable: appends in place when the string is not shared.
struct AppendStr : Stmt
{
    Expr *lhs = nullptr;
    // All parts are evaluated before anything is appended, so a part that reads the target sees
    // its old value.
    std::vector<Expr *> parts; // evaluated first, then appended in order
    Flow exec(Ctx &c) const override;
};

struct Block final : Stmt
{
    std::vector<Stmt *> stmts;
    Flow exec(Ctx &c) const override
    {
        for (const Stmt *s : stmts) {
            Flow f = runStmt(c, s);
            // Break and Exit, or any other non-Normal flow, stop the block and pass outward to the
            // nearest loop or routine.
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
};

struct IfStmt final : Stmt
{
    Expr *cond = nullptr;
    Stmt *then = nullptr;
    Stmt *otherwise = nullptr;
    Flow exec(Ctx &c) const override
    {
        if (cond->evalBool(c))
            return runStmt(c, then);
        if (otherwise)
            return runStmt(c, otherwise);
        return Flow::Normal;
    }
};

struct WhileStmt final : Stmt
{
    Expr *cond = nullptr;
    Stmt *body = nullptr;
    Flow exec(Ctx &c) const override
    {
        while (cond->evalBool(c)) {
            Flow f = runStmt(c, body);
            // Break ends only this loop and becomes Normal. Exit propagates outward. Any other
            // flow from the body simply continues with the next test.
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    }
};

struct RepeatStmt : Stmt
{
    Expr *cond = nullptr;
    Block *body = nullptr;
    Flow exec(Ctx &c) const override
    {
        for (;;) {
            // The body is run through exec, not runStmt, so the hook is called here with the
            // repeat statement's own position on every pass. The condition is tested after the
            // body, so the body runs at least once, and a true condition ends the loop.
            if (c.e->slow)
                c.e->beforeStmt(pos);
            Flow f = body->exec(c);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            if (cond->evalBool(c))
                break;
        }
        return Flow::Normal;
    }
};

struct ForStmt : Stmt
{
    Expr *var = nullptr;
    Expr *from = nullptr;
    Expr *to = nullptr;
    bool down = false;
    Stmt *body = nullptr;
    Flow exec(Ctx &c) const override;
};

struct CaseStmt : Stmt
{
    struct Label
    {
        Value lo;
        // Example: a label written 3..5 keeps 3 and 5, while a single label 7 keeps lo 7 and
        // leaves hi Empty.
        Value hi; // Empty: a single value
    };
    struct Branch
    {
        std::vector<Label> labels;
        Stmt *body = nullptr;
    };
    Expr *sel = nullptr;
    // Set by the compiler to tell ordinal selectors apart from others such as strings; exec uses
    // it to pick how labels are matched.
    bool ordinal = true;
    std::vector<Branch> branches;
    // Runs when no branch label matches. When it is null, an unmatched selector does nothing.
    Stmt *otherwise = nullptr;
    Flow exec(Ctx &c) const override;
};

struct FlowStmt : Stmt
{
    Flow flow;
    // Returns the stored flow unchanged, leaving it to the enclosing loop or routine to act on it.
    Flow exec(Ctx &) const override { return flow; }
};

struct ExitStmt : Stmt
{
    Expr *value = nullptr;
    // The frame's result slot; it is only used when a value is given.
    int resultSlot = -1;
    Flow exec(Ctx &c) const override
    {
        // The result is stored before Exit is returned, so finally blocks that run during the
        // unwind already see it.
        if (value)
            c.f->locals[resultSlot] = value->eval(c);
        return Flow::Exit;
    }
};

struct TryFinally : Stmt
{
    Block *body = nullptr;
    Block *fin = nullptr;
    Flow exec(Ctx &c) const override;
};

struct TryExcept : Stmt
{
    struct Handler
    {
        // A null class catches any exception.
        ClassInfo *cls = nullptr; // nullptr: any
        // When it is not -1, the caught exception object is stored in this slot before the handler
        // body runs.
        int slot = -1;            // local slot of "E", or -1
        // Selects whether slot indexes the program's globals or the frame's locals.
        bool global = false;      // the slot is a global (main block)
        Stmt *body = nullptr;
    };
    Block *body = nullptr;
    std::vector<Handler> handlers;
    // Runs when no typed handler matches, or is the whole handler block when there is no on
    // clause.
    Stmt *otherwise = nullptr; // "else" part, or the bare handler block
    Flow exec(Ctx &c) const override;
    // Called with the caught exception. It picks a handler, binds the slot if any, and returns the
    // flow of the body that ran.
    Flow handle(Ctx &c, ScriptException &ex) const;
};

struct RaiseStmt : Stmt
{
    // With no expression, the statement re-raises the exception currently being handled.
    Expr *e = nullptr; // nullptr: re-raise
    Flow exec(Ctx &c) const override;
};

} // namespace script

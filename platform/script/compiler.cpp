/*
 * Compiles Object Pascal-style script source into a tree of statement and expression nodes owned
 * by a Program, using a recursive-descent parser that pulls tokens from a Lexer with one token of
 * lookahead. Names live in a stack of scopes searched from the innermost out, and a parallel stack
 * of FuncCtx entries tracks the routine being compiled: its static level, next local slot, class,
 * and counters for open loops and except blocks. Each expression is type-checked as it is parsed:
 * coerce inserts conversions, binary picks a specialised node for the operand kinds, and constant
 * operands are folded through evalConst at compile time. Units named in uses clauses are compiled
 * recursively by saving and restoring the lexer state, and host declarations are parsed by the
 * same code from one-line texts. Every error is thrown as a CompileFailure carrying a source
 * position.
 */
#include "compiler.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace script {

// Counts how deeply the recursive parse functions are nested on the Compiler, so nested source
// fails with a compile error once maxParseDepth is passed. A guard that has been fully constructed
// takes its count back in the destructor, both on normal return and while a failure unwinds.
struct DepthGuard
{
    Compiler *c;
    explicit DepthGuard(Compiler *cc)
        : c(cc)
    {
        // The counter is incremented before the comparison, so with maxParseDepth 3 the third
        // nested guard sees 3 and passes, and the fourth sees 4 > 3 and fails.
        if (++c->depth_ > c->e_->limits.maxParseDepth)
            c->fail(QStringLiteral("Nesting too deep"));
    }
    ~DepthGuard() { --c->depth_; }
};

// Lower-case words that expectIdent refuses as names and that tokText prints as keywords.
// isReserved matches against it by a linear scan. Exit, Break and Continue are not listed;
// parseStatement treats them as statements only while no symbol of that name is visible.
static const char *const reservedWords[] = {
        "and",         "array",      "as",    "begin",    "case",   "class",     "const",
        "constructor", "destructor", "div",   "do",       "downto", "else",      "end",
        "except",      "finally",    "for",   "function", "if",     "in",        "inherited",
        "is",          "mod",        "nil",   "not",      "of",     "or",        "procedure",
        "program",     "property",   "raise", "record",   "repeat", "set",       "shl",
        "shr",         "then",       "to",    "try",      "type",   "until",     "uses",
        "var",         "while",      "with",  "xor",      "unit",   "interface", "implementation",
        "out"};

// Starts with one scope and one FuncCtx. The scope is the global one that declareHost also writes
// into, and the FuncCtx stands for the main program, so funcs_.size() == 1 means "at top level"
// throughout this file.
Compiler::Compiler(EngineImpl *e, Program *p)
    : e_(e)
    , p_(p)
{
    scopes_.emplace_back();
    funcs_.emplace_back();
}

Compiler::~Compiler() = default;

// ---------------------------------------------------------------- tokens

void Compiler::next()
{
    // A token that peekTok already read becomes current before the lexer is asked again, so
    // looking ahead never drops a token.
    if (hasPeek_) {
        tok_ = peek_;
        hasPeek_ = false;
    } else {
        tok_ = lex_->next();
    }
}

// Keeps a single token of lookahead. Repeated calls return the same token until next() consumes
// it.
const Token &Compiler::peekTok()
{
    if (!hasPeek_) {
        peek_ = lex_->next();
        hasPeek_ = true;
    }
    return peek_;
}

bool Compiler::accept(const char *sym)
{
    if (tok_.is(sym)) {
        next();
        return true;
    }
    return false;
}

bool Compiler::acceptKw(const char *kw)
{
    if (tok_.kw(kw)) {
        next();
        return true;
    }
    return false;
}

// Describes a token for "X expected but Y found" messages. Reserved words appear quoted in lower
// case, other identifiers as identifier 'Name' in their source case, and literals only by kind.
QString Compiler::tokText(const Token &t) const
{
    switch (t.kind) {
    case Tok::End:
        return QStringLiteral("end of file");
    case Tok::Ident:
        return isReserved(t.lower) ? QStringLiteral("'%1'").arg(t.lower)
                                   : QStringLiteral("identifier '%1'").arg(t.text);
    case Tok::Int:
    case Tok::Float:
        return QStringLiteral("number");
    case Tok::Str:
        return QStringLiteral("string constant");
    case Tok::Sym:
        return QStringLiteral("'%1'").arg(t.text);
    }
    return {};
}

// Reports at the current token. Errors about something already consumed use failAt with a position
// saved before it was read.
void Compiler::fail(const QString &msg)
{
    throw CompileFailure{msg, tok_.pos};
}

void Compiler::failAt(const Pos &p, const QString &msg)
{
    throw CompileFailure{msg, p};
}

void Compiler::expected(const QString &what)
{
    // Builds the message from the current token, e.g. "';' expected but identifier 'x' found".
    fail(QStringLiteral("%1 expected but %2 found").arg(what, tokText(tok_)));
}

void Compiler::expect(const char *sym)
{
    if (!accept(sym))
        expected(QStringLiteral("'%1'").arg(QLatin1String(sym)));
}

void Compiler::expectKw(const char *kw)
{
    // The keyword is upper-cased for the message, so a missing then reads "'THEN' expected but ...
    // found".
    if (!acceptKw(kw))
        expected(QStringLiteral("'%1'").arg(QLatin1String(kw).toString().toUpper()));
}

bool Compiler::isReserved(const QString &lower) const
{
    for (const char *w : reservedWords)
        if (lower == QLatin1String(w))
            return true;
    return false;
}

// Returns the identifier in its source case, which declarations and messages keep; callers
// lower-case it themselves for lookups.
QString Compiler::expectIdent()
{
    if (tok_.kind != Tok::Ident || isReserved(tok_.lower))
        expected(QStringLiteral("Identifier"));
    QString s = tok_.text;
    next();
    return s;
}

// ---------------------------------------------------------------- symbols

void Compiler::declare(const QString &name, const Sym &s, const Pos &at)
{
    // Names are case-insensitive and stored in lower case. A host entry in the same scope may be
    // replaced by a script declaration, but a second script declaration of the same name in the
    // same scope fails. A name in an inner scope always shadows an outer one, because each scope
    // has its own map.
    QString l = name.toLower();
    auto &syms = scopes_.back().syms;
    auto it = syms.find(l);
    if (it != syms.end() && !it->host)
        failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(name));
    syms.insert(l, s);
}

void Compiler::declareHost(const QString &name, const Sym &s)
{
    // Host symbols go into the outermost scope with the host flag set, so a script may declare the
    // same name without an error. Registering the same name again replaces the earlier entry.
    Sym h = s;
    h.host = true;
    scopes_.front().syms.insert(name.toLower(), h);
}

// Searches from the innermost scope outwards and returns the first match. scopeIndex receives the
// depth where the name was found, 0 being the global scope; resolveIdent uses it to tell routine
// locals from globals.
const Compiler::Sym *Compiler::lookup(const QString &lower, int *scopeIndex) const
{
    for (int i = int(scopes_.size()) - 1; i >= 0; --i) {
        auto it = scopes_[size_t(i)].syms.find(lower);
        if (it != scopes_[size_t(i)].syms.end()) {
            if (scopeIndex)
                *scopeIndex = i;
            return &*it;
        }
    }
    return nullptr;
}

int Compiler::allocLocal(Type *t)
{
    // Slots are numbered per routine in allocation order, with parameters first. localTypes grows
    // in step with the slot number, so finishRoutine can build the initial value of slot i from
    // localTypes[i].
    FuncCtx &f = fn();
    f.localTypes.push_back(t);
    return f.nextSlot++;
}

int Compiler::allocGlobal(Type *t, const Value &init)
{
    // Globals get their value at compile time. The returned index is a position in
    // Program::globals and stays valid, because this file only appends to that vector.
    p_->globals.push_back(init);
    p_->globalTypes.push_back(t);
    return int(p_->globals.size()) - 1;
}

// Chooses how a variable is reached at run time: by global index, in the current frame, or by
// climbing hops static levels. Example: a variable declared in a level-1 routine and read in a
// routine nested at level 2 gives an OuterVar with hops 2 - 1 = 1.
Expr *Compiler::varExpr(const Sym &s, const Pos &at)
{
    // Variables cannot appear in constant expressions such as array bounds, defaults or case
    // labels, because evalConst evaluates with an empty Frame.
    if (constExpr_)
        failAt(at, QStringLiteral("Constant expression expected"));
    if (s.global) {
        auto *g = node<GlobalVar>(at, s.type);
        g->idx = s.slot;
        return g;
    }
    int cur = fn().level;
    if (s.level == cur) {
        auto *l = node<LocalVar>(at, s.type);
        l->slot = s.slot;
        l->byRef = s.byRef;
        return l;
    }
    auto *o = node<OuterVar>(at, s.type);
    o->hops = cur - s.level;
    o->slot = s.slot;
    o->byRef = s.byRef;
    return o;
}

// ---------------------------------------------------------------- types

Type *Compiler::mkType(TK k, const QString &name)
{
    // The Program owns every type, so the raw pointer stays valid as long as the Program does.
    // Each call makes a distinct Type, which matters because coerce takes its quickest path only
    // when both sides are the same pointer.
    auto t = std::make_unique<Type>();
    t->k = k;
    t->name = name;
    Type *raw = t.get();
    p_->types.push_back(std::move(t));
    return raw;
}

Type *Compiler::namedType(const QString &lower) const
{
    // Yields null both for unknown names and for names that are constants, variables or routines.
    const Sym *s = lookup(lower);
    if (s && s->kind == Sym::TypeSym)
        return s->type;
    return nullptr;
}

Type *Compiler::arrayOf(Type *elem)
{
    // Each call creates a fresh dynamic array type, so two declarations of array of Integer give
    // different Type objects; coerce still accepts one for the other because their element kinds
    // match.
    Type *t = mkType(TK::DynArray);
    t->elem = elem;
    return t;
}

// Values a variable of a static type holds once initialised (arrays and records included),
// saturated so that no product overflows.
static int64_t valueCount(const Type *t)
{
    // The 2^62 cap leaves room for the +1 and for the record sums without overflowing int64. For
    // array[1..10] of record a, b: Integer end, each element counts 1 + 1 + 1 = 3, so the array
    // counts 10 * 3 + 1 = 31, the extra one being the array itself.
    constexpr int64_t cap = int64_t(1) << 62;
    if (t->k == TK::Array) {
        int64_t n = t->hi - t->lo + 1, each = valueCount(t->elem), total;
        // The GCC/Clang builtin reports whether n * each overflowed; in that case, or when the
        // product passes the cap, the cap is returned, so the caller's limit test still fails.
        if (__builtin_mul_overflow(n, each, &total) || total > cap)
            return cap;
        return total + 1;
    }
    if (t->k == TK::Record) {
        int64_t total = 1;
        for (auto *ft : t->fieldTypes)
            total = std::min(cap, total + valueCount(ft));
        return total;
    }
    return 1;
}

// The initial value of a variable made while compiling: running out of the memory budget is
// a compile error at the declaration.
Value Compiler::initialAt(const Type *t, const Pos &at)
{
    // initialValue may throw a ScriptException while building the value. failAt turns it into a
    // CompileFailure at the declaration. Because failAt always throws, control never reaches the
    // end of the function without a return.
    try {
        return initialValue(t);
    } catch (ScriptException &ex) {
        failAt(at, ex.msg);
    }
}

QString Compiler::typeName(const Type *t) const
{
    return t ? t->displayName() : QStringLiteral("untyped");
}

// Parses a type expression and returns its Type. name is the name from a type section, or empty
// for anonymous types in var and parameter declarations. A new type takes the name, so messages
// and enum comparisons in coerce can use it.
Type *Compiler::parseType(const QString &name)
{
    DepthGuard g(this);
    Pos at = tok_.pos;
    // Each member becomes a constant of the new enum type in the current scope, with ordinals
    // counted from 0. So (Red, Green, Blue) declares Red = 0, Green = 1 and Blue = 2, with lo 0
    // and hi 2.
    if (tok_.is("(")) { // enumeration
        next();
        Type *t = mkType(TK::Enum, name);
        int n = 0;
        do {
            Pos ip = tok_.pos;
            QString m = expectIdent();
            t->enumNames << m;
            Sym s;
            s.kind = Sym::Const;
            s.type = t;
            s.cval = Value(int64_t(n++));
            declare(m, s, ip);
        } while (accept(","));
        expect(")");
        t->lo = 0;
        t->hi = n - 1;
        return t;
    }
    if (acceptKw("array")) {
        if (accept("[")) {
            std::vector<std::pair<int64_t, int64_t>> dims;
            do {
                Expr *lo = parseConstExpr();
                int64_t l, h;
                // A single bound that is an enum or Boolean stands for that type's whole range.
                // With a three-member enum, array[TColor] gets bounds 0..2. Any other single bound
                // fails.
                if (accept("..")) {
                    Expr *hi = parseConstExpr();
                    l = ordinalOf(evalConst(lo, at));
                    h = ordinalOf(evalConst(hi, at));
                } else if (lo->type->k == TK::Enum || lo->type->k == TK::Bool) {
                    l = lo->type->lo;
                    h = lo->type->hi;
                } else {
                    failAt(at, QStringLiteral("'..' expected"));
                }
                int64_t span;
                // h < l rejects reversed ranges. The subtraction check rejects bounds whose
                // distance does not fit in int64. The last test allows at most maxArrayLength
                // elements, since an array has span + 1 elements: with a limit of 100, 1..100
                // passes (span 99) and 0..100 fails.
                if (h < l || __builtin_sub_overflow(h, l, &span)
                    || span >= e_->limits.maxArrayLength)
                    failAt(at, QStringLiteral("Invalid array bounds"));
                dims.emplace_back(l, h);
            } while (accept(","));
            expect("]");
            expectKw("of");
            Type *elem = parseType();
            // Walking the bounds backwards nests the dimensions, so array[1..2, 1..3] of T becomes
            // array[1..2] of array[1..3] of T. The size is checked after each level, so the
            // product is tested while it grows.
            for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
                Type *t = mkType(TK::Array);
                t->lo = it->first;
                t->hi = it->second;
                t->elem = elem;
                elem = t;
                if (valueCount(t) > e_->limits.maxArrayLength)
                    failAt(at, QStringLiteral("Data type too large"));
            }
            // After the loop elem is the outermost array, and it alone receives the declared name.
            elem->name = name;
            return elem;
        }
        expectKw("of");
        // array of const is a dynamic array of Variant, so mixed values can be passed in one
        // parameter.
        if (acceptKw("const"))
            return arrayOf(e_->tVariant);
        Type *t = arrayOf(parseType());
        t->name = name;
        return t;
    }
    if (acceptKw("set")) {
        expectKw("of");
        Type *t = mkType(TK::Set, name);
        t->elem = parseType();
        return t;
    }
    if (acceptKw("record")) {
        Type *t = mkType(TK::Record, name);
        // Field groups are read until end. A group not followed by ';' also ends the loop, so a
        // ';' before end is optional.
        while (!tok_.kw("end")) {
            std::vector<QString> names;
            do
                names.push_back(expectIdent());
            while (accept(","));
            expect(":");
            Type *ft = parseType();
            for (auto &n : names) {
                // Checks each new name against the fields gathered so far, including earlier names
                // in the same group, so a, a: Integer is rejected.
                if (t->fieldIndex(n) >= 0)
                    fail(QStringLiteral("Identifier redeclared: '%1'").arg(n));
                t->fieldNames.push_back(n);
                t->fieldTypes.push_back(ft);
            }
            if (!accept(";"))
                break;
        }
        // Checked before end is consumed, so the error points at the record's start and not past
        // it.
        if (valueCount(t) > e_->limits.maxArrayLength)
            failAt(at, QStringLiteral("Data type too large"));
        expectKw("end");
        return t;
    }
    if (acceptKw("class")) {
        if (tok_.is(";"))
            fail(QStringLiteral("Forward class declarations are not supported"));
        auto ci = std::make_unique<ClassInfo>();
        ClassInfo *cls = ci.get();
        cls->name = name;
        // The parent defaults to TObject when the engine knows that class, and a name in
        // parentheses replaces it.
        cls->parent = e_->findClass(QStringLiteral("TObject"));
        if (accept("(")) {
            Pos pp = tok_.pos;
            QString pn = expectIdent();
            Type *pt = namedType(pn.toLower());
            if (!pt || pt->k != TK::Class)
                failAt(pp, QStringLiteral("Class type expected"));
            cls->parent = pt->cls;
            expect(")");
        }
        // The parent's fields and vtable are copied, so inherited fields keep their indices and an
        // override can replace a vtable entry in place without changing the parent.
        if (cls->parent) {
            cls->fieldNames = cls->parent->fieldNames;
            cls->fieldTypes = cls->parent->fieldTypes;
            cls->vtable = cls->parent->vtable;
        }
        cls->type = mkType(TK::Class, name);
        cls->type->cls = cls;
        cls->refType = mkType(TK::ClassRef, name);
        cls->refType->cls = cls;
        // The ClassInfo is handed to the Program and the class name is declared before its body is
        // parsed, so fields and method signatures can name their own class. parseTypeSection
        // therefore skips declaring class types a second time, which would otherwise fail as a
        // redeclaration.
        p_->classes.push_back(std::move(ci));
        // the class is visible inside its own body
        Sym s;
        s.kind = Sym::TypeSym;
        s.type = cls->type;
        declare(name, s, at);
        if (!tok_.is(";")) // "class(Parent);" declares a class without members
            parseClassBody(cls);
        return cls->type;
    }
    // Procedural types are parsed for their signature, which is then dropped; every procedure or
    // method type maps to tProc.
    if (acceptKw("procedure") || acceptKw("function")) {
        if (tok_.is("("))
            parseParams();
        if (accept(":"))
            parseType();
        if (acceptKw("of"))
            expectKw("object");
        return e_->tProc;
    }
    if (tok_.kind == Tok::Ident && !isReserved(tok_.lower)) {
        QString n = tok_.lower;
        if (Type *t = namedType(n)) {
            next();
            // The length of string[N] is parsed and ignored; the type is the plain string type.
            if (t->k == TK::String && accept("[")) { // string[N]
                parseConstExpr();
                expect("]");
            }
            // Without a name the existing Type is returned as it is, so var x: Integer shares the
            // engine's tInt pointer.
            if (name.isEmpty())
                return t;
            // an alias with its own name (TColor = Integer) keeps the kind
            Type *alias = mkType(t->k, name);
            *alias = *t;
            // Copying the whole Type also copied the original name, so the alias name is set
            // again. The copy keeps the kind, bounds, enum names and class pointer, which lets
            // coerce accept values of the original type.
            alias->name = name;
            return alias;
        }
        const Sym *s = lookup(n);
        // A subrange of named constants such as Low..High keeps only the base type: the enum type
        // for enum constants, otherwise Integer. The bounds are not stored.
        if (s && s->kind == Sym::Const) { // subrange of constants: Low..High
            Expr *lo = parseConstExpr();
            expect("..");
            parseConstExpr();
            return lo->type->k == TK::Enum ? lo->type : e_->tInt;
        }
        fail(QStringLiteral("Undeclared identifier: '%1'").arg(tok_.text));
    }
    // A literal subrange also keeps only its base type: 'a'..'z' gives Char and 1..10 or -5..5
    // gives Integer.
    if (tok_.kind == Tok::Int || tok_.is("-") || tok_.kind == Tok::Str) {
        Expr *lo = parseConstExpr();
        expect("..");
        parseConstExpr();
        return lo->type->k == TK::Char || lo->type->k == TK::String ? e_->tChar : e_->tInt;
    }
    expected(QStringLiteral("Type"));
}

void Compiler::parseClassBody(ClassInfo *cls)
{
    // Visibility words are skipped and have no effect; every member is reachable from anywhere.
    for (;;) {
        if (acceptKw("private") || acceptKw("protected") || acceptKw("public")
            || acceptKw("published") || acceptKw("strict"))
            continue;
        if (tok_.kw("end"))
            break;
        if (tok_.kw("procedure") || tok_.kw("function") || tok_.kw("constructor")
            || tok_.kw("destructor") || tok_.kw("class")) {
            // A leading class is dropped, so class methods compile like instance methods.
            acceptKw("class");
            QString kind = tok_.lower;
            next();
            Pos at = tok_.pos;
            auto r = std::make_unique<Routine>();
            r->name = expectIdent();
            r->pos = at;
            r->ofClass = cls;
            r->isCtor = kind == QLatin1String("constructor");
            r->isDtor = kind == QLatin1String("destructor");
            r->params = parseParams();
            if (kind == QLatin1String("function")) {
                expect(":");
                r->result = parseType();
            }
            expect(";");
            bool isOverride = false;
            // Directives may follow in any number and order, each ended by ';'. Only override
            // changes how the vtable slot is chosen below.
            for (;;) {
                if (acceptKw("virtual") || acceptKw("dynamic") || acceptKw("abstract")
                    || acceptKw("overload") || acceptKw("reintroduce")) {
                    expect(";");
                } else if (acceptKw("override")) {
                    isOverride = true;
                    expect(";");
                } else {
                    break;
                }
            }
            QString l = r->name.toLower();
            // Only methods declared in this class are checked, so a method with the name of a
            // parent's method is allowed and either overrides or hides it.
            if (cls->methods.contains(l))
                failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(r->name));
            Routine *prev = cls->parent ? cls->parent->findMethod(l) : nullptr;
            // An override needs a parent method with a vtable slot, unless the parent method is a
            // host function or the new method is a destructor.
            if (isOverride && !r->isDtor && (!prev || prev->vslot < 0) && !(prev && prev->isHostFn))
                failAt(at, QStringLiteral("Method '%1' not found in base class").arg(r->name));
            // An override or destructor with a parent method that has a slot reuses that slot.
            // Every other method gets a new slot at the end, so a redeclaration without override
            // hides the parent method. Example: parent vtable [Create, Draw]; child Draw; override
            // reuses slot 1, while child Resize takes slot 2.
            if (prev && prev->vslot >= 0 && (isOverride || r->isDtor)) {
                r->vslot = prev->vslot;
                cls->vtable[size_t(r->vslot)] = r.get();
            } else {
                r->vslot = int(cls->vtable.size());
                cls->vtable.push_back(r.get());
            }
            cls->methods.insert(l, r.get());
            // The class owns the Routine; the methods map and the vtable hold raw pointers to it.
            cls->ownedRoutines.push_back(std::move(r));
            continue;
        }
        if (acceptKw("property")) {
            Pos at = tok_.pos;
            auto pi = std::make_unique<PropInfo>();
            pi->name = expectIdent();
            // Indexed properties list their index parameters like a routine's parameter list;
            // every index is passed by value without a default.
            if (accept("[")) {
                do {
                    std::vector<QString> names;
                    do
                        names.push_back(expectIdent());
                    while (accept(","));
                    expect(":");
                    Type *t = parseType();
                    for (auto &n : names)
                        pi->index.push_back(Param{n, t, PMode::Value, false, {}});
                } while (accept(";"));
                expect("]");
            }
            expect(":");
            pi->type = parseType();
            // An accessor name is looked up among fields first, then among methods including
            // inherited ones. A field sets readField or writeField, a method sets reader or
            // writer.
            auto accessor = [&](bool read) {
                Pos ap = tok_.pos;
                QString n = expectIdent().toLower();
                int f = cls->findField(n);
                if (f >= 0) {
                    (read ? pi->readField : pi->writeField) = f;
                    return;
                }
                Routine *m = cls->findMethod(n);
                if (!m)
                    failAt(ap, QStringLiteral("Undeclared identifier: '%1'").arg(n));
                (read ? pi->reader : pi->writer) = m;
            };
            // read and write may appear in either order, and either may be left out.
            for (;;) {
                if (acceptKw("read"))
                    accessor(true);
                else if (acceptKw("write"))
                    accessor(false);
                else
                    break;
            }
            expect(";");
            // A default property must be declared as "default;" after the property's own ';'.
            // indexExpr then uses it when an object of the class is indexed directly.
            if (acceptKw("default"))
                expect(";"), pi->isDefault = true;
            QString l = pi->name.toLower();
            // A property may not share its name with another property or with any field of the
            // class, inherited fields included.
            if (cls->props.contains(l) || cls->findField(l) >= 0)
                failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(pi->name));
            cls->props.insert(l, pi.get());
            cls->ownedProps.push_back(std::move(pi));
            continue;
        }
        // fields
        std::vector<std::pair<QString, Pos>> names;
        do {
            Pos at = tok_.pos;
            names.emplace_back(expectIdent(), at);
        } while (accept(","));
        expect(":");
        Type *t = parseType();
        for (auto &[n, at] : names) {
            // Field names are compared case-insensitively against every field, inherited ones
            // included, because the list was copied from the parent.
            for (size_t i = 0; i < cls->fieldNames.size(); ++i)
                if (cls->fieldNames[i].compare(n, Qt::CaseInsensitive) == 0)
                    failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(n));
            cls->fieldNames.push_back(n);
            cls->fieldTypes.push_back(t);
        }
        expect(";");
    }
    expectKw("end");
}

// ---------------------------------------------------------------- program structure

void Compiler::compileProgram(const QString &src, int unit)
{
    // A ScriptException thrown by run-time helpers during compilation is reported at the current
    // token. mainLocals then takes the slot count of the outermost FuncCtx, which covers locals
    // the main program allocates, such as with subjects and exception variables.
    try {
        compileUnit(src, unit, true);
    } catch (ScriptException &ex) {
        throw CompileFailure{ex.msg, tok_.pos};
    }
    p_->mainLocals = funcs_.front().nextSlot;
}

// Compiles one whole source text into the current symbol tables. The lexer, the current token and
// the peeked token are saved and restored around it, because parseUses calls this in the middle of
// another file's token stream.
void Compiler::compileUnit(const QString &src, int unit, bool isMain)
{
    DepthGuard g(this);
    auto savedLex = std::move(lex_);
    Token savedTok = tok_;
    Token savedPeek = peek_;
    bool savedHas = hasPeek_;
    lex_ = std::make_unique<Lexer>(src, unit);
    hasPeek_ = false;
    next();
    // program Name; and unit Name; headers are optional and the name is not checked.
    if (acceptKw("program") || acceptKw("unit")) {
        expectIdent();
        expect(";");
    }
    // interface is skipped here, and implementation is skipped in parseDeclarations, so both
    // sections feed the same global scope.
    acceptKw("interface");
    if (tok_.kw("uses"))
        parseUses();
    parseDeclarations(true);
    Stmt *body = nullptr;
    // A source may end with begin ... end., with a bare end., or, for a used unit only, with
    // nothing at all after its declarations.
    if (tok_.kw("begin")) {
        body = parseBlock();
        expect(".");
    } else if (acceptKw("end")) {
        expect(".");
    } else if (tok_.kind != Tok::End || isMain) {
        if (tok_.kind == Tok::End)
            expected(QStringLiteral("'BEGIN'"));
        expected(QStringLiteral("'BEGIN'"));
    }
    if (tok_.kind != Tok::End && isMain)
        fail(QStringLiteral("Text after the end of the program"));
    // The main body becomes the program's entry. A unit's body becomes an initialization entry
    // added once that unit has been compiled, so a used unit's entry comes before that of the unit
    // using it.
    if (isMain)
        p_->main = body;
    else if (body)
        p_->inits.push_back(UnitInfo{e_->units.value(unit), body, 0});
    lex_ = std::move(savedLex);
    tok_ = savedTok;
    peek_ = savedPeek;
    hasPeek_ = savedHas;
}

void Compiler::parseUses()
{
    // Each name is either a string literal, taken as a file name, or an identifier with .pas
    // appended, so uses Utils loads Utils.pas.
    next();
    do {
        Pos at = tok_.pos;
        QString name;
        if (tok_.kind == Tok::Str) {
            name = tok_.text;
            next();
        } else {
            name = expectIdent() + QStringLiteral(".pas");
        }
        QString key = name.toLower();
        // unitStack_ holds the lower-case names of the units being compiled. A name found there,
        // or equal to the file containing this clause, is a cycle. Example: a.pas uses b and b.pas
        // uses a; while b is compiled, a.pas is on the stack, so the clause in b fails.
        if (unitStack_.contains(key) || e_->units.value(at.unit).toLower() == key)
            failAt(at, QStringLiteral("Unit '%1' uses itself").arg(name));
        // A unit compiled before is not compiled again, so its declarations and initialization
        // appear once however many units use it.
        if (unitsDone_.contains(key))
            continue;
        std::optional<QString> text;
        const qint64 maxSize = e_->limits.maxUnitSize;
        // A host unit loader gets the first chance and its text must fit maxUnitSize. Without a
        // loader, or when it returns nothing, the file is read from disk relative to the directory
        // of the unit containing the clause, unless the name is absolute.
        if (e_->unitLoader)
            text = e_->unitLoader(name);
        if (text && text->size() > maxSize)
            failAt(at, QStringLiteral("Unit '%1' is too large").arg(name));
        if (!text) {
            QString base = e_->units.value(at.unit);
            QString path
                    = QFileInfo(name).isAbsolute() ? name : QFileInfo(base).dir().filePath(name);
            bool ok = false;
            QString why;
            QString t = readScriptFile(path, &ok, maxSize, &why);
            if (!ok && why == QLatin1String("not found"))
                failAt(at, QStringLiteral("Unit '%1' not found").arg(name));
            if (!ok)
                failAt(at, QStringLiteral("Unit '%1' cannot be read: %2").arg(name, why));
            text = t;
        }
        // The unit gets its index in the engine's unit list before it is compiled, so positions
        // inside it name that unit.
        e_->units << name;
        int idx = int(e_->units.size()) - 1;
        unitStack_ << e_->units.value(at.unit).toLower();
        unitStack_ << key;
        compileUnit(*text, idx, false);
        // Both names pushed before the nested compile are popped, and the unit is marked done only
        // after it compiled without error.
        unitStack_.removeLast();
        unitStack_.removeLast();
        unitsDone_.insert(key);
    } while (accept(","));
    expect(";");
}

// Declaration sections may come in any order and repeat. implementation and uses are allowed only
// at top level; anything else ends the declarations.
void Compiler::parseDeclarations(bool topLevel)
{
    for (;;) {
        if (tok_.kw("const"))
            parseConstSection();
        else if (tok_.kw("type"))
            parseTypeSection();
        else if (tok_.kw("var"))
            parseVarSection(topLevel);
        else if (tok_.kw("procedure") || tok_.kw("function") || tok_.kw("constructor")
                 || tok_.kw("destructor"))
            parseRoutine(topLevel);
        else if (topLevel && acceptKw("implementation"))
            continue;
        else if (topLevel && tok_.kw("uses"))
            parseUses();
        else
            break;
    }
}

Expr *Compiler::parseConstExpr()
{
    // The flag is saved and restored, not just cleared, so a constant expression nested in
    // another, such as an array bound inside a typed constant, leaves the outer state intact.
    bool saved = constExpr_;
    constExpr_ = true;
    Expr *x = parseExpr();
    constExpr_ = saved;
    return x;
}

Value Compiler::evalConst(Expr *x, const Pos &at)
{
    // Evaluates the tree with an empty Frame, which works because varExpr refuses variables while
    // constExpr_ is set. Any ScriptException thrown during evaluation becomes a compile error at
    // the given position.
    try {
        Frame f;
        Ctx c{e_, &f};
        return x->eval(c);
    } catch (ScriptException &ex) {
        failAt(at, ex.msg);
    }
}

Type *Compiler::typeOfValue(const Value &v)
{
    // The fallback type for a constant made without an explicit type; values of any other kind are
    // typed Variant.
    switch (v.t) {
    case VType::Int:
        return e_->tInt;
    case VType::Float:
        return e_->tFloat;
    case VType::Bool:
        return e_->tBool;
    case VType::String:
        return e_->tString;
    case VType::Date:
        return e_->tDate;
    default:
        return e_->tVariant;
    }
}

void Compiler::parseConstSection()
{
    next();
    while (tok_.kind == Tok::Ident && !isReserved(tok_.lower)) {
        Pos at = tok_.pos;
        QString name = expectIdent();
        // A typed constant is an initialised global variable: its value is coerced and evaluated
        // now, stored as the global's initial value and listed by lower-case name in globalIndex.
        // Unlike an untyped constant it can be assigned to.
        if (accept(":")) { // typed constant: an initialised variable
            Type *t = parseType();
            expect("=");
            Expr *x = coerce(parseConstExpr(), t, at);
            Value v = coerceValue(e_, evalConst(x, at), t);
            Sym s;
            s.kind = Sym::Var;
            s.type = t;
            if (funcs_.size() == 1) {
                s.global = true;
                s.slot = allocGlobal(t, v);
                p_->globalIndex.insert(name.toLower(), s.slot);
            } else {
                fail(QStringLiteral("Typed constants are allowed only at the top level"));
            }
            declare(name, s, at);
        } else {
            // An untyped constant keeps the expression's type and value, and each use becomes a
            // ConstExpr.
            expect("=");
            Expr *x = parseConstExpr();
            Sym s;
            s.kind = Sym::Const;
            s.type = x->type;
            s.cval = evalConst(x, at);
            declare(name, s, at);
        }
        expect(";");
    }
}

void Compiler::parseTypeSection()
{
    next();
    while (tok_.kind == Tok::Ident && !isReserved(tok_.lower)) {
        Pos at = tok_.pos;
        QString name = expectIdent();
        expect("=");
        // An optional type after = (TFoo = type Integer) is accepted and ignored.
        acceptKw("type");
        Type *t = parseType(name);
        // Class types declared their own name inside parseType, so declaring it again here would
        // fail as a redeclaration.
        if (t->k != TK::Class) {
            Sym s;
            s.kind = Sym::TypeSym;
            s.type = t;
            declare(name, s, at);
        }
        expect(";");
    }
}

void Compiler::parseVarSection(bool topLevel)
{
    next();
    while (tok_.kind == Tok::Ident && !isReserved(tok_.lower)) {
        std::vector<std::pair<QString, Pos>> names;
        do {
            Pos at = tok_.pos;
            names.emplace_back(expectIdent(), at);
        } while (accept(","));
        expect(":");
        Pos typeAt = tok_.pos;
        Type *t = parseType();
        // The initial value is built once per declaration line, even for locals, so a type too
        // large for the budget fails at its position.
        Value init = initialAt(t, typeAt);
        // Initialisers are allowed only for globals; a local gets its initial value from
        // finishRoutine when the routine is finished.
        if (accept("=")) {
            Pos at = tok_.pos;
            if (!topLevel || funcs_.size() > 1)
                fail(QStringLiteral("Cannot initialize local variables"));
            Expr *x = coerce(parseConstExpr(), t, at);
            init = coerceValue(e_, evalConst(x, at), t);
        }
        for (auto &[n, at] : names) {
            Sym s;
            s.kind = Sym::Var;
            s.type = t;
            if (funcs_.size() == 1) {
                Value v;
                try {
                    // Each global receives its own copy of the initial value, so a, b: array[1..3]
                    // of Integer do not share storage. A copy that fails is reported at that
                    // variable's name.
                    v = cloneAggregate(init);
                } catch (ScriptException &ex) {
                    failAt(at, ex.msg);
                }
                s.slot = allocGlobal(t, std::move(v));
                s.global = true;
                p_->globalIndex.insert(n.toLower(), s.slot);
            } else {
                // A local takes the next slot of the current routine and records the routine's
                // level, which varExpr compares with the level of the code using it.
                s.slot = allocLocal(t);
                s.level = fn().level;
            }
            declare(n, s, at);
        }
        expect(";");
    }
}

std::vector<Param> Compiler::parseParams()
{
    std::vector<Param> ps;
    if (!accept("("))
        return ps;
    if (accept(")"))
        return ps;
    do {
        // Parameters are passed by value unless marked const, var or out; var and out make them
        // references in parseRoutineBody.
        PMode mode = PMode::Value;
        if (acceptKw("const"))
            mode = PMode::Const;
        else if (acceptKw("var"))
            mode = PMode::Var;
        else if (acceptKw("out"))
            mode = PMode::Out;
        std::vector<QString> names;
        do
            names.push_back(expectIdent());
        while (accept(","));
        // A parameter without a type is a Variant.
        Type *t = e_->tVariant;
        if (accept(":"))
            t = parseType();
        Value def;
        bool hasDef = false;
        // A default is coerced to the parameter type and evaluated now, so it must be a constant
        // expression.
        if (accept("=")) {
            Pos at = tok_.pos;
            Expr *x = coerce(parseConstExpr(), t, at);
            def = coerceValue(e_, evalConst(x, at), t);
            hasDef = true;
        }
        for (auto &n : names)
            ps.push_back(Param{n, t, mode, hasDef, def});
    } while (accept(";"));
    expect(")");
    // Once a parameter has a default, all later ones need one. For (a: Integer = 1; b: Integer)
    // this fails on b.
    bool seenDefault = false;
    for (auto &p : ps) {
        if (p.hasDefault)
            seenDefault = true;
        else if (seenDefault)
            fail(QStringLiteral("Default value required for '%1'").arg(p.name));
    }
    return ps;
}

void Compiler::parseRoutine(bool topLevel)
{
    QString kind = tok_.lower;
    next();
    Pos at = tok_.pos;
    QString name = expectIdent();
    // method implementation: TClass.Method
    if (accept(".")) {
        // Method bodies (TClass.Method) are allowed only at top level.
        if (!topLevel || funcs_.size() > 1)
            failAt(at, QStringLiteral("Method implementation inside a routine"));
        Type *ct = namedType(name.toLower());
        // Host classes cannot receive script method bodies, so they report the class name as
        // undeclared.
        if (!ct || ct->k != TK::Class || ct->cls->host)
            failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        Pos mp = tok_.pos;
        QString mname = expectIdent();
        Routine *r = ct->cls->methods.value(mname.toLower());
        if (!r)
            failAt(mp, QStringLiteral("Method '%1' not declared in class '%2'").arg(mname, name));
        if (r->defined)
            failAt(mp, QStringLiteral("Method '%1.%2' already defined").arg(name, mname));
        std::vector<Param> ps = parseParams();
        // A result type written in the implementation is parsed and ignored; the class declaration
        // decides it.
        if (tok_.is(":")) {
            next();
            parseType();
        }
        expect(";");
        // The implementation may omit the parameter list. If it gives one, the count must match
        // and the names are taken from it; types are not compared. Example: declared Move(X, Y:
        // Integer), implemented Move(DX, DY: Integer), so the body uses DX and DY.
        if (!ps.empty() || r->params.empty()) {
            if (ps.size() != r->params.size())
                failAt(mp,
                       QStringLiteral("Declaration of '%1' differs from previous declaration")
                               .arg(mname));
            for (size_t i = 0; i < ps.size(); ++i)
                r->params[i].name = ps[i].name;
        }
        parseRoutineBody(r, ct->cls);
        return;
    }
    std::vector<Param> ps = parseParams();
    Type *result = nullptr;
    if (kind == QLatin1String("function")) {
        if (accept(":"))
            result = parseType();
    }
    expect(";");
    // a forward-declared routine gets its body now
    Routine *r = nullptr;
    auto &syms = scopes_.back().syms;
    auto it = syms.find(name.toLower());
    // Only a forward routine in the same scope without a body yet is completed. Any other match
    // falls through to declare, which reports a redeclaration.
    if (it != syms.end() && it->kind == Sym::Func && it->r && it->r->isForward && !it->r->defined
        && !it->r->isHostFn) {
        r = it->r;
        // The body's header may repeat the parameters and result or leave them out; whatever is
        // given replaces the forward declaration.
        if (!ps.empty())
            r->params = ps;
        if (result)
            r->result = result;
    } else {
        if (kind == QLatin1String("function") && !result)
            failAt(at, QStringLiteral("Function needs a result type"));
        auto owned = std::make_unique<Routine>();
        r = owned.get();
        r->name = name;
        r->params = ps;
        r->result = result;
        r->pos = at;
        // The level is one more than the enclosing routine's, so nested routines get higher levels
        // and varExpr can count hops between levels.
        r->level = fn().level + 1;
        p_->routines.push_back(std::move(owned));
        Sym s;
        s.kind = Sym::Func;
        s.r = r;
        declare(name, s, at);
        // Top-level routines are also listed by lower-case name in the program's function table.
        if (funcs_.size() == 1)
            p_->functions.insert(name.toLower(), r);
    }
    if (acceptKw("forward")) {
        expect(";");
        r->isForward = true;
        return;
    }
    // overload; is accepted and ignored; a second routine of the same name still fails in declare.
    acceptKw("overload") && accept(";");
    parseRoutineBody(r, nullptr);
}

void Compiler::parseRoutineBody(Routine *r, ClassInfo *cls)
{
    FuncCtx fc;
    fc.r = r;
    fc.level = r->level;
    // A routine nested inside a method takes the method's class, so its code can use Self and the
    // class members.
    fc.cls = cls ? cls : (funcs_.size() > 1 ? fn().cls : nullptr);
    funcs_.push_back(fc);
    pushScope();
    // with subjects of the enclosing routine are hidden inside the nested body, because their
    // slots belong to the other routine's frame; they are restored afterwards.
    auto withsSaved = std::move(withs_);
    withs_.clear();
    r->hasVarParams = false;
    // Parameters take slots 0 to n-1 in order, so slot i is parameter i, which the bare form of
    // inherited relies on.
    for (auto &p : r->params) {
        Sym s;
        s.kind = Sym::Var;
        s.type = p.type;
        s.level = r->level;
        s.byRef = p.mode == PMode::Var || p.mode == PMode::Out;
        if (s.byRef)
            r->hasVarParams = true;
        s.slot = allocLocal(p.type);
        declare(p.name, s, r->pos);
    }
    // Result gets the next slot after the parameters. It is inserted directly instead of through
    // declare, so it replaces any same-named entry without an error.
    if (r->result) {
        Sym s;
        s.kind = Sym::Var;
        s.type = r->result;
        s.level = r->level;
        s.slot = allocLocal(r->result);
        r->resultSlot = s.slot;
        scopes_.back().syms.insert(QStringLiteral("result"), s);
    }
    parseDeclarations(false);
    if (!tok_.kw("begin"))
        expected(QStringLiteral("'BEGIN'"));
    r->body = parseBlock();
    expect(";");
    finishRoutine(r, fn());
    withs_ = std::move(withsSaved);
    popScope();
    funcs_.pop_back();
}

void Compiler::finishRoutine(Routine *r, FuncCtx &fc)
{
    // Only slots after the parameters get initial values, because parameters are filled from the
    // call's arguments. Example: two parameters, a result and one var give nLocals 4 and two
    // localInit entries.
    r->nLocals = fc.nextSlot;
    r->localTypes = fc.localTypes;
    r->localInit.clear();
    for (size_t i = r->params.size(); i < size_t(fc.nextSlot); ++i)
        r->localInit.push_back(initialAt(fc.localTypes[i], r->pos));
    r->defined = true;
}

// ---------------------------------------------------------------- statements

Block *Compiler::parseBlock()
{
    // Remembers the position of begin so the block points at its start, not at the first
    // statement.
    Pos at = tok_.pos;
    expectKw("begin");
    Block *b = parseStmtList({"end"});
    b->pos = at;
    expectKw("end");
    return b;
}

Block *Compiler::parseStmtList(std::initializer_list<const char *> terms)
{
    auto *b = node<Block>(tok_.pos);
    // The list ends when any of the given keywords comes, which is left for the caller. If the
    // file ends first, the message names the first keyword, e.g. "'END' expected".
    auto atEnd = [&] {
        for (const char *t : terms)
            if (tok_.kw(t))
                return true;
        return false;
    };
    for (;;) {
        if (atEnd())
            break;
        if (tok_.kind == Tok::End)
            expected(QStringLiteral("'%1'").arg(QString::fromLatin1(*terms.begin()).toUpper()));
        // Empty statements are allowed, so ;; and a ; right before the terminator are both
        // accepted.
        if (accept(";"))
            continue;
        b->stmts.push_back(parseStatement());
        if (atEnd())
            break;
        // Two statements without a ';' between them fail with "';' expected".
        if (!accept(";"))
            expected(QStringLiteral("';'"));
    }
    return b;
}

Stmt *Compiler::parseStatement()
{
    DepthGuard g(this);
    Pos at = tok_.pos;
    if (tok_.kind == Tok::Ident) {
        const QString &k = tok_.lower;
        if (k == QLatin1String("begin"))
            return parseBlock();
        if (k == QLatin1String("if"))
            return parseIf();
        if (k == QLatin1String("while"))
            return parseWhile();
        if (k == QLatin1String("repeat"))
            return parseRepeat();
        if (k == QLatin1String("for"))
            return parseFor();
        if (k == QLatin1String("case"))
            return parseCase();
        if (k == QLatin1String("try"))
            return parseTry();
        if (k == QLatin1String("with"))
            return parseWith();
        if (k == QLatin1String("raise"))
            return parseRaise();
        // exit, break and continue act as statements only when no symbol of that name is visible,
        // so a script variable named exit still works.
        if (k == QLatin1String("exit") && !lookup(k))
            return parseExit();
        if (k == QLatin1String("inherited"))
            return parseInherited();
        if ((k == QLatin1String("break") || k == QLatin1String("continue")) && !lookup(k)) {
            // The loop counter is per routine, so a break inside a nested routine does not count
            // as inside the caller's loop.
            if (fn().loops == 0)
                fail(QStringLiteral("BREAK or CONTINUE outside of loop"));
            auto *s = node<FlowStmt>(at);
            s->flow = k == QLatin1String("break") ? Flow::Break : Flow::Continue;
            next();
            return s;
        }
        // These keywords yield an empty statement without being consumed, so forms like if x then
        // else y leave the terminator to the caller.
        if (k == QLatin1String("end") || k == QLatin1String("until") || k == QLatin1String("except")
            || k == QLatin1String("finally") || k == QLatin1String("else"))
            return node<EmptyStmt>(at);
        // assignment to the function's own name sets its result
        if (peekTok().is(":=")) {
            // Routines are searched from the innermost outward, so a nested routine may assign to
            // an enclosing function's name. The name must resolve to that same routine; otherwise
            // the assignment goes through the normal path. The value is written to that routine's
            // Result slot.
            for (int i = int(funcs_.size()) - 1; i >= 1; --i) {
                Routine *r = funcs_[size_t(i)].r;
                if (r && r->result && r->name.compare(tok_.text, Qt::CaseInsensitive) == 0) {
                    int si = -1;
                    const Sym *s = lookup(tok_.lower, &si);
                    if (s && s->kind == Sym::Func && s->r == r) {
                        // Skips the function name and the ':='.
                        next();
                        next();
                        Sym rs;
                        rs.kind = Sym::Var;
                        rs.type = r->result;
                        rs.level = r->level;
                        rs.slot = r->resultSlot;
                        Expr *lhs = varExpr(rs, at);
                        return makeAssign(lhs, parseExpr(), at);
                    }
                }
            }
        }
    }
    if (tok_.is(";"))
        return node<EmptyStmt>(at);
    Expr *lhs = parseDesignator();
    // x += y and x -= y become x := x + y and x := x - y, with the same left-hand node used as the
    // left operand.
    if (tok_.is(":=") || tok_.is("+=") || tok_.is("-=")) {
        QString op = tok_.text;
        Pos ap = tok_.pos;
        next();
        // Checked after the operator is consumed, but reported at the start of the statement.
        if (!lhs->isLValue())
            failAt(at, QStringLiteral("Left side cannot be assigned to"));
        Expr *rhs = parseExpr();
        if (op != QLatin1String(":="))
            rhs = binary(op.left(1), lhs, rhs, ap);
        return makeAssign(lhs, rhs, at);
    }
    // Anything not followed by an assignment operator stands as a statement of its own, such as a
    // procedure or method call.
    auto *s = node<ExprStmt>(at);
    s->e = lhs;
    return s;
}

Stmt *Compiler::makeAssign(Expr *lhs, Expr *rhs, const Pos &at)
{
    // Assigning to an event is passed on unconverted, because the target is set by name at run
    // time.
    if (dynamic_cast<EventExpr *>(lhs)) {
        auto *a = node<Assign>(at);
        a->lhs = lhs;
        a->rhs = rhs;
        return a;
    }
    Expr *v = coerce(rhs, lhs->type, at);
    // When coerce returned the right-hand node unchanged, a clone is added, so assigning records
    // and static arrays copies the value instead of sharing it.
    if (lhs->type->isAggregateValue() && v == rhs) {
        auto *cl = node<CloneExpr>(at, v->type);
        cl->e = v;
        v = cl;
    }
    // Integer assignment to a local or global gets specialised nodes that skip the general Assign
    // path.
    if (lhs->type->k == TK::Int) {
        if (auto *lv = dynamic_cast<LocalVar *>(lhs)) {
            auto *a = node<AssignLocalInt>(at);
            a->lhs = lv;
            a->rhs = v;
            return a;
        }
        if (auto *gv = dynamic_cast<GlobalVar *>(lhs)) {
            auto *a = node<AssignGlobalInt>(at);
            a->lhs = gv;
            a->rhs = v;
            return a;
        }
    }
    if (lhs->type->k == TK::String) {
        // s := s + x + y appends in place
        std::vector<Expr *> parts;
        // Left-nested concatenation is flattened: s := s + a + b parses as Concat(Concat(s, a),
        // b), so parts become [a, b] and the leftmost operand is s. If that is the target itself,
        // the parts are appended in place.
        Expr *leftmost = rhs;
        while (auto *cc = dynamic_cast<Concat *>(leftmost)) {
            parts.insert(parts.begin(), cc->r);
            leftmost = cc->l;
        }
        auto same = [](Expr *x, Expr *y) {
            auto *la = dynamic_cast<LocalVar *>(x);
            auto *lb = dynamic_cast<LocalVar *>(y);
            // Two nodes are the same variable only when both are locals with equal slot and
            // by-reference mode, or both are globals with equal index; outer variables and fields
            // never take the append path.
            if (la && lb)
                return la->slot == lb->slot && la->byRef == lb->byRef;
            auto *ga = dynamic_cast<GlobalVar *>(x);
            auto *gb = dynamic_cast<GlobalVar *>(y);
            return ga && gb && ga->idx == gb->idx;
        };
        if (!parts.empty() && same(lhs, leftmost)) {
            auto *a = node<AppendStr>(at);
            a->lhs = lhs;
            a->parts = std::move(parts);
            return a;
        }
    }
    auto *a = node<Assign>(at);
    a->lhs = lhs;
    a->rhs = v;
    return a;
}

Stmt *Compiler::parseIf()
{
    auto *s = node<IfStmt>(tok_.pos);
    next();
    Pos cp = tok_.pos;
    // The condition must be Boolean, or a Variant, which coerce converts.
    s->cond = coerce(parseExpr(), e_->tBool, cp);
    expectKw("then");
    // The then branch is parsed in full before else is checked, so an else binds to the nearest
    // if.
    s->then = parseStatement();
    if (acceptKw("else"))
        s->otherwise = parseStatement();
    return s;
}

Stmt *Compiler::parseWhile()
{
    auto *s = node<WhileStmt>(tok_.pos);
    next();
    Pos cp = tok_.pos;
    s->cond = coerce(parseExpr(), e_->tBool, cp);
    expectKw("do");
    // The counter is raised only around the body, so a break in the condition is refused.
    fn().loops++;
    s->body = parseStatement();
    fn().loops--;
    return s;
}

Stmt *Compiler::parseRepeat()
{
    auto *s = node<RepeatStmt>(tok_.pos);
    next();
    fn().loops++;
    // The body runs up to until without begin/end, and the condition follows it.
    s->body = parseStmtList({"until"});
    fn().loops--;
    expectKw("until");
    Pos cp = tok_.pos;
    s->cond = coerce(parseExpr(), e_->tBool, cp);
    return s;
}

Stmt *Compiler::parseFor()
{
    auto *s = node<ForStmt>(tok_.pos);
    next();
    Pos vp = tok_.pos;
    s->var = parseDesignator();
    // The control variable must be assignable and ordinal, such as an Integer, enum, Char or
    // Boolean variable.
    if (!s->var->isLValue() || !s->var->type->isOrdinal())
        failAt(vp, QStringLiteral("For loop control variable must have ordinal type"));
    expect(":=");
    Pos fp = tok_.pos;
    s->from = coerce(parseExpr(), s->var->type, fp);
    if (acceptKw("downto"))
        s->down = true;
    else
        expectKw("to");
    Pos tp = tok_.pos;
    s->to = coerce(parseExpr(), s->var->type, tp);
    expectKw("do");
    fn().loops++;
    s->body = parseStatement();
    fn().loops--;
    // ordinal loops on characters and booleans go through their ordinals
    if (s->var->type->k == TK::Char || s->var->type->k == TK::Bool) {
        for (Expr **b : {&s->from, &s->to}) {
            auto *bc = node<BuiltinCall>((*b)->pos, e_->tInt);
            bc->id = Builtin::Ord;
            bc->args = {*b};
            *b = bc;
        }
    }
    return s;
}

Stmt *Compiler::parseCase()
{
    auto *s = node<CaseStmt>(tok_.pos);
    next();
    s->sel = parseExpr();
    TK k = s->sel->type->k;
    s->ordinal = s->sel->type->isOrdinal();
    // The selector may be ordinal, a string or a Variant; anything else fails.
    if (!s->ordinal && k != TK::String && k != TK::Variant)
        fail(QStringLiteral("Ordinal type required"));
    expectKw("of");
    while (!tok_.kw("else") && !tok_.kw("end")) {
        CaseStmt::Branch b;
        do {
            Pos lp = tok_.pos;
            CaseStmt::Label l;
            // Each label is evaluated now as a constant; a..b gives a range.
            l.lo = evalConst(parseConstExpr(), lp);
            if (accept(".."))
                l.hi = evalConst(parseConstExpr(), lp);
            // In an ordinal case, a string label must have exactly one character, so 'a' is
            // allowed and 'ab' fails.
            if (l.lo.t == VType::String && s->ordinal && l.lo.str().size() != 1)
                failAt(lp, QStringLiteral("Incompatible types"));
            // For a string selector every label must be a string value.
            if (!s->ordinal && k == TK::String && l.lo.t != VType::String)
                failAt(lp,
                       QStringLiteral("Incompatible types: 'String' and '%1'")
                               .arg(l.lo.typeName()));
            b.labels.push_back(l);
        } while (accept(","));
        expect(":");
        b.body = parseStatement();
        s->branches.push_back(std::move(b));
        // Branches are separated by ';'; the last one may omit it before else or end.
        if (!accept(";"))
            break;
    }
    if (acceptKw("else"))
        s->otherwise = parseStmtList({"end"});
    expectKw("end");
    return s;
}

Stmt *Compiler::parseTry()
{
    Pos at = tok_.pos;
    next();
    Block *body = parseStmtList({"except", "finally"});
    // try ... finally gives a TryFinally; otherwise except must follow.
    if (acceptKw("finally")) {
        auto *s = node<TryFinally>(at);
        s->body = body;
        s->fin = parseStmtList({"end"});
        expectKw("end");
        return s;
    }
    expectKw("except");
    auto *s = node<TryExcept>(at);
    s->body = body;
    // Raises the per-routine count while handlers are parsed, so parseRaise allows a bare raise
    // only inside an except block.
    fn().excepts++;
    if (tok_.kw("on")) {
        while (acceptKw("on")) {
            TryExcept::Handler h;
            Pos hp = tok_.pos;
            QString first = expectIdent();
            QString varName, clsName = first;
            // on E: EClass do binds E; on EClass do just filters by class.
            if (accept(":")) {
                varName = first;
                hp = tok_.pos;
                clsName = expectIdent();
            }
            Type *ct = namedType(clsName.toLower());
            if (!ct || ct->k != TK::Class)
                failAt(hp, QStringLiteral("Class type expected"));
            h.cls = ct->cls;
            expectKw("do");
            // The exception variable lives in its own scope around the handler body, in a new slot
            // of the current routine.
            pushScope();
            if (!varName.isEmpty()) {
                Sym vs;
                vs.kind = Sym::Var;
                vs.type = ct;
                vs.level = fn().level;
                vs.slot = allocLocal(ct);
                h.slot = vs.slot;
                scopes_.back().syms.insert(varName.toLower(), vs);
            }
            h.body = parseStatement();
            popScope();
            s->handlers.push_back(h);
            if (!accept(";"))
                break;
        }
        if (acceptKw("else"))
            s->otherwise = parseStmtList({"end"});
    } else {
        s->otherwise = parseStmtList({"end"});
    }
    fn().excepts--;
    expectKw("end");
    return s;
}

Stmt *Compiler::parseWith()
{
    Pos at = tok_.pos;
    next();
    auto *b = node<Block>(at);
    // Each subject is evaluated once into a fresh local and resolveIdent looks members up there,
    // innermost first. Example: with A, B do X finds B.X before A.X. The entries are dropped after
    // the body.
    size_t pushed = 0;
    do {
        Pos ep = tok_.pos;
        Expr *x = parseExpr();
        TK k = x->type->k;
        if (k != TK::Class && k != TK::Record)
            failAt(ep, QStringLiteral("Record or object type required"));
        int slot = allocLocal(x->type);
        Sym s;
        s.kind = Sym::Var;
        s.type = x->type;
        s.level = fn().level;
        s.slot = slot;
        auto *a = node<Assign>(ep);
        a->lhs = varExpr(s, ep);
        a->rhs = x; // the same record box: changes reach the original
        b->stmts.push_back(a);
        withs_.push_back(WithEntry{x->type, slot, fn().level});
        ++pushed;
    } while (accept(","));
    expectKw("do");
    b->stmts.push_back(parseStatement());
    withs_.resize(withs_.size() - pushed);
    return b;
}

Stmt *Compiler::parseRaise()
{
    auto *s = node<RaiseStmt>(tok_.pos);
    next();
    // raise followed directly by one of these tokens re-raises the current exception and is only
    // valid inside an except block.
    if (tok_.is(";") || tok_.kw("end") || tok_.kw("else") || tok_.kw("except") || tok_.kw("finally")
        || tok_.kw("until")) {
        if (fn().excepts == 0)
            fail(QStringLiteral("Re-raising an exception only allowed in exception handler"));
        return s;
    }
    Pos ep = tok_.pos;
    s->e = parseExpr();
    // The raised value must be an object or a Variant.
    if (s->e->type->k != TK::Class && s->e->type->k != TK::Variant)
        failAt(ep, QStringLiteral("Exception object expected"));
    return s;
}

Stmt *Compiler::parseExit()
{
    auto *s = node<ExitStmt>(tok_.pos);
    next();
    // Exit(value) stores the value in the result slot of the current routine before leaving.
    // Exit() and a bare Exit just leave.
    if (accept("(")) {
        if (!accept(")")) {
            Routine *r = fn().r;
            if (!r || !r->result)
                fail(QStringLiteral("Procedure cannot return a value"));
            Pos ep = tok_.pos;
            s->value = coerce(parseExpr(), r->result, ep);
            s->resultSlot = r->resultSlot;
            expect(")");
        }
    }
    return s;
}

Stmt *Compiler::parseInherited()
{
    Pos at = tok_.pos;
    next();
    FuncCtx &f = fn();
    // Only valid in code compiled with a class context, i.e. a method body or a routine nested
    // inside one.
    if (!f.cls || !f.r)
        failAt(at, QStringLiteral("'inherited' outside of a method"));
    ClassInfo *parent = f.cls->parent;
    QString name = f.r->name;
    bool explicitName = false;
    if (tok_.kind == Tok::Ident && !isReserved(tok_.lower)) {
        name = tok_.text;
        next();
        explicitName = true;
    }
    Routine *r = parent ? parent->findMethod(name.toLower()) : nullptr;
    if (!r) {
        // An explicit name not found in the parent fails, except Create and Destroy. A bare
        // inherited with no matching parent method, or an inherited Create or Destroy the parent
        // lacks, compiles to an empty statement.
        if (explicitName && !name.isEmpty()
            && name.compare(QLatin1String("create"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("destroy"), Qt::CaseInsensitive) != 0)
            failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        // Arguments of an inherited call that compiles to nothing are parsed and discarded.
        if (explicitName && tok_.is("(")) {
            next();
            while (!accept(")")) {
                parseExpr();
                accept(",");
            }
        }
        return node<EmptyStmt>(at);
    }
    auto *call = node<CallMethod>(at, r->result ? r->result : e_->tVoid);
    call->r = r;
    call->inherited = true;
    if (explicitName) {
        call->args = parseArgs(&r->params, r->name, at, tok_.is("("));
    } else {
        // bare "inherited": pass this method's own parameters on
        for (size_t i = 0; i < f.r->params.size() && i < r->params.size(); ++i) {
            Sym s;
            s.kind = Sym::Var;
            s.type = f.r->params[i].type;
            s.level = f.level;
            s.slot = int(i);
            s.byRef = f.r->params[i].mode == PMode::Var || f.r->params[i].mode == PMode::Out;
            call->args.push_back(varExpr(s, at));
        }
    }
    auto *st = node<ExprStmt>(at);
    st->e = call;
    return st;
}

// ---------------------------------------------------------------- expressions

Expr *Compiler::constant(const Value &v, Type *t, const Pos &at)
{
    // Without an explicit type the constant takes the type for its value kind from typeOfValue.
    auto *c = node<ConstExpr>(at, t ? t : typeOfValue(v));
    c->v = v;
    return c;
}

Expr *Compiler::parseExpr()
{
    // Relational operators bind loosest, then additive, then multiplicative, then factors; each
    // level is left-associative, so a < b = c parses as (a < b) = c.
    DepthGuard g(this);
    Expr *l = parseSimple();
    for (;;) {
        Pos at = tok_.pos;
        QString op;
        if (tok_.is("=") || tok_.is("<>") || tok_.is("<") || tok_.is(">") || tok_.is("<=")
            || tok_.is(">="))
            op = tok_.text;
        else if (tok_.kw("in"))
            op = QStringLiteral("in");
        else if (tok_.kw("is"))
            op = QStringLiteral("is");
        else
            return l;
        next();
        // is takes a class name instead of an expression and yields a Boolean test of the object's
        // class.
        if (op == QLatin1String("is")) {
            Pos tp = tok_.pos;
            Type *ct = namedType(expectIdent().toLower());
            if (!ct || ct->k != TK::Class)
                failAt(tp, QStringLiteral("Class type expected"));
            auto *x = node<IsExpr>(at, e_->tBool);
            x->obj = l;
            x->cls = ct->cls;
            l = x;
            continue;
        }
        l = binary(op, l, parseSimple(), at);
    }
}

Expr *Compiler::parseSimple()
{
    Expr *l = parseTerm();
    for (;;) {
        Pos at = tok_.pos;
        QString op;
        // or and xor sit at the additive level, so a = b or c parses as a = (b or c).
        if (tok_.is("+") || tok_.is("-"))
            op = tok_.text;
        else if (tok_.kw("or") || tok_.kw("xor"))
            op = tok_.lower;
        else
            return l;
        next();
        l = binary(op, l, parseTerm(), at);
    }
}

Expr *Compiler::parseTerm()
{
    Expr *l = parseFactor();
    for (;;) {
        Pos at = tok_.pos;
        QString op;
        if (tok_.is("*") || tok_.is("/"))
            op = tok_.text;
        else if (tok_.kw("div") || tok_.kw("mod") || tok_.kw("and") || tok_.kw("shl")
                 || tok_.kw("shr") || tok_.kw("as"))
            op = tok_.lower;
        else
            return l;
        next();
        // as takes a class name and gives a ClassCast at the multiplicative level, so x as TFoo
        // binds tighter than + and relational operators.
        if (op == QLatin1String("as")) {
            Pos tp = tok_.pos;
            Type *ct = namedType(expectIdent().toLower());
            if (!ct || ct->k != TK::Class)
                failAt(tp, QStringLiteral("Class type expected"));
            auto *x = node<ClassCast>(at, ct);
            x->obj = l;
            x->cls = ct->cls;
            l = x;
            continue;
        }
        l = binary(op, l, parseFactor(), at);
    }
}

Expr *Compiler::parseFactor()
{
    DepthGuard g(this);
    Pos at = tok_.pos;
    switch (tok_.kind) {
    case Tok::Int: {
        Value v(tok_.ival);
        next();
        return constant(v, e_->tInt, at);
    }
    case Tok::Float: {
        Value v(tok_.fval);
        next();
        return constant(v, e_->tFloat, at);
    }
    case Tok::Str: {
        Value v(tok_.text);
        // A one-character literal is typed Char, so 'a' fits Char variables; coerce still accepts
        // it where a string is expected.
        bool ch = tok_.text.size() == 1;
        next();
        return constant(v, ch ? e_->tChar : e_->tString, at);
    }
    case Tok::End:
        expected(QStringLiteral("Expression"));
    default:
        break;
    }
    if (accept("(")) {
        Expr *x = parseExpr();
        expect(")");
        // (expr).Member and (expr)[i]
        if (tok_.is(".") || tok_.is("[")) {
            Operand op;
            op.kind = Operand::Val;
            op.e = x;
            op.pos = at;
            while (tok_.is(".") || tok_.is("[")) {
                if (accept(".")) {
                    Pos mp = tok_.pos;
                    op = memberOf(op, expectIdent(), mp);
                } else {
                    Expr *b = finish(op, at);
                    op = Operand();
                    op.e = indexExpr(b, at);
                }
            }
            return finish(op, at);
        }
        return x;
    }
    if (accept("-") || (tok_.is("+") && (next(), false))) {
        Expr *x = parseFactor();
        if (auto *c = dynamic_cast<ConstExpr *>(x)) {
            // Negating an integer constant is folded, except INT64_MIN, whose negation does not
            // fit in int64; that case gets a NegExpr.
            if (c->v.t == VType::Int && c->v.i != INT64_MIN)
                return constant(Value(-c->v.i), x->type, at);
            if (c->v.t == VType::Float)
                return constant(Value(-c->v.d), x->type, at);
        }
        TK k = x->type->k;
        if (k != TK::Int && k != TK::Float && k != TK::Variant && k != TK::Date)
            failAt(at, QStringLiteral("Operator not applicable to this operand type"));
        // Negating a Date gives a Float.
        auto *n = node<NegExpr>(at, k == TK::Date ? e_->tFloat : x->type);
        n->e = x;
        return n;
    }
    if (tok_.is("+")) {
        next();
        return parseFactor();
    }
    if (acceptKw("not")) {
        Expr *x = parseFactor();
        TK k = x->type->k;
        if (k != TK::Bool && k != TK::Int && k != TK::Variant)
            failAt(at, QStringLiteral("Operator not applicable to this operand type"));
        auto *n = node<NotExpr>(at, x->type);
        n->e = x;
        // not of a constant is folded at once; not on an Integer operand keeps the Integer type.
        if (x->isConst())
            return constant(evalConst(n, at), x->type, at);
        return n;
    }
    if (acceptKw("nil"))
        return constant(Value::nil(), e_->tNil, at);
    if (accept("@")) {
        Pos rp = tok_.pos;
        Operand op = parseIdentOperand();
        while (accept(".")) {
            Pos mp = tok_.pos;
            op = memberOf(op, expectIdent(), mp);
        }
        // @Routine gives a routine reference; only top-level script routines qualify, because a
        // nested routine needs its enclosing frame.
        if (op.kind == Operand::Func && !op.r->isHostFn) {
            if (op.r->level > 1)
                failAt(rp, QStringLiteral("Nested routines cannot be event handlers"));
            auto *a = node<AddrOf>(at, e_->tProc);
            a->r = op.r;
            return a;
        }
        if (op.kind == Operand::Method && !op.r->isHostFn) {
            auto *a = node<AddrOf>(at, e_->tProc);
            a->r = op.r;
            // @Method without an object binds Self of the current method.
            a->self = op.obj ? op.obj : node<SelfExpr>(at, e_->tVariant);
            return a;
        }
        failAt(rp, QStringLiteral("Procedure expected"));
    }
    if (tok_.is("[")) {
        next();
        auto *s = node<SetCtor>(at, nullptr);
        Type *elem = nullptr;
        if (!accept("]")) {
            do {
                Expr *lo = parseExpr();
                Expr *hi = nullptr;
                if (accept(".."))
                    hi = parseExpr();
                // The element type is taken from the first item; an empty [] is a set of Integer.
                // Each constructor gets a fresh Set type, and coerce turns it into an array
                // constructor when the target is a dynamic array or Variant.
                if (!elem)
                    elem = lo->type;
                s->items.emplace_back(lo, hi);
            } while (accept(","));
            expect("]");
        }
        Type *t = mkType(TK::Set);
        t->elem = elem ? elem : e_->tInt;
        s->type = t;
        return s;
    }
    if (tok_.kw("inherited")) {
        Stmt *st = parseInherited();
        // inherited used as an expression must compile to a call; an empty result fails.
        if (auto *es = dynamic_cast<ExprStmt *>(st))
            return es->e;
        failAt(at, QStringLiteral("Expression expected"));
    }
    if (tok_.kind == Tok::Ident && !isReserved(tok_.lower))
        return parseDesignator();
    expected(QStringLiteral("Expression"));
}

Expr *Compiler::parseDesignator()
{
    Pos at = tok_.pos;
    if (tok_.kind != Tok::Ident || isReserved(tok_.lower)) {
        // A statement starting with '(' goes through parseFactor, so (obj as TFoo).Run works as a
        // statement.
        if (tok_.is("(")) // (expr).Member as a statement
            return parseFactor();
        expected(QStringLiteral("Identifier"));
    }
    Operand op = parseIdentOperand();
    for (;;) {
        // A '(' after something callable is a call or typecast. After a plain value that is not a
        // procedure reference it ends the designator.
        if (tok_.is("(")
            && (op.kind == Operand::Func || op.kind == Operand::Method || op.kind == Operand::Ctor
                || op.kind == Operand::BuiltinFn || op.kind == Operand::TypeRef
                || (op.kind == Operand::Val && op.e->type->k == TK::Proc))) {
            // A type name applied like a function is a typecast: to a class it becomes a
            // ClassCast, otherwise a ValueCast that is folded when its operand is constant.
            if (op.kind == Operand::TypeRef) { // typecast
                Type *t = op.t;
                next();
                Expr *x = parseExpr();
                expect(")");
                Operand nop;
                if (t->k == TK::Class) {
                    auto *cc = node<ClassCast>(op.pos, t);
                    cc->obj = x;
                    cc->cls = t->cls;
                    nop.e = cc;
                } else {
                    auto *vc = node<ValueCast>(op.pos, t);
                    vc->e = x;
                    nop.e = vc;
                    if (x->isConst())
                        nop.e = constant(coerceValue(e_, evalConst(vc, op.pos), t), t, op.pos);
                }
                op = nop;
                continue;
            }
            Expr *x = callOperand(op, op.pos, true);
            op = Operand();
            op.e = x;
            op.pos = at;
            continue;
        }
        if (tok_.is(".")) {
            next();
            Pos mp = tok_.pos;
            QString name = expectIdent();
            op = memberOf(op, name, mp);
            continue;
        }
        if (tok_.is("[")) {
            // Square brackets after a late-bound member read on a Variant object become that
            // member's index arguments instead of indexing the result.
            if (op.kind == Operand::Val && dynamic_cast<DynMember *>(op.e)
                && !static_cast<DynMember *>(op.e)->call
                && static_cast<DynMember *>(op.e)->args.empty()) {
                // V.Items[i] on a late-bound object: an indexed member
                auto *dm = static_cast<DynMember *>(op.e);
                next();
                do
                    dm->args.push_back(parseExpr());
                while (accept(","));
                expect("]");
                continue;
            }
            Expr *b = finish(op, at);
            op = Operand();
            op.e = indexExpr(b, at);
            op.pos = at;
            continue;
        }
        // A pointer dereference ^ is accepted and has no effect.
        if (tok_.is("^")) {
            next();
            continue;
        }
        break;
    }
    return finish(op, at);
}

Expr *Compiler::indexExpr(Expr *base, const Pos &at)
{
    expect("[");
    std::vector<Expr *> idx;
    do {
        idx.push_back(parseExpr());
    } while (accept(","));
    expect("]");
    Expr *cur = base;
    TK k = cur->type->k;
    // A Variant base takes all indexes in one VarIndex node.
    if (k == TK::Variant) {
        auto *v = node<VarIndex>(at, e_->tVariant);
        v->base = cur;
        v->index = idx;
        return v;
    }
    // Indexing an object uses its class's default property, and the number of indexes must match
    // that property's index parameters.
    if (k == TK::Class) {
        PropInfo *pi = cur->type->cls->defaultProp();
        if (!pi)
            failAt(at, QStringLiteral("Class '%1' has no default property").arg(cur->type->name));
        auto *pe = node<PropExpr>(at, pi->type);
        pe->obj = cur;
        pe->prop = pi;
        if (idx.size() != pi->index.size())
            failAt(at, QStringLiteral("Wrong number of indexes"));
        for (size_t i = 0; i < idx.size(); ++i)
            pe->index.push_back(coerce(idx[i], pi->index[i].type, at));
        return pe;
    }
    // Otherwise each index applies to one level, so a[1, 2] on an array of arrays equals a[1][2].
    // A string or Char base gives a character.
    for (Expr *ix : idx) {
        k = cur->type->k;
        if (k == TK::String || k == TK::Char) {
            auto *s = node<StrIndex>(at, e_->tChar);
            s->str = cur;
            s->index = coerce(ix, e_->tInt, at);
            cur = s;
        } else if (k == TK::Array || k == TK::DynArray) {
            auto *a = node<ArrayIndex>(at, cur->type->elem);
            a->arr = cur;
            // Enum, Char and Boolean indexes are checked against their own type, then turned into
            // their ordinal, so arr[Green] reads element 1 of an array indexed by a three-member
            // enum.
            Type *it = ix->type->k == TK::Enum || ix->type->k == TK::Char || ix->type->k == TK::Bool
                               ? ix->type
                               : e_->tInt;
            a->index = coerce(ix, it, at);
            if (it != e_->tInt) {
                auto *o = node<BuiltinCall>(at, e_->tInt);
                o->id = Builtin::Ord;
                o->args = {a->index};
                a->index = o;
            }
            cur = a;
        } else if (k == TK::Variant) {
            auto *v = node<VarIndex>(at, e_->tVariant);
            v->base = cur;
            v->index = {ix};
            cur = v;
        } else {
            failAt(at, QStringLiteral("Array type required"));
        }
    }
    return cur;
}

// Built-in routine names, looked up only after every script and host symbol, so a declaration of
// the same name shadows them. FreeAndNil maps to the same id as Free.
static const struct
{
    const char *name;
    Builtin id;
} builtinNames[] = {
        {"length", Builtin::Length},   {"high", Builtin::High},
        {"low", Builtin::Low},         {"ord", Builtin::Ord},
        {"chr", Builtin::Chr},         {"succ", Builtin::Succ},
        {"pred", Builtin::Pred},       {"assigned", Builtin::Assigned},
        {"abs", Builtin::Abs},         {"sqr", Builtin::Sqr},
        {"min", Builtin::Min},         {"max", Builtin::Max},
        {"copy", Builtin::Copy},       {"inc", Builtin::Inc},
        {"dec", Builtin::Dec},         {"setlength", Builtin::SetLength},
        {"include", Builtin::Include}, {"exclude", Builtin::Exclude},
        {"write", Builtin::Write},     {"writeln", Builtin::WriteLn},
        {"sizeof", Builtin::SizeOf},   {"exceptionmessage", Builtin::ExceptionMessage},
        {"freeandnil", Builtin::Free},
};

Compiler::Operand Compiler::parseIdentOperand()
{
    Pos at = tok_.pos;
    QString name = tok_.text;
    next();
    return resolveIdent(name, at);
}

// Resolution order: members of with subjects, then members of the current method's class unless a
// routine-local symbol has the name, then symbols of any scope, then built-ins.
Compiler::Operand Compiler::resolveIdent(const QString &name, const Pos &at)
{
    QString l = name.toLower();
    Operand op;
    op.pos = at;
    op.name = name;
    // members of "with" subjects, innermost first
    for (int i = int(withs_.size()) - 1; i >= 0; --i) {
        const WithEntry &w = withs_[size_t(i)];
        Sym s;
        s.kind = Sym::Var;
        s.type = w.type;
        s.slot = w.slot;
        s.level = w.level;
        // A record subject is read through the with local's slot; because the local refers to the
        // same record, changes made through it reach the original.
        if (w.type->k == TK::Record) {
            int f = w.type->fieldIndex(l);
            if (f >= 0) {
                auto *rf = node<RecField>(at, w.type->fieldTypes[size_t(f)]);
                rf->rec = varExpr(s, at);
                rf->idx = f;
                op.e = rf;
                return op;
            }
        } else {
            ClassInfo *c = w.type->cls;
            if (c->findField(l) >= 0 || c->findMethod(l) || c->findProp(l) || c->hasEvent(l)) {
                return classMember(varExpr(s, at), c, name, at);
            }
        }
    }
    // locals of the routines being compiled, innermost first
    int si = -1;
    const Sym *s = lookup(l, &si);
    // si > 0 means the name was found in a routine's scope, which wins over class members; a
    // global of the same name loses to a field or method of Self.
    bool local = s && si > 0;
    ClassInfo *cls = funcs_.size() > 1 ? fn().cls : nullptr;
    if (!local && cls) {
        // self is recognised only inside a class context and only when no routine-local symbol is
        // named self.
        if (l == QLatin1String("self")) {
            op.e = node<SelfExpr>(at, cls->type);
            return op;
        }
        if (cls->findField(l) >= 0 || cls->findMethod(l) || cls->findProp(l))
            return classMember(nullptr, cls, name, at);
    }
    if (s) {
        switch (s->kind) {
        case Sym::Var:
            op.e = varExpr(*s, at);
            return op;
        case Sym::Const:
            op.e = constant(s->cval, s->type, at);
            return op;
        case Sym::TypeSym:
            op.kind = Operand::TypeRef;
            op.t = s->type;
            return op;
        case Sym::Func:
            op.kind = Operand::Func;
            op.r = s->r;
            return op;
        }
    }
    for (auto &b : builtinNames) {
        if (l == QLatin1String(b.name)) {
            op.kind = Operand::BuiltinFn;
            op.b = b.id;
            return op;
        }
    }
    failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

Compiler::Operand
Compiler::classMember(Expr *obj, ClassInfo *cls, const QString &name, const Pos &at)
{
    QString l = name.toLower();
    Operand op;
    op.pos = at;
    op.name = name;
    // Fields are looked up before methods, properties and events. Without an object the field is
    // read from Self.
    int f = cls->findField(l);
    if (f >= 0) {
        if (constExpr_)
            failAt(at, QStringLiteral("Constant expression expected"));
        // Without an object the field is read from Self; with one, from that object, keeping the
        // name for messages.
        if (!obj) {
            auto *sf = node<SelfField>(at, cls->fieldTypes[size_t(f)]);
            sf->idx = f;
            op.e = sf;
        } else {
            auto *of = node<ObjField>(at, cls->fieldTypes[size_t(f)]);
            of->obj = obj;
            of->idx = f;
            of->name = name;
            op.e = of;
        }
        return op;
    }
    if (Routine *r = cls->findMethod(l)) {
        op.kind = Operand::Method;
        op.r = r;
        op.obj = obj;
        op.cls = cls;
        return op;
    }
    if (PropInfo *pi = cls->findProp(l)) {
        auto *pe = node<PropExpr>(at, pi->type);
        pe->obj = obj;
        pe->prop = pi;
        // An indexed property must be followed by its indexes in brackets right here. Too many or
        // too few give distinct errors naming the property.
        if (!pi->index.empty()) {
            expect("[");
            size_t i = 0;
            do {
                if (i >= pi->index.size())
                    failAt(at, QStringLiteral("Too many indexes for '%1'").arg(name));
                Pos ip = tok_.pos;
                pe->index.push_back(coerce(parseExpr(), pi->index[i++].type, ip));
            } while (accept(","));
            expect("]");
            if (i != pi->index.size())
                failAt(at, QStringLiteral("Not enough indexes for '%1'").arg(name));
        }
        op.e = pe;
        return op;
    }
    // An event is matched by name and its object defaults to Self.
    if (cls->hasEvent(l)) {
        auto *ev = node<EventExpr>(at, e_->tProc);
        ev->obj = obj ? obj : node<SelfExpr>(at, cls->type);
        ev->name = name;
        op.e = ev;
        return op;
    }
    // Free and ClassName work on any class, even without a declaration; without an object they
    // apply to Self.
    if (l == QLatin1String("free") || l == QLatin1String("classname")) {
        op.kind = Operand::BuiltinFn;
        op.b = l == QLatin1String("free") ? Builtin::Free : Builtin::ClassName;
        op.obj = obj ? obj : node<SelfExpr>(at, cls->type);
        return op;
    }
    failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

Compiler::Operand Compiler::memberOf(Operand &op, const QString &name, const Pos &at)
{
    QString l = name.toLower();
    // A member of a type name: Create or any constructor becomes a constructor call, ClassName
    // becomes the class name as a constant, and an enum member may be qualified by its type.
    if (op.kind == Operand::TypeRef) {
        Type *t = op.t;
        if (t->k == TK::Class) {
            Routine *r = t->cls->findMethod(l);
            if (l == QLatin1String("create") || (r && r->isCtor)) {
                Operand c;
                c.kind = Operand::Ctor;
                c.cls = t->cls;
                c.r = r;
                c.pos = at;
                c.name = name;
                return c;
            }
            if (l == QLatin1String("classname")) {
                Operand c;
                c.e = constant(Value(t->cls->name), e_->tString, at);
                return c;
            }
        }
        if (t->k == TK::Enum) {
            // The case-insensitive loop keeps the last match, so TColor.red finds Red.
            int i = t->enumNames.indexOf(name, 0);
            for (int k = 0; k < t->enumNames.size(); ++k)
                if (t->enumNames[k].compare(name, Qt::CaseInsensitive) == 0)
                    i = k;
            if (i >= 0) {
                Operand c;
                c.e = constant(Value(int64_t(i)), t, at);
                return c;
            }
        }
        failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    }
    Expr *obj = finish(op, at);
    Type *t = obj->type;
    switch (t->k) {
    case TK::Class:
        return classMember(obj, t->cls, name, at);
    case TK::Record: {
        int f = t->fieldIndex(l);
        if (f < 0)
            failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        auto *rf = node<RecField>(at, t->fieldTypes[size_t(f)]);
        rf->rec = obj;
        rf->idx = f;
        Operand r;
        r.e = rf;
        return r;
    }
    // On a Variant the member is bound by name at run time. A following (...) makes it a call,
    // with the arguments parsed unchecked.
    case TK::Variant: {
        auto *dm = node<DynMember>(at, e_->tVariant);
        dm->obj = obj;
        dm->name = name;
        if (tok_.is("(")) {
            next();
            dm->call = true;
            if (!accept(")")) {
                do
                    dm->args.push_back(parseExpr());
                while (accept(","));
                expect(")");
            }
        }
        Operand r;
        r.e = dm;
        return r;
    }
    // A member of nil is reported as an undeclared name, not as a wrong type.
    case TK::Nil:
        failAt(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    default:
        failAt(at, QStringLiteral("Record, object or class type required"));
    }
}

Expr *Compiler::finish(Operand &op, const Pos &at)
{
    switch (op.kind) {
    case Operand::Val:
        return op.e;
    case Operand::TypeRef: {
        // A class name used as a value becomes its name string typed as a class reference, which
        // coerce accepts for class-reference targets of the same class or an ancestor.
        if (op.t->k == TK::Class) { // a class as a value: its name
            return constant(Value(op.t->cls->name), op.t->cls->refType, at);
        }
        failAt(op.pos, QStringLiteral("Expression expected, but type '%1' found").arg(op.t->name));
    }
    default:
        // A routine, method, constructor or built-in named without '(' is called with no
        // arguments, so Foo and Foo() mean the same.
        return callOperand(op, op.pos, false);
    }
}

// skip counts arguments supplied elsewhere, so the i-th parsed argument is checked against
// params[i + skip]. With params null, arguments are parsed unchecked.
std::vector<Expr *> Compiler::parseArgs(const std::vector<Param> *params,
                                        const QString &name,
                                        const Pos &at,
                                        bool withParens,
                                        size_t skip)
{
    std::vector<Expr *> args;
    if (withParens) {
        expect("(");
        if (!accept(")")) {
            do {
                Pos ap = tok_.pos;
                Expr *x = parseExpr();
                size_t i = args.size() + skip;
                if (params) {
                    if (i >= params->size())
                        failAt(ap, QStringLiteral("Too many actual parameters for '%1'").arg(name));
                    const Param &p = (*params)[i];
                    // A var or out argument must be assignable and of the same kind as the
                    // parameter, except that a Variant parameter accepts any kind and a String
                    // parameter accepts a Char variable.
                    if (p.mode == PMode::Var || p.mode == PMode::Out) {
                        if (!x->isLValue())
                            failAt(ap, QStringLiteral("Variable required"));
                        if (p.type->k != TK::Variant && x->type->k != p.type->k
                            && !(x->type->k == TK::Char && p.type->k == TK::String))
                            failAt(ap,
                                   QStringLiteral("Types of actual and formal var parameters "
                                                  "must be identical"));
                    } else {
                        x = coerce(x, p.type, ap);
                        // Record and static array arguments passed by value are cloned, so the
                        // callee's changes do not reach the caller.
                        if (p.type->isAggregateValue() && p.mode == PMode::Value) {
                            auto *cl = node<CloneExpr>(ap, x->type);
                            cl->e = x;
                            x = cl;
                        }
                    }
                }
                args.push_back(x);
            } while (accept(","));
            expect(")");
        }
    }
    if (params) {
        // Missing arguments are allowed only where defaults cover them: with three parameters of
        // which the last has a default, two arguments pass and one fails.
        size_t need = 0;
        for (auto &p : *params)
            if (!p.hasDefault)
                ++need;
        if (args.size() + skip < need)
            failAt(at, QStringLiteral("Not enough actual parameters for '%1'").arg(name));
    }
    return args;
}

Expr *Compiler::callOperand(Operand &op, const Pos &at, bool withParens)
{
    // Inside a constant expression only built-ins and host functions may be called; script
    // routines and methods fail.
    if (constExpr_ && op.kind != Operand::BuiltinFn && op.kind != Operand::Func)
        failAt(at, QStringLiteral("Constant expression expected"));
    switch (op.kind) {
    case Operand::Func: {
        Routine *r = op.r;
        if (constExpr_ && !r->isHostFn)
            failAt(at, QStringLiteral("Constant expression expected"));
        auto args = parseArgs(&r->params, r->name, at, withParens);
        Type *rt = r->result ? r->result : e_->tVoid;
        if (r->isHostFn) {
            auto *c = node<CallHost>(at, rt);
            c->r = r;
            c->args = std::move(args);
            return c;
        }
        auto *c = node<CallScript>(at, rt);
        c->r = r;
        c->args = std::move(args);
        // Top-level routines need no static link and get -1. A nested routine of level L called
        // from code at level cur climbs cur - (L - 1) frames to reach its parent: called from its
        // parent (cur = L - 1) that is 0, from its own body it is 1.
        c->hops = r->level <= 1 ? -1 : fn().level - (r->level - 1);
        return c;
    }
    case Operand::Method: {
        Routine *r = op.r;
        auto args = parseArgs(&r->params, r->name, at, withParens);
        auto *c = node<CallMethod>(at, r->result ? r->result : e_->tVoid);
        c->obj = op.obj;
        c->r = r;
        c->args = std::move(args);
        // A constructor called without an object is marked as a plain call, not as inherited.
        if (r->isCtor && !op.obj)
            c->inherited = false;
        return c;
    }
    case Operand::Ctor: {
        auto *c = node<CallCtor>(at, op.cls->type);
        c->cls = op.cls;
        c->r = op.r;
        static const std::vector<Param> none;
        c->args = parseArgs(op.r ? &op.r->params : nullptr, op.name, at, withParens);
        // A class without a script constructor takes no constructor arguments.
        if (!op.r && !c->args.empty())
            failAt(at, QStringLiteral("Too many actual parameters for '%1'").arg(op.name));
        return c;
    }
    case Operand::BuiltinFn:
        return parseBuiltin(op, at, withParens);
    case Operand::Val: {
        if (op.e->type->k == TK::Proc) {
            auto *c = node<CallProcRef>(at, e_->tVariant);
            c->proc = op.e;
            c->args = parseArgs(nullptr, op.name, at, withParens);
            return c;
        }
        return op.e;
    }
    default:
        failAt(at, QStringLiteral("Expression expected"));
    }
}

Expr *Compiler::parseBuiltin(Operand &op, const Pos &at, bool withParens)
{
    Builtin b = op.b;
    auto *bc = node<BuiltinCall>(at, e_->tVoid);
    bc->id = b;
    // Free and ClassName with an object bound by classMember take only an optional empty ().
    if (b == Builtin::Free && op.obj) {
        bc->args = {op.obj};
        if (withParens) {
            expect("(");
            expect(")");
        }
        return bc;
    }
    if (b == Builtin::ClassName) {
        bc->type = e_->tString;
        bc->args = {op.obj};
        if (withParens) {
            expect("(");
            expect(")");
        }
        return bc;
    }
    if (b == Builtin::ExceptionMessage) {
        bc->type = e_->tString;
        if (withParens) {
            expect("(");
            expect(")");
        }
        return bc;
    }
    // Only Write and WriteLn may be used without parentheses.
    if (!withParens) {
        if (b == Builtin::WriteLn || b == Builtin::Write)
            return bc;
        failAt(at, QStringLiteral("'(' expected"));
    }
    expect("(");
    // High, Low and SizeOf also take a type
    if ((b == Builtin::High || b == Builtin::Low || b == Builtin::SizeOf) && tok_.kind == Tok::Ident
        && namedType(tok_.lower) && peekTok().is(")")) {
        Type *t = namedType(tok_.lower);
        next();
        expect(")");
        if (b == Builtin::SizeOf)
            return constant(Value(int64_t(8)), e_->tInt, at);
        bool hi = b == Builtin::High;
        switch (t->k) {
        case TK::Int:
            return constant(Value(hi ? INT64_MAX : INT64_MIN), e_->tInt, at);
        case TK::Enum:
        case TK::Array:
            return constant(Value(hi ? t->hi : t->lo), t->k == TK::Enum ? t : e_->tInt, at);
        case TK::Bool:
            return constant(Value(hi), e_->tBool, at);
        case TK::Char:
            return constant(Value(QString(QChar(hi ? 0xFFFF : 0))), e_->tChar, at);
        default:
            failAt(at, QStringLiteral("Ordinal type required"));
        }
    }
    std::vector<Expr *> args;
    std::vector<Pos> poss;
    if (!accept(")")) {
        do {
            poss.push_back(tok_.pos);
            args.push_back(parseExpr());
            // Field width and precision after Write arguments (x:8:2) are parsed and dropped.
            if ((b == Builtin::Write || b == Builtin::WriteLn) && accept(":")) {
                parseExpr(); // field width: accepted, ignored
                if (accept(":"))
                    parseExpr();
            }
        } while (accept(","));
        expect(")");
    }
    // Checks the argument count against an inclusive range and reports too few or too many.
    auto need = [&](size_t lo, size_t hi) {
        if (args.size() < lo)
            failAt(at, QStringLiteral("Not enough actual parameters"));
        if (args.size() > hi)
            failAt(at, QStringLiteral("Too many actual parameters"));
    };
    auto lvalue = [&](size_t i) {
        if (!args[i]->isLValue())
            failAt(poss[i], QStringLiteral("Variable required"));
    };
    bc->args = args;
    switch (b) {
    case Builtin::Length:
        need(1, 1);
        bc->type = e_->tInt;
        break;
    case Builtin::High:
    case Builtin::Low: {
        need(1, 1);
        Type *t = args[0]->type;
        // High and Low of a static array are folded to its bounds; other arguments are left to run
        // time.
        if (t->k == TK::Array)
            return constant(Value(b == Builtin::High ? t->hi : t->lo), e_->tInt, at);
        bc->type = e_->tInt;
        break;
    }
    case Builtin::Ord:
        need(1, 1);
        bc->type = e_->tInt;
        // Ord of a constant and Chr of a constant are folded at compile time.
        if (args[0]->isConst())
            return constant(evalConst(bc, at), e_->tInt, at);
        break;
    case Builtin::Chr:
        need(1, 1);
        bc->args[0] = coerce(args[0], e_->tInt, poss[0]);
        bc->type = e_->tChar;
        if (args[0]->isConst())
            return constant(evalConst(bc, at), e_->tChar, at);
        break;
    case Builtin::Succ:
    case Builtin::Pred:
        need(1, 1);
        bc->type = args[0]->type;
        bc->argType = args[0]->type;
        break;
    case Builtin::Assigned:
        need(1, 1);
        bc->type = e_->tBool;
        break;
    case Builtin::Abs:
    case Builtin::Sqr:
        need(1, 1);
        // Abs and Sqr keep Integer or Variant, and any other numeric argument gives a Float.
        bc->type = args[0]->type->k == TK::Int       ? e_->tInt
                   : args[0]->type->k == TK::Variant ? e_->tVariant
                                                     : e_->tFloat;
        if (!args[0]->type->isNumeric() && args[0]->type->k != TK::Variant)
            failAt(poss[0], QStringLiteral("Incompatible types"));
        break;
    case Builtin::Min:
    case Builtin::Max:
        need(2, 2);
        // Min and Max are Integer only when both arguments are; a Variant argument makes the
        // result Variant, otherwise it is Float.
        bc->type = args[0]->type->k == TK::Int && args[1]->type->k == TK::Int ? e_->tInt
                                                                              : e_->tFloat;
        if (args[0]->type->k == TK::Variant || args[1]->type->k == TK::Variant)
            bc->type = e_->tVariant;
        break;
    case Builtin::Copy:
        need(1, 3);
        // Copy of a dynamic array keeps its type; every other argument gives a string. Start and
        // count are converted to Integer.
        bc->type = args[0]->type->k == TK::DynArray ? args[0]->type : e_->tString;
        for (size_t i = 1; i < args.size(); ++i)
            bc->args[i] = coerce(args[i], e_->tInt, poss[i]);
        break;
    case Builtin::Inc:
    case Builtin::Dec:
        need(1, 2);
        lvalue(0);
        // Inc and Dec need an assignable ordinal or Variant; the optional step is an Integer.
        if (!args[0]->type->isOrdinal() && args[0]->type->k != TK::Variant)
            failAt(poss[0], QStringLiteral("Ordinal type required"));
        if (args.size() > 1)
            bc->args[1] = coerce(args[1], e_->tInt, poss[1]);
        bc->argType = args[0]->type;
        break;
    case Builtin::SetLength:
        need(2, 4);
        lvalue(0);
        for (size_t i = 1; i < args.size(); ++i)
            bc->args[i] = coerce(args[i], e_->tInt, poss[i]);
        bc->argType = args[0]->type;
        if (args[0]->type->k != TK::DynArray && args[0]->type->k != TK::String
            && args[0]->type->k != TK::Variant)
            failAt(poss[0], QStringLiteral("Incompatible types"));
        break;
    case Builtin::Include:
    case Builtin::Exclude:
        need(2, 2);
        lvalue(0);
        break;
    case Builtin::Free: // FreeAndNil(X)
        need(1, 1);
        lvalue(0);
        bc->argType = e_->tNil;
        break;
    case Builtin::SizeOf:
        need(1, 1);
        return constant(Value(int64_t(8)), e_->tInt, at);
    default:
        break;
    }
    return bc;
}

// Returns x unchanged when no conversion is needed, a Convert node (folded when x is constant) for
// numeric widening and Variant sources, or a special constructor for set literals. Anything else
// fails with "Incompatible types".
Expr *Compiler::coerce(Expr *x, Type *t, const Pos &at)
{
    Type *s = x->type;
    if (!t || s == t)
        return x;
    TK sk = s->k, tk = t->k;
    auto conv = [&]() -> Expr * {
        auto *c = node<Convert>(at, t);
        c->e = x;
        // Converting a constant is done now, so 1 assigned to a Float yields the constant 1.0, not
        // a run-time conversion.
        if (x->isConst()) {
            Value v = evalConst(c, at);
            return constant(v, t, at);
        }
        return c;
    };
    auto bad = [&]() -> Expr * {
        if (sk == TK::Void)
            failAt(at, QStringLiteral("Expression expected (a procedure has no value)"));
        failAt(at,
               QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(t), typeName(s)));
    };
    if (sk == TK::Void)
        return bad();
    if (tk == TK::Variant) {
        // A set literal given to a Variant becomes an array of Variant; ranges such as [1..3] are
        // refused.
        if (auto *sc = dynamic_cast<SetCtor *>(x)) { // [a, b] as a variant: an array
            auto *ac = node<ArrayCtor>(at, arrayOf(e_->tVariant));
            for (auto &[lo, hi] : sc->items) {
                if (hi)
                    failAt(at, QStringLiteral("Ranges are not allowed in an array constructor"));
                ac->items.push_back(lo);
            }
            return ac;
        }
        if (sk == TK::Char && !x->isConst())
            return x;
        return x;
    }
    // A Variant source is converted at run time to any target type.
    if (sk == TK::Variant)
        return conv();
    switch (tk) {
    case TK::Int:
        if (sk == TK::Int)
            return x;
        return bad();
    case TK::Float:
    case TK::Date:
        if (sk == TK::Int || sk == TK::Float || sk == TK::Date)
            return conv();
        return bad();
    case TK::Bool:
        return sk == TK::Bool ? x : bad();
    case TK::String:
        if (sk == TK::Char || sk == TK::String)
            return x;
        return bad();
    case TK::Char:
        if (sk == TK::Char)
            return x;
        // A string constant of exactly one character may go into a Char.
        if (sk == TK::String && x->isConst() && static_cast<ConstExpr *>(x)->v.str().size() == 1)
            return x;
        return bad();
    case TK::Enum:
        // Enums are compatible when their type names match ignoring case or their member lists are
        // equal.
        if (sk == TK::Enum
            && (s->name.compare(t->name, Qt::CaseInsensitive) == 0 || s->enumNames == t->enumNames))
            return x;
        return bad();
    case TK::Class:
        if (sk == TK::Nil)
            return x;
        // An object may go into a variable of its own class or an ancestor; nil fits any class.
        if (sk == TK::Class && s->cls->isA(t->cls))
            return x;
        return bad();
    case TK::ClassRef:
        if (sk == TK::ClassRef && s->cls->isA(t->cls))
            return x;
        return bad();
    case TK::Proc:
        if (sk == TK::Proc || sk == TK::Nil)
            return x;
        return bad();
    case TK::Set:
        if (sk == TK::Set)
            return x;
        return bad();
    case TK::DynArray: {
        // A set literal becomes an array constructor whose items are coerced to the element type,
        // so [1, 2, 3] fills an array of Integer.
        if (auto *sc = dynamic_cast<SetCtor *>(x)) {
            auto *ac = node<ArrayCtor>(at, t);
            for (auto &[lo, hi] : sc->items) {
                if (hi)
                    failAt(at, QStringLiteral("Ranges are not allowed in an array constructor"));
                ac->items.push_back(coerce(lo, t->elem, at));
            }
            return ac;
        }
        // nil for a dynamic array becomes an empty array constant.
        if (sk == TK::Nil)
            return constant(Value::fromBox(VType::Array, nullptr), t, at);
        // Dynamic arrays match when their element kinds match or the target's elements are
        // Variant.
        if (sk == TK::DynArray
            && (s->elem == t->elem || s->elem->k == t->elem->k || t->elem->k == TK::Variant))
            return x;
        return bad();
    }
    case TK::Array:
        // Static arrays match when they have the same length and element kind, whatever their
        // bounds, so array[0..9] of Integer accepts array[1..10] of Integer.
        if (sk == TK::Array && s->hi - s->lo == t->hi - t->lo && s->elem->k == t->elem->k)
            return x;
        return bad();
    case TK::Record:
        // Records match when their field names are equal in order; field types are not compared.
        if (sk == TK::Record && s->fieldNames == t->fieldNames)
            return x;
        return bad();
    default:
        return bad();
    }
}

static Op opOf(const QString &op)
{
    // Maps operator text to Op. Callers pass only the texts listed; any other text would give a
    // default-constructed Op, as QHash::value does.
    static const QHash<QString, Op> ops = {
            {QStringLiteral("+"), Op::Add},
            {QStringLiteral("-"), Op::Sub},
            {QStringLiteral("*"), Op::Mul},
            {QStringLiteral("/"), Op::FDiv},
            {QStringLiteral("div"), Op::IDiv},
            {QStringLiteral("mod"), Op::Mod},
            {QStringLiteral("and"), Op::And},
            {QStringLiteral("or"), Op::Or},
            {QStringLiteral("xor"), Op::Xor},
            {QStringLiteral("shl"), Op::Shl},
            {QStringLiteral("shr"), Op::Shr},
            {QStringLiteral("="), Op::Eq},
            {QStringLiteral("<>"), Op::Ne},
            {QStringLiteral("<"), Op::Lt},
            {QStringLiteral("<="), Op::Le},
            {QStringLiteral(">"), Op::Gt},
            {QStringLiteral(">="), Op::Ge},
            {QStringLiteral("in"), Op::In},
    };
    return ops.value(op);
}

// Builds a node that applies an operator to a variable and an integer constant held directly in
// the node.
template<class N, class Var>
static Expr *mkVarConst(Program *p, const Pos &at, Type *t, Var *l, int64_t k)
{
    auto *n = p->make<N>();
    n->pos = at;
    n->type = t;
    n->l = l;
    n->k = k;
    return n;
}

// Returns a specialised node when the right operand is an integer constant and the left is a local
// or global variable, e.g. i < 10 or n + 1; otherwise null, so the caller builds the general node.
template<template<Op, class> class N, Op op>
static Expr *varConst(Program *p, const Pos &at, Type *t, Expr *l, Expr *r)
{
    auto *k = dynamic_cast<ConstExpr *>(r);
    if (!k || k->v.t != VType::Int)
        return nullptr;
    if (auto *lv = dynamic_cast<LocalVar *>(l))
        return mkVarConst<N<op, LocalVar>>(p, at, t, lv, k->v.i);
    if (auto *gv = dynamic_cast<GlobalVar *>(l))
        return mkVarConst<N<op, GlobalVar>>(p, at, t, gv, k->v.i);
    return nullptr;
}

template<Op op>
static Expr *mkIntBin(Program *p, const Pos &at, Type *t, Expr *l, Expr *r)
{
    // Integer arithmetic first tries the variable-and-constant form, then falls back to a node
    // holding two subexpressions.
    if (Expr *x = varConst<IntBinVarConst, op>(p, at, t, l, r))
        return x;
    auto *n = p->make<IntBin<op>>();
    n->pos = at;
    n->type = t;
    n->l = l;
    n->r = r;
    return n;
}

template<Op op>
static Expr *mkIntCmp(Program *p, const Pos &at, Type *t, Expr *l, Expr *r)
{
    // Integer comparisons follow the same pattern, so loop conditions such as i <= 100 take the
    // specialised path.
    if (Expr *x = varConst<IntCmpVarConst, op>(p, at, t, l, r))
        return x;
    auto *n = p->make<IntCompare<op>>();
    n->pos = at;
    n->type = t;
    n->l = l;
    n->r = r;
    return n;
}

Expr *Compiler::binary(const QString &opText, Expr *l, Expr *r, const Pos &at)
{
    Op op = opOf(opText);
    TK a = l->type->k, b = r->type->k;
    auto bad = [&]() -> Expr * {
        failAt(at, QStringLiteral("Operator not applicable to this operand type"));
    };
    // A node is folded to a constant only when both operands are constant, using the same
    // evaluation as at run time.
    auto fold = [&](Expr *x) -> Expr * {
        if (l->isConst() && r->isConst())
            return constant(evalConst(x, at), x->type, at);
        return x;
    };
    bool isCmp = op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt
                 || op == Op::Ge;
    // in needs a set, Variant or dynamic array on the right; the left operand is not checked here.
    if (op == Op::In) {
        if (b != TK::Set && b != TK::Variant && b != TK::DynArray)
            bad();
        auto *n = node<InSet>(at, e_->tBool);
        n->l = l;
        n->r = r;
        return fold(n);
    }
    if (a == TK::Void || b == TK::Void)
        failAt(at, QStringLiteral("Expression expected (a procedure has no value)"));
    // With a Variant operand the operation happens at run time: comparisons by variant rules,
    // anything else by VarBin, except and/or with a Boolean operand.
    if (a == TK::Variant || b == TK::Variant) {
        if (isCmp) {
            auto *n = node<Compare>(at, e_->tBool);
            n->op = op;
            n->kind = CmpKind::Var;
            n->l = l;
            n->r = r;
            return n;
        }
        // and/or with one Boolean operand coerce both sides to Boolean, so the short-circuit logic
        // nodes can be used.
        if ((a == TK::Bool || b == TK::Bool) && (op == Op::And || op == Op::Or)) {
            // Boolean logic with a variant operand: short-circuit on the Boolean side
            Expr *x;
            if (op == Op::And) {
                auto *n = node<LogicAnd>(at, e_->tBool);
                n->l = coerce(l, e_->tBool, at);
                n->r = coerce(r, e_->tBool, at);
                x = n;
            } else {
                auto *n = node<LogicOr>(at, e_->tBool);
                n->l = coerce(l, e_->tBool, at);
                n->r = coerce(r, e_->tBool, at);
                x = n;
            }
            return x;
        }
        auto *n = node<VarBin>(at, e_->tVariant);
        n->op = op;
        n->l = l;
        n->r = r;
        return n;
    }
    auto isStr = [](TK k) { return k == TK::String || k == TK::Char; };
    auto isNum = [](TK k) { return k == TK::Int || k == TK::Float || k == TK::Date; };
    if (isCmp) {
        auto *n = node<Compare>(at, e_->tBool);
        n->op = op;
        n->l = l;
        n->r = r;
        // The comparison kind follows the operand kinds: two Integers compare as Integer, other
        // numeric mixes as Float, strings and Chars as strings, enums by ordinal.
        if (a == TK::Int && b == TK::Int)
            n->kind = CmpKind::Int;
        else if (isNum(a) && isNum(b))
            n->kind = CmpKind::Float;
        else if (isStr(a) && isStr(b))
            n->kind = CmpKind::Str;
        else if ((a == TK::Enum && b == TK::Enum) || (a == TK::Bool && b == TK::Bool))
            n->kind = CmpKind::Int;
        else if ((a == TK::Class || a == TK::Nil || a == TK::ClassRef || a == TK::Proc
                  || a == TK::DynArray)
                 && (b == TK::Class || b == TK::Nil || b == TK::ClassRef || b == TK::Proc
                     || b == TK::DynArray)) {
            // Objects, class references, procedure references and dynamic arrays only support =
            // and <>.
            if (op != Op::Eq && op != Op::Ne)
                bad();
            n->kind = CmpKind::Obj;
        } else if (a == TK::Set && b == TK::Set)
            n->kind = CmpKind::Set;
        else
            failAt(at,
                   QStringLiteral("Incompatible types: '%1' and '%2'")
                           .arg(typeName(l->type), typeName(r->type)));
        // Boolean comparisons leave the integer path and compare as variants.
        if (n->kind == CmpKind::Int && a == TK::Bool) {
            // compare booleans through their ordinals
            n->kind = CmpKind::Var;
        }
        if (n->kind == CmpKind::Int) {
            Expr *x = nullptr;
            switch (op) {
            case Op::Eq:
                x = mkIntCmp<Op::Eq>(p_, at, e_->tBool, l, r);
                break;
            case Op::Ne:
                x = mkIntCmp<Op::Ne>(p_, at, e_->tBool, l, r);
                break;
            case Op::Lt:
                x = mkIntCmp<Op::Lt>(p_, at, e_->tBool, l, r);
                break;
            case Op::Le:
                x = mkIntCmp<Op::Le>(p_, at, e_->tBool, l, r);
                break;
            case Op::Gt:
                x = mkIntCmp<Op::Gt>(p_, at, e_->tBool, l, r);
                break;
            default:
                x = mkIntCmp<Op::Ge>(p_, at, e_->tBool, l, r);
                break;
            }
            return fold(x);
        }
        return fold(n);
    }
    // +, - and * on two sets give union, difference and intersection, keeping the left operand's
    // set type.
    if (a == TK::Set && b == TK::Set && (op == Op::Add || op == Op::Sub || op == Op::Mul)) {
        auto *n = node<SetBin>(at, l->type);
        n->op = op;
        n->l = l;
        n->r = r;
        return fold(n);
    }
    // + on strings and Chars concatenates; makeAssign looks for this node when building in-place
    // appends.
    if (op == Op::Add && isStr(a) && isStr(b)) {
        auto *n = node<Concat>(at, e_->tString);
        n->l = l;
        n->r = r;
        return fold(n);
    }
    // and, or and xor on Booleans are logical; any other operator on two Booleans fails.
    if (a == TK::Bool && b == TK::Bool) {
        Expr *x = nullptr;
        if (op == Op::And) {
            auto *n = node<LogicAnd>(at, e_->tBool);
            n->l = l, n->r = r, x = n;
        } else if (op == Op::Or) {
            auto *n = node<LogicOr>(at, e_->tBool);
            n->l = l, n->r = r, x = n;
        } else if (op == Op::Xor) {
            auto *n = node<LogicXor>(at, e_->tBool);
            n->l = l, n->r = r, x = n;
        } else {
            bad();
        }
        return fold(x);
    }
    // Integer operands use integer nodes, with and, or, xor, shl and shr working bitwise; / always
    // falls through to the Float path, so 7 / 2 gives 3.5.
    if (a == TK::Int && b == TK::Int && op != Op::FDiv) {
        Type *t = e_->tInt;
        Expr *x = nullptr;
        switch (op) {
        case Op::Add:
            x = mkIntBin<Op::Add>(p_, at, t, l, r);
            break;
        case Op::Sub:
            x = mkIntBin<Op::Sub>(p_, at, t, l, r);
            break;
        case Op::Mul:
            x = mkIntBin<Op::Mul>(p_, at, t, l, r);
            break;
        case Op::IDiv:
            x = mkIntBin<Op::IDiv>(p_, at, t, l, r);
            break;
        case Op::Mod:
            x = mkIntBin<Op::Mod>(p_, at, t, l, r);
            break;
        case Op::And:
            x = mkIntBin<Op::And>(p_, at, t, l, r);
            break;
        case Op::Or:
            x = mkIntBin<Op::Or>(p_, at, t, l, r);
            break;
        case Op::Xor:
            x = mkIntBin<Op::Xor>(p_, at, t, l, r);
            break;
        case Op::Shl:
            x = mkIntBin<Op::Shl>(p_, at, t, l, r);
            break;
        case Op::Shr:
            x = mkIntBin<Op::Shr>(p_, at, t, l, r);
            break;
        default:
            bad();
        }
        return fold(x);
    }
    if (isNum(a) && isNum(b)) {
        if (op != Op::Add && op != Op::Sub && op != Op::Mul && op != Op::FDiv)
            bad();
        Type *t = e_->tFloat;
        // Exactly one Date operand with + or - gives a Date, so a date plus 1 is a date one unit
        // later; Date minus Date gives a Float.
        if ((a == TK::Date) != (b == TK::Date) && (op == Op::Add || op == Op::Sub))
            t = e_->tDate;
        auto *n = node<FloatBin>(at, t);
        n->op = op;
        n->l = l;
        n->r = r;
        return fold(n);
    }
    return bad();
}

// ---------------------------------------------------------------- host declarations

std::unique_ptr<Routine> Compiler::parseHostRoutine(const QString &decl, ClassInfo *ofClass)
{
    // Parses one host routine declaration from its own text. The lexer is replaced, not saved, and
    // the whole text must be used up.
    lex_ = std::make_unique<Lexer>(decl, -1);
    hasPeek_ = false;
    next();
    auto r = std::make_unique<Routine>();
    QString kind = tok_.lower;
    // A leading class is skipped and the next word gives the routine kind.
    if (acceptKw("class"))
        kind = tok_.lower;
    if (!acceptKw("function") && !acceptKw("procedure") && !acceptKw("constructor")
        && !acceptKw("destructor"))
        expected(QStringLiteral("'PROCEDURE' or 'FUNCTION'"));
    r->name = expectIdent();
    r->params = parseParams();
    if (kind == QLatin1String("function")) {
        expect(":");
        r->result = parseType();
    }
    accept(";");
    r->isHostFn = true;
    r->defined = true;
    r->ofClass = ofClass;
    r->isCtor = kind == QLatin1String("constructor");
    // Host routines with var or out parameters are flagged here, as parseRoutineBody does for
    // script routines.
    for (auto &p : r->params)
        if (p.mode == PMode::Var || p.mode == PMode::Out)
            r->hasVarParams = true;
    if (tok_.kind != Tok::End)
        expected(QStringLiteral("end of declaration"));
    return r;
}

std::unique_ptr<PropInfo> Compiler::parseHostProperty(const QString &decl)
{
    // Parses one host property declaration, with an optional const before index parameters and an
    // optional trailing default. Nothing may follow it.
    lex_ = std::make_unique<Lexer>(decl, -1);
    hasPeek_ = false;
    next();
    acceptKw("property");
    auto pi = std::make_unique<PropInfo>();
    pi->name = expectIdent();
    if (accept("[")) {
        do {
            std::vector<QString> names;
            acceptKw("const");
            do
                names.push_back(expectIdent());
            while (accept(","));
            expect(":");
            Type *t = parseType();
            for (auto &n : names)
                pi->index.push_back(Param{n, t, PMode::Value, false, {}});
        } while (accept(";"));
        expect("]");
    }
    expect(":");
    pi->type = parseType();
    accept(";");
    if (acceptKw("default"))
        pi->isDefault = true;
    accept(";");
    if (tok_.kind != Tok::End)
        expected(QStringLiteral("end of declaration"));
    return pi;
}

Type *Compiler::parseHostType(const QString &text)
{
    // Parses one type expression given by the host in the same type syntax as scripts; text after
    // the type fails.
    lex_ = std::make_unique<Lexer>(text, -1);
    hasPeek_ = false;
    next();
    Type *t = parseType();
    if (tok_.kind != Tok::End)
        expected(QStringLiteral("end of type"));
    return t;
}

} // namespace script

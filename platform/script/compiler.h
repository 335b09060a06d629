/*
 * Declares the one-pass compiler and the state its parsing routines share. That state is a token
 * cursor with one token of lookahead, a stack of name scopes, a stack of per-routine contexts that
 * hand out local slots, and a stack of active with-entries. Expression parsing first resolves an
 * identifier into an Operand, then applies member access, calls and indexing to it, and finally
 * turns it into a tree node. Every node is obtained from the Program through its make function.
 * The engine also uses the public host parsers to turn declaration strings into routines,
 * properties and types.
 */
#pragma once

#include "lexer.h"
#include "nodes.h"

namespace script {

// One-pass compiler: parses script text and builds the executable tree with static types,
// resolving every name to a slot, a field index or a routine.
class Compiler
{
public:
    Compiler(EngineImpl *e, Program *p);
    ~Compiler();

    // Compiles the main text (and the units it uses) into the program.
    void compileProgram(const QString &src, int unit);

    // Host declarations: "function F(const A: string; B: Integer = 1): Boolean".
    std::unique_ptr<Routine> parseHostRoutine(const QString &decl, ClassInfo *ofClass);
    std::unique_ptr<PropInfo> parseHostProperty(const QString &decl);
    Type *parseHostType(const QString &name);

    using Sym = Symbol;
    void declareHost(const QString &name, const Sym &s);

private:
    // One level of name visibility; lookup takes the lowercased name, and when scopeIndex is given
    // it also reports which level of scopes_ matched.
    struct Scope
    {
        QHash<QString, Sym> syms;
    };
    // Compile-time context of the routine whose body is being parsed; funcs_ stacks these for
    // nested routines and fn() returns the innermost one.
    struct FuncCtx
    {
        // With no routine the context belongs to the main block.
        Routine *r = nullptr; // nullptr: the main block
        int level = 0;
        // Next free frame slot; allocLocal hands it out and records the slot's type in localTypes
        // at the same index.
        int nextSlot = 0;
        std::vector<Type *> localTypes;
        ClassInfo *cls = nullptr;
        int loops = 0;
        int excepts = 0;
    };
    // An active with-target, remembered by the frame slot holding it and the nesting level of that
    // frame, so its members can be resolved as bare names.
    struct WithEntry
    {
        Type *type;
        int slot;
        int level;
    };
    // A name resolved in an expression, before calls and members are applied.
    struct Operand
    {
        // Records what kind of thing an identifier named, so that finish or callOperand can decide
        // whether it is read as a value, called, or used as a type.
        enum Kind { Val, TypeRef, Func, Method, BuiltinFn, Ctor } kind = Val;
        Expr *e = nullptr;
        Type *t = nullptr;
        Routine *r = nullptr;
        Builtin b = Builtin::Length;
        // Only used for Method; a null obj means the call goes through the implicit Self.
        Expr *obj = nullptr; // Method: the object, nullptr for Self
        bool inherited = false;
        ClassInfo *cls = nullptr;
        QString name;
        Pos pos;
    };

    // tokens
    void next();
    // Looks at the token after tok_ without consuming it; the result is cached in peek_ and
    // hasPeek_ until next() uses it.
    const Token &peekTok();
    bool accept(const char *sym);
    bool acceptKw(const char *kw);
    void expect(const char *sym);
    void expectKw(const char *kw);
    QString expectIdent();
    // These never return: they raise a compile error, so compilation stops at the first error.
    [[noreturn]] void fail(const QString &msg);
    [[noreturn]] void failAt(const Pos &p, const QString &msg);
    [[noreturn]] void expected(const QString &what);
    QString tokText(const Token &t) const;
    bool isReserved(const QString &lower) const;

    // scopes and symbols
    void pushScope() { scopes_.emplace_back(); }
    void popScope() { scopes_.pop_back(); }
    void declare(const QString &name, const Sym &s, const Pos &at);
    const Sym *lookup(const QString &lower, int *scopeIndex = nullptr) const;
    FuncCtx &fn() { return funcs_.back(); }
    // Locals and globals get separate allocators: a local is a slot in the current frame, while a
    // global lives in the Program together with its initial value.
    int allocLocal(Type *t);
    int allocGlobal(Type *t, const Value &init);
    Expr *varExpr(const Sym &s, const Pos &at);

    // types
    Type *mkType(TK k, const QString &name = {});
    Type *parseType(const QString &name = {});
    Type *namedType(const QString &lower) const;
    Type *arrayOf(Type *elem);
    void parseClassBody(ClassInfo *cls);
    QString typeName(const Type *t) const;
    Value initialAt(const Type *t, const Pos &at);

    // declarations
    void parseUses();
    void parseDeclarations(bool topLevel);
    void parseConstSection();
    void parseTypeSection();
    void parseVarSection(bool topLevel);
    void parseRoutine(bool topLevel);
    std::vector<Param> parseParams();
    void parseRoutineBody(Routine *r, ClassInfo *cls);
    void finishRoutine(Routine *r, FuncCtx &fc);
    void compileUnit(const QString &src, int unit, bool isMain);

    // statements
    Stmt *parseStatement();
    Block *parseBlock(); // begin ... end
    Block *parseStmtList(std::initializer_list<const char *> terminators);
    Stmt *parseIf();
    Stmt *parseWhile();
    Stmt *parseRepeat();
    Stmt *parseFor();
    Stmt *parseCase();
    Stmt *parseTry();
    Stmt *parseWith();
    Stmt *parseRaise();
    Stmt *parseExit();
    Stmt *parseInherited();
    Stmt *makeAssign(Expr *lhs, Expr *rhs, const Pos &at);

    // expressions
    Expr *parseExpr();
    Expr *parseSimple();
    Expr *parseTerm();
    Expr *parseFactor();
    Expr *parseDesignator();
    Operand parseIdentOperand();
    Operand resolveIdent(const QString &name, const Pos &at);
    Operand memberOf(Operand &op, const QString &name, const Pos &at);
    Operand classMember(Expr *obj, ClassInfo *cls, const QString &name, const Pos &at);
    Expr *finish(Operand &op, const Pos &at);
    Expr *callOperand(Operand &op, const Pos &at, bool withParens);
    std::vector<Expr *> parseArgs(const std::vector<Param> *params,
                                  const QString &name,
                                  const Pos &at,
                                  bool withParens,
                                  size_t skip = 0);
    Expr *parseBuiltin(Operand &op, const Pos &at, bool withParens);
    Expr *indexExpr(Expr *base, const Pos &at);
    Expr *coerce(Expr *e, Type *t, const Pos &at);
    Expr *binary(const QString &op, Expr *l, Expr *r, const Pos &at);
    Expr *constant(const Value &v, Type *t, const Pos &at);
    Value evalConst(Expr *e, const Pos &at);
    Expr *parseConstExpr();
    Type *typeOfValue(const Value &v);

    // Nodes get their source position and, when they are expressions, their static type. The if
    // constexpr keeps Stmt-only node types compiling, because they have no type member.
    template<class T>
    T *node(const Pos &at, Type *t = nullptr)
    {
        T *n = p_->make<T>();
        n->pos = at;
        if constexpr (std::is_base_of_v<Expr, T>)
            n->type = t;
        return n;
    }

    EngineImpl *e_;
    Program *p_;
    std::unique_ptr<Lexer> lex_;
    Token tok_;
    Token peek_;
    bool hasPeek_ = false;
    std::vector<Scope> scopes_;
    std::vector<FuncCtx> funcs_;
    std::vector<WithEntry> withs_;
    QStringList unitStack_;
    QSet<QString> unitsDone_;
    // Nesting counter maintained through the friend DepthGuard.
    int depth_ = 0;
    bool constExpr_ = false;
    friend struct DepthGuard;
};

} // namespace script

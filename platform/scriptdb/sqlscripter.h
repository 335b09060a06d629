#pragma once

#include "velmscriptdb_global.h"

#include <velmfb/scriptrunner.h>
#include <velmscript/classlib.h>

#include <functional>

namespace fb {
class Error;
class Transaction;
} // namespace fb

namespace scriptdb {

// The SQL script runner as scripts see it (class TpFIBScripter): Script (the text), Terminator,
// ValidateScript, ExecuteScript and its parser (Parser.StatementCount, Parser.Statements[i]).
// Statements run as isql runs them: SET TERM changes the terminator, DDL is committed as soon as
// it runs. The host's hooks see every statement before it runs and every error.
class VELMSCRIPTDB_EXPORT TSqlScripter : public script::ComponentObject
{
public:
    explicit TSqlScripter(fb::Transaction &transaction);

    script::StringListObject &Script() { return m_script; }
    QString Terminator() const { return m_terminator; }
    void SetTerminator(const QString &terminator) { m_terminator = terminator; }

    // The statements of the text; raises when the text does not split (an open comment or
    // string, SET TERM without a terminator).
    std::vector<fb::ScriptStatement> Statements() const;
    // True when the text splits into statements.
    bool ValidateScript() const;
    void ExecuteScript();

    void SetBeforeStatement(fb::ScriptRunner::BeforeStatement hook) { m_before = std::move(hook); }
    void SetOnError(fb::ScriptRunner::OnError hook) { m_onError = std::move(hook); }

    // The parser scripts reach through Parser (class TpFIBScriptParser).
    class ParserObject : public script::Object
    {
    public:
        explicit ParserObject(TSqlScripter &owner)
            : owner(owner)
        {}
        TSqlScripter &owner;
    };
    ParserObject &Parser() { return m_parser; }

private:
    fb::Transaction &m_transaction;
    script::StringListObject m_script;
    QString m_terminator = QStringLiteral(";");
    fb::ScriptRunner::BeforeStatement m_before;
    fb::ScriptRunner::OnError m_onError;
    ParserObject m_parser{*this};
};

} // namespace scriptdb

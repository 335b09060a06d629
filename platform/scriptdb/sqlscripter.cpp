/*
 * Runs a scripter's text through fb::ScriptRunner in the scripter's transaction. Statements and
 * ValidateScript split the text with the current terminator. ExecuteScript hands the runner the
 * terminator and any hooks set, starts the transaction if needed, and runs the text; it does not
 * commit.
 */
#include "sqlscripter.h"

#include <velmfb/transaction.h>

namespace scriptdb {

TSqlScripter::TSqlScripter(fb::Transaction &transaction)
    : m_transaction(transaction)
{}

std::vector<fb::ScriptStatement> TSqlScripter::Statements() const
{
    return fb::ScriptRunner::split(m_script.text(), m_terminator);
}

bool TSqlScripter::ValidateScript() const
{
    // Returns false at the first statement that is blank after trimming. An error raised by the
    // split itself reaches the caller.
    const std::vector<fb::ScriptStatement> statements = Statements();
    for (const fb::ScriptStatement &statement : statements) {
        if (statement.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

void TSqlScripter::ExecuteScript()
{
    fb::ScriptRunner runner(m_transaction);
    runner.setTerminator(m_terminator);
    // A hook is passed only when one is set, so otherwise the runner keeps its own default.
    if (m_before)
        runner.setBeforeStatement(m_before);
    if (m_onError)
        runner.setOnError(m_onError);
    // Started before running so the first statement already has an active transaction.
    m_transaction.ensureStarted();
    runner.run(m_script.text());
}

} // namespace scriptdb

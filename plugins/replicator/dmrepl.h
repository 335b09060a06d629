#pragma once

#include "repljob.h"

#include <QDomElement>
#include <QString>

#include <functional>
#include <memory>

class ILxParams;
class IReplConsole;
class IVelmApplication;
class TFIBImport;
class TReplProgress;

namespace fb {
class Database;
class Transaction;
} // namespace fb
namespace script {
class Engine;
}

// What a job takes from the program that runs it: the host (or velmrepl without one).
struct TReplEnvironment
{
    // The host's connection: exports run on it; an import opens its own with its name, user
    // and password and the role VELMOR_REPLICATOR.
    fb::Database *hostDatabase = nullptr;
    QString userName;
    // The folder the job's TempDir is made in (the host's TempDir).
    QString tempRoot;
    // Where the job's script is.
    QString optionsDir;
    IVelmApplication *host = nullptr; // HostAppl; none in velmrepl
    ILxParams *params = nullptr;      // Params
    // The login's JOURNAL row, the parent of the import's journal row.
    qint64 journalId = 0;
    std::function<bool(const QString &question)> confirm;
    std::function<bool(const QString &right)> hasRight;
};

// The exchange job of one Execute, without windows: TempDir, the connection and transaction
// in use, the script with its environment, the packet writer and the importer. The wizards
// and velmrepl drive it step by step. TempDir is removed with everything in it when the job
// goes.
class TDMRepl
{
public:
    TDMRepl(const TReplJob &job, const TReplEnvironment &environment, IReplConsole &console);
    ~TDMRepl();
    TDMRepl(const TDMRepl &) = delete;
    TDMRepl &operator=(const TDMRepl &) = delete;

    const TReplJob &Job() const { return m_job; }
    QString TempDir() const { return m_tempDir; }
    QString ScriptFile() const;
    fb::Database &DB() const { return *m_db; }
    fb::Transaction &Tran() const { return *m_tran; }
    script::Engine &Engine() const { return *m_engine; }
    TFIBImport *Import() const { return m_import.get(); }
    IReplConsole &Console() const { return m_console; }

    // Compiles the script: LxError "message\r\nPosition: line:col" when it does not compile; a
    // missing script is named.
    void Compile();
    // Runs the main block (the same error).
    void RunMain();
    // The options the script gives (GetOptions, or the last LoadOptions); null for none.
    QDomElement Options() const { return m_options; }
    QDomElement GetOptions();
    // Called when the script hands the options tree a node through LoadOptions.
    std::function<void(const QDomElement &)> OnOptionsLoaded;
    void ValidateOptions();

    void SetArchFileName(const QString &fileName);
    // The export: StartExport in Tran, which is always rolled back (an export changes
    // nothing). Raises what the script raised; false when it called Abort.
    bool Export(const QString &archFileName);
    // The import: Tran started, the journal row written in it, Start, Tran committed if the
    // script left it active, the host's students read again. A failure rolls Tran back (the
    // journal row with it) and empties TempDir; raises it. False when the script called Abort
    // (rolled back as well).
    bool ImportPackage(const QString &archFileName);
    bool Done() const { return m_done; }

    // The script's functions, callable from C++.
    int SQL2XML(const QString &sql,
                const QString &fileName,
                const QString &excludeFields,
                bool useServerCount = true);
    void Compress(const QString &archFileName, const QString &filesMask);
    void DeCompress(const QString &archFileName, const QString &filesMask, const QString &destDir);

private:
    void registerEnvironment();
    void registerImport();
    // Calls a script routine when the script has it; LxError with its message and position on
    // failure; false when the script called Abort.
    bool callScript(const QString &name, QDomElement *options = nullptr);
    void writeJournal();
    [[noreturn]] void raiseScriptError(const QString &message, const QString &position);

    TReplJob m_job;
    TReplEnvironment m_env;
    IReplConsole &m_console;
    std::unique_ptr<TReplProgress> m_progress;
    QString m_tempDir;
    std::unique_ptr<fb::Database> m_ownDb; // an import's own connection
    fb::Database *m_db = nullptr;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<TFIBImport> m_import;
    struct Script;
    std::unique_ptr<Script> m_script;
    std::unique_ptr<script::Engine> m_engine;
    QDomElement m_options;
    bool m_mainRan = false;
    bool m_done = false;
};

/*
 * TDMRepl runs one data-exchange job through a script loaded from the options folder. The
 * constructor prepares an empty Repl temp folder and picks a connection: a separate one under the
 * replicator role for imports, or the host's own for exports. It then exposes that connection, a
 * single shared transaction, the host, the params and helper functions to a script engine. Compile
 * loads the script; RunMain, GetOptions, ValidateOptions, Export and ImportPackage then run its
 * main block or named functions. Export runs StartExport in a transaction that is always rolled
 * back, while ImportPackage runs Start after writing a journal row and commits only on success.
 * The script calls back into SQL2XML and Compress for exports, and into DeCompress and the Import
 * object for imports, all working in the temp folder.
 */
#include "dmrepl.h"

#include "replconsole.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <lxlib/zipextract.h>
#include <velmfb/counttransform.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmpacket/ds2xml.h>
#include <velmpacket/fibimport.h>
#include <velmpacket/querypacketsource.h>
#include <velmscript/classlib.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>
#include <velmscriptdb/databaseclasses.h>
#include <velmscriptdb/filefunctions.h>
#include <velmscriptdb/scriptdatabase.h>
#include <velmscriptdb/scripttransaction.h>
#include <velmscriptdb/scriptxmldom.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>
#include <velmtypelib/lxparamsobject.h>
#include <velmtypelib/velmapplicationobject.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

namespace {

using script::Args;
using script::Value;

// The importer as scripts see it (class TFIBImport, the object Import).
class TScriptImport : public script::Object
{
public:
    // Holds a reference, not ownership. The TFIBImport it refers to lives in TDMRepl::m_import,
    // which the destructor releases only after the script wrappers.
    explicit TScriptImport(TFIBImport &import)
        : import(import)
    {}
    TFIBImport &import;
};

TScriptImport &importOf(script::Object &o)
{
    // The TFIBImport property and method callbacks receive the object registered under that class.
    // The only object registered that way is a TScriptImport, and the cast relies on that.
    return static_cast<TScriptImport &>(o);
}

// The file-name part of a mask as a wildcard (case-insensitive, as file names were).
QRegularExpression maskPattern(const QString &mask)
{
    const QString name = QFileInfo(mask).fileName();
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                      name.isEmpty() ? QStringLiteral("*") : name,
                                      QRegularExpression::UnanchoredWildcardConversion)
                                      .prepend(u'^')
                                      .append(u'$'),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

// Script-side wrappers that the engine refers to. Members are destroyed in reverse order, so db,
// which was given a pointer to tran, goes before tran.
struct TDMRepl::Script
{
    std::unique_ptr<scriptdb::TScriptTransaction> tran;
    std::unique_ptr<scriptdb::TScriptDatabase> db;
    std::unique_ptr<TScriptImport> import;
    std::unique_ptr<VelmApplicationObject> host;
    std::unique_ptr<LxParamsObject> params;
};

TDMRepl::TDMRepl(const TReplJob &job, const TReplEnvironment &environment, IReplConsole &console)
    : m_job(job)
    , m_env(environment)
    , m_console(console)
    , m_progress(std::make_unique<TReplProgress>(console))
{
    // Both kinds of job need the host connection: imports copy its parameters, and exports use it
    // directly.
    if (!m_env.hostDatabase)
        throw LxError(LxTr("Обмен данными: нет соединения с базой данных"));
    // Leftovers from an earlier job are removed before the folder is made, so each job starts with
    // an empty temp folder.
    m_tempDir = QDir(m_env.tempRoot).filePath(QStringLiteral("Repl"));
    ClearDir(m_tempDir, true);
    if (!QDir().mkpath(m_tempDir))
        throw LxError(FormatText(LxTr("Не удалось создать папку \"%s\""), {m_tempDir}));
    try {
        // An import gets its own attachment, copied from the host's parameters but with the
        // replicator role, WIN1251 and dialect 3. m_ownDb owns that attachment, while m_db only
        // points at whichever connection is in use.
        if (m_job.import) {
            m_ownDb = std::make_unique<fb::Database>();
            fb::ConnectParams params = m_env.hostDatabase->params();
            params.role = QStringLiteral("VELMOR_REPLICATOR");
            params.charset = QStringLiteral("WIN1251");
            params.dialect = 3;
            m_ownDb->connect(params);
            m_db = m_ownDb.get();
        } else {
            m_db = m_env.hostDatabase;
        }
        // The one transaction shared by the script's DB and Tran objects, the importer and
        // SQL2XML. It is created here but started only by Export, ImportPackage or SQL2XML.
        m_tran = std::make_unique<fb::Transaction>(*m_db);
        m_engine = std::make_unique<script::Engine>();
        m_script = std::make_unique<Script>();
        registerEnvironment();
    } catch (...) {
        ClearDir(m_tempDir, true);
        throw;
    }
}

// The engine goes first so no script code can reach the wrappers, then the wrappers, then the
// importer they refer to. An open transaction is rolled back before it and its own connection are
// released.
TDMRepl::~TDMRepl()
{
    m_engine.reset();
    m_script.reset();
    m_import.reset();
    if (m_tran && m_tran->isActive())
        m_tran->rollback();
    m_tran.reset();
    m_ownDb.reset();
    ClearDir(m_tempDir, true);
}

QString TDMRepl::ScriptFile() const
{
    // QDir::filePath returns an absolute script path unchanged, and joins a relative one to the
    // options folder.
    return QDir(m_env.optionsDir).filePath(m_job.script);
}

void TDMRepl::raiseScriptError(const QString &message, const QString &position)
{
    throw LxError(FormatText(QStringLiteral("%s\r\nPosition: %s"), {message, position}));
}

void TDMRepl::Compile()
{
    const QString file = ScriptFile();
    if (!QFileInfo(file).isFile())
        throw LxError(FormatText(LxTr("Нет сценария обмена данными \"%s\""), {file}));
    // A compile error is reported with its message and position through raiseScriptError.
    if (!m_engine->compileFile(file)) {
        const script::ScriptError &e = m_engine->compileError();
        raiseScriptError(e.message, e.pos.text());
    }
}

void TDMRepl::RunMain()
{
    // Set before running, so it stays true even when the main block fails.
    m_mainRan = true;
    switch (m_engine->runMain()) {
    case script::Status::Ok:
    // An Abort from the script, which throws ScriptAbort, ends the main block quietly and is not
    // an error.
    case script::Status::Aborted:
        return;
    default: {
        const script::ScriptError &e = m_engine->runtimeError();
        raiseScriptError(e.message, e.pos.text());
    }
    }
}

bool TDMRepl::callScript(const QString &name, QDomElement *options)
{
    // A function the script does not define counts as completed.
    if (!m_engine->hasFunction(name))
        return true;
    Value result;
    switch (m_engine->call(name, {}, &result)) {
    case script::Status::Ok:
        break;
    case script::Status::Aborted:
        return false;
    default:
        // Runtime errors carry only the message here, without the position that Compile and
        // RunMain add.
        throw LxError(m_engine->runtimeError().message);
    }
    if (options) {
        // The script may return a document or a node. A document is replaced by its root element,
        // and any other non-element node gives a null element.
        QDomNode node = scriptdb::XmlNodeOf(result);
        if (node.isDocument())
            node = node.toDocument().documentElement();
        *options = node.toElement();
    }
    return true;
}

QDomElement TDMRepl::GetOptions()
{
    QDomElement options;
    callScript(QStringLiteral("GetOptions"), &options);
    // A null result keeps the options already held, including those set by LoadOptions.
    if (!options.isNull())
        m_options = options;
    return m_options;
}

void TDMRepl::ValidateOptions()
{
    // Returns nothing, so the script can reject options only by raising an error. Aborting is
    // ignored.
    callScript(QStringLiteral("ValidateOptions"));
}

void TDMRepl::SetArchFileName(const QString &fileName)
{
    m_engine->setVariable(QStringLiteral("ArchFileName"), Value(fileName));
}

bool TDMRepl::Export(const QString &archFileName)
{
    SetArchFileName(archFileName);
    // The transaction is started even when the script has no StartExport function.
    m_tran->start();
    // The raw handle is visible to the script only while StartExport runs and is 0 at all other
    // times.
    m_engine->setVariable(QStringLiteral("TransactionHandle"), Value(int64_t(m_tran->handle())));
    bool completed = false;
    try {
        completed = callScript(QStringLiteral("StartExport"));
    } catch (...) {
        m_engine->setVariable(QStringLiteral("TransactionHandle"), Value(int64_t(0)));
        if (m_tran->isActive())
            m_tran->rollback();
        throw;
    }
    m_engine->setVariable(QStringLiteral("TransactionHandle"), Value(int64_t(0)));
    // Exports only read, so the transaction is rolled back on success, abort and error alike.
    if (m_tran->isActive())
        m_tran->rollback();
    m_done = completed;
    return completed;
}

void TDMRepl::writeJournal()
{
    // On the import's own connection: the host's journal statement belongs to another
    // attachment and cannot run in this transaction.
    const qint64 id = fb::Query::scalar(*m_tran,
                                        QStringLiteral("select GEN_ID(GEN_JOURNAL_ID, 1) from "
                                                       "RDB$DATABASE"))
                              .toLongLong();
    // PARENTID is null when there is no parent journal entry. The id comes from a Firebird
    // generator, which is not transactional, so a rolled-back import still uses up its value.
    fb::Query::run(*m_tran,
                   QStringLiteral("insert into JOURNAL_ACTIONS(ID, PARENTID, ACTIONTIME, "
                                  "MODULENAME, ACTIONTYPE, ACTIONINFO) values (:ID, :PARENTID, "
                                  "current_timestamp, :MODULENAME, :ACTIONTYPE, :ACTIONINFO)"),
                   {{QStringLiteral("ID"), id},
                    {QStringLiteral("PARENTID"),
                     m_env.journalId != 0 ? QVariant(m_env.journalId) : QVariant()},
                    {QStringLiteral("MODULENAME"),
                     // NOTR: stored in JOURNAL_ACTIONS, read as the journal's module name
                     QStringLiteral("Репликатор")},
                    {QStringLiteral("ACTIONTYPE"), QStringLiteral("*")},
                    {QStringLiteral("ACTIONINFO"),
                     // NOTR: stored in JOURNAL_ACTIONS like the host's own journal rows
                     QStringLiteral("Приём пакета")}});
}

bool TDMRepl::ImportPackage(const QString &archFileName)
{
    SetArchFileName(archFileName);
    bool completed = false;
    try {
        m_tran->start();
        // The journal row is in the same transaction as the import, so an aborted or failed Start
        // removes it too.
        writeJournal();
        completed = callScript(QStringLiteral("Start"));
        if (!completed) {
            if (m_tran->isActive())
                m_tran->rollback();
        } else if (m_tran->isActive()) {
            // Only a Start that completes commits. The script may already have ended the
            // transaction through Tran, hence the isActive checks.
            m_tran->commit();
        }
    } catch (...) {
        if (m_tran->isActive())
            m_tran->rollback();
        ClearDir(m_tempDir, false);
        throw;
    }
    // The temp folder's contents are cleared after every package, whether it succeeded, was
    // aborted or failed.
    ClearDir(m_tempDir, false);
    if (!completed)
        return false;
    m_done = true;
    // The host's data is refreshed only after a committed import.
    if (m_env.host && m_env.host->Data())
        m_env.host->Data()->Refresh(true);
    return true;
}

int TDMRepl::SQL2XML(const QString &sql,
                     const QString &fileName,
                     const QString &excludeFields,
                     bool useServerCount)
{
    // Reuses the transaction Export already started, and starts it only when SQL2XML is called
    // outside StartExport.
    m_tran->ensureStarted();
    int count = 0;
    if (useServerCount) {
        // Without the select list and the ORDER BY: the server counts, it sorts nothing.
        count = int(fb::CountTransform::count(*m_tran, sql));
    } else {
        // Client-side counting runs the statement once more and walks every row, but it works for
        // any select.
        fb::Query counter(*m_tran, sql);
        counter.execute();
        while (counter.next())
            ++count;
    }
    // With no rows no file is written and the name is not checked. The progress is set to 0 of 0
    // and the script gets 0.
    if (count == 0) {
        m_progress->Start(0);
        m_progress->SetPositionAt(0, 0);
        return 0;
    }
    QStringList excluded;
    // For example, " ID, NAME,," gives the list [ID, NAME]: empty pieces are skipped and spaces
    // trimmed.
    for (const QString &name : excludeFields.split(u',', Qt::SkipEmptyParts))
        excluded << name.trimmed();
    const QString target = QDir(m_tempDir).filePath(fileName);
    const QString relative = QDir(m_tempDir).relativeFilePath(QFileInfo(target).absoluteFilePath());
    // Names are relative to the temp folder and may include subfolders, such as "sub/a.xml".
    // Absolute names, and names that climb out of the folder, are refused.
    if (relative.startsWith(QLatin1String("..")) || QFileInfo(fileName).isAbsolute())
        throw LxError(FormatText(LxTr("Файл пакета \"%s\" должен лежать во временной папке"),
                                 {fileName}));
    QDir().mkpath(QFileInfo(target).absolutePath());
    fb::Query dsExport(*m_tran, sql);
    dsExport.execute();
    // The statement runs a second time for the export itself. Rows go to XML without the excluded
    // fields, and progress advances per row out of the counted total.
    TQueryPacketSource source(dsExport, excluded);
    m_progress->Start(count);
    const int written = DS2XML(source, target, [this](int row) { m_progress->SetPosition(row); });
    dsExport.close();
    return written;
}

void TDMRepl::Compress(const QString &archFileName, const QString &filesMask)
{
    const QFileInfo maskInfo(filesMask);
    // Files are searched under the temp folder when the mask has an empty path, and otherwise
    // under the mask's folder made absolute.
    const QDir base(maskInfo.path().isEmpty() ? m_tempDir : maskInfo.absolutePath());
    const QRegularExpression pattern = maskPattern(filesMask);
    QStringList files;
    // Subfolders, hidden and system files are included, and the mask is tested against the file
    // name alone.
    QDirIterator it(base.path(),
                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (pattern.match(QFileInfo(path).fileName()).hasMatch())
            files << path;
    }
    // Written beside the package and renamed over it only when complete.
    const QString partial = archFileName + QStringLiteral(".part");
    // The package and its partial file may lie under the base folder, so both are dropped to keep
    // the archive from containing itself.
    files.removeAll(QFileInfo(partial).absoluteFilePath());
    files.removeAll(QFileInfo(archFileName).absoluteFilePath());
    // Sorting gives entries a fixed order regardless of the directory listing.
    files.sort();
    QFile::remove(partial);
    {
        // The scope closes the zip before the rename below.
        QuaZip zip(partial);
        if (!zip.open(QuaZip::mdCreate))
            throw LxError(FormatText(LxTr("Не удалось создать пакет \"%s\""), {archFileName}));
        m_progress->Start(int(files.size()));
        int done = 0;
        for (const QString &path : std::as_const(files)) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly)) {
                zip.close();
                QFile::remove(partial);
                throw LxError(FormatText(LxTr("Не удалось прочитать файл \"%s\""), {path}));
            }
            QuaZipFile out(&zip);
            // Entries keep their path below the base, so base/sub/a.xml is stored as "sub/a.xml",
            // which DeCompress recreates under its destination.
            const QString entry = base.relativeFilePath(path);
            bool written = out.open(QIODevice::WriteOnly, QuaZipNewInfo(entry, path));
            // A piece at a time: packets of any size, in little memory.
            QByteArray buffer(256 * 1024, Qt::Uninitialized);
            while (written && !in.atEnd()) {
                const qint64 got = in.read(buffer.data(), buffer.size());
                // A read error (-1) or a short write ends the copy and fails the package.
                written = got >= 0 && out.write(buffer.constData(), got) == got;
            }
            if (!written) {
                out.close();
                zip.close();
                QFile::remove(partial);
                throw LxError(FormatText(LxTr("Не удалось записать пакет \"%s\""), {archFileName}));
            }
            out.close();
            m_progress->SetPosition(++done);
        }
        zip.close();
        // Errors that show up only when the archive is closed also discard the partial file.
        if (zip.getZipError() != 0) {
            QFile::remove(partial);
            throw LxError(FormatText(LxTr("Не удалось записать пакет \"%s\""), {archFileName}));
        }
    }
    // An empty archive is still produced, and the progress is shown as 0 of 0.
    if (files.isEmpty())
        m_progress->SetPositionAt(0, 0);
    // QFile::rename does not replace an existing file, so the old package is removed first.
    QFile::remove(archFileName);
    if (!QFile::rename(partial, archFileName)) {
        QFile::remove(partial);
        throw LxError(FormatText(LxTr("Не удалось записать пакет \"%s\""), {archFileName}));
    }
}

void TDMRepl::DeCompress(const QString &archFileName,
                         const QString &filesMask,
                         const QString &destDir)
{
    // Unpacked apart first, so a refused package leaves nothing in the destination.
    const QString staging = QDir(m_tempDir).filePath(QStringLiteral(".unpack-")
                                                     + QUuid::createUuid().toString(QUuid::Id128));
    // The whole archive is extracted to a unique staging folder. Only entries whose file name
    // matches the mask are then moved, keeping their relative folders under destDir.
    TZipExtractor extractor;
    extractor.ExtractFile(archFileName, staging);
    const QRegularExpression pattern = maskPattern(filesMask);
    const QDir target(destDir);
    try {
        for (const QString &entry : extractor.Extracted()) {
            const QString source = QDir(staging).filePath(entry);
            if (!QFileInfo(source).isFile()
                || !pattern.match(QFileInfo(entry).fileName()).hasMatch())
                continue;
            const QString destination = target.filePath(entry);
            QDir().mkpath(QFileInfo(destination).absolutePath());
            // An existing file at the destination is replaced.
            QFile::remove(destination);
            // Copying is the fallback when a rename cannot move the file, as across volumes.
            if (!QFile::rename(source, destination) && !QFile::copy(source, destination))
                throw LxError(FormatText(LxTr("Не удалось записать файл \"%s\""), {destination}));
        }
    } catch (...) {
        ClearDir(staging, true);
        throw;
    }
    ClearDir(staging, true);
}

void TDMRepl::registerImport()
{
    // The importer writes through the same connection and transaction as the rest of the script,
    // so its rows commit or roll back with ImportPackage.
    m_import = std::make_unique<TFIBImport>(m_db, m_tran.get());
    script::Engine &e = *m_engine;
    e.addEnum(QStringLiteral("TUpdateMethod"),
              {QStringLiteral("umFirstUpdate"),
               QStringLiteral("umFirstInsert"),
               QStringLiteral("umExists"),
               QStringLiteral("umOnlyUpdate"),
               QStringLiteral("umOnlyInsert")});
    e.addClass(QStringLiteral("TFIBImport"), QStringLiteral("TComponent"))
            .property(
                    QStringLiteral("property TableName: string"),
                    [](script::Object &s, Args &) { return Value(importOf(s).import.TableName()); },
                    [](script::Object &s, Args &, const Value &v) {
                        importOf(s).import.SetTableName(v.toString());
                    })
            .property(
                    QStringLiteral("property UpdateMethod: TUpdateMethod"),
                    [](script::Object &s, Args &) {
                        return Value(int64_t(importOf(s).import.UpdateMethod()));
                    },
                    [](script::Object &s, Args &, const Value &v) {
                        const int64_t method = v.toInt();
                        // For example, a value of 7 from the script is refused before it reaches
                        // the importer.
                        if (method < 0 || method > int64_t(TUpdateMethod::umOnlyInsert))
                            throw LxError(LxTr("Неизвестный способ записи строк"));
                        importOf(s).import.SetUpdateMethod(TUpdateMethod(method));
                    })
            .property(
                    QStringLiteral("property CommitInterval: Integer"),
                    [](script::Object &s, Args &) {
                        return Value(int64_t(importOf(s).import.CommitInterval()));
                    },
                    [](script::Object &s, Args &, const Value &v) {
                        importOf(s).import.SetCommitInterval(int(v.toInt()));
                    })
            .property(
                    QStringLiteral("property DeactivateTriggers: Boolean"),
                    [](script::Object &s, Args &) {
                        return Value(importOf(s).import.DeactivateTriggers());
                    },
                    [](script::Object &s, Args &, const Value &v) {
                        importOf(s).import.SetDeactivateTriggers(v.toBool());
                    })
            .method(QStringLiteral("function Execute(FileName: string; RowCount: Integer): "
                                   "Boolean"),
                    [](script::Object &s, Args &a) {
                        return Value(
                                importOf(s).import.Execute(a[0].toString(), int(a[1].toInt())));
                    })
            .event(QStringLiteral("OnGenerateSQLs"))
            .event(QStringLiteral("BeforeQueryExecute"));
    // Registered after the class it is an instance of.
    m_script->import = std::make_unique<TScriptImport>(*m_import);
    e.addObject(QStringLiteral("Import"), QStringLiteral("TFIBImport"), m_script->import.get());

    TScriptImport *object = m_script->import.get();
    m_import->BeforeExecute = [this] { m_progress->Start(100); };
    // Progress is in percent, out of the 100 set by BeforeExecute.
    m_import->OnProgress = [this](int percent) { m_progress->SetPosition(percent); };
    // Importer errors are logged and shown in red on the console.
    m_import->OnError = [this](const QString &message) {
        Log(message, elAppException);
        m_console.OutMessage(
                QStringLiteral("\r\n") + message, ReplColor::Red, 8, ReplColor::Window);
    };
    // With no handler the field list is left as it is. Otherwise the handler edits a copy wrapped
    // as a TStringList, and the result is copied back. The wrapper lives on the stack only for the
    // call.
    m_import->OnGenerateSQLs = [this, object](QStringList &fields) {
        const Value handler = object->handler(QStringLiteral("OnGenerateSQLs"));
        if (handler.isEmpty() || handler.isNull())
            return;
        script::StringListObject list;
        list.strings = fields;
        const Value args[] = {m_engine->wrap(object, QStringLiteral("TFIBImport")),
                              m_engine->wrap(&list, QStringLiteral("TStringList"))};
        m_engine->fireEvent(handler, args);
        fields = list.strings;
    };
    // The handler gets only the import object; the query itself is not passed to the script.
    m_import->BeforeQueryExecute = [this, object](fb::Query &) {
        const Value handler = object->handler(QStringLiteral("BeforeQueryExecute"));
        if (handler.isEmpty() || handler.isNull())
            return;
        const Value args[] = {m_engine->wrap(object, QStringLiteral("TFIBImport"))};
        m_engine->fireEvent(handler, args);
    };
}

void TDMRepl::registerEnvironment()
{
    script::Engine &e = *m_engine;
    // DB and Tran wrap m_db and m_tran, so script queries run in the same transaction that Export
    // and ImportPackage start and end.
    m_script->tran = std::make_unique<scriptdb::TScriptTransaction>(*m_tran);
    m_script->db = std::make_unique<scriptdb::TScriptDatabase>(*m_db, m_script->tran.get());
    scriptdb::RegisterDatabaseClasses(e, m_script->db.get());
    scriptdb::RegisterXmlDom(e);
    e.addObject(QStringLiteral("DB"), QStringLiteral("TpFIBDatabase"), m_script->db.get());
    e.addObject(QStringLiteral("Tran"), QStringLiteral("TpFIBTransaction"), m_script->tran.get());
    if (m_env.host)
        m_script->host = std::make_unique<VelmApplicationObject>(m_env.host);
    // HostAppl is null when the job runs without a host application.
    e.addVariable(QStringLiteral("HostAppl"),
                  QStringLiteral("Variant"),
                  m_script->host ? script::QObjectDispatch::wrap(m_script->host.get())
                                 : Value::null());
    e.addVariable(QStringLiteral("ArchFileName"), QStringLiteral("string"), Value(QString()));
    e.addVariable(QStringLiteral("TempDir"), QStringLiteral("string"), Value(m_tempDir));
    e.addVariable(
            QStringLiteral("TransactionHandle"), QStringLiteral("Integer"), Value(int64_t(0)));
    // Without params from the environment the script gets an empty params object.
    m_script->params = m_env.params ? std::make_unique<LxParamsObject>(*m_env.params)
                                    : std::make_unique<LxParamsObject>();
    e.addConstant(QStringLiteral("Params"),
                  script::QObjectDispatch::wrap(m_script->params.get()),
                  QStringLiteral("Variant"));
    e.addConstant(QStringLiteral("UserName"), Value(m_env.userName));
    e.addConstant(QStringLiteral("rgVelmKey"), Value(rgVelmKey()));
    // These constants hold value names as text, for use with the Params object.
    e.addConstant(QStringLiteral("rgVersion"), Value(QStringLiteral("Version")));
    e.addConstant(QStringLiteral("rgARMName"), Value(QStringLiteral("ARMName")));
    e.addConstant(QStringLiteral("rgAppPath"), Value(QStringLiteral("AppPath")));

    scriptdb::RegisterFileFunctions(e);
    // Declared for the exchange scripts, which have no process to start.
    e.addFunction(QStringLiteral("function ExecuteProcess(FileName: string; Visibility: "
                                 "integer; Wait: Boolean) : integer"),
                  [](Args &) { return Value(int64_t(0)); });
    e.addFunction(QStringLiteral("procedure Abort"),
                  [](Args &) -> Value { throw script::ScriptAbort{}; });
    e.addFunction(QStringLiteral("procedure Log(s: string)"), [](Args &a) {
        Log(a[0].toString(), elInfo);
        return Value();
    });
    e.addFunction(QStringLiteral("function _(const s: string): string"),
                  [](Args &a) { return Value(LxTr(a[0].toString())); });
    e.addFunction(QStringLiteral("function VarIsClear(const V: Variant): Boolean"),
                  [](Args &a) { return Value(a[0].isEmpty() || a[0].isNull()); });
    e.addFunction(QStringLiteral("function MsgConfirmation(const s: string): Boolean"),
                  [this](Args &a) {
                      // Without a confirm callback the answer is always no, and HasRight below
                      // behaves the same way.
                      return Value(m_env.confirm ? m_env.confirm(a[0].toString()) : false);
                  });
    e.addFunction(QStringLiteral("function HasRight(const RightName: string): Boolean"),
                  [this](Args &a) {
                      return Value(m_env.hasRight ? m_env.hasRight(a[0].toString()) : false);
                  });
    e.addFunction(QStringLiteral("procedure OutMessage(s: string; FontColor: TColor = "
                                 "clWindowText; FontSize: integer = 8; BackColor: TColor = "
                                 "clWindow)"),
                  [this](Args &a) {
                      m_console.OutMessage(a[0].toString(),
                                           int(a[1].toInt()),
                                           int(a[2].toInt()),
                                           int(a[3].toInt()));
                      // Events are processed after each message so the console updates during a
                      // long script.
                      m_console.ProcessEvents();
                      return Value();
                  });
    // Stores the options the script hands over, accepting a document or an element, and tells the
    // owner through OnOptionsLoaded if one is set.
    e.addFunction(QStringLiteral("procedure LoadOptions(RootNode: Variant)"), [this](Args &a) {
        QDomNode node = scriptdb::XmlNodeOf(a[0]);
        if (node.isDocument())
            node = node.toDocument().documentElement();
        m_options = node.toElement();
        if (OnOptionsLoaded)
            OnOptionsLoaded(m_options);
        return Value();
    });
    // Import jobs get DeCompress and the Import object, while export jobs get SQL2XML and
    // Compress. A script that calls the other kind's functions fails, because they are not
    // declared.
    if (m_job.import) {
        e.addFunction(QStringLiteral("procedure DeCompress(const ArchFileName: string; const "
                                     "FilesMask: string; const DestDir: string)"),
                      [this](Args &a) {
                          DeCompress(a[0].toString(), a[1].toString(), a[2].toString());
                          return Value();
                      });
        registerImport();
    } else {
        e.addFunction(
                QStringLiteral("function SQL2XML(SQL: string; FileName: string; "
                               "ExcludeFields: string; UseServerCount: Boolean = True): "
                               "integer"),
                [this](Args &a) {
                    return Value(int64_t(SQL2XML(
                            a[0].toString(), a[1].toString(), a[2].toString(), a[3].toBool())));
                });
        e.addFunction(QStringLiteral("procedure Compress(ArchFileName, FilesMask: string)"),
                      [this](Args &a) {
                          Compress(a[0].toString(), a[1].toString());
                          return Value();
                      });
    }
}

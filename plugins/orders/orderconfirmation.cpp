/*
 * Confirms an unconfirmed order. Confirm checks the right and the number and date, then in the
 * window's transaction it reads the order's saved parameters, rejects a duplicate number and a
 * student placed in two sections, inserts the ORDERS row, runs each section's .cfm script and
 * deletes the unconfirmed order. The state goes from Entry to Running to Confirmed. Apply then
 * writes the journal and commits, and Cancel rolls back. A failure inside Confirm rolls back and
 * returns to Entry. ExecStatement runs SQL only while a section's script runs, binding its
 * parameters from that section's parameter set.
 */
#include "orderconfirmation.h"

#include "ncorders.h"
#include "scriptparams.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>
#include <velmscriptdb/databaseclasses.h>
#include <velmscriptdb/scriptdatabase.h>
#include <velmscriptdb/scripttransaction.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A rule of 64 dashes that frames a confirmation's log, above and below.
const QString Dashes(64, QLatin1Char('-'));
// Checked twice: when Confirm starts and again in Apply.
const char ConfirmRight[] = "actNCOrdersConfirmOrder";

// Makes a folder the current directory until the scope ends, also when it ends by an error.
class CurrentDir
{
public:
    // The old path is saved before the change so the destructor can restore it. If the change
    // fails, the constructor throws, no destructor runs and nothing needs restoring.
    explicit CurrentDir(const QString &dir)
        : m_saved(QDir::currentPath())
    {
        if (!QDir::setCurrent(dir))
            throw LxError(LxTr("Папка %1 недоступна").arg(dir));
    }
    // The result of restoring is ignored, because a destructor must not throw.
    ~CurrentDir() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// A value as SQL text, for the log of a failed statement.
QString literal(const QVariant &value)
{
    // Invalid and Lx-null values both print as the bare word null.
    if (!value.isValid() || IsLxNull(value))
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QStringLiteral("'%1'").arg(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    case QMetaType::QDateTime:
        return QStringLiteral("'%1'").arg(
                value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        // Any other type becomes a quoted string with each single quote doubled, so it's becomes
        // 'it''s'.
        return QStringLiteral("'%1'").arg(
                value.toString().replace(QLatin1Char('\''), QStringLiteral("''")));
    }
}

// An empty byte array gives a new, empty parameter set and LoadFromBytes is never called. The
// caller owns the result.
std::unique_ptr<ILxParams> loadParams(const QByteArray &bytes)
{
    auto params = CoLxParams::Create();
    if (!bytes.isEmpty())
        params->LoadFromBytes(bytes);
    return params;
}

} // namespace

TOrderConfirmation::TOrderConfirmation(IVelmApplication *application)
    : m_application(application)
{}

// A transaction still active here, for example a confirmation that was never applied, is rolled
// back. A failed rollback is only logged, because a destructor must not throw.
TOrderConfirmation::~TOrderConfirmation()
{
    if (m_tran && m_tran->isActive()) {
        try {
            m_tran->rollback();
        } catch (const std::exception &error) {
            Log(ErrorMessage(error), elError);
        }
    }
}

QDate TOrderConfirmation::ParseDate(const QString &dateText)
{
    // Returns an invalid QDate for any text that does not match dd.MM.yyyy after trimming;
    // CanConfirm relies on this.
    return QDate::fromString(dateText.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

bool TOrderConfirmation::CanConfirm(const QString &number, const QString &dateText)
{
    const QString n = number.trimmed();
    // The length is counted after trimming, so "  123  " passes as 3 characters, while a
    // 13-character number fails.
    return !n.isEmpty() && n.size() <= 12 && ParseDate(dateText).isValid();
}

bool TOrderConfirmation::InTransaction() const
{
    return m_tran && m_tran->isActive();
}

void TOrderConfirmation::AppendLog(const QString &text, int fontSize, int bgrColor)
{
    if (Output)
        Output(text, fontSize, bgrColor);
}

QString TOrderConfirmation::ordersDir() const
{
    return OrdersPath.isEmpty() ? GetFullFileName(QStringLiteral("OrdersPath"), QString())
                                : OrdersPath;
}

bool TOrderConfirmation::Confirm(int ncOrderId, const QString &number, const QString &dateText)
{
    // Only Entry is accepted. After a successful confirmation the state is Confirmed, so Apply or
    // Cancel must come before the next Confirm.
    if (m_state != State::Entry)
        throw LxError(LxTr("Приказ уже утверждается"));
    // Set before any work, so a second call made during this one is refused and ExecStatement
    // accepts statements.
    m_state = State::Running;
    if (ClearLog)
        ClearLog();
    AppendLog(LxTr("Утверждение приказа № %1 от %2.").arg(number.trimmed(), dateText.trimmed())
                      + QStringLiteral("\r\n"),
              11,
              OrderLogBlue);
    AppendLog(Dashes + QStringLiteral("\r\n"), 12, OrderLogBlue);
    try {
        RequireRight(QLatin1String(ConfirmRight));
        if (!CanConfirm(number, dateText))
            throw LxError(LxTr("Укажите номер приказа (не длиннее 12 знаков) и дату в виде "
                               "дд.мм.гггг"));
        m_number = number.trimmed();
        m_date = ParseDate(dateText);
        // The window transaction is fetched once and reused by later confirmations.
        if (!m_tran)
            m_tran = WindowTransaction();
        m_tran->ensureStarted();
        run(ncOrderId);
    } catch (const std::exception &error) {
        // Every failure ends here. The section pointer is cleared, the transaction rolled back,
        // the key reset and the state set back to Entry. The error is shown in red and false is
        // returned instead of rethrowing.
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        m_sectionParams = nullptr;
        if (m_tran && m_tran->isActive()) {
            try {
                m_tran->rollback();
            } catch (const std::exception &rollbackError) {
                Log(ErrorMessage(rollbackError), elError);
            }
        }
        m_orderId = 0;
        m_state = State::Entry;
        AppendLog(QStringLiteral("\r\n") + LxTr("Ошибка утверждения приказа.")
                          + QStringLiteral("\r\n"),
                  10,
                  OrderLogRed);
        AppendLog(message, 10, OrderLogRed);
        return false;
    }
    // The transaction stays open; the changes become final only through Apply.
    m_state = State::Confirmed;
    AppendLog(QStringLiteral("\r\n") + Dashes + QStringLiteral("\r\n"), 12, OrderLogBlue);
    AppendLog(LxTr("Приказ утверждён успешно.") + QStringLiteral("\r\n"), 11, OrderLogBlue);
    return true;
}

void TOrderConfirmation::run(int ncOrderId)
{
    fb::Transaction &tr = *m_tran;
    std::unique_ptr<ILxParams> orderParams;
    {
        // Only a top-level row matches, so passing a section's key reports that the order was not
        // found.
        fb::Query order(tr,
                        QStringLiteral("select PROPERTYVALUES from NCORDERS where NCORDERID = "
                                       ":ID and PARENTID = 0"));
        order.setParam("ID", ncOrderId);
        order.execute();
        if (!order.next())
            throw LxError(LxTr("Приказ не найден."));
        orderParams = loadParams(order.value(0).toByteArray());
        order.close();
    }

    {
        // The window runs three months on either side of the date. An order dated mid-June is
        // blocked by an order with the same number dated anywhere from mid-March to mid-September.
        fb::Query same(tr,
                       QStringLiteral("select ORDERNUM, ORDERDATE from ORDERS where ORDERNUM = "
                                      "?ORDERNUM and ORDERDATE between ?D1 and ?D2"));
        same.setParam("ORDERNUM", m_number);
        same.setParam("D1", m_date.addMonths(-3));
        same.setParam("D2", m_date.addMonths(3));
        same.execute();
        if (same.next()) {
            const QString found = same.value(0).toString();
            const QString date = same.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy"));
            // The query is closed before throwing, while the values are still needed for the
            // message.
            same.close();
            throw LxError(LxTr("В БД уже существует приказ № %1 от %2").arg(found, date));
        }
    }

    // Both checks and the insert happen before any script runs, so a script sees the new ORDERS
    // row and its key.
    requireOneSectionAStudent(ncOrderId);
    insertOrder(ncOrderId, *orderParams);

    struct Section
    {
        int id;
        QString file;
        QByteArray props;
    };
    // All section rows are read and the query is finished before any script runs, because the
    // scripts run their own statements in the same transaction.
    QList<Section> sections;
    {
        fb::Query q(tr,
                    QStringLiteral("SELECT NCO.NCORDERID, NCO.ORDERFILENAME, NCO.PROPERTYVALUES "
                                   "FROM NCORDERS NCO WHERE NCO.PARENTID = ?ORDERID ORDER BY "
                                   "NCO.SORTORDER"));
        q.setParam("ORDERID", ncOrderId);
        q.execute();
        while (q.next())
            sections.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toByteArray()});
    }
    for (const Section &section : std::as_const(sections)) {
        auto params = loadParams(section.props);
        // Sections run in SORTORDER. An exception from any one of them aborts the whole
        // confirmation.
        runSection(section.id, section.file, *params);
    }

    // The unconfirmed order goes in this transaction: a second confirmation of it, here or in
    // another session, finds nothing or waits for this one and then finds nothing.
    const qint64 deleted = fb::Query::run(
            tr,
            QStringLiteral("delete from NCORDERS where NCORDERID = :ID and PARENTID = 0"),
            {{QStringLiteral("ID"), ncOrderId}});
    // A concurrent confirmation that already deleted the row leaves 0 deleted here, which fails
    // this run and rolls it back.
    if (deleted != 1)
        throw LxError(LxTr("Приказ не найден."));
}

void TOrderConfirmation::requireOneSectionAStudent(int ncOrderId)
{
    // Finds students linked through PARTITIONSTOSTUDENTS to more than one section of the order.
    // All of their names, sorted, go into a single error.
    fb::Query q(
            *m_tran,
            QStringLiteral("select S.FIO from STUDENTS S where S.STUDENTID in (select P.STUDENTID "
                           "from PARTITIONSTOSTUDENTS P join NCORDERS N on N.NCORDERID = "
                           "P.PARTITIONID where N.PARENTID = :ID group by P.STUDENTID having "
                           "count(*) > 1) order by S.FIO"));
    q.setParam("ID", ncOrderId);
    q.execute();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    if (!names.isEmpty())
        throw LxError(LxTr("Студент включён в несколько разделов приказа от %1: %2")
                              .arg(m_date.toString(QStringLiteral("dd.MM.yyyy")),
                                   names.join(QStringLiteral(", "))));
}

void TOrderConfirmation::insertOrder(int ncOrderId, const ILxParams &orderParams)
{
    fb::Transaction &tr = *m_tran;
    QList<QByteArray> texts;
    {
        fb::Query q(tr,
                    QStringLiteral("select ORDERTEXT from NCORDERS where PARENTID = :ID order by "
                                   "SORTORDER"));
        q.setParam("ID", ncOrderId);
        q.execute();
        while (q.next())
            texts << q.value(0).toString().toLatin1();
    }
    const QByteArray text = JoinOrderText(texts);
    // The new key is kept in m_orderId so runSection can pass it to every script; Confirm resets
    // it to 0 on failure.
    m_orderId = fb::Query::scalar(tr, QStringLiteral("select ID from SP_GEN_UID")).toLongLong();
    const QVariant department = orderParams.Value(QStringLiteral("Department_DEPARTMENTID"));
    // A department that is missing, null, empty or 0 is stored as NULL.
    const bool noDepartment = !department.isValid() || IsLxNull(department)
                              || department.toString().isEmpty() || department.toInt() == 0;
    fb::Query::run(tr,
                   QStringLiteral("insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, ORDERTEXT, "
                                  "DEPARTMENTID) values (?ORDERID, ?ORDERNUM, ?ORDERDATE, "
                                  "?ORDERTEXT, ?DEPARTMENTID)"),
                   {{QStringLiteral("ORDERID"), m_orderId},
                    {QStringLiteral("ORDERNUM"), m_number},
                    {QStringLiteral("ORDERDATE"), m_date},
                    {QStringLiteral("ORDERTEXT"),
                     text.isEmpty() ? LxNull() : QVariant(QString::fromLatin1(text))},
                    {QStringLiteral("DEPARTMENTID"),
                     noDepartment ? LxNull() : QVariant(department.toInt())}});
}

void TOrderConfirmation::runSection(int sectionId, const QString &templateFile, ILxParams &params)
{
    // A section without a template file is skipped. So is one whose template has no script beside
    // it: Transfer.rtf looks for Transfer.cfm, and a.b.rtf looks for a.b.cfm.
    if (templateFile.isEmpty())
        return;
    const QFileInfo templateInfo(QDir(ordersDir()), templateFile);
    const QFileInfo script(templateInfo.dir(),
                           templateInfo.completeBaseName() + QStringLiteral(".cfm"));
    if (!script.isFile())
        return;
    // Relative paths used by the script resolve in its own folder until this function returns or
    // throws.
    const CurrentDir currentDir(script.absolutePath());
    // These four values overwrite any saved values of the same names in the section's set.
    params.SetValue(QStringLiteral("ORDERID"), m_orderId);
    params.SetValue(QStringLiteral("ORDERNUM"), m_number);
    params.SetValue(QStringLiteral("ORDERDATE"), m_date);
    params.SetValue(QStringLiteral("PARTITIONID"), sectionId);
    // Created once, then kept across sections and confirmations.
    if (!m_utils)
        m_utils = std::make_unique<TOrderUtils>(m_application, this);

    scriptdb::TScriptTransaction transaction(*m_tran, true);
    scriptdb::TScriptDatabase database(m_tran->database(), &transaction);
    // "Utils" as a class of the engine: a script that logs every student calls it often. The
    // object outlives the engine.
    struct UtilsObject : script::Object
    {
        TOrderUtils *utils;
    } utils;
    utils.utils = m_utils.get();
    script::Engine engine;
    scriptdb::RegisterDatabaseClasses(engine, &database);
    engine.addObject(QStringLiteral("DB"), QStringLiteral("TpFIBDatabase"), &database);
    engine.addObject(QStringLiteral("Tran"), QStringLiteral("TpFIBTransaction"), &transaction);
    engine.addDispatch(QStringLiteral("Params"), std::make_shared<TScriptParams>(params));
    // Each script method gets its TOrderUtils back from the UtilsObject it was called on.
    const auto self = [](script::Object &o) { return static_cast<UtilsObject &>(o).utils; };
    engine.addClass(QStringLiteral("TOrderUtils"))
            .method(QStringLiteral("procedure MsgOut(const Str: string; FontSize, Color: Integer)"),
                    [self](script::Object &o, script::Args &a) {
                        self(o)->MsgOut(a[0].toString(), int(a[1].toInt()), int(a[2].toInt()));
                        return script::Value();
                    })
            .method(QStringLiteral("procedure ExecSQL(const SQL: string)"),
                    [self](script::Object &o, script::Args &a) {
                        self(o)->ExecSQL(a[0].toString());
                        return script::Value();
                    })
            .method(QStringLiteral("function GetFIOPadeg(const FIO: string; Sex, Padeg: "
                                   "Integer): string"),
                    [self](script::Object &o, script::Args &a) {
                        return script::Value(self(o)->GetFIOPadeg(
                                a[0].toString(), int(a[1].toInt()), int(a[2].toInt())));
                    });
    engine.addObject(QStringLiteral("Utils"), QStringLiteral("TOrderUtils"), &utils);
    // A compile error reports its message, its unit (the script's file name when the unit is
    // empty) and its position.
    if (!engine.compileFile(script.absoluteFilePath())) {
        const script::ScriptError &error = engine.compileError();
        throw LxError(QStringLiteral("%1\r\nUnit: %2\r\nPos: %3")
                              .arg(error.message,
                                   error.pos.unit.isEmpty() ? script.fileName() : error.pos.unit,
                                   error.pos.text()));
    }
    // Points at this section's parameters only while runMain runs. Reset clears it on every exit,
    // throws included, so ExecStatement refuses statements outside a script.
    m_sectionParams = &params;
    struct Reset
    {
        ILxParams *&params;
        ~Reset() { params = nullptr; }
    } reset{m_sectionParams};
    // Any status other than Ok throws, which rolls back the whole confirmation in Confirm.
    switch (engine.runMain()) {
    case script::Status::Ok:
        return;
    case script::Status::Aborted:
        throw LxError(QStringLiteral("Operation aborted"));
    default:
        throw LxError(engine.runtimeError().message);
    }
}

void TOrderConfirmation::ExecStatement(const QString &sql)
{
    // Accepted only during a running confirmation with a section's parameters set; the message
    // quotes at most 200 characters of the SQL.
    if (m_state != State::Running || !m_sectionParams || !m_tran)
        throw LxError(LxTr("Utils.ExecSQL выполняется только при утверждении приказа: \"%1\"")
                              .arg(sql.left(200)));
    fb::Query statement(*m_tran, sql);
    QStringList done;
    // Each distinct name is bound once, compared case-insensitively. A name missing from the
    // section's set is bound as null.
    for (int i = 0; i < statement.paramCount(); ++i) {
        const QString name = statement.paramName(i);
        if (name.isEmpty() || done.contains(name, Qt::CaseInsensitive))
            continue;
        done << name;
        QVariant value = m_sectionParams->Value(name);
        statement.setParam(name, value.isValid() ? value : LxNull());
    }
    // Builds a loggable copy with each :name or ?name replaced by its literal. The lookahead keeps
    // :ID from matching inside :IDX; with ID 7, "set A = :ID" becomes "set A = 7".
    m_lastStatement = sql;
    for (const QString &name : std::as_const(done)) {
        static const QString boundary = QStringLiteral("(?![A-Za-z0-9_$])");
        m_lastStatement.replace(QRegularExpression(QStringLiteral("[:?]")
                                                           + QRegularExpression::escape(name)
                                                           + boundary,
                                                   QRegularExpression::CaseInsensitiveOption),
                                literal(m_sectionParams->Value(name)));
    }
    // m_lastStatement is already set at this point, so StatementText can show the substituted text
    // even when execute throws.
    statement.execute();
    if (Executed) {
        QVariantHash values;
        for (const QString &name : std::as_const(done))
            values.insert(name, statement.param(name));
        // Gets the original SQL and the values as bound, keyed by the names in their first
        // spelling.
        Executed(sql, values);
    }
}

QString TOrderConfirmation::StatementText(const QString &sql) const
{
    // Returns the last substituted statement, whatever SQL is passed; the argument is used only
    // before any statement has run.
    return m_lastStatement.isEmpty() ? sql : m_lastStatement;
}

void TOrderConfirmation::Apply()
{
    // Works only after a successful Confirm whose transaction is still open; the right is checked
    // again.
    if (m_state != State::Confirmed || !InTransaction())
        throw LxError(LxTr("Нет утверждённого приказа"));
    RequireRight(QLatin1String(ConfirmRight));
    // The journal entry is written through the same transaction handle, so it commits together
    // with the order.
    DM->Journal(LxTr("Утверждение приказа № %1 от %2")
                        .arg(m_number, m_date.toString(QStringLiteral("dd.MM.yyyy"))),
                LxTr("Неутверждённые приказы"),
                QStringLiteral("!"),
                m_tran->handle(),
                0);
    m_tran->commit();
    m_state = State::Entry;
    // The data refresh happens only after the commit has succeeded.
    if (m_application)
        if (IVelmData *data = m_application->Data())
            data->Refresh(true);
}

void TOrderConfirmation::Cancel()
{
    // Refused while a confirmation runs. In any other state, an open transaction is rolled back
    // and the state returns to Entry.
    if (m_state == State::Running)
        throw LxError(LxTr("Приказ утверждается"));
    if (InTransaction())
        m_tran->rollback();
    m_state = State::Entry;
    m_orderId = 0;
}

/*
 * Imports curricula from an XML file into EPTITLE and EPDISCIPLINE, using one transaction per run.
 * Run resets the counters and statements, starts the transaction and calls run. run reads the
 * file, adds an XML declaration when needed, checks the version and hands each plan element to
 * readPlan. readPlan checks each element and looks its names up in the guides; every problem goes
 * through error, which counts and logs it. Rows are inserted only while the error count is zero.
 * At the end, any error, exception or refused Confirm rolls everything back; otherwise the
 * transaction commits.
 */
#include "planimporter.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxxml.h>
#include <velmdm/requireright.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

// Written to the log as a separator around the run's messages.
const QString Separator = QStringLiteral("--------------------------");
// Upper bound for the integer fields the database keeps as smallint.
constexpr int MaxSmallint = 32767;

} // namespace

TPlanImporter::TPlanImporter() = default;

TPlanImporter::~TPlanImporter() = default;

void TPlanImporter::error(const QString &message)
{
    // Each problem is only counted and logged; processing goes on, so one run reports all of them.
    ++m_errors;
    if (Log)
        Log(LogKind::Error, message);
}

QVariant TPlanImporter::text(const QDomElement &parent, const QString &name, bool required)
{
    // Only the first child with that name is read. A missing optional element gives a null value
    // with no error.
    const QDomElement element = parent.firstChildElement(name);
    if (element.isNull()) {
        if (required)
            error(FormatText(LxTr("Ошибка. Элемент: %s не найден."), {name}));
        return {};
    }
    return element.text();
}

QVariant TPlanImporter::integer(const QDomElement &parent, const QString &name, bool required)
{
    const QVariant value = text(parent, name, required);
    // A missing element stays null; if it was required, text has already reported it.
    if (value.isNull())
        return {};
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    // Text that is not a whole number after trimming is reported, and so is the value -1; 0 is
    // returned in its place.
    if (!ok || number == -1) {
        error(FormatText(LxTr("Ошибка. Ожидалось целочисленное значение. Элемент: %s. Найдено: %s"),
                         {name, value.toString()}));
        return 0;
    }
    return number;
}

// An integer the database takes: outside [low, high] it is an error of the file.
QVariant TPlanImporter::range(
        const QDomElement &parent, const QString &name, bool required, int low, int high)
{
    // The error count is compared before and after, so a value that integer already reported is
    // passed on without a second, range error.
    const int reported = m_errors;
    const QVariant value = integer(parent, name, required);
    if (value.isNull() || m_errors != reported)
        return value;
    const qlonglong number = value.toLongLong();
    // For example, semester with bounds 1..12 and text 13 logs the bounds error, and 13 is
    // returned unchanged.
    if (number < low || number > high) {
        error(FormatText(LxTr("Ошибка. Значение вне допустимых пределов (%s..%s). Элемент: %s. "
                              "Найдено: %s"),
                         {QString::number(low), QString::number(high), name, value.toString()}));
        // Nothing is stored after an error; the log goes on with what the file says.
        return number;
    }
    return int(number);
}

QVariant TPlanImporter::lookUp(const QString &table,
                               const QString &keyColumn,
                               const QString &nameColumn,
                               const QVariant &name)
{
    if (name.isNull())
        return {};
    // The zero character separates table and name, so two different pairs cannot build the same
    // key. Only found keys are cached, so a missing name is queried and reported again each time
    // it appears.
    const QString cacheKey = table + QChar(0) + name.toString();
    if (const auto found = m_found.constFind(cacheKey); found != m_found.cend())
        return *found;
    // The name is bound as a value, quotes and all.
    const QVariant key = fb::Query::scalar(
            *m_tran,
            QStringLiteral("select %1 from %2 where %3 = ?NAME").arg(keyColumn, table, nameColumn),
            {{QStringLiteral("NAME"), name}});
    if (key.isNull()) {
        error(FormatText(LxTr("Ошибка. В справочнике: %s не найдено значение: %s"),
                         {table, name.toString()}));
        return {};
    }
    m_found.insert(cacheKey, key);
    return key;
}

QVariant TPlanImporter::newKey()
{
    // The statement is prepared on first use within a run and executed again for each key.
    if (!m_newKey)
        m_newKey
                = std::make_unique<fb::Query>(*m_tran, QStringLiteral("select ID from SP_GEN_UID"));
    m_newKey->execute();
    const QVariant key = m_newKey->next() ? m_newKey->value(0) : QVariant();
    // Closing the result lets the same statement run again on the next call. No row gives a null
    // key.
    m_newKey->close();
    return key;
}

void TPlanImporter::readPlan(const QDomElement &plan)
{
    // m_plans counts every plan element read; m_storedPlans counts only the inserted ones.
    ++m_plans;
    const QVariant speciality = text(plan, QStringLiteral("speciality"), true);
    const QVariant specialityId = lookUp(QStringLiteral("GUIDE_SPECIALITY"),
                                         QStringLiteral("SPECIALITYID"),
                                         QStringLiteral("SPECIALITY"),
                                         speciality);
    QVariant year = range(plan, QStringLiteral("eduyear"), true, 1900, 2999);
    // range hands back an out-of-range year unchanged, so the bounds are tested again before the
    // look-up. The look-up only checks that GUIDE_EDUYEAR has the year; its key is not used.
    if (!year.isNull() && year.toInt() >= 1900 && year.toInt() <= 2999)
        lookUp(QStringLiteral("GUIDE_EDUYEAR"),
               QStringLiteral("EDUYEAR"),
               QStringLiteral("EDUYEAR"),
               year);
    const QVariant semester = range(plan, QStringLiteral("semester"), true, 1, 12);
    const QVariant stream = range(plan, QStringLiteral("stream"), false, 0, MaxSmallint);
    QVariant about = text(plan, QStringLiteral("addinfo"), false);
    // Empty text is stored as null. Text over 150 characters is an error.
    if (about.toString().isEmpty())
        about = QVariant();
    else if (about.toString().size() > 150)
        error(FormatText(LxTr("Ошибка. Текст длиннее %s знаков. Элемент: %s"),
                         {QStringLiteral("150"), QStringLiteral("addinfo")}));
    QVariant scale = integer(plan, QStringLiteral("marksystem"), false);
    // A missing marksystem defaults to 5. Text such as abc gives 0 from integer, and that 0 then
    // counts as a second error here.
    if (scale.isNull())
        scale = 5;
    else if (scale.toInt() != 5 && scale.toInt() != 12)
        error(FormatText(LxTr("Ошибка. Система оценивания должна быть 5 или 12. Найдено: %s"),
                         {scale.toString()}));
    if (Log)
        Log(LogKind::Info,
            FormatText(LxTr("-> План: cпец.: %s, уч. год: %s, cем.: %s"),
                       {speciality.toString(), year.toString(), semester.toString()}));
    QVariant planId;
    // Once any error has been counted, in this plan or an earlier one, nothing more is inserted
    // and planId stays null. Reading goes on, so the log lists every problem.
    if (m_errors == 0) {
        planId = newKey();
        if (!m_insertPlan)
            m_insertPlan = std::make_unique<fb::Query>(
                    *m_tran,
                    QStringLiteral("INSERT INTO EPTITLE(EPTITLEID, EDUYEAR, SEMESTER, ABOUT, "
                                   "ORDERNUM, ORDERDATE, USERID, MARKSYSTEM, SPECIALITYID, "
                                   "STREAM) VALUES (:EPTITLEID, :EDUYEAR, :SEMESTER, :ABOUT, "
                                   "null, null, null, :MARKSYSTEM, :SPECIALITYID, :STREAM)"));
        m_insertPlan->setParam("EPTITLEID", planId);
        m_insertPlan->setParam("EDUYEAR", year);
        m_insertPlan->setParam("SEMESTER", semester);
        m_insertPlan->setParam("ABOUT", about);
        m_insertPlan->setParam("MARKSYSTEM", scale);
        m_insertPlan->setParam("SPECIALITYID", specialityId);
        m_insertPlan->setParam("STREAM", stream);
        m_insertPlan->execute();
        ++m_storedPlans;
    }
    // A plan without disciplines is an error even after its title row was inserted; the counted
    // error makes Run roll the whole run back.
    const QDomElement lines = plan.firstChildElement(QStringLiteral("disciplines"));
    if (lines.isNull()) {
        error(FormatText(LxTr("Ошибка. Не найден раздел: %s"), {QStringLiteral("disciplines")}));
        return;
    }
    // SORTORDER numbers the stored lines from 1 within each plan; it grows only when a line is
    // inserted.
    int order = 0;
    for (QDomElement line = lines.firstChildElement(QStringLiteral("discipline")); !line.isNull();
         line = line.nextSiblingElement(QStringLiteral("discipline"))) {
        ++m_disciplines;
        const QVariant name = text(line, QStringLiteral("name"), true);
        const QVariant disciplineId = lookUp(QStringLiteral("GUIDE_DISCIPLINE"),
                                             QStringLiteral("DISCIPLINEID"),
                                             QStringLiteral("DISCIPLINE"),
                                             name);
        const QVariant type = lookUp(QStringLiteral("GUIDE_DISCIPLINETYPE"),
                                     QStringLiteral("DISCIPLINETYPE"),
                                     QStringLiteral("DISCIPLINETYPENAME"),
                                     text(line, QStringLiteral("type"), true));
        QVariant formName = text(line, QStringLiteral("formreport"), false);
        // A missing formreport is looked up under the name "-" in GUIDE_FORMREPORT.
        if (formName.isNull())
            formName = QStringLiteral("-");
        const QVariant form = lookUp(QStringLiteral("GUIDE_FORMREPORT"),
                                     QStringLiteral("FORMREPORT"),
                                     QStringLiteral("FORMREPORTNAME"),
                                     formName);
        QVariantHash row;
        // Each of the five hour elements is required and must lie in 0..MaxSmallint; it is kept
        // under its column name for the insert.
        for (const auto &[element, column] : {std::pair{"hours_aud_lect", "HOURSTHEORETICAL"},
                                              std::pair{"hours_aud_pract", "HOURSPRACTICAL"},
                                              std::pair{"hours_aud_lab", "HOURSLABORATORIAL"},
                                              std::pair{"hours_aud_seminar", "HOURSSEMINAR"},
                                              std::pair{"hours_self", "HOURSSELF"}})
            row.insert(QString::fromLatin1(column),
                       range(line, QString::fromLatin1(element), true, 0, MaxSmallint));
        // NOTR: the practice line type as GUIDE_DISCIPLINETYPE keys it
        if (type.toString() == QStringLiteral("П")) {
            // Only practice lines carry post, hours and weeks. Other lines get nulls, so every
            // insert parameter is still bound.
            QVariant post = text(line, QStringLiteral("ppost"), true);
            if (post.toString().size() > 100)
                error(FormatText(LxTr("Ошибка. Текст длиннее %s знаков. Элемент: %s"),
                                 {QStringLiteral("100"), QStringLiteral("ppost")}));
            row.insert(QStringLiteral("PPOST"), post);
            row.insert(QStringLiteral("PHOURS"),
                       range(line, QStringLiteral("phours"), true, 0, MaxSmallint));
            row.insert(QStringLiteral("PWEEKS"),
                       range(line, QStringLiteral("pweeks"), true, 0, MaxSmallint));
        } else {
            row.insert(QStringLiteral("PPOST"), QVariant());
            row.insert(QStringLiteral("PHOURS"), QVariant());
            row.insert(QStringLiteral("PWEEKS"), QVariant());
        }
        if (Log)
            Log(LogKind::Info, FormatText(LxTr("-> Дисциплина: %s"), {name.toString()}));
        if (m_errors == 0) {
            row.insert(QStringLiteral("EPDISCIPLINEID"), newKey());
            row.insert(QStringLiteral("EPTITLEID"), planId);
            row.insert(QStringLiteral("SORTORDER"), ++order);
            row.insert(QStringLiteral("DISCIPLINEID"), disciplineId);
            row.insert(QStringLiteral("DISCIPLINETYPE"), type);
            row.insert(QStringLiteral("FORMREPORT"), form);
            if (!m_insertLine)
                m_insertLine = std::make_unique<fb::Query>(
                        *m_tran,
                        QStringLiteral("INSERT INTO EPDISCIPLINE(EPDISCIPLINEID, EPTITLEID, "
                                       "SORTORDER, DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, "
                                       "HOURSTHEORETICAL, HOURSPRACTICAL, HOURSLABORATORIAL, "
                                       "HOURSSELF, HOURSSEMINAR, PPOST, PHOURS, PWEEKS) VALUES "
                                       "(:EPDISCIPLINEID, :EPTITLEID, :SORTORDER, "
                                       ":DISCIPLINEID, :DISCIPLINETYPE, :FORMREPORT, "
                                       ":HOURSTHEORETICAL, :HOURSPRACTICAL, "
                                       ":HOURSLABORATORIAL, :HOURSSELF, :HOURSSEMINAR, "
                                       ":PPOST, :PHOURS, :PWEEKS)"));
            // The hash holds exactly the fourteen parameters of the statement, so binding by key
            // fills each of them.
            for (auto column = row.cbegin(); column != row.cend(); ++column)
                m_insertLine->setParam(column.key(), column.value());
            m_insertLine->execute();
            ++m_storedLines;
        }
    }
}

void TPlanImporter::run(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    // Reading one byte past the limit tells an oversized file from one exactly at the limit,
    // without loading all of it.
    QByteArray bytes = file.read(LxXml::MaxSize + 1);
    if (bytes.size() > LxXml::MaxSize)
        throw LxError(LxTr("Файл %1 слишком большой").arg(fileName));
    // Without a declaration the file is in windows-1251, as such files are made.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
                     || bytes.startsWith("\xFE\xFF");
    // A file with a byte-order mark or its own declaration is left as it is; any other file gets
    // the declaration prepended.
    if (!bom && !bytes.trimmed().startsWith("<?xml"))
        bytes.prepend("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n");
    // Latin-1 maps every byte to one character, so this finds a '<' starting a tag name whatever
    // the encoding. A file with none is logged as missing the plans section, and no exception is
    // thrown.
    if (!QRegularExpression(QStringLiteral("<[A-Za-z_\\x{80}-\\x{ff}]"))
                 .match(QString::fromLatin1(bytes))
                 .hasMatch()) {
        error(FormatText(LxTr("Ошибка. Не найден раздел: %s"), {QStringLiteral("plans")}));
        return;
    }
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!LxXml::setContent(document, bytes, &message, &line, &column))
        throw LxError(LxTr("Ошибка в XML-файле %1 (строка %2, позиция %3): %4")
                              .arg(fileName)
                              .arg(line)
                              .arg(column)
                              .arg(message));
    const QDomElement root = document.documentElement();
    if (root.isNull()) {
        error(FormatText(LxTr("Ошибка. Не найден раздел: %s"), {QStringLiteral("plans")}));
        return;
    }
    // A missing version is reported by text and then again as a wrong version, so it counts as two
    // errors. After a wrong version no plan is read.
    const QVariant version = text(root, QStringLiteral("version"), true);
    if (version.toString() != QLatin1String("1.0")) {
        ++m_errors;
        if (Log)
            Log(LogKind::Error,
                FormatText(LxTr("Ошибка. Ожидалась версия пакета: %s найдено: %s"),
                           {QStringLiteral("1.0"), version.toString()}));
        return;
    }
    // Each plan element under the root is read in turn; other elements are ignored.
    for (QDomElement plan = root.firstChildElement(QStringLiteral("plan")); !plan.isNull();
         plan = plan.nextSiblingElement(QStringLiteral("plan")))
        readPlan(plan);
}

bool TPlanImporter::Run(const QString &fileName)
{
    RequireRight(QStringLiteral("actStudyPlansImport"));
    // Everything from the last run is cleared, including the look-up cache.
    m_errors = m_plans = m_disciplines = m_storedPlans = m_storedLines = 0;
    m_found.clear();
    // The statements belong to the transaction of their run.
    m_newKey.reset();
    m_insertPlan.reset();
    m_insertLine.reset();
    // Each run takes a fresh transaction from WindowTransaction and starts it; all of the run's
    // inserts go through it.
    m_tran = WindowTransaction();
    m_tran->start();
    const auto log = [this](LogKind kind, const QString &text) {
        if (Log)
            Log(kind, text);
    };
    log(LogKind::Info, LxTr("Импорт"));
    log(LogKind::Separator, Separator);
    // An exception from run, such as a file that cannot be opened, is too large or is malformed,
    // rolls back and zeroes the stored counts.
    try {
        run(fileName);
    } catch (const std::exception &failure) {
        m_tran->rollback();
        m_storedPlans = m_storedLines = 0;
        log(LogKind::Separator, Separator);
        log(LogKind::Error, FormatText(LxTr("Ошибка импорта: %s"), {ErrorMessage(failure)}));
        return false;
    }
    // Counted errors roll back even though nothing was inserted after the first one, since rows
    // inserted before it would otherwise remain.
    if (m_errors > 0) {
        m_tran->rollback();
        m_storedPlans = m_storedLines = 0;
        log(LogKind::Error,
            FormatText(LxTrN("Найдено ошибок: %d", "Найдено ошибок: %d", m_errors),
                       {QString::number(m_errors)}));
        return false;
    }
    log(LogKind::Info, FormatText(LxTr("Импортировано планов: %s"), {QString::number(m_plans)}));
    log(LogKind::Info,
        FormatText(LxTr("Импортировано дисциплин: %s"), {QString::number(m_disciplines)}));
    // Without a Confirm callback the import is never saved; a refusal rolls back in the same way
    // as an error.
    if (!Confirm || !Confirm(LxTr("Импорт завершен успешно. Сохранить изменения в БД?"))) {
        m_tran->rollback();
        m_storedPlans = m_storedLines = 0;
        log(LogKind::Separator, Separator);
        log(LogKind::Error, LxTr("Импорт отменен."));
        return false;
    }
    m_tran->commit();
    log(LogKind::Separator, Separator);
    log(LogKind::Info, LxTr("Импорт завершен успешно."));
    return true;
}

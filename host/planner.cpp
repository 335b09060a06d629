/*
 * Reads plan.xml, decides for each task element whether it is due or expired on a given day, and
 * acts on it. Task::read parses one element's attributes into flags and values, and readBool,
 * readDate and readNumShow raise LxError on bad text. due and expired then judge the day. RunPlan
 * walks the root's children: it counts NumShow down and saves the plan before handing ExecApp to
 * the runner, and it removes expired tasks that have a DelList. savePlan turns write errors into
 * log entries so the rest of the plan still runs, and the file is deleted once the root has no
 * child nodes left.
 */
#include "planner.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>
#include <velmlib/velmutils.h>

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QProcess>

namespace {

// Begin and End are read only in this day.month.year form, with two-digit day and month.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

QDate readDate(const QDomElement &task, const QString &name)
{
    const QString text = task.attribute(name);
    const QDate date = QDate::fromString(text.trimmed(), DateFormat);
    if (!date.isValid())
        throw LxError(LxTr("\"%1\" не является правильной датой").arg(text));
    return date;
}

// Surrounding spaces are allowed. A negative count or a non-number raises, so 0 is the lowest
// count a task can carry.
int readNumShow(const QDomElement &task)
{
    const QString text = task.attribute(QStringLiteral("NumShow"));
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        throw LxError(LxTr("\"%1\" не является правильным числом").arg(text));
    return value;
}

// Only an empty or missing attribute, 0, 1, True and False (trimmed, in any case) are accepted;
// any other text raises instead of falling back to false.
bool readBool(const QDomElement &task, const QString &name)
{
    const QString text = task.attribute(name).trimmed();
    if (text.isEmpty() || text == QLatin1String("0")
        || text.compare("False", Qt::CaseInsensitive) == 0)
        return false;
    if (text == QLatin1String("1") || text.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    throw LxError(LxTr("\"%1\" не является правильным логическим значением").arg(text));
}

struct Task
{
    QString execApp;
    bool waitExec = false;
    bool hasRange = false;
    QDate begin;
    QDate end;
    bool hasNumShow = false;
    int numShow = 0;
    bool hasDaysOfWeek = false;
    QString daysOfWeek;
    bool hasDaysOfMonth = false;
    QString daysOfMonth;

    // A range needs both Begin and End: with only one of them the task has no range and that date
    // is never parsed or checked. Dates and NumShow are parsed only when present.
    static Task read(const QDomElement &element)
    {
        Task task;
        task.execApp = element.attribute(QStringLiteral("ExecApp"));
        task.waitExec = readBool(element, QStringLiteral("WaitExec"));
        task.hasRange = element.hasAttribute(QStringLiteral("Begin"))
                        && element.hasAttribute(QStringLiteral("End"));
        if (task.hasRange) {
            task.begin = readDate(element, QStringLiteral("Begin"));
            task.end = readDate(element, QStringLiteral("End"));
        }
        task.hasNumShow = element.hasAttribute(QStringLiteral("NumShow"));
        if (task.hasNumShow)
            task.numShow = readNumShow(element);
        task.hasDaysOfWeek = element.hasAttribute(QStringLiteral("DaysOfWeek"));
        task.daysOfWeek = element.attribute(QStringLiteral("DaysOfWeek"));
        task.hasDaysOfMonth = element.hasAttribute(QStringLiteral("DaysOfMonth"));
        task.daysOfMonth = element.attribute(QStringLiteral("DaysOfMonth"));
        return task;
    }

    // Expiry is the only way a task leaves the plan; a task with neither a range nor NumShow never
    // expires.
    bool expired(const QDate &today) const
    {
        return (hasRange && today > end) || (hasNumShow && numShow == 0);
    }

    // Each restriction that is present must hold. DaysOfWeek is searched for the digit of today's
    // weekday (Monday 1 to Sunday 7), so "135" makes a task due on a Wednesday. DaysOfMonth is
    // wrapped in commas before the search: for "1,15" the text ",1,15," holds ",15," on the 15th,
    // while the 11th looks for ",11," and does not match.
    bool due(const QDate &today) const
    {
        if (hasRange && (today < begin || today > end))
            return false;
        if (hasNumShow && numShow == 0)
            return false;
        if (hasDaysOfWeek && !daysOfWeek.contains(QString::number(today.dayOfWeek())))
            return false;
        if (hasDaysOfMonth
            && !(',' + daysOfMonth + ',').contains(',' + QString::number(today.day()) + ','))
            return false;
        return true;
    }
};

// The plan is shared by every user of the installation, and its folder is usually read-only to
// them: a plan that cannot be rewritten is left as it is, which is logged and never shown.
bool savePlan(const QDomDocument &plan, const QString &fileName)
{
    try {
        Windows1251Xml::save(plan, fileName);
        return true;
    } catch (const LxError &error) {
        // The error is only logged; the caller decides from the result whether to go on.
        Log(QStringLiteral("Planner: the plan is left as it is: ") + error.message(), elError);
        return false;
    }
}

// Each child element of DelList holds one file path as its text. Blank entries are skipped, and a
// file that cannot be removed is passed over without a message.
void deleteListedFiles(const QDomElement &task)
{
    const QDomElement delList = task.firstChildElement(QStringLiteral("DelList"));
    for (QDomElement file = delList.firstChildElement(); !file.isNull();
         file = file.nextSiblingElement()) {
        const QString name = file.text().trimmed();
        if (!name.isEmpty())
            QFile::remove(name);
    }
}

} // namespace

void Planner::RunPlan(const ErrorReporter &report)
{
    const QString fileName
            = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("plan.xml"));
    // Only LxError is caught here, so a broken plan does not stop the start.
    try {
        RunPlan(fileName, QDate::currentDate(), &Planner::RunProgram);
    } catch (const LxError &error) {
        Log(QStringLiteral("Planner: ") + error.message(), elError);
        if (report)
            report(error.message());
        else
            MsgError(error.message());
    }
}

void Planner::RunPlan(const QString &fileName, const QDate &today, const ProgramRunner &runner)
{
    // No plan file means nothing is scheduled, which is not an error.
    if (!QFile::exists(fileName))
        return;
    QDomDocument plan;
    Windows1251Xml::load(plan, fileName);
    QDomElement root = plan.documentElement();

    // The next sibling is taken before a task may remove itself, so none is skipped.
    QDomElement element = root.firstChildElement();
    while (!element.isNull()) {
        const QDomElement next = element.nextSiblingElement();
        const Task task = Task::read(element);
        if (task.due(today)) {
            bool counted = true;
            if (task.hasNumShow && task.numShow > 0) {
                // Worked case: NumShow 2 is written as 1 and the task runs; at the next start 1
                // becomes 0 and it runs again. After that it is no longer due and, being expired,
                // leaves the plan if it has a DelList.
                element.setAttribute(QStringLiteral("NumShow"), task.numShow - 1);
                // A task that cannot count down would run at every start of every user.
                counted = savePlan(plan, fileName);
            }
            if (counted)
                runner(task.execApp, task.waitExec);
        } else if (task.expired(today)
                   && !element.firstChildElement(QStringLiteral("DelList")).isNull()) {
            deleteListedFiles(element);
            root.removeChild(element);
            // Saving after each removal keeps the file in step with the files already deleted.
            savePlan(plan, fileName);
        }
        element = next;
    }

    if (!root.hasChildNodes() && !QFile::remove(fileName))
        Log(QStringLiteral("Planner: the finished plan %1 cannot be deleted")
                    .arg(QDir::toNativeSeparators(fileName)),
            elError);
}

int Planner::RunProgram(const QString &commandLine, bool wait)
{
    // splitCommand honours quotes, so a program path with spaces must be quoted. An empty or blank
    // command line gives 1 without starting anything.
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return 1;
    const QString program = arguments.takeFirst();
    if (!wait) {
        return QProcess::startDetached(program, arguments, QDir::currentPath()) ? 0 : 1;
    }
    QProcess process;
    process.setWorkingDirectory(QDir::currentPath());
    // The child's output goes to the host's own channels instead of being buffered and never read.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // -1 means no timeout, both for the start and for the finish. A crash gives 1 instead of an
    // exit code.
    if (!process.waitForStarted(-1))
        return 1;
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}

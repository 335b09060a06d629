#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The scheduled tasks of plan.xml, run at every start before the login.
//
// Each child element of the plan's root is a task: it starts ExecApp on its days, a limited
// number of times (NumShow counts down) or within Begin..End; once expired it deletes the files
// of its DelList and leaves the plan. The file goes when its last task is gone.
class Planner
{
public:
    using ErrorReporter = std::function<void(const QString &message)>;
    using ProgramRunner = std::function<int(const QString &commandLine, bool wait)>;

    // Runs OptionsPath's plan.xml; an error is logged and reported (in an error box when no
    // reporter is given) and the start goes on.
    static void RunPlan(const ErrorReporter &report = {});
    // Runs the plan in fileName as on the given day. Raises LxError on a broken file, date or
    // number; what already ran and what was already saved stays. A plan that cannot be
    // rewritten or deleted (a read-only options folder) is left as it is and logged; a task
    // whose NumShow cannot be counted down then does not run.
    static void RunPlan(const QString &fileName, const QDate &today, const ProgramRunner &runner);

    // Starts a process in the current directory; 1 when it cannot be started, its exit code
    // when waited for, 0 otherwise.
    static int RunProgram(const QString &commandLine, bool wait);
};

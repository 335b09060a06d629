#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QApplication;
class TVelmApplication;

// Best time in milliseconds of runs calls of work; prepare runs untimed before each call.
double Best(int runs, const std::function<void()> &prepare, const std::function<void()> &work);

// Prints a measure: its name, the time and, with a baseline, the ratio to it.
void PrintRow(const char *what, double ms, double baseline = 0);

// What every benchmark on the host starts with: the offscreen platform (unless another is
// asked for), the command line "<program> <database> [runs]", a registry of its own in a
// temporary folder for a personal installation on the database with the build's options, and
// the application logged in as SYSDBA and prepared with its register.
class TBenchHost
{
public:
    TBenchHost(int &argc, char **argv, const char *program, int defaultRuns);
    ~TBenchHost();

    // 0 when the host is up, else the program's exit code (2: a wrong command line, 1: the host
    // did not start) after the reason was printed on stderr.
    int Start();

    TVelmApplication &Application() const { return *m_application; }
    const QString &Database() const { return m_database; }
    int Runs() const { return m_runs; }
    // A file in the benchmark's temporary folder.
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    const char *m_program;
    int m_argc;
    char **m_argv;
    int m_runs;
    QString m_database;
    std::unique_ptr<QApplication> m_app;
    QTemporaryDir m_dir;
    std::unique_ptr<TVelmApplication> m_application;
};

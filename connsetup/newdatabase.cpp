/*
 * Runs velmor-install as a child process to make a personal database and turns its output into
 * Line and Progress signals. Start resets the per-run state and either fails at once or starts the
 * process. Every outcome ends in finish, which emits Finished once per run and removes the file
 * when a started creation fails. m_created marks the point after which the file counts as made by
 * this run, and m_cancelled lets a kill read as an abort rather than a crash.
 */
#include "newdatabase.h"

#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmlib/velmutils.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

TNewDatabase::TNewDatabase(QObject *parent)
    : QObject(parent)
{
    // Merging the channels puts velmor-install's error messages into the same line stream as its
    // normal output, so they reach the log in order.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyRead, this, &TNewDatabase::readOutput);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is handled here because QProcess emits no finished signal in that
        // case. A crash does emit finished and is reported below.
        if (error == QProcess::FailedToStart)
            finish(false,
                   FormatText(LxTr("Не удалось запустить \"%s\": %s"),
                              {m_process.program(), m_process.errorString()}));
    });
    connect(&m_process,
            &QProcess::finished,
            this,
            [this](int exitCode, QProcess::ExitStatus status) {
                // The remaining output is read before the result is reported, so the log is
                // complete when Finished arrives.
                readOutput();
                // The cancel flag is tested first because Cancel kills the process, which also
                // gives a crash exit; the user sees an abort rather than a crash.
                if (m_cancelled)
                    finish(false, LxTr("Создание базы данных прервано."));
                else if (status != QProcess::NormalExit)
                    finish(false, LxTr("Программа создания базы данных завершилась аварийно."));
                else if (exitCode != 0)
                    finish(false,
                           FormatText(LxTr("База данных не создана (код %d)."),
                                      {QString::number(exitCode)}));
                else
                    finish(true, QString());
            });
}

TNewDatabase::~TNewDatabase()
{
    // A creation still running when the object goes away is stopped, and the unfinished file is
    // removed through the same path as a user's abort.
    if (Running())
        Cancel();
}

QString TNewDatabase::DefaultPath()
{
    return UserBaseDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"))
           + QStringLiteral("/velmor/velmor.fdb");
}

QString TNewDatabase::InstallProgram()
{
    const QString name = QStringLiteral("velmor-install");
    QStringList candidates;
    // The BinPath location is tried only when the registry actually holds a BinPath. It comes
    // first, so it wins over the copy beside this program.
    if (!GetRegValue(rgVelmKey(), QStringLiteral("BinPath")).isEmpty())
        candidates << GetFullFileName(QStringLiteral("BinPath"), name);
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // A candidate must be a regular, executable file; a folder or a non-executable file with
        // that name is skipped.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

QString
TNewDatabase::Check(const QString &path, const QString &password, const QString &confirmation)
{
    // The checks run in a fixed order and only the first problem is reported. A path of blanks
    // counts as empty, but a non-blank path is used untrimmed.
    if (path.trimmed().isEmpty())
        return LxTr("Укажите файл новой базы данных.");
    if (QFileInfo::exists(path))
        return FormatText(LxTr("Файл \"%s\" уже существует. Выберите другое имя или подключитесь "
                               "к этой базе данных."),
                          {path});
    if (password.isEmpty())
        return LxTr("Задайте пароль администратора SYSDBA.");
    if (password != confirmation)
        return LxTr("Пароль и его повтор не совпадают.");
    return QString();
}

bool TNewDatabase::Running() const
{
    return m_process.state() != QProcess::NotRunning;
}

void TNewDatabase::Start(const QString &path, const QString &password, int demoStudents)
{
    // All per-run state is reset before any early return, so Output and ErrorText never carry text
    // from an earlier run.
    m_path = QFileInfo(path).absoluteFilePath();
    m_output.clear();
    m_error.clear();
    m_pending.clear();
    m_cancelled = false;
    m_created = false;
    // Start can be reached through Run without Check, so the existing-file rule is repeated here.
    // Check returns that same message. m_created is still false, so finish leaves the existing
    // file alone.
    if (QFileInfo::exists(m_path)) {
        finish(false, Check(m_path, password, password));
        return;
    }
    const QString program = InstallProgram();
    if (program.isEmpty()) {
        finish(false,
               FormatText(LxTr("Программа создания базы данных \"%s\" не найдена."),
                          {QStringLiteral("velmor-install")}));
        return;
    }
    // mkpath makes every missing parent folder and also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        finish(false,
               FormatText(LxTr("Не удалось создать папку \"%s\"."),
                          {QFileInfo(m_path).absolutePath()}));
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password is added only to the child's copy of the environment; this process's own
    // environment is not changed.
    environment.insert(QStringLiteral("VELMOR_PASSWORD"), password);
    m_process.setProcessEnvironment(environment);
    // m_created is set only after every check has passed, just before the process starts. From
    // here on, any failure removes the file at m_path.
    m_created = true;
    m_process.start(program,
                    {QStringLiteral("--demo-students"), QString::number(demoStudents), m_path});
}

bool TNewDatabase::Run(const QString &path, const QString &password, int demoStudents)
{
    bool result = false;
    QEventLoop loop;
    // The handler is connected before Start because Start can emit Finished synchronously on an
    // early failure. In that case Running is false, the loop is skipped and result already holds
    // false.
    const auto connection = connect(this, &TNewDatabase::Finished, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    Start(path, password, demoStudents);
    if (Running())
        loop.exec();
    disconnect(connection);
    return result;
}

void TNewDatabase::Cancel()
{
    if (!Running())
        return;
    // The flag is set before the kill so that the finished handler, run while waitForFinished
    // waits, reports an abort and removes the unfinished file.
    m_cancelled = true;
    m_process.kill();
    m_process.waitForFinished();
}

// velmor-install writes whole lines, and the student count as "\r  N of M students".
void TNewDatabase::readOutput()
{
    m_pending += m_process.readAll();
    static const QRegularExpression progress(QStringLiteral("^\\s*(\\d+) of (\\d+) students"));
    for (;;) {
        qsizetype end = -1;
        // Both '\n' and '\r' end a line. For "\r  120 of 500 students\r", the empty piece before
        // the first '\r' is skipped, and "120 of 500 students" becomes Progress(120, 500). Text
        // with no terminator yet stays in m_pending for the next read.
        for (qsizetype i = 0; i < m_pending.size(); ++i)
            if (m_pending[i] == '\n' || m_pending[i] == '\r') {
                end = i;
                break;
            }
        if (end < 0)
            break;
        const QString line = QString::fromLocal8Bit(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = progress.match(line);
        if (match.hasMatch()) {
            emit Progress(match.captured(1).toInt(), match.captured(2).toInt());
            continue;
        }
        // Only plain lines go to Output and Line; progress lines are left out of the log.
        m_output += line + QLatin1Char('\n');
        emit Line(line);
    }
}

void TNewDatabase::finish(bool ok, const QString &error)
{
    m_error = error;
    // A database that was not finished must not look like one the user can connect to.
    if (!ok && m_created)
        QFile::remove(m_path);
    // Clearing the flag makes the file removal happen at most once per run, even if finish is
    // reached twice.
    m_created = false;
    emit Finished(ok);
}

#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// A new personal database for a machine that has none: velmor-install makes it in the user's
// data folder (schema, reference data, the administrator SYSDBA with the password the user
// chose and, on request, demo students). The password travels in the environment, never on the
// command line, and an existing file is never overwritten.
class TNewDatabase : public QObject
{
    Q_OBJECT

public:
    explicit TNewDatabase(QObject *parent = nullptr);
    ~TNewDatabase() override;

    // $XDG_DATA_HOME/velmor/velmor.fdb (~/.local/share/velmor/velmor.fdb).
    static QString DefaultPath();
    // velmor-install of BinPath, else the one beside this program; empty when neither is there.
    static QString InstallProgram();
    // Why these values cannot make a database; empty when they can.
    static QString Check(const QString &path, const QString &password, const QString &confirmation);

    // Starts velmor-install; Finished reports the end. The folder of the file is made first.
    void Start(const QString &path, const QString &password, int demoStudents);
    // Start and wait for the end; true on success.
    bool Run(const QString &path, const QString &password, int demoStudents);
    bool Running() const;
    // Stops a running creation; the half-made file is removed.
    void Cancel();
    // What velmor-install printed, and the reason of a failure.
    QString Output() const { return m_output; }
    QString ErrorText() const { return m_error; }

signals:
    void Line(const QString &text);
    void Progress(int done, int total);
    void Finished(bool ok);

private:
    void readOutput();
    void finish(bool ok, const QString &error);

    QProcess m_process;
    QString m_path;
    QString m_output;
    QString m_error;
    QByteArray m_pending;
    bool m_cancelled = false;
    // The file is ours to remove when the creation fails.
    bool m_created = false;
};

#pragma once

#include "dmrepl.h"
#include "pluginfixture.h"
#include "replconsole.h"

#include <velmfb/database.h>

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A console that keeps what a job wrote: the messages with their colours and every
// percentage shown.
class RecordingConsole : public IReplConsole
{
public:
    struct Message
    {
        QString text;
        int color;
    };
    QList<Message> messages;
    QList<int> percents;
    int progressStarts = 0;

    void Clear() override { messages.clear(); }
    void OutMessage(const QString &text, int color, int, int) override
    {
        messages.append({text, color});
    }
    void StartProgress() override { ++progressStarts; }
    void ShowPercent(int percent) override { percents.append(percent); }
    QStringList InColor(int color) const;
};

// The exchange on the register fixture's installation, logged in as SYSDBA: the students have
// an owner of their own, a faculty and a history; scripts come from the sources' options.
// target() is a second database of the same schema, connected as SYSDBA.
class ReplFixture : public RegisterFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The environment a job gets from the host, with its connection replaced when given.
    TReplEnvironment environment(fb::Database *database = nullptr);
    static const TReplJob &job(const char *action);
    fb::Database &target();
    QVariant scalar(fb::Database &database, const QString &sql);
    QList<QVariantList> rows(fb::Database &database, const QString &sql);
    // A script of the test's own in the work folder; returns the job that runs it.
    TReplJob scriptJob(const QString &name, bool import, const QString &text);
    // A zip file of entries (name, content).
    QString zip(const QString &name, const QList<std::pair<QString, QByteArray>> &entries);

    QTemporaryDir m_work;
    RecordingConsole console;
    QStringList questions;
    bool answer = true;

private:
    std::unique_ptr<SchemaDatabase> m_target;
    std::unique_ptr<fb::Database> m_targetConnection;
};

/*
 * Declares the stub application for plug-in tests. Getters answer inline with fixed values or
 * null, user options come from a set the stub owns, and the members that act are defined out of
 * line.
 */
#pragma once

#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>

#include <QStringList>

#include <memory>

// An application object for plug-ins under test: records what it is asked to log; members a
// plug-in of these tests never calls throw.
class StubApplication : public IVelmApplication
{
public:
    // Constant counts and no delete: the stub lives on the stack, and references taken by the code
    // under test never end its life.
    int AddRef() override { return 2; }
    int Release() override { return 1; }

    bool Visible() const override { return false; }
    void SetVisible(bool) override;
    IVelmPlugins *Plugins() override { return nullptr; }
    // Answers with itself, so the application object reached through Appl is the stub.
    IVelmApplication *Appl() override { return this; }
    void Log(const QString &message, int level) override;
    bool Login(const QString &, const QString &, bool) override;
    void Quit() override;
    QString TempDir() const override { return QStringLiteral("/tmp/"); }
    IVelmData *Data() override { return nullptr; }
    // A borrowed pointer; the set stays owned by options and lives as long as the stub.
    ILxParams *UserOptions() override { return options.get(); }
    void Journal(const QString &, const QVariant &, const QVariant &, int, int) override;
    QDate CurrentDate() const override { return QDate(2026, 12, 11); }
    void SetCurrentDate(const QDate &) override;
    void SaveUserOptions() override;
    void SaveUserColorSettings() override;
    void ScreenRefresh() override;

    // Filled by Log as "level:message" strings for tests to compare.
    QStringList logged;
    std::unique_ptr<ILxParams> options = CoLxParams::Create();
};

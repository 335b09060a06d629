#pragma once

#include "irozivozaevents.h"
#include "ordertemplates_global.h"
#include "rzdialog.h"
#include "rztemplate.h"

#include <velmtypelib/comtypes.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ConnectionPoint;
class ILxParams;
class QIODevice;
class TRzScript;

namespace fb {
class Database;
class Transaction;
} // namespace fb

// The database a template's queries run on: the client's own open connection.
struct VELMORDERTEMPLATES_EXPORT TRzDatabase
{
    // "LibraryName" and "SQLDialect", as the client reports them.
    QVariantHash Params;
    fb::Database *Handle = nullptr;
};

// The order template engine (README.md): loads a template, asks its questions, runs its
// queries in a read-only transaction of its own and fills its body in as RTF. It is the source
// of the IRoZivozaEvents events. The object does not count references: its owner frees it.
class VELMORDERTEMPLATES_EXPORT CoRoZivoza :
    public IConnectionPointContainer,
    public virtual IVelmUnknown
{
public:
    CoRoZivoza();
    ~CoRoZivoza() override;
    CoRoZivoza(const CoRoZivoza &) = delete;
    CoRoZivoza &operator=(const CoRoZivoza &) = delete;

    // The engine, as its class id creates it.
    static std::unique_ptr<CoRoZivoza> Create();

    int AddRef() override { return 2; }
    int Release() override { return 1; }
    IConnectionPoint *FindConnectionPoint(const QUuid &iid) override;

    void SetDebugLevel(int level) { m_debugLevel = level; }
    int DebugLevel() const { return m_debugLevel; }

    // Names the templates see: HostAppl, OrderParams (an LxParamsObject, which the template may
    // change), Utils, CurDate. A QObject is reached by late binding.
    void SetVariable(const QString &name, const QVariant &value);
    QVariant Variable(const QString &name) const;
    TRzDatabase &Database() { return m_database; }
    // Caption, Title, PersonalSettings, Position, FontSize, FontName, Color.
    QVariantHash &DialogSettings() { return m_dialogSettings; }

    // Loads a template; its questions appear in Params() without values. LxError with the file
    // and line for a broken one.
    void LoadFromFile(const QString &fileName);
    const TRzTemplate &Template() const { return m_template; }
    // The template's parameters: set before Run, a value is taken as given (the dialog starts
    // from it); after a completed run, the section's parameters.
    ILxParams &Params() { return *m_params; }
    bool HasParam(const QString &name) const;

    QString OutputFileName;
    // Runs the template; with the dialog, false when the user cancels it. A progress handler
    // that cancels ends it with false too. Errors raise LxError naming the template.
    bool Run(bool withDialog = true);
    void SaveToStream(QIODevice &device) const;
    QByteArray RichText() const { return m_result; }
    // The students given but left out by the template's condition, by name.
    QStringList ExcludedStudents() const { return m_excluded; }
    void Close();

    // Shows the dialog; true when it is completed. Tests replace it.
    std::function<bool(TRzDialog &)> ExecDialog;

private:
    void fire(IRoZivozaEventsDispid dispid, const QVariantList &args);
    bool progress(int position, int max);
    void addScope(TRzScript &script) const;
    QVariant typed(const RzParam &p, const QVariant &value) const;
    QVariant defaultStudents() const;
    QList<RzStudent>
    loadStudents(fb::Transaction &tran, const RzParam &p, const QList<qint64> &keys);
    RzLookupRows loadLookup(fb::Transaction &tran, const RzParam &p);
    QString settingsSection() const;
    ILxParams *orderParams() const;

    std::unique_ptr<ConnectionPoint> m_events;
    int m_debugLevel = 0;
    QList<std::pair<QString, QVariant>> m_variables;
    TRzDatabase m_database;
    QVariantHash m_dialogSettings;
    TRzTemplate m_template;
    bool m_loaded = false;
    std::unique_ptr<ILxParams> m_params;
    QByteArray m_result;
    QStringList m_excluded;
};

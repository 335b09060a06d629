#pragma once

#include "protocolscript.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class DataSet;
class Database;
class Transaction;
} // namespace fb

// What the master is started with: "ParentProtocolID" for a dependent protocol, else "EDUYEAR",
// "SEMESTER" and "DISCIPLINEID" with the speciality and department of the host's current
// student (or given, as the tool gives them); "BEGINSTUDYPLANID" and "DisciplineNotFinished"
// as the grade book passes them.
struct TProtocolMasterArgs
{
    QVariant ParentProtocolID;
    QVariant EduYear;
    QVariant Semester;
    QVariant DisciplineID;
    QVariant BeginStudyPlanID;
    QVariant SpecialityID; // null: the host's current student's
    QVariant DepartmentID;
    bool DisciplineNotFinished = false;

    // From an Execute parameter set (names in any case). A key that is not a whole number
    // raises LxError naming the parameter.
    static TProtocolMasterArgs FromParams(const QVariantHash &params);
};

// The master that makes a protocol, without its widgets: the parameters and their rules, the
// thresholds, the run of protocol.pass in the master's own transaction, and how that
// transaction ends.
//
// Pages: parameters, thresholds (absolute ranking only), creation log, print. "Next" from the
// parameters goes to the thresholds with absolute ranking, else creates; from the thresholds
// it creates. A created protocol stays in the open transaction until Finish commits it; Back
// and Close roll it back. A preliminary protocol is committed only to be printed and is deleted
// again when the master closes, whichever way it closes; one a crash left behind is deleted the
// next time its user opens the master.
//
// Messages that the user must see go through Inform; the log goes through OnLog.
class TProtocolMaster : public QObject
{
    Q_OBJECT
public:
    enum class Page { Parameters, Thresholds, Log, Print };
    enum class State { Parameters, Thresholds, Creating, Failed, Created, Ready, Closed };

    struct Choice
    {
        QVariant id;
        QString name;
    };
    struct LogLine
    {
        QString Text;
        int FontColor;
        int FontSize;
        int BackColor;
    };

    // Reads the guides and what the arguments name; raises LxError for a key that does not
    // exist, a parent that cannot get a dependent protocol, or no current student.
    TProtocolMaster(fb::Database &database,
                    IVelmApplication *application,
                    const TProtocolMasterArgs &args,
                    QObject *parent = nullptr);
    ~TProtocolMaster() override;

    // Caption texts and the settings section.
    static QString SettingsSection() { return QStringLiteral("TfmProtocolMaster"); }

    bool IsDependent() const { return !m_parentId.isNull(); }
    bool PreliminaryFixed() const { return m_args.DisciplineNotFinished; }
    // "Внимание! Изучение дисциплины не закончено..." when the discipline is not finished,
    // once; empty otherwise.
    QString TakeFirstWarning();

    int EduYear() const { return m_eduYear; }
    QString EduYearText() const { return m_eduYearText; }
    int Semester() const { return m_semester; }
    int DisciplineID() const { return m_disciplineId; }
    QString DisciplineName() const { return m_disciplineName; }
    const QList<Choice> &Specialities() const { return m_specialities; }
    const QList<Choice> &Departments() const { return m_departments; }

    int ProtocolFor() const { return m_protocolFor; }
    void SetProtocolFor(int value);
    int SpecialityID() const { return m_specialityId; }
    void SetSpecialityID(int id);
    QVariant DepartmentID() const { return m_departmentId; }
    void SetDepartmentID(const QVariant &id);
    // 0 relative, 1 absolute.
    int RankingType() const { return m_relative ? 0 : 1; }
    void SetRankingType(int type);
    QDate CreateDate() const { return m_createDate; }
    // A dependent protocol's date must lie after its parent's: an earlier one is moved to the
    // day after it and reported.
    void SetCreateDate(const QDate &date);
    bool Preliminary() const { return m_preliminary; }
    void SetPreliminary(bool on);
    int ModuleNum() const { return m_moduleNum; }
    void SetModuleNum(int number);
    // Absolute ranking: thresholds from a base protocol rather than from the guide.
    bool EctsFromProtocol() const { return m_ectsFromProtocol; }
    void SetEctsFromProtocol(bool on);
    QVariant BaseProtocolID() const { return m_baseProtocolId; }
    void SetBaseProtocolID(const QVariant &id);
    // Confirmed protocols of the year, semester and discipline: "№ number от date".
    const QList<Choice> &BaseProtocols() const { return m_baseProtocols; }

    Page CurrentPage() const { return m_page; }
    State CurrentState() const { return m_state; }
    bool CanNext() const;
    bool CanBack() const;
    bool CanFinish() const { return m_state == State::Created; }
    bool Running() const { return m_state == State::Creating; }
    void Next();
    void Back();
    // Commits the created protocol (Готово).
    void Finish();
    // Ends the master: rolls an open transaction back, deletes a preliminary protocol.
    void Close();
    bool Succeeded() const { return m_succeeded; }
    QVariant ProtocolID() const { return m_protocolId; }

    // The thresholds shown and given to the script (ECTS, CREDITS_MIN, CREDITS_MAX).
    fb::DataSet &Thresholds() const { return *m_thresholds; }
    const QList<LogLine> &Log() const { return m_log; }
    fb::Transaction &Tran() const { return *m_tran; }

    // protocol.pass of the options directory unless a test or the tool names another.
    void SetScriptFile(const QString &fileName) { m_scriptFile = fileName; }
    QString ScriptFile() const;

    std::function<void(const QString &text)> Inform;
    // Called between script lines (at most every 50 ms) to keep the interface alive.
    std::function<void()> OnIdle;

signals:
    void Changed();
    void LogAdded(const TProtocolMaster::LogLine &line);
    void LogCleared();

private:
    void readArgs();
    void readParent();
    void readCurrentStudent();
    void readBaseProtocols();
    void openThresholds();
    void create();
    void rollback();
    void deletePreliminary();
    void addLog(const LogLine &line);
    void storeChoices() const;

    fb::Database &m_database;
    IVelmApplication *m_application;
    TProtocolMasterArgs m_args;
    std::unique_ptr<fb::Transaction> m_readTran;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_thresholds;
    std::unique_ptr<TProtocolScript> m_script;
    QString m_scriptFile;

    QVariant m_parentId;
    QDate m_parentCreateDate;
    int m_eduYear = 0;
    QString m_eduYearText;
    int m_semester = 0;
    int m_disciplineId = 0;
    QString m_disciplineName;
    QList<Choice> m_specialities;
    QList<Choice> m_departments;
    QList<Choice> m_baseProtocols;

    int m_protocolFor = TProtocolInputs::Faculty;
    int m_specialityId = 0;
    QVariant m_departmentId;
    bool m_relative = true;
    QDate m_createDate;
    bool m_preliminary = false;
    int m_moduleNum = 1;
    bool m_ectsFromProtocol = false;
    QVariant m_baseProtocolId;
    bool m_warned = false;

    Page m_page = Page::Parameters;
    State m_state = State::Parameters;
    QVariant m_protocolId;
    bool m_committedPreliminary = false;
    bool m_succeeded = false;
    QList<LogLine> m_log;
};

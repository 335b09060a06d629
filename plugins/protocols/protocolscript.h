#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class IVelmApplication;
class TStudentInfo;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// What the ranking script is given besides its objects (the constants of protocol.pass).
struct TProtocolInputs
{
    enum For { Speciality = 0, Faculty = 1, Selected = 2 };

    int EduYear = 0;
    int Semester = 0;
    QVariant StudyPlanID; // the semester key the discipline starts in, or null
    int DisciplineID = 0;
    int SpecialityID = 0;
    QVariant DepartmentID; // null for a protocol of the speciality
    int ProtocolFor = Faculty;
    QDate ProtocolCreateDate;
    QVariant OnBasisProtocolID; // text of the base protocol's key, or null
    bool PrevRange = false;
    int MaxModuleNum = 99;
    bool Relative = false;     // BasicRanking(True)
    QVariant ParentProtocolID; // ChildRanking(key) when set
};

// One run of the ranking script protocol.pass in the master's transaction: the script's
// classes and functions (the database classes, TStudentInfo, SortList, RelativeECTS,
// OutMessage, _), its constants, the entry point, and the key it leaves in "ProtocolID".
//
// The run keeps the interface alive: between script lines the idle callback runs, at most
// every 50 ms. Whatever the script wrote stays in the transaction; ending it is the caller's.
class TProtocolScript
{
public:
    enum class Result { Ok, Failed, Aborted };

    struct Message
    {
        QString Text;
        int FontColor;
        int FontSize;
        int BackColor;
    };

    TProtocolScript(fb::Transaction &transaction,
                    fb::DataSet &thresholds,
                    IVelmApplication *application);
    ~TProtocolScript();

    std::function<void(const Message &)> OnMessage;
    std::function<void()> OnIdle;

    // Compiles and runs the file; on failure ErrorText and ErrorPosition ("line:col", empty
    // when unknown) say why. A compile error is a failure too.
    Result Run(const QString &fileName, const TProtocolInputs &inputs);
    bool Running() const { return m_running; }
    QVariant ProtocolID() const { return m_protocolId; }
    QString ErrorText() const { return m_errorText; }
    QString ErrorPosition() const { return m_errorPosition; }

    // The order SortList gives: SortOrder from the highest, equal ones by FIO without regard
    // to case; equal in both, as they came.
    static void Sort(std::vector<TStudentInfo *> &students);
    // The relative grades of the students (FX for those with Low_Exists), by their means.
    static void GradeRelative(const std::vector<TStudentInfo *> &students);

private:
    fb::Transaction &m_transaction;
    fb::DataSet &m_thresholds;
    IVelmApplication *m_application;
    bool m_running = false;
    QVariant m_protocolId;
    QString m_errorText;
    QString m_errorPosition;
    QElapsedTimer m_idle;
};

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The list of protocols without its widgets: the protocols in the window's own transaction,
// the column filters on speciality, department and discipline, and the commands with their
// rules and rights. Confirming and creating open windows, so the widget runs them and calls
// Changed afterwards; deleting and printing run here.
//
// After any change the grade book is told ("Update") if the user has it open.
class TProtocols : public QObject
{
    Q_OBJECT
public:
    struct Choice
    {
        QVariant id;
        QString name;
    };

    explicit TProtocols(IVelmApplication *application, QObject *parent = nullptr);
    ~TProtocols() override;

    // "Список протоколов", translated: the caption and the journal's module.
    static QString ModuleName();
    static QString ReportFile()
    {
        // NOTR: the report's file name in the installation
        return QStringLiteral("Протокол ранжирования.xrp");
    }
    // The grid's columns in order, titled from the field repository under "Protocols".
    static const QStringList &Columns();

    fb::DataSet &List() const { return *m_list; }
    fb::Transaction &Tran() const { return *m_tran; }

    // Offered values of the column filters (USE = 1, by name).
    const QList<Choice> &Specialities() const { return m_specialities; }
    const QList<Choice> &Departments() const { return m_departments; }
    const QList<Choice> &Disciplines() const { return m_disciplines; }
    // Narrows the list to a SPECIALITYID, DEPARTMENTID or DISCIPLINEID (null: all).
    void SetFilter(const QString &column, const QVariant &id);
    QVariant Filter(const QString &column) const;

    // Makes the protocol current; false when the list does not show it.
    bool Locate(const QVariant &protocolId);
    QVariant CurrentID() const;

    bool CanConfirm() const;
    bool CanDelete() const;
    bool CanPrint() const;
    bool CanCreateRelative() const;

    // Asks "Вы действительно хотите удалить текущий протокол?", deletes the current protocol
    // and tells the grade book; false when the user declined. A refusal of the database (the
    // protocol has a dependent one) raises LxError and leaves the list as it was.
    bool Delete();
    // Prints the current protocol through "Reports".
    void Print();
    // Reads the list again, the current protocol staying current where it is still shown, and
    // tells the grade book.
    void Changed();
    void Refresh();

    // Executes "MarkBook" with "Action" = "Update" when the user has it connected.
    static void TellMarkBook(IVelmApplication *application);

    std::function<bool(const QString &text)> Confirm;

signals:
    void Reset();

private:
    void applyFilter();
    QVariant value(const QString &field) const;

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_list;
    QList<Choice> m_specialities;
    QList<Choice> m_departments;
    QList<Choice> m_disciplines;
    QVariant m_speciality;
    QVariant m_department;
    QVariant m_discipline;
};

#pragma once

#include <velmtypelib/comtypes.h>

#include <QObject>
#include <QString>

class IVelmApplication;

// {31564F1F-B503-4576-8E16-DB9C2BBF43B5}
inline constexpr QUuid IID_IOrderUtils{
        0x31564F1F, 0xB503, 0x4576, 0x8E, 0x16, 0xDB, 0x9C, 0x2B, 0xBF, 0x43, 0xB5};
// {73387F3B-D6E5-4114-888E-6455CADDC6E8}
inline constexpr QUuid CLSID_OrderUtils{
        0x73387F3B, 0xD6E5, 0x4114, 0x88, 0x8E, 0x64, 0x55, 0xCA, 0xDD, 0xC6, 0xE8};

enum class IOrderUtilsDispid { MsgOut = 201, ExecSQL = 202, GetFIOPadeg = 203 };

// What a confirmation window offers the utilities object: its log and its statement, which
// runs in the confirmation's transaction with the current section's parameters.
class TOrderUtilsWindow
{
public:
    virtual ~TOrderUtilsWindow() = default;
    virtual void AppendLog(const QString &text, int fontSize, int bgrColor) = 0;
    virtual void ExecStatement(const QString &sql) = 0;
    // The last statement with its parameters' values written in, for the log of a failure.
    virtual QString StatementText(const QString &sql) const { return sql; }
};

// The object templates and confirmation scripts know as "Utils". Without a window (a template
// run while a section is made) MsgOut does nothing and ExecSQL refuses to run. Reached by name
// from scripts (its invokable members) and by dispid through IVelmDispatch.
class TOrderUtils : public QObject, public IVelmDispatch
{
    Q_OBJECT

public:
    explicit TOrderUtils(IVelmApplication *application,
                         TOrderUtilsWindow *window = nullptr,
                         QObject *parent = nullptr);

    Q_INVOKABLE void MsgOut(const QString &str, int fontSize, int color);
    Q_INVOKABLE void ExecSQL(const QString &sql);
    // The full name in the case (1 nominative .. 6 prepositional) for the sex (1 male, 2 female,
    // 0 by the patronymic), through the declension library loaded for this call; the name as it
    // was when the user's options turn declension off or the declined form has another number
    // of words.
    Q_INVOKABLE QString GetFIOPadeg(const QString &fio, int sex, int padeg);

    int AddRef() override { return 2; }
    int Release() override { return 1; }
    HRESULT
    Invoke(int dispid, InvokeKind kind, const QVariantList &args, QVariant *result) override;

    // The library the declension is loaded from ("padeg": libpadeg.so); tests point it elsewhere.
    static QString &LibraryName();

private:
    void reportError(const QString &message);

    IVelmApplication *m_application;
    TOrderUtilsWindow *m_window;
};

#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class Transaction;
}

// The confirmation of a protocol without its widgets: the number (required, at most 15
// characters) and the date of confirmation (required) of one unconfirmed protocol, written in
// the dialog's own transaction. Only these two columns change.
class TProtocolConfirm
{
public:
    static constexpr int MaxNumberLength = 15;

    // Reads the protocol; raises LxError when it does not exist or is confirmed already.
    explicit TProtocolConfirm(const QVariant &protocolId);
    ~TProtocolConfirm();

    QVariant ProtocolID() const { return m_protocolId; }
    QString Number() const { return m_number; }
    void SetNumber(const QString &number) { m_number = number; }
    QDate Date() const { return m_date; }
    void SetDate(const QDate &date) { m_date = date; }
    bool Modified() const { return m_number != m_oldNumber || m_date != m_oldDate; }

    // "ОК": writes and commits a change; nothing when there is none. Raises LxError for a
    // missing or too long number, a missing date or a database refusal, writing nothing and
    // keeping what was typed.
    void Ok();
    // "Отмена".
    void Cancel();

private:
    std::unique_ptr<fb::Transaction> m_tran;
    QVariant m_protocolId;
    QString m_number;
    QString m_oldNumber;
    QDate m_date;
    QDate m_oldDate;
};

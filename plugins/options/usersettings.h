#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>

class ILxParams;

namespace fb {
class Transaction;
}

// A user's option set as the settings page edits it: six entries of the OPTIONS blob, every
// other entry kept as it was.
class TUserSettings
{
public:
    TUserSettings();
    ~TUserSettings();

    // Reads the blob (empty: no entries). False when it is not a parameter set: Error() says
    // why, and Store must not be used (the page is read only then).
    bool Load(const QByteArray &options);
    const QString &Error() const { return m_error; }

    int Department() const;
    QString EduForm() const;
    bool ShowEduForm() const;
    bool ShowEduTerm() const;
    int ShowCountryType() const;
    bool DeclentionFIO() const;

    // Writes the six entries and returns the blob.
    QByteArray Store(int department,
                     const QString &eduForm,
                     bool showEduForm,
                     bool showEduTerm,
                     int showCountryType,
                     bool declentionFio);

    // The choices of the lists, "!вибір" (no choice) first: key and caption.
    using Choices = QList<QPair<QVariant, QString>>;
    static Choices Departments(fb::Transaction &transaction);
    static Choices EduForms(fb::Transaction &transaction);

private:
    std::unique_ptr<ILxParams> m_params;
    QString m_error;
};

#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TLxFields;

// One row of the card's layout: a section with its rows, or a field.
struct TLayoutElement
{
    enum class Kind { Section, Field };

    Kind kind = Kind::Field;
    QString label;   // translated
    QString id;      // sections: the key of the expanded state
    QString name;    // fields: the field definition's name
    bool readOnly = false;
    bool historyReadOnly = false;
    bool required = false;
    int height = 16; // as written in the file; the tree fits it to its font
    std::vector<std::unique_ptr<TLayoutElement>> children;

    bool IsSection() const { return kind == Kind::Section; }
};

// The card's layout file pers.xml:
//
//   <Dossier>
//     <Sections>
//       <Section Label="Личные данные" ID="Personal">
//         <Field Name="FIO" Label="ФИО" Required="1" Height="18"/>
//         ...
//       </Section>
//     </Sections>
//   </Dossier>
//
// Section: Label, ID, Visible (default 1). Field: Name (required), Label, Visible, ReadOnly,
// HistoryReadOnly, Required (default 0), Height (default 16). An invisible element is left out
// with its children; only sections are descended into.
//
// A file that is missing or not well-formed, and a field that the repository lacks or that has
// no name, do not stop the card: Problems() names the file and the field, and the layout keeps
// what it could read.
class TDossierLayout
{
public:
    TDossierLayout();
    ~TDossierLayout();

    // Reads the file; fields are checked against the repository when one is given.
    void Load(const QString &fileName, const TLxFields *fields);
    void LoadFromData(const QByteArray &data, const QString &fileName, const TLxFields *fields);

    const std::vector<std::unique_ptr<TLayoutElement>> &Sections() const { return m_top; }
    // Translated messages, one per fault found.
    const QStringList &Problems() const { return m_problems; }
    QString FileName() const { return m_fileName; }

private:
    QString m_fileName;
    std::vector<std::unique_ptr<TLayoutElement>> m_top;
    QStringList m_problems;
};

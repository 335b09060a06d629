#pragma once

#include <QDialog>
#include <QSet>
#include <QStringList>

class QListWidget;
class QPushButton;
class QDomDocument;

// The column choice dialog: the register's field set as a check list (hidden fields left
// out), checked when the grid shows the field, disabled when the filter has a condition on it
// (such a field can be neither removed nor added); the list in repository or alphabetical
// order. Its position, size and the order toggle are kept in the settings (section
// "TfmFieldsVis").
class TfmFieldsVis : public QDialog
{
    Q_OBJECT

public:
    TfmFieldsVis(const QSet<QString> &shown,
                 const QSet<QString> &filtered,
                 QDomDocument *settings,
                 QWidget *parent = nullptr);
    ~TfmFieldsVis() override;

    QListWidget *List() const { return m_list; }
    QPushButton *SortButton() const { return m_sort; }
    // The checked field names in the list's order.
    QStringList CheckedFields() const;
    // Every field of the list with its check, in the list's order.
    QList<QPair<QString, bool>> Entries() const;

private:
    void fill(const QSet<QString> &checked);
    QSet<QString> checkedSet() const;

    QSet<QString> m_filtered;
    QDomDocument *m_settings;
    QListWidget *m_list = nullptr;
    QPushButton *m_sort = nullptr;
};

/*
 * Edits the appointment column with an editable combo box of the plan's offered appointments,
 * headed by an empty item. The editor opens on the cell's current text: a name in the list selects
 * its item, and any other text is shown as typed. On commit only the edited text goes back to the
 * model, and only when it differs from the cell's, so turning text into a key and checking it is
 * left to the model and the plan.
 */
#include "appointmentdelegate.h"

#include "placeplan.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

TAppointmentDelegate::TAppointmentDelegate(TPlacePlan &plan, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_plan(plan)
{}

QWidget *TAppointmentDelegate::createEditor(QWidget *parent,
                                            const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The empty first item lets the user pick no place, which clears the cell.
    box->addItem(QString());
    for (const TPlacePlan::Appointment &item : m_plan.Appointments())
        box->addItem(item.name, item.id);
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
    box->completer()->setFilterMode(Qt::MatchContains);
    box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return box;
}

void TAppointmentDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // findText gives -1 for a name not in the list; setCurrentIndex(-1) then clears the selection,
    // and the edit text below still shows the name.
    auto *box = static_cast<QComboBox *>(editor);
    const QString name = index.data(Qt::EditRole).toString();
    const int found = box->findText(name);
    box->setCurrentIndex(found);
    if (found < 0)
        box->setEditText(name);
}

void TAppointmentDelegate::setModelData(QWidget *editor,
                                        QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // Unchanged text writes nothing, so opening and closing the editor without typing leaves the
    // model untouched.
    if (box->currentText() == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, box->currentText(), Qt::EditRole);
}

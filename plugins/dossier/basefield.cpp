/*
 * Implements the in-place editor of one card field. CreateField picks the subclass from the
 * field's control type, and each subclass hands its widget to setControl. setControl parents the
 * widget to the tree (or to a frame with a history button), hides it and installs this object as
 * event filter on it and on its children. Key presses in any of those widgets pass through KeyDown
 * and become the signals the tree listens to. A typed value goes through ToColumnValue and then
 * writeValue, which calls TDossier::SetValue only for a real change; Editable gates both the
 * writing and the grey background.
 */
#include "basefield.h"

#include "dossier.h"
#include "inplcheckfield.h"
#include "inplcombofield.h"
#include "inpldatefield.h"
#include "inplimagefield.h"
#include "inpllookupcombofield.h"
#include "inplmemofield.h"
#include "inplstringfield.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmlib/lxfield.h>
#include <velmlib/velmutils.h>

#include <ibase.h>

#include <QChildEvent>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QToolButton>

namespace {

const QColor kReadOnlyBackground(0xEC, 0xEC, 0xEC);

} // namespace

TBaseField::TBaseField(TDossier &card, const TLxField &field, QWidget *tree)
    : m_card(card)
    , m_field(field)
    , m_tree(tree)
{}

TBaseField::~TBaseField()
{
    // m_control is a QPointer, so a control already destroyed along with the tree reads as nullptr
    // here and the delete does nothing; for a history field this deletes the frame, and the
    // control and button go with it as its children.
    delete m_control.data();
}

TBaseField *TBaseField::CreateField(TDossier &card, const TLxField &field, QWidget *tree)
{
    // Only the low seven bits choose the kind; any value not matched below gets the string editor.
    switch (field.GetControlType() & 0x7F) {
    case ctMemo:
        return new TInplMemoField(card, field, tree);
    case ctList:
        return new TInplComboField(card, field, tree);
    case ctCheckBox:
        return new TInplCheckField(card, field, tree);
    case ctImage:
        return new TInplImageField(card, field, tree);
    case ctLookup:
        return new TInplLookupComboField(card, field, tree);
    case ctDate:
        return new TInplDateField(card, field, tree);
    default:
        return new TInplStringField(card, field, tree);
    }
}

void TBaseField::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The control follows Editable, not the flag alone: clearing the flag still leaves the control
    // read-only while the column is unbound or the card cannot be modified.
    setControlReadOnly(!Editable());
}

QString TBaseField::Column() const
{
    return m_field.GetFieldOrigin();
}

bool TBaseField::Bound() const
{
    return m_card.HasColumn(Column());
}

bool TBaseField::Editable() const
{
    return !m_readOnly && Bound() && m_card.CanModify();
}

void TBaseField::LoadValue()
{
    setControlReadOnly(!Editable());
    updateHistoryButton();
}

QString TBaseField::GetDisplayText() const
{
    return {};
}

void TBaseField::SetBounds(const QRect &cell)
{
    // The control is inset two pixels from the left and one from the top while keeping the right
    // and bottom edges: a cell at (10,20) of 100×18 gives (12,21) of 98×17.
    if (m_control)
        m_control->setGeometry(cell.adjusted(2, 1, 0, 0));
}

void TBaseField::PaintBackground(QPainter &painter, const QRect &cell) const
{
    // Rows the user cannot change are told apart from the white ones he can.
    if (!Editable())
        painter.fillRect(cell, kReadOnlyBackground);
}

void TBaseField::Paint(QPainter &, const QRect &) const {}

void TBaseField::AfterBeginEdit(bool) {}

void TBaseField::Apply() {}

void TBaseField::Cancel()
{
    // The base LoadValue only refreshes the read-only state and the history button, so putting the
    // card's value back depends on the subclass's LoadValue.
    LoadValue();
}

bool TBaseField::KeyDown(QKeyEvent *event)
{
    // Returning true makes eventFilter swallow the key, so the control never sees Enter, Escape,
    // Tab or Backtab; every other key returns false and reaches the control.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit EditAccepted();
        return true;
    case Qt::Key_Escape:
        emit EditCancelled();
        return true;
    case Qt::Key_Tab:
        emit EditTabbed(false);
        return true;
    case Qt::Key_Backtab:
        emit EditTabbed(true);
        return true;
    default:
        return false;
    }
}

QString TBaseField::NoHistoryBeforeSaveText()
{
    return LxTr("История вносится после сохранения нового студента");
}

void TBaseField::setControl(QWidget *control)
{
    QWidget *parent = m_tree.data();
    // A history field wraps the control in a frame filled with the palette's base colour: the
    // control stretches, a non-focusable ellipsis button sits at its right, and the frame passes
    // focus on to the control.
    if (m_field.GetIsHistory()) {
        auto *frame = new QWidget(parent);
        frame->setAutoFillBackground(true);
        frame->setBackgroundRole(QPalette::Base);
        auto *layout = new QHBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        control->setParent(frame);
        layout->addWidget(control, 1);
        m_historyButton = new QToolButton(frame);
        m_historyButton->setText(QStringLiteral("…"));
        m_historyButton->setAutoRaise(true);
        m_historyButton->setFocusPolicy(Qt::NoFocus);
        m_historyButton->setCursor(Qt::ArrowCursor);
        layout->addWidget(m_historyButton);
        frame->setFocusProxy(control);
        // The condition is checked again at click time, because the button's enabled state is
        // refreshed only in LoadValue and setControl; a new student that is not yet saved has no
        // key to hang a history on.
        connect(m_historyButton, &QToolButton::clicked, this, [this] {
            if (m_card.CanModify()
                && !(m_card.Mode() == TDossierMode::New && m_card.StudentId().isNull()))
                emit HistoryRequested(this);
        });
        m_control = frame;
    } else {
        control->setParent(parent);
        m_control = control;
    }
    // The control stays hidden until the row is edited; watch hooks key presses in it and in every
    // widget already inside it.
    m_control->hide();
    watch(m_control);
    updateHistoryButton();
}

void TBaseField::setControlReadOnly(bool) {}

QVariant TBaseField::ToColumnValue(const QVariant &value) const
{
    // Null stays null. A non-string value, or any value while the card's data set is closed or
    // lacks the column, passes through unchanged.
    if (value.isNull())
        return {};
    const fb::DataSet &student = m_card.Student();
    const int index = student.isOpen() ? student.fieldIndex(Column()) : -1;
    if (index < 0 || value.typeId() != QMetaType::QString)
        return value;
    // Blank or whitespace-only text becomes null whatever the column type.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    const fb::FieldInfo &info = student.field(index);
    bool ok = true;
    QVariant converted = value;
    switch (info.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Integer columns with a zero scale parse as whole numbers; scaled ones fall through to
        // the decimal parse. Example: "1 234,5" has its comma replaced and its space removed,
        // becoming "1234.5" and so 1234.5.
        if (info.scale == 0) {
            converted = text.toLongLong(&ok);
            break;
        }
        [[fallthrough]];
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        QString number = text;
        number.replace(u',', u'.').remove(u' ').remove(QChar(0xA0));
        converted = QLocale::c().toDouble(number, &ok);
        break;
    }
    case SQL_TYPE_DATE: {
        // Only day, month and year in this dotted form are accepted; any other text gives an
        // invalid date and so the error below.
        const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        ok = date.isValid();
        converted = date;
        break;
    }
    // Other column types get the value as typed, not trimmed.
    default:
        return value;
    }
    // The error names the field by its card caption and quotes the trimmed text.
    if (!ok)
        throw LxError(FormatText(LxTr("Поле \"%s\": значение \"%s\" не подходит"),
                                 {m_field.GetCardCaption(), text}));
    return converted;
}

void TBaseField::writeValue(const QVariant &value)
{
    // No error is raised on this path; the typed value is simply dropped.
    if (!Editable()) {
        // Whatever the control was made to show goes back to the card's value.
        LoadValue();
        return;
    }
    const QVariant stored = ToColumnValue(value);
    const QVariant current = m_card.Value(Column());
    // Equal nullness together with either both null or equal values means no change, so SetValue
    // is not called and the card's record is not put into edit.
    if (current.isNull() == stored.isNull() && (stored.isNull() || current == stored))
        return;
    m_card.SetValue(Column(), stored);
}

void TBaseField::showError(const QString &message) const
{
    // ShowError is a callback on the card; when it has been cleared a plain message box is used.
    if (m_card.ShowError)
        m_card.ShowError(message);
    else
        MsgError(message);
}

bool TBaseField::eventFilter(QObject *watched, QEvent *event)
{
    // Every key press in a watched widget goes to KeyDown, and its result decides whether the
    // widget still receives the key.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return KeyDown(static_cast<QKeyEvent *>(event));
    // A child added later is hooked too, so its key presses also reach KeyDown.
    if (event->type() == QEvent::ChildAdded) {
        // Controls make their inner widgets late (a combo box its line edit).
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget *>(child));
    }
    return false;
}

QRect TBaseField::textRect(const QRect &cell, int left)
{
    // Example: a cell at (0,0) of 100×20 with left 4 gives (4,1) of 94×18.
    return cell.adjusted(left, 1, -2, -1);
}

void TBaseField::watch(QWidget *widget)
{
    // Removing before installing leaves this filter installed once on a widget that is watched
    // again, as happens when ChildAdded reports a widget already hooked.
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

void TBaseField::updateHistoryButton()
{
    if (!m_historyButton)
        return;
    // A new record without a student key cannot take a history yet, so the button stays disabled
    // and its tool tip says why; otherwise it follows the card's CanModify.
    const bool unsavedNew = m_card.Mode() == TDossierMode::New && m_card.StudentId().isNull();
    m_historyButton->setEnabled(!unsavedNew && m_card.CanModify());
    m_historyButton->setToolTip(unsavedNew ? NoHistoryBeforeSaveText() : LxTr("История"));
}

/*
 * Builds and reads back the parameter dialog of a template. The constructor lays out a bold title
 * styled from the settings, then one form row per parameter, with an editor chosen by the
 * parameter type and started from the given value. Each editor is kept under the upper-cased
 * parameter name so that Values, ChosenStudents and accept can find it again. Values turns the
 * editor contents back into typed answers, and accept checks them in template order before the
 * dialog may close.
 */
#include "rzdialog.h"

#include "rzscript.h"

#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Resolves a colour setting. Names in the table are matched after trimming and lower-casing, so
// "clNavy" and " CLNAVY " both give navy. Anything else goes to QColor::fromString, and a name it
// does not understand gives an invalid colour, which the constructor ignores.
QColor colourOf(const QString &name)
{
    static const QHash<QString, QColor> named{
            {QStringLiteral("clnavy"), QColor(0, 0, 128)},
            {QStringLiteral("clblack"), Qt::black},
            {QStringLiteral("clred"), QColor(255, 0, 0)},
            {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
            {QStringLiteral("clblue"), QColor(0, 0, 255)},
            {QStringLiteral("clgreen"), QColor(0, 128, 0)},
    };
    const QString key = name.trimmed().toLower();
    if (named.contains(key))
        return named.value(key);
    return QColor::fromString(name);
}

// Picks the starting date of a date editor. A date or date-time value is used as it is; a text is
// read in the day.month.year form the editor shows, and a text that does not parse falls back to
// today.
QDate dateOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate();
    const QDate d = QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : QDate::currentDate();
}

} // namespace

TRzDialog::TRzDialog(const TRzTemplate &tmpl,
                     const QVariantHash &values,
                     const QList<RzStudent> &students,
                     const QHash<QString, RzLookupRows> &lookups,
                     const QVariantHash &settings,
                     QWidget *parent)
    : QDialog(parent)
    , m_template(tmpl)
{
    // accept reports every refusal through Warn; by default the warning is shown in a message box.
    Warn = [](const QString &text) { MsgWarning(text); };
    setWindowTitle(settings.value(QStringLiteral("Caption"), LxTr("Параметры")).toString());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(settings.value(QStringLiteral("Title")).toString(), this);
    QFont font = title->font();
    if (settings.contains(QStringLiteral("FontSize")))
        font.setPointSize(settings.value(QStringLiteral("FontSize")).toInt());
    font.setBold(true);
    title->setFont(font);
    const QColor colour = colourOf(settings.value(QStringLiteral("Color")).toString());
    if (colour.isValid())
        title->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
    title->setWordWrap(true);
    layout->addWidget(title);

    auto *form = new QFormLayout;
    layout->addLayout(form);
    // Form rows follow the template's parameter order, and each starting value is looked up by the
    // exact parameter name.
    for (const RzParam &p : tmpl.Params) {
        const QVariant value = values.value(p.name);
        QWidget *editor = nullptr;
        switch (p.type) {
        case RzParamType::Text:
        case RzParamType::Number: {
            auto *edit = new QLineEdit(TRzScript::Text(value), this);
            editor = edit;
            break;
        }
        case RzParamType::Date: {
            auto *edit = new QDateEdit(dateOf(value), this);
            edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            edit->setCalendarPopup(true);
            editor = edit;
            break;
        }
        case RzParamType::Boolean: {
            auto *check = new QCheckBox(this);
            check->setChecked(value.toBool());
            editor = check;
            break;
        }
        case RzParamType::List: {
            auto *combo = new QComboBox(this);
            combo->addItems(p.items);
            const int at = combo->findText(value.toString());
            combo->setCurrentIndex(at >= 0 ? at : 0);
            editor = combo;
            break;
        }
        case RzParamType::Lookup: {
            auto *combo = new QComboBox(this);
            // Lookup rows are stored under the upper-cased parameter name; each row shows its text
            // and keeps its key as item data. The value is matched against the keys by their
            // string forms, so a stored 7 matches a key "7". No match selects the first row, and
            // no rows leave nothing selected.
            for (const auto &[key, text] : lookups.value(p.name.toUpper()))
                combo->addItem(text, key);
            int at = -1;
            for (int i = 0; i < combo->count() && at < 0; ++i)
                if (value.isValid() && combo->itemData(i).toString() == value.toString())
                    at = i;
            combo->setCurrentIndex(at >= 0 ? at : (combo->count() ? 0 : -1));
            editor = combo;
            break;
        }
        case RzParamType::Students: {
            // Only a Students parameter creates the list; without one, m_students stays null and
            // ChosenStudents returns nothing.
            m_students = new QListWidget(this);
            QStringList leftOut;
            for (const RzStudent &s : students) {
                // Students the condition rejects are only named in the read-only box; every other
                // student is listed checked and carries its id for ChosenStudents.
                if (!s.fits) {
                    leftOut << s.fio;
                    continue;
                }
                auto *item = new QListWidgetItem(s.fio, m_students);
                item->setData(Qt::UserRole, s.id);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            }
            // However many are left out, the list keeps its size and the buttons stay on screen.
            auto *leftOutCaption = new QLabel(
                    LxTr("Не подходят для раздела и не войдут в него: %1").arg(leftOut.size()),
                    this);
            m_leftOut = new QPlainTextEdit(leftOut.join(QLatin1Char('\n')), this);
            m_leftOut->setReadOnly(true);
            m_leftOut->setMaximumHeight(90);
            leftOutCaption->setVisible(!leftOut.isEmpty());
            m_leftOut->setVisible(!leftOut.isEmpty());
            auto *box = new QWidget(this);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->addWidget(leftOutCaption);
            boxLayout->addWidget(m_leftOut);
            boxLayout->addWidget(m_students);
            form->addRow(p.caption, box);
            // The list itself is registered as the editor, and continue skips the common code
            // below so that the row is not added twice.
            m_editors.insert(p.name.toUpper(), m_students);
            continue;
        }
        }
        editor->setObjectName(p.name);
        form->addRow(p.caption, editor);
        m_editors.insert(p.name.toUpper(), editor);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRzDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRzDialog::reject);
    layout->addWidget(buttons);
    const QSize hint = sizeHint();
    resize(std::max(hint.width(), 520), hint.height());
}

// Each editor is cast according to the parameter type, which relies on the constructor having
// built that kind of editor for it. Students add nothing here; their answer comes from
// ChosenStudents.
QVariantHash TRzDialog::Values() const
{
    QVariantHash values;
    for (const RzParam &p : m_template.Params) {
        QWidget *editor = m_editors.value(p.name.toUpper());
        switch (p.type) {
        case RzParamType::Text:
            values.insert(p.name, static_cast<QLineEdit *>(editor)->text());
            break;
        case RzParamType::Number: {
            // The text is tried first as a whole number, then as a decimal with a comma read as
            // the point. So "12" gives 12 and "1,5" gives 1.5, while "abc" stays text so that
            // accept can reject it, and an empty field gives an invalid value.
            const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                values.insert(p.name, n);
            else if (const double d
                     = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
                     ok)
                values.insert(p.name, d);
            else
                values.insert(p.name, text.isEmpty() ? QVariant() : QVariant(text));
            break;
        }
        case RzParamType::Date:
            values.insert(p.name, static_cast<QDateEdit *>(editor)->date());
            break;
        case RzParamType::Boolean:
            values.insert(p.name, static_cast<QCheckBox *>(editor)->isChecked());
            break;
        case RzParamType::List:
            values.insert(p.name, static_cast<QComboBox *>(editor)->currentText());
            break;
        case RzParamType::Lookup:
            // The answer is the chosen row's key, not its shown text; with no rows it is an
            // invalid value.
            values.insert(p.name, static_cast<QComboBox *>(editor)->currentData());
            break;
        case RzParamType::Students:
            break;
        }
    }
    return values;
}

QList<qint64> TRzDialog::ChosenStudents() const
{
    QList<qint64> keys;
    if (!m_students)
        return keys;
    for (int i = 0; i < m_students->count(); ++i)
        if (m_students->item(i)->checkState() == Qt::Checked)
            keys << m_students->item(i)->data(Qt::UserRole).toLongLong();
    return keys;
}

void TRzDialog::accept()
{
    // Checks run in template order, and the first failure warns and returns without closing the
    // dialog. A number field holding text is refused even when the parameter is not required. A
    // required parameter fails when it has no checked student, an invalid number, or a value that
    // is invalid or empty as text. A boolean gives "true" or "false" as text, so it never counts
    // as empty.
    const QVariantHash values = Values();
    for (const RzParam &p : m_template.Params) {
        bool empty = false;
        if (p.type == RzParamType::Students)
            empty = ChosenStudents().isEmpty();
        else if (p.type == RzParamType::Number) {
            const QVariant v = values.value(p.name);
            if (v.metaType().id() == QMetaType::QString) {
                Warn(LxTr("\"%1\": \"%2\" не число").arg(p.caption, v.toString()));
                return;
            }
            empty = !v.isValid();
        } else
            empty = !values.value(p.name).isValid() || values.value(p.name).toString().isEmpty();
        if (p.required && empty) {
            Warn(LxTr("Не заполнено: \"%1\"").arg(p.caption));
            return;
        }
    }
    QDialog::accept();
}

/*
 * Edits one module of the variant in a frame bound to an editor row by the module's id. Each
 * control writes its value to TVariantEditor as soon as it changes, then Show reloads the entire
 * frame from the editor, so refused values revert and derived values such as the total hours
 * appear. The m_showing flag stops Show's own setValue calls from being written back. Focus
 * entering any editor, or a click on the frame, emits Entered so that the owner can mark this
 * frame with SetFocused.
 */
#include "frmodule.h"

#include "varianteditor.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

TfrModule::TfrModule(TVariantEditor &editor, qint64 moduleId, QWidget *parent)
    : QFrame(parent)
    , m_editor(editor)
    , m_id(moduleId)
{
    setObjectName(QStringLiteral("Module_%1").arg(moduleId));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LxTr("№ модуля"), this), 0, 0);
    m_number = new QLabel(this);
    grid->addWidget(m_number, 0, 1);
    grid->addWidget(new QLabel(LxTr("Название модуля"), this), 1, 0, Qt::AlignTop);
    m_theme = new QPlainTextEdit(this);
    m_theme->setWordWrapMode(QTextOption::WordWrap);
    // Three text lines plus a margin, so longer themes scroll inside the box.
    m_theme->setFixedHeight(fontMetrics().height() * 3 + 8);
    grid->addWidget(m_theme, 1, 1);
    grid->addWidget(new QLabel(LxTr("кредитов"), this), 2, 0);
    auto *control = new QHBoxLayout;
    m_credits = new QDoubleSpinBox(this);
    m_credits->setRange(0, 100);
    m_credits->setSingleStep(0.5);
    m_credits->setDecimals(2);
    control->addWidget(m_credits);
    control->addSpacing(12);
    control->addWidget(new QLabel(LxTr("Семестр итогового модульного контроля"), this));
    m_delta = new QComboBox(this);
    m_delta->addItem(LxTr("Семестр начала изучения дисциплины"), 0);
    // The item index equals the delta it stands for (0 to 11), and Show relies on this by setting
    // the index straight from SEMESTER_DELTA. For example, a delta of 3 selects item 3, "… + 3".
    for (int delta = 1; delta <= 11; ++delta)
        m_delta->addItem(FormatText(LxTr("Семестр начала изучения дисциплины + %d"),
                                    {QString::number(delta)}),
                         delta);
    m_delta->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_delta->setMinimumContentsLength(16);
    control->addWidget(m_delta, 1);
    grid->addLayout(control, 2, 1);
    grid->addWidget(new QLabel(LxTr("Количество часов:"), this), 3, 0, Qt::AlignBottom);
    auto *hoursGrid = new QGridLayout;
    hoursGrid->addWidget(new QLabel(LxTr("всего"), this), 0, 0);
    m_total = new QLabel(this);
    m_total->setMinimumWidth(fontMetrics().averageCharWidth() * 6);
    hoursGrid->addWidget(m_total, 1, 0);
    const QList<QPair<QString, QString>> hours = {{"HOURS_AUD_LECT", LxTr("лекц.")},
                                                  {"HOURS_AUD_PRACT", LxTr("практ.")},
                                                  {"HOURS_AUD_LAB", LxTr("лаб.")},
                                                  {"HOURS_AUD_SEMINAR", LxTr("семин.")},
                                                  {"HOURS_SELF", LxTr("сам.")},
                                                  {"HOURS_PRACT", LxTr("практика")}};
    int column = 1;
    for (const auto &[field, caption] : hours) {
        auto *spin = new QSpinBox(this);
        // 32767 is the largest value a spin accepts; the frame does not check these values itself,
        // and each one goes through the editor.
        spin->setRange(0, 32767);
        spin->setFixedWidth(fontMetrics().averageCharWidth() * 9);
        hoursGrid->addWidget(new QLabel(caption, this), 0, column);
        hoursGrid->addWidget(spin, 1, column);
        m_hours << qMakePair(field, spin);
        // The column name is copied into the lambda because the loop's structured binding is not
        // valid once the loop has ended.
        connect(spin, &QSpinBox::valueChanged, this, [this, field = field](int value) {
            write(field, value);
        });
        spin->installEventFilter(this);
        ++column;
    }
    hoursGrid->setColumnStretch(column, 1);
    grid->addLayout(hoursGrid, 3, 1);
    grid->setColumnStretch(1, 1);
    connect(m_credits, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        write(QStringLiteral("CREDITS"), value);
    });
    connect(m_delta, &QComboBox::currentIndexChanged, this, [this] {
        write(QStringLiteral("SEMESTER_DELTA"), m_delta->currentData());
    });
    // Blank or whitespace-only text is not written, so clearing the box keeps the stored theme
    // until new text is typed.
    connect(m_theme, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_theme->toPlainText().trimmed().isEmpty())
            write(QStringLiteral("MODULETHEME"), m_theme->toPlainText());
    });
    // The hour spins already have the filter from the loop above; these are the remaining editors
    // that should make the frame the focused one.
    for (QWidget *w : std::initializer_list<QWidget *>{m_theme, m_credits, m_delta})
        w->installEventFilter(this);
    Show();
}

// The position is looked up by id each time because adding, deleting or moving modules changes the
// row order; -1 means the editor no longer has the module.
int TfrModule::index() const
{
    for (int i = 0; i < m_editor.ModuleCount(); ++i)
        if (m_editor.ModuleId(i) == m_id)
            return i;
    return -1;
}

QSpinBox *TfrModule::HoursEdit(const QString &column) const
{
    for (const auto &[field, spin] : m_hours)
        if (field == column)
            return spin;
    return nullptr;
}

void TfrModule::Show()
{
    const int i = index();
    m_showing = true;
    m_number->setText(m_editor.ModuleValue(i, "MODULENUM").toString());
    // The text is replaced only when it differs: after each keystroke write calls Show, and
    // setting the same text again would move the cursor back to the start.
    if (m_theme->toPlainText() != m_editor.ModuleValue(i, "MODULETHEME").toString())
        m_theme->setPlainText(m_editor.ModuleValue(i, "MODULETHEME").toString());
    m_credits->setValue(m_editor.ModuleValue(i, "CREDITS").toDouble());
    m_delta->setCurrentIndex(m_editor.ModuleValue(i, "SEMESTER_DELTA").toInt());
    // Once the module has sheets its semester of final control cannot change here.
    m_delta->setEnabled(!m_editor.ModuleHasSheets(i));
    for (const auto &[field, spin] : m_hours)
        spin->setValue(m_editor.ModuleValue(i, field).toInt());
    m_total->setText(m_editor.ModuleValue(i, "HOURS_ALL").toString());
    // Odd module numbers get the cream background and even ones the button colour. For example,
    // module 3 gives 3 % 2 == 1, so it is cream.
    const bool odd = m_editor.ModuleValue(i, "MODULENUM").toInt() % 2 == 1;
    QPalette p = palette();
    p.setColor(QPalette::Window, odd ? QColor(255, 251, 240) : palette().color(QPalette::Button));
    setPalette(p);
    m_showing = false;
}

void TfrModule::write(const QString &column, const QVariant &value)
{
    if (m_showing)
        return;
    try {
        // A value the editor refuses throws; the message goes to ShowError when it is set.
        m_editor.SetModuleValue(index(), column, value);
    } catch (const std::exception &error) {
        if (ShowError)
            ShowError(ErrorMessage(error));
    }
    // Show runs after success as well as failure, so the controls show what the editor stored and
    // HOURS_ALL is updated.
    Show();
}

void TfrModule::SetFocused(bool focused)
{
    m_focused = focused;
    // The focused frame gets a flat two-pixel box; the others get the styled panel again.
    setLineWidth(focused ? 2 : 1);
    setFrameShadow(focused ? QFrame::Plain : QFrame::Raised);
    setFrameShape(focused ? QFrame::Box : QFrame::StyledPanel);
}

bool TfrModule::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus entering one of the filtered editors counts; the event is still passed on
    // unchanged.
    if (event->type() == QEvent::FocusIn)
        emit Entered(this);
    return QFrame::eventFilter(watched, event);
}

void TfrModule::mousePressEvent(QMouseEvent *event)
{
    // A click on the frame's background or labels, which take no focus, also makes this the
    // focused frame.
    emit Entered(this);
    QFrame::mousePressEvent(event);
}

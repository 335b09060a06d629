/*
 * Builds the "Новая база данных" dialog around one TNewDatabase, which runs the actual creation.
 * Create checks the fields with TNewDatabase::Check, then starts the creation; the creator's Line,
 * Progress and Finished signals feed the log, the progress bar and finished(). setBusy locks the
 * inputs while a creation runs, and reject turns the close button and Escape into an abort for
 * that time. The dialog is accepted only from finished(true), so DatabasePath is meaningful only
 * after a successful creation.
 */
#include "fmnewdatabase.h"

#include "newdatabase.h"

#include <lxlib/lxnls.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

TfmNewDatabase::TfmNewDatabase(QWidget *parent)
    : QDialog(parent)
    , m_creation(new TNewDatabase(this))
{
    setObjectName(QStringLiteral("fmNewDatabase"));
    setWindowTitle(LxTr("Новая база данных"));
    resize(560, 420);

    auto *intro = new QLabel(LxTr("Будет создана личная база данных на этом компьютере (без "
                                  "сервера) с администратором SYSDBA."),
                             this);
    intro->setWordWrap(true);
    // The field starts with TNewDatabase::DefaultPath; the folder need not exist yet, because
    // Start makes it.
    m_path = new QLineEdit(TNewDatabase::DefaultPath(), this);
    m_path->setObjectName(QStringLiteral("edPath"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(LxTr("Выбрать файл базы данных"));
    // An existing file picked here is turned down later by Check in Create. That is why the save
    // dialog is told not to ask about overwriting.
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getSaveFileName(this,
                                                            LxTr("Новая база данных"),
                                                            m_path->text(),
                                                            LxTr("Базы данных Firebird (*.fdb)"),
                                                            nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    });
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("edConfirmation"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_demo = new QCheckBox(LxTr("Добавить демонстрационных студентов:"), this);
    m_demo->setObjectName(QStringLiteral("cbDemo"));
    m_students = new QSpinBox(this);
    m_students->setObjectName(QStringLiteral("seStudents"));
    // The range starts at 1 because 0 is reserved for "no demo students". Create passes 0 whenever
    // the box is unchecked, whatever the spin box holds.
    m_students->setRange(1, 100000);
    m_students->setSingleStep(100);
    m_students->setValue(500);
    // The spin box starts disabled to match the unchecked box. From then on the toggled connection
    // keeps the two in step.
    m_students->setEnabled(false);
    connect(m_demo, &QCheckBox::toggled, m_students, &QWidget::setEnabled);

    auto *path = new QHBoxLayout;
    path->addWidget(m_path, 1);
    path->addWidget(browse);
    auto *demo = new QHBoxLayout;
    demo->addWidget(m_demo);
    demo->addWidget(m_students);
    demo->addStretch(1);
    auto *fields = new QFormLayout;
    fields->addRow(LxTr("Файл базы данных"), path);
    fields->addRow(LxTr("Пароль SYSDBA"), m_password);
    fields->addRow(LxTr("Повтор пароля"), m_confirmation);
    fields->addRow(demo);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #b00020"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    // A 0..1 range with value 0 shows an empty, idle bar. A busy indicator would need a range of
    // 0..0.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("mmLog"));
    m_log->setReadOnly(true);

    m_create = new QPushButton(LxTr("Создать"), this);
    m_create->setObjectName(QStringLiteral("btnCreate"));
    m_create->setDefault(true);
    m_close = new QPushButton(LxTr("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    connect(m_create, &QPushButton::clicked, this, &TfmNewDatabase::Create);
    connect(m_close, &QPushButton::clicked, this, &TfmNewDatabase::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_create);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(m_message);
    layout->addWidget(m_progress);
    layout->addWidget(m_log, 1);
    layout->addLayout(buttons);

    connect(m_creation, &TNewDatabase::Line, m_log, &QPlainTextEdit::appendPlainText);
    // Each Progress report replaces the range. For example, "120 of 500 students" sets the range
    // to 0..500 and the value to 120.
    connect(m_creation, &TNewDatabase::Progress, this, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
    connect(m_creation, &TNewDatabase::Finished, this, &TfmNewDatabase::finished);
}

TfmNewDatabase::~TfmNewDatabase() = default;

QString TfmNewDatabase::LogText() const
{
    return m_log->toPlainText();
}

QString TfmNewDatabase::DatabasePath() const
{
    // The path is made absolute the same way TNewDatabase::Start makes it, so this names the file
    // that was actually created even when a relative path was typed.
    return QFileInfo(m_path->text()).absoluteFilePath();
}

void TfmNewDatabase::Create()
{
    // The checks run before anything changes. An empty result clears an earlier message from the
    // label, and a non-empty one leaves the log and the fields as they were.
    const QString problem
            = TNewDatabase::Check(m_path->text(), m_password->text(), m_confirmation->text());
    m_message->setText(problem);
    if (!problem.isEmpty())
        return;
    m_log->clear();
    setBusy(true);
    // Until velmor-install counts students, the bar only shows that work goes on.
    m_progress->setRange(0, 0);
    // The password goes to the creator as plain text; it is cleared from the fields only after a
    // success. Start may call finished() synchronously when it fails early, for example when
    // velmor-install is missing.
    m_creation->Start(
            m_path->text(), m_password->text(), m_demo->isChecked() ? m_students->value() : 0);
}

void TfmNewDatabase::finished(bool ok)
{
    setBusy(false);
    // This puts back the idle range left over from the busy 0..0 range or the last Progress
    // report. Success shows a full bar and failure an empty one.
    m_progress->setRange(0, 1);
    m_progress->setValue(ok ? 1 : 0);
    if (!ok) {
        // On failure the dialog stays open with the creator's reason. After an abort the reason is
        // "Создание базы данных прервано.", and the user can change the fields and try again.
        m_message->setText(m_creation->ErrorText());
        return;
    }
    m_password->clear();
    m_confirmation->clear();
    accept();
}

void TfmNewDatabase::setBusy(bool busy)
{
    for (QWidget *widget : {static_cast<QWidget *>(m_path),
                            static_cast<QWidget *>(m_password),
                            static_cast<QWidget *>(m_confirmation),
                            static_cast<QWidget *>(m_demo),
                            static_cast<QWidget *>(m_create)})
        widget->setEnabled(!busy);
    // The spin box is not in the loop above because, when not busy, it is enabled only while the
    // demo box is checked.
    m_students->setEnabled(!busy && m_demo->isChecked());
    m_close->setText(busy ? LxTr("Прервать") : LxTr("Закрыть"));
}

void TfmNewDatabase::reject()
{
    // While velmor-install runs, Close (relabelled "Прервать") and Escape only stop it. Cancel
    // waits for the process, finished(false) reports the abort, and the dialog stays open until
    // the next close.
    if (m_creation->Running()) {
        m_creation->Cancel();
        return;
    }
    QDialog::reject();
}

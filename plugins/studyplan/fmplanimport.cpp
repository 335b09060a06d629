#include "fmplanimport.h"

#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The log repaints no more often than this while a run goes on.
constexpr int RepaintInterval = 50;

} // namespace

TfmPlanImport::TfmPlanImport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPlanImport"));
    setWindowTitle(LxTr("Импорт учебных планов"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(LxTr("Файл"), this));
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    row->addWidget(m_file, 1);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    row->addWidget(browse);
    m_start = new QPushButton(LxTr("Начать"), this);
    row->addWidget(m_start);
    layout->addLayout(row);
    m_log = new QTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setStyleSheet(QStringLiteral("QTextEdit { background: white; }"));
    layout->addWidget(m_log, 1);
    connect(browse, &QToolButton::clicked, this, &TfmPlanImport::chooseFile);
    connect(m_start, &QPushButton::clicked, this, &TfmPlanImport::Start);
    m_importer.Log
            = [this](TPlanImporter::LogKind kind, const QString &text) { append(kind, text); };
    m_importer.Confirm = [](const QString &text) { return MsgConfirmation(text); };
    resize(640, 480);
    updateButtons();
}

TfmPlanImport::~TfmPlanImport() = default;

void TfmPlanImport::SetFileName(const QString &fileName)
{
    m_file->setText(fileName);
    updateButtons();
}

void TfmPlanImport::chooseFile()
{
    const QString fileName = QFileDialog::getOpenFileName(
            this, LxTr("Импорт"), m_file->text(), LxTr("Файлы XML (*.xml)"));
    if (!fileName.isEmpty())
        SetFileName(fileName);
}

void TfmPlanImport::updateButtons()
{
    m_start->setEnabled(!m_running && QFileInfo(m_file->text()).isFile());
}

void TfmPlanImport::append(TPlanImporter::LogKind kind, const QString &text)
{
    QTextCharFormat format;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(kind == TPlanImporter::LogKind::Separator ? 9 : 10);
    format.setFont(font);
    format.setForeground(kind == TPlanImporter::LogKind::Error ? QColor(Qt::red)
                                                               : QColor(Qt::blue));
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text, format);
    if (!m_painted.isValid() || m_painted.elapsed() >= RepaintInterval) {
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
        m_log->viewport()->repaint();
        m_painted.restart();
    }
}

void TfmPlanImport::Start()
{
    if (m_running)
        return;
    m_running = true;
    updateButtons();
    m_log->clear();
    m_painted.invalidate();
    const bool stored = m_importer.Run(m_file->text());
    m_stored = m_stored || stored;
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    m_running = false;
    updateButtons();
}

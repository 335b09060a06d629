/*
 * Runs TPlanImporter on an XML file the user chooses and shows its log lines in a read-only text
 * view. The importer reports through the Log and Confirm callbacks set in the constructor. Log
 * lines are queued in m_pending and written in batches by flush, which is called once more after
 * Run returns. "Начать" is enabled only while no run is going and the field names an existing
 * file, and Start does nothing during a run. m_stored stays true once any run has reported
 * storing.
 */
#include "fmplanimport.h"

#include <lxlib/lxerror.h>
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
    m_log->setUndoRedoEnabled(false);
    m_log->setStyleSheet(QStringLiteral("QTextEdit { background: white; }"));
    layout->addWidget(m_log, 1);
    connect(browse, &QToolButton::clicked, this, &TfmPlanImport::chooseFile);
    connect(m_start, &QPushButton::clicked, this, &TfmPlanImport::Start);
    m_importer.Log
            = [this](TPlanImporter::LogKind kind, const QString &text) { append(kind, text); };
    m_importer.Confirm = [this](const QString &text) {
        // The summary above the question is in the log before it is asked.
        flush();
        return MsgConfirmation(text);
    };
    for (const auto kind : {TPlanImporter::LogKind::Info,
                            TPlanImporter::LogKind::Separator,
                            TPlanImporter::LogKind::Error}) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // Separator lines get 9 points and information and errors get 10; only errors are red, and
        // separators are blue like information.
        font.setPointSize(kind == TPlanImporter::LogKind::Separator ? 9 : 10);
        // Indexed by int(kind), matching the three-entry array that the header declares by
        // LogKind.
        QTextCharFormat &format = m_formats[int(kind)];
        format.setFont(font);
        format.setForeground(kind == TPlanImporter::LogKind::Error ? QColor(Qt::red)
                                                                   : QColor(Qt::blue));
    }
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
    // Re-checked whenever the file name or the running state changes; a folder or a missing file
    // keeps the button off.
    m_start->setEnabled(!m_running && QFileInfo(m_file->text()).isFile());
}

void TfmPlanImport::append(TPlanImporter::LogKind kind, const QString &text)
{
    // Laying the log out after every line would cost more than the import itself: lines are
    // kept back and written at most every RepaintInterval, so the log still shows progress.
    m_pending.append({kind, text});
    // An invalid timer, as after Start invalidates it, writes the first line at once. After that a
    // line triggers a write only when 50 ms have passed since the last flush: lines at 10, 30 and
    // 60 ms after a flush wait until the one at 60 writes all three.
    if (!m_painted.isValid() || m_painted.elapsed() >= RepaintInterval)
        flush();
}

void TfmPlanImport::flush()
{
    if (!m_pending.isEmpty()) {
        QTextCursor cursor(m_log->document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (const auto &[kind, text] : std::as_const(m_pending)) {
            // The first line fills the empty document's initial block and every later one starts a
            // new paragraph, so the log has no blank line at the top.
            if (!m_log->document()->isEmpty())
                cursor.insertBlock();
            cursor.insertText(text, m_formats[int(kind)]);
        }
        cursor.endEditBlock();
        m_pending.clear();
    }
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    // repaint paints at once rather than scheduling a paint, because Run executes inside Start and
    // the event loop gets no turn until it returns.
    m_log->viewport()->repaint();
    m_painted.restart();
}

void TfmPlanImport::Start()
{
    if (m_running)
        return;
    m_running = true;
    updateButtons();
    m_log->clear();
    // Invalidated so that the first line of this run is shown at once.
    m_painted.invalidate();
    try {
        // Run is called before the ||, so every press imports; the || keeps m_stored true after an
        // earlier storing run even when this one stores nothing.
        m_stored = m_importer.Run(m_file->text()) || m_stored;
    } catch (const std::exception &failure) {
        // Refused before the run began (the right, the connection): said in the log, and
        // "Начать" comes back.
        append(TPlanImporter::LogKind::Error, ErrorMessage(failure));
    }
    // Writes whatever the last interval kept back, whether the run ended normally or by an
    // exception.
    flush();
    m_running = false;
    updateButtons();
}

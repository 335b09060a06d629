#pragma once

#include "planimporter.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QTextCharFormat>

#include <functional>

class QLineEdit;
class QPushButton;
class QTextEdit;

// "Импорт учебных планов": the file, "Начать" and the log of the run (TPlanImporter):
// information in blue, errors in red, in the system's sans font. Any number of runs may follow
// one another; Stored() says whether one of them stored curricula.
class TfmPlanImport : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPlanImport(QWidget *parent = nullptr);
    ~TfmPlanImport() override;

    void SetFileName(const QString &fileName);
    // Runs the import of the named file.
    void Start();
    bool Stored() const { return m_stored; }
    QTextEdit *LogView() const { return m_log; }
    QPushButton *StartButton() const { return m_start; }
    TPlanImporter &Importer() { return m_importer; }

private:
    void chooseFile();
    void append(TPlanImporter::LogKind kind, const QString &text);
    // Writes the lines kept back since the last repaint into the log and shows its end.
    void flush();
    void updateButtons();

    TPlanImporter m_importer;
    QLineEdit *m_file = nullptr;
    QPushButton *m_start = nullptr;
    QTextEdit *m_log = nullptr;
    QTextCharFormat m_formats[3]; // by LogKind
    QList<std::pair<TPlanImporter::LogKind, QString>> m_pending;
    QElapsedTimer m_painted;
    bool m_running = false;
    bool m_stored = false;
};

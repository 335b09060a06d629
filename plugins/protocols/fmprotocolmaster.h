#pragma once

#include "protocolmaster.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTextEdit;

// The master that creates a protocol ("Мастер создания протоколов", modal, help context
// 7200): its four pages without tabs over TProtocolMaster, the buttons "<< Назад",
// "Далее >>" (Ctrl+Enter), "Готово" and "Отмена", which become "Печать" and "Закрыть" once the
// protocol is ready. It cannot be closed while the script runs.
class TfmProtocolMaster : public QDialog
{
    Q_OBJECT
public:
    TfmProtocolMaster(fb::Database &database,
                      IVelmApplication *application,
                      const TProtocolMasterArgs &args,
                      QWidget *parent = nullptr);
    ~TfmProtocolMaster() override;

    TProtocolMaster &Master() { return *m_master; }
    bool Succeeded() const { return m_master->Succeeded(); }

    QPushButton *BackButton() const { return m_back; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *FinishButton() const { return m_finish; }
    QPushButton *CancelButton() const { return m_cancel; }
    QTextEdit *LogView() const { return m_logView; }
    QComboBox *ProtocolForBox() const { return m_protocolFor; }
    QComboBox *RankingTypeBox() const { return m_rankingType; }
    QComboBox *BaseProtocolBox() const { return m_baseProtocol; }
    QDateEdit *CreateDateEdit() const { return m_createDate; }
    QCheckBox *PreliminaryBox() const { return m_preliminary; }
    int PageIndex() const;

    // Shows a message of the master (a test replaces it).
    std::function<void(const QString &text)> ShowInformation;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUserInterface();
    QWidget *buildParametersPage();
    void showState();
    void appendLog(const TProtocolMaster::LogLine &line);
    void next();
    void back();
    void finish();
    void cancel();
    void print();

    std::unique_ptr<TProtocolMaster> m_master;
    QStackedWidget *m_pages = nullptr;
    QComboBox *m_protocolFor = nullptr;
    QLabel *m_eduYear = nullptr;
    QLabel *m_semester = nullptr;
    QComboBox *m_speciality = nullptr;
    QComboBox *m_department = nullptr;
    QLabel *m_discipline = nullptr;
    QComboBox *m_rankingType = nullptr;
    QDateEdit *m_createDate = nullptr;
    QCheckBox *m_preliminary = nullptr;
    QSpinBox *m_moduleNum = nullptr;
    QLabel *m_ectsFromLabel = nullptr;
    QComboBox *m_ectsFrom = nullptr;
    QComboBox *m_baseProtocol = nullptr;
    QTableView *m_thresholds = nullptr;
    QTextEdit *m_logView = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_filling = false;
};

#pragma once

#include "protocolmaster.h"
#include "protocols.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QTableView;
class TWindowActions;

class TProtocolsModel;

// The list of protocols ("Список протоколов", modal, help context 7000): the filters on
// speciality, department and discipline over the grid, and the commands "Утверждение
// протокола", "Удаление протокола" (Ctrl+Del), "Печать протокола" and "Создание протокола"
// (a dependent one). Columns are titled from the field repository under "Protocols_".
class TfmProtocols : public QDialog
{
    Q_OBJECT
public:
    explicit TfmProtocols(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmProtocols() override;

    TProtocols &Protocols() { return *m_protocols; }
    TWindowActions &Actions() const { return *m_actions; }
    QTableView *Grid() const { return m_grid; }
    QComboBox *FilterBox(const QString &column) const;
    bool Locate(const QVariant &protocolId);

    // How the confirmation dialog and the master are run (tests replace them): true when they
    // changed something.
    std::function<bool(const QVariant &protocolId)> RunConfirm;
    std::function<bool(const TProtocolMasterArgs &args)> RunMaster;

private:
    void buildUserInterface();
    void showCurrent();
    void updateActions();
    void confirmProtocol();
    void deleteProtocol();
    void printProtocol();
    void createRelative();

    IVelmApplication *m_application;
    std::unique_ptr<TProtocols> m_protocols;
    TWindowActions *m_actions = nullptr;
    TProtocolsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QComboBox *m_speciality = nullptr;
    QComboBox *m_department = nullptr;
    QComboBox *m_discipline = nullptr;
};

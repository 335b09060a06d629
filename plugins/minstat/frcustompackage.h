#pragma once

#include "minstatpackage.h"

#include <QWidget>

class IVelmApplication;
class QTableView;

// A page of the packages window: one package with its view. Both kinds share the operations
// here; a view shows its package again in Rebuild and keeps its grid's column layout in the
// settings under its class's name.
class TfrCustomPackage : public QWidget
{
    Q_OBJECT

public:
    TfrCustomPackage(IVelmApplication *application,
                     TMinStatPackage package,
                     QWidget *parent = nullptr);

    TMinStatPackage &Package() { return m_package; }
    QString Caption() const;

    // Statistics or distribution page for a package.
    static TfrCustomPackage *
    Create(IVelmApplication *application, TMinStatPackage package, QWidget *parent = nullptr);

    void AddFromDatabase();
    void AddFromPackages();
    // False when the user cancelled or the save failed (the error is shown).
    bool Save();
    bool SaveAs();
    // Asks about unsaved changes: false keeps the page open.
    bool CanClose();

    virtual void Rebuild() = 0;
    virtual void SaveLayout();
    virtual void RestoreLayout();

signals:
    // The package's state (changed flag, workplaces) changed.
    void PackageChanged();

protected:
    virtual QTableView *Grid() const = 0;
    // Posts an edit open in the grid.
    void postEdit();
    void changed();

    IVelmApplication *m_application;
    TMinStatPackage m_package;
};

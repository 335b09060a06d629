#pragma once

#include <velmplugin/velmplugin.h>

#include <memory>

class TfmDossier;

// The plug-in object of the personal card. Execute runs "View" (the card for the register's
// current student or selection, brought to the front) and "Add" (a new student); any other
// action answers false. The card window is made on the first command and lives as long as the
// object.
class TDossierPlugin : public TVelmPlugin
{
public:
    TDossierPlugin();
    ~TDossierPlugin() override;

    // The card window; nullptr before the first command.
    TfmDossier *Window() const { return m_window.get(); }

protected:
    QVariant DoExecute(ILxParams *params) override;
    // Closes a visible card (which asks about unsaved changes); true when it is closed.
    bool DoBeforeApplClose() override;

private:
    TfmDossier &window();

    std::unique_ptr<TfmDossier> m_window;
};

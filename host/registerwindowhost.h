#pragma once

class QDomDocument;

// What the register window needs of the application: the user's settings document, the
// plug-ins' consent to close and the end of the run. The application object answers it.
class IRegisterWindowHost
{
public:
    virtual ~IRegisterWindowHost() = default;
    virtual QDomDocument &Settings() = 0;
    // False when a plug-in refuses, for example while one of its windows holds unsaved work.
    virtual bool PluginsAllowClose() = 0;
    virtual void Quit() = 0;
};

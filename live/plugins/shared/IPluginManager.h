// What the rest of the live client needs of the plug-in manager.
#pragma once

class IPluginManager {
public:
    virtual ~IPluginManager() = default;
    // Reads the installed plug-in list and hands each plug-in helper its
    // record. False when the list could not be read.
    virtual bool LoadPlugins() = 0;
};

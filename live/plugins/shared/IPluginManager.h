// The live client's entry point to the embedded tools, as the pages and
// containers see it.
#pragma once

#include "PluginCallBack.h"
#include "PluginHostInfo.h"

class PluginHeader;

class IPluginManager {
public:
    virtual ~IPluginManager() = default;
    // 0 for an unknown code, else the helper's Open.
    virtual int OpenPlugin(int code, const PluginHostInfo& hostInfo, PluginCallBack* callback) = 0;
    // 0 for an unknown code, else the helper's Close.
    virtual int ClosePlugin(int code) = 0;
    // Ends every helper's tool; 1 when there was any helper.
    virtual int CloseAllPlugins() = 0;
    // The helper of that code, or null.
    virtual PluginHeader* GetPlugin(int code) = 0;
};

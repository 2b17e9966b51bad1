#include "IInstallHelper.h"

#include "PluginInstallState.h"

bool IInstallHelper::OnInstallEvent(int state, const std::wstring& text) {
    bool goesOn = true;
    if (IsInstallEndState(state)) {
        m_running = 0;
        if (state == PLUGIN_INSTALL_SUCCEEDED) {
            OnInstallSuccess();
        }
        goesOn = false;
    }
    IPluginInstallCallBack* listener = m_listener.load();
    if (listener != nullptr) {
        listener->OnInstallState(this, state, text);
    }
    return goesOn;
}

// The command line of a process, as the application object may change it
// before the browser layer reads it.
#pragma once

#include <map>
#include <vector>

#include "cef_base.h"

class CefCommandLine : public CefBaseRefCounted {
public:
    static CefRefPtr<CefCommandLine> CreateCommandLine();
    // This process's command line, with what OnBeforeCommandLineProcessing
    // added to it once the browser layer has started.
    static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

    void InitFromArgv(int argc, const char* const* argv);
    void InitFromString(const CefString& commandLine);
    CefString GetProgram() const { return m_program; }
    void SetProgram(const CefString& program) { m_program = program; }
    bool HasSwitches() const { return !m_switches.empty(); }
    bool HasSwitch(const CefString& name) const;
    CefString GetSwitchValue(const CefString& name) const;
    void AppendSwitch(const CefString& name);
    void AppendSwitchWithValue(const CefString& name, const CefString& value);
    void AppendArgument(const CefString& argument);
    void GetArguments(std::vector<CefString>& arguments) const;
    // The switches in the order they were added (name without "--").
    std::vector<std::pair<std::string, std::string>> GetSwitchList() const { return m_order; }
    CefString GetCommandLineString() const;

private:
    static std::string _Name(const CefString& name);
    std::string m_program;
    std::vector<std::pair<std::string, std::string>> m_order;
    std::map<std::string, std::string> m_switches;
    std::vector<std::string> m_arguments;
    IMPLEMENT_REFCOUNTING(CefCommandLine);
};

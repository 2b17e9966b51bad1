// Text, values, process messages and command lines: the same in every process.
#include <fstream>
#include <iterator>

#include "KesWideText.h"
#include "cef_app.h"
#include "cef_command_line.h"
#include "cef_process_message.h"
#include "cef_values.h"

CefString::CefString(const std::wstring& wide) : m_utf8(KesWin32::WideToUtf8(wide)) {}

CefString::CefString(const wchar_t* wide)
    : m_utf8(wide ? KesWin32::WideToUtf8(std::wstring(wide)) : std::string()) {}

std::wstring CefString::ToWString() const {
    return KesWin32::Utf8ToWide(m_utf8);
}

// Lists.
CefRefPtr<CefListValue> CefListValue::Create() {
    return new CefListValue();
}

bool CefListValue::SetSize(size_t size) {
    m_items.resize(size);
    return true;
}

bool CefListValue::Clear() {
    m_items.clear();
    return true;
}

cef_value_type_t CefListValue::GetType(size_t index) const {
    return index < m_items.size() ? m_items[index].type : VTYPE_INVALID;
}

bool CefListValue::GetBool(size_t index) const {
    return index < m_items.size() && m_items[index].type == VTYPE_BOOL && m_items[index].b;
}

int CefListValue::GetInt(size_t index) const {
    return index < m_items.size() && m_items[index].type == VTYPE_INT ? m_items[index].i : 0;
}

double CefListValue::GetDouble(size_t index) const {
    if (index >= m_items.size())
        return 0;
    if (m_items[index].type == VTYPE_DOUBLE)
        return m_items[index].d;
    return m_items[index].type == VTYPE_INT ? m_items[index].i : 0;
}

CefString CefListValue::GetString(size_t index) const {
    return index < m_items.size() && m_items[index].type == VTYPE_STRING ? CefString(m_items[index].s)
                                                                         : CefString();
}

bool CefListValue::_Put(size_t index, Item item) {
    if (index >= m_items.size()) {
        m_items.resize(index + 1);
    }
    m_items[index] = std::move(item);
    return true;
}

bool CefListValue::SetNull(size_t index) {
    return _Put(index, Item());
}

bool CefListValue::SetBool(size_t index, bool value) {
    Item item;
    item.type = VTYPE_BOOL;
    item.b = value;
    return _Put(index, item);
}

bool CefListValue::SetInt(size_t index, int value) {
    Item item;
    item.type = VTYPE_INT;
    item.i = value;
    return _Put(index, item);
}

bool CefListValue::SetDouble(size_t index, double value) {
    Item item;
    item.type = VTYPE_DOUBLE;
    item.d = value;
    return _Put(index, item);
}

bool CefListValue::SetString(size_t index, const CefString& value) {
    Item item;
    item.type = VTYPE_STRING;
    item.s = value.ToString();
    return _Put(index, std::move(item));
}

CefRefPtr<CefListValue> CefListValue::Copy() const {
    CefRefPtr<CefListValue> copy = Create();
    copy->m_items = m_items;
    return copy;
}

// Process messages.
CefProcessMessage::CefProcessMessage(const CefString& name) : m_name(name), m_args(CefListValue::Create()) {}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
    return new CefProcessMessage(name);
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const {
    CefRefPtr<CefProcessMessage> copy = Create(m_name);
    copy->m_args = m_args->Copy();
    return copy;
}

// Command lines.
namespace {
CefRefPtr<CefCommandLine>& Global() {
    static CefRefPtr<CefCommandLine> global;
    return global;
}

std::vector<std::string> SelfArgs() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\0', pos);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    return args;
}
}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
    return new CefCommandLine();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
    CefRefPtr<CefCommandLine>& global = Global();
    if (global == nullptr) {
        global = CreateCommandLine();
        std::vector<std::string> args = SelfArgs();
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        global->InitFromArgv(static_cast<int>(argv.size()), argv.data());
    }
    return global;
}

std::string CefCommandLine::_Name(const CefString& name) {
    std::string n = name.ToString();
    size_t dashes = 0;
    while (dashes < n.size() && dashes < 2 && n[dashes] == '-')
        ++dashes;
    return n.substr(dashes);
}

void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
    m_program.clear();
    m_order.clear();
    m_switches.clear();
    m_arguments.clear();
    for (int k = 0; k < argc; ++k) {
        std::string a = argv[k] != nullptr ? argv[k] : "";
        if (k == 0) {
            m_program = a;
        } else if (a.compare(0, 2, "--") == 0 && a.size() > 2) {
            size_t eq = a.find('=');
            if (eq == std::string::npos) {
                AppendSwitch(a);
            } else {
                AppendSwitchWithValue(a.substr(0, eq), a.substr(eq + 1));
            }
        } else {
            m_arguments.push_back(a);
        }
    }
}

void CefCommandLine::InitFromString(const CefString& commandLine) {
    std::vector<std::string> parts;
    std::string line = commandLine.ToString(), cur;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    std::vector<const char*> argv;
    for (const std::string& p : parts)
        argv.push_back(p.c_str());
    InitFromArgv(static_cast<int>(argv.size()), argv.data());
}

bool CefCommandLine::HasSwitch(const CefString& name) const {
    return m_switches.count(_Name(name)) != 0;
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const {
    auto it = m_switches.find(_Name(name));
    return it != m_switches.end() ? CefString(it->second) : CefString();
}

void CefCommandLine::AppendSwitch(const CefString& name) {
    AppendSwitchWithValue(name, CefString());
}

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value) {
    std::string n = _Name(name);
    m_switches[n] = value.ToString();
    m_order.emplace_back(n, value.ToString());
}

void CefCommandLine::AppendArgument(const CefString& argument) {
    m_arguments.push_back(argument.ToString());
}

void CefCommandLine::GetArguments(std::vector<CefString>& arguments) const {
    arguments.assign(m_arguments.begin(), m_arguments.end());
}

CefString CefCommandLine::GetCommandLineString() const {
    std::string line = m_program;
    for (const auto& s : m_order) {
        line += " --" + s.first;
        if (!s.second.empty())
            line += "=" + s.second;
    }
    for (const std::string& a : m_arguments)
        line += " " + a;
    return line;
}

CefMainArgs::CefMainArgs(HINSTANCE) {
    argv = SelfArgs();
    if (!argv.empty())
        argv.erase(argv.begin());
}

CefMainArgs::CefMainArgs(int argc, char** args) {
    for (int k = 1; k < argc; ++k)
        argv.push_back(args[k] != nullptr ? args[k] : "");
}

#include "CefCommandLineAccess.h"

CefRefPtr<CefCommandLine> CefCommandLineAccess::ForArgs(const CefMainArgs& args) {
    std::vector<std::string> self = SelfArgs();
    std::vector<const char*> argv;
    argv.push_back(self.empty() ? "" : self[0].c_str());
    for (const std::string& a : args.argv)
        argv.push_back(a.c_str());
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
    Global() = line;
    return line;
}

#include "RegistryScript.h"

#include "Registry.h"
#include "WideString.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct ValueDef
{
    std::string name;
    char type = 's';
    std::string text;
};

struct KeyDef
{
    enum Flag { None, ForceRemove, NoRemove, Delete };
    Flag flag = None;
    std::string name;
    bool hasDefault = false;
    ValueDef defaultValue;
    std::vector<ValueDef> values;
    std::vector<KeyDef> children;
};

struct RootDef
{
    HKEY key;
    std::vector<KeyDef> keys;
};

struct Token
{
    std::string text;
    bool quoted = false;
};

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class Parser
{
public:
    explicit Parser(const std::string &text)
        : m_text(text)
    {}

    bool parse(std::vector<RootDef> *roots)
    {
        Token t;
        while (next(&t)) {
            RootDef root;
            if (t.quoted || !rootKey(t.text, &root.key) || !expect("{") || !parseKeys(&root.keys, false))
                return false;
            roots->push_back(std::move(root));
        }
        return m_ok;
    }

private:
    static bool rootKey(const std::string &name, HKEY *key)
    {
        const std::string u = upper(name);
        if (u == "HKCR" || u == "HKEY_CLASSES_ROOT")
            *key = HKEY_CLASSES_ROOT;
        else if (u == "HKCU" || u == "HKEY_CURRENT_USER")
            *key = HKEY_CURRENT_USER;
        else if (u == "HKLM" || u == "HKEY_LOCAL_MACHINE")
            *key = HKEY_LOCAL_MACHINE;
        else
            return false;
        return true;
    }

    bool next(Token *t)
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        if (m_pos >= m_text.size())
            return false;
        t->text.clear();
        t->quoted = false;
        const char c = m_text[m_pos];
        // A brace stands alone; "{7DAA...}" is a name.
        const bool alone = m_pos + 1 >= m_text.size() || std::isspace(static_cast<unsigned char>(m_text[m_pos + 1]));
        if (((c == '{' || c == '}') && alone) || c == '=') {
            t->text = std::string(1, c);
            ++m_pos;
            return true;
        }
        if (c == '\'') {
            t->quoted = true;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size()) {
                    m_ok = false;
                    return false;
                }
                if (m_text[m_pos] == '\'') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                        t->text += '\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    return true;
                }
                t->text += m_text[m_pos++];
            }
        }
        while (m_pos < m_text.size()) {
            const char d = m_text[m_pos];
            if (std::isspace(static_cast<unsigned char>(d)) || d == '=' || d == '\'')
                break;
            t->text += d;
            ++m_pos;
        }
        return true;
    }

    bool peekIs(const char *symbol)
    {
        const size_t saved = m_pos;
        Token t;
        const bool is = next(&t) && !t.quoted && t.text == symbol;
        m_pos = saved;
        return is;
    }

    bool expect(const char *symbol)
    {
        Token t;
        if (!next(&t) || t.quoted || t.text != symbol)
            return m_ok = false;
        return true;
    }

    bool parseValue(ValueDef *v)
    {
        Token type, text;
        if (!next(&type) || type.quoted || type.text.size() != 1 || !next(&text) || !text.quoted)
            return m_ok = false;
        v->type = char(std::tolower(static_cast<unsigned char>(type.text[0])));
        if (v->type != 's' && v->type != 'd' && v->type != 'b' && v->type != 'm')
            return m_ok = false;
        v->text = text.text;
        return true;
    }

    bool parseKeys(std::vector<KeyDef> *keys, bool allowValues)
    {
        Token t;
        for (;;) {
            if (!next(&t))
                return m_ok = false;
            if (!t.quoted && t.text == "}")
                return true;
            if (!t.quoted && (t.text == "{" || t.text == "="))
                return m_ok = false;
            if (allowValues && !t.quoted && upper(t.text) == "VAL") {
                ValueDef v;
                Token name;
                if (!next(&name) || !expect("=") || !parseValue(&v))
                    return m_ok = false;
                v.name = name.text;
                keys->front().values.push_back(v); // the holder of the enclosing key
                continue;
            }
            KeyDef key;
            if (!t.quoted) {
                const std::string u = upper(t.text);
                KeyDef::Flag flag = KeyDef::None;
                if (u == "FORCEREMOVE")
                    flag = KeyDef::ForceRemove;
                else if (u == "NOREMOVE")
                    flag = KeyDef::NoRemove;
                else if (u == "DELETE")
                    flag = KeyDef::Delete;
                if (flag != KeyDef::None) {
                    key.flag = flag;
                    if (!next(&t) || (!t.quoted && (t.text == "{" || t.text == "}" || t.text == "=")))
                        return m_ok = false;
                }
            }
            key.name = t.text;
            if (key.name.empty())
                return m_ok = false;
            if (peekIs("=")) {
                expect("=");
                key.hasDefault = true;
                if (!parseValue(&key.defaultValue))
                    return false;
            }
            if (peekIs("{")) {
                expect("{");
                // Values of this key collect in a holder that precedes its subkeys.
                std::vector<KeyDef> body(1);
                if (!parseKeys(&body, true))
                    return false;
                key.values = body.front().values;
                key.children.assign(body.begin() + 1, body.end());
            }
            keys->push_back(std::move(key));
        }
    }

    std::string m_text;
    size_t m_pos = 0;
    bool m_ok = true;
};

class Runner
{
public:
    explicit Runner(const std::map<std::string, std::string> &replacements)
        : m_replacements(replacements)
    {}

    HRESULT expand(const std::string &in, std::string *out) const
    {
        out->clear();
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] != '%') {
                *out += in[i];
                continue;
            }
            const size_t end = in.find('%', i + 1);
            if (end == std::string::npos)
                return DISP_E_EXCEPTION;
            const std::string name = in.substr(i + 1, end - i - 1);
            if (name.empty()) {
                *out += '%';
            } else {
                auto it = m_replacements.find(upper(name));
                if (it == m_replacements.end())
                    return DISP_E_EXCEPTION;
                *out += it->second;
            }
            i = end;
        }
        return S_OK;
    }

    HRESULT check(const KeyDef &def) const
    {
        std::string out;
        HRESULT hr = expand(def.name, &out);
        if (SUCCEEDED(hr) && def.hasDefault)
            hr = expand(def.defaultValue.text, &out);
        for (size_t i = 0; SUCCEEDED(hr) && i < def.values.size(); ++i) {
            hr = expand(def.values[i].name, &out);
            if (SUCCEEDED(hr))
                hr = expand(def.values[i].text, &out);
        }
        for (size_t i = 0; SUCCEEDED(hr) && i < def.children.size(); ++i)
            hr = check(def.children[i]);
        return hr;
    }

    HRESULT setValue(HKEY key, const std::string &name, const ValueDef &def) const
    {
        std::string text;
        HRESULT hr = expand(def.text, &text);
        if (FAILED(hr))
            return hr;
        std::vector<BYTE> bytes;
        DWORD type = REG_SZ;
        if (def.type == 's' || def.type == 'm') {
            std::u16string wide = utf8ToWide(text);
            if (def.type == 'm') {
                // Strings separated by "\0" in the script text.
                type = REG_MULTI_SZ;
                std::u16string multi;
                size_t pos = 0;
                while (pos <= wide.size()) {
                    const size_t sep = wide.find(u"\\0", pos);
                    multi += wide.substr(pos, sep == std::u16string::npos ? std::u16string::npos : sep - pos);
                    multi.push_back(0);
                    if (sep == std::u16string::npos)
                        break;
                    pos = sep + 2;
                }
                wide = multi;
            }
            wide.push_back(0);
            const auto *p = reinterpret_cast<const BYTE *>(wide.data());
            bytes.assign(p, p + wide.size() * sizeof(char16_t));
        } else if (def.type == 'd') {
            type = REG_DWORD;
            char *end = nullptr;
            const unsigned long v = std::strtoul(text.c_str(), &end, 0);
            if (text.empty() || *end)
                return E_INVALIDARG;
            const DWORD d = DWORD(v);
            const auto *p = reinterpret_cast<const BYTE *>(&d);
            bytes.assign(p, p + sizeof d);
        } else {
            type = REG_BINARY;
            if (text.size() % 2)
                return E_INVALIDARG;
            for (size_t i = 0; i < text.size(); i += 2) {
                char *end = nullptr;
                const std::string byte = text.substr(i, 2);
                const long v = std::strtol(byte.c_str(), &end, 16);
                if (*end)
                    return E_INVALIDARG;
                bytes.push_back(BYTE(v));
            }
        }
        const std::u16string wname = utf8ToWide(name);
        const LONG rc =
            RegSetValueExW(key, name.empty() ? nullptr : wname.c_str(), 0, type, bytes.data(), DWORD(bytes.size()));
        return HRESULT_FROM_WIN32(rc);
    }

    HRESULT registerKey(HKEY parent, const KeyDef &def) const
    {
        std::string name;
        HRESULT hr = expand(def.name, &name);
        if (FAILED(hr))
            return hr;
        const std::u16string wname = utf8ToWide(name);
        if (def.flag == KeyDef::Delete || def.flag == KeyDef::ForceRemove) {
            const LONG rc = RegDeleteTreeW(parent, wname.c_str());
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                return HRESULT_FROM_WIN32(rc);
            if (def.flag == KeyDef::Delete)
                return S_OK;
        }
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExW(parent, wname.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
        if (def.hasDefault)
            hr = setValue(key, std::string(), def.defaultValue);
        for (size_t i = 0; SUCCEEDED(hr) && i < def.values.size(); ++i) {
            std::string valueName;
            hr = expand(def.values[i].name, &valueName);
            if (SUCCEEDED(hr))
                hr = setValue(key, valueName, def.values[i]);
        }
        for (size_t i = 0; SUCCEEDED(hr) && i < def.children.size(); ++i)
            hr = registerKey(key, def.children[i]);
        RegCloseKey(key);
        return hr;
    }

    HRESULT unregisterKey(HKEY parent, const KeyDef &def) const
    {
        if (def.flag == KeyDef::Delete)
            return S_OK;
        std::string name;
        HRESULT hr = expand(def.name, &name);
        if (FAILED(hr))
            return hr;
        const std::u16string wname = utf8ToWide(name);
        if (def.flag == KeyDef::ForceRemove) {
            const LONG rc = RegDeleteTreeW(parent, wname.c_str());
            return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : HRESULT_FROM_WIN32(rc);
        }
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExW(parent, wname.c_str(), 0, KEY_ALL_ACCESS, &key);
        if (rc == ERROR_FILE_NOT_FOUND)
            return S_OK;
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
        for (size_t i = 0; SUCCEEDED(hr) && i < def.children.size(); ++i)
            hr = unregisterKey(key, def.children[i]);
        if (SUCCEEDED(hr) && def.flag != KeyDef::NoRemove) {
            DWORD subKeys = 0;
            rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
            if (rc != ERROR_SUCCESS) {
                hr = HRESULT_FROM_WIN32(rc);
            } else if (subKeys == 0) {
                rc = RegDeleteKeyW(parent, wname.c_str());
                if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                    hr = HRESULT_FROM_WIN32(rc);
            } else {
                // Someone else's subkeys keep the key; only what the script wrote goes.
                if (def.hasDefault)
                    RegDeleteValueW(key, nullptr);
                for (const ValueDef &v : def.values) {
                    std::string valueName;
                    if (SUCCEEDED(expand(v.name, &valueName))) {
                        const std::u16string w = utf8ToWide(valueName);
                        RegDeleteValueW(key, w.c_str());
                    }
                }
            }
        }
        RegCloseKey(key);
        return hr;
    }

private:
    const std::map<std::string, std::string> &m_replacements;
};

} // namespace

HRESULT RegistryScript::AddReplacement(LPCOLESTR key, LPCOLESTR item)
{
    if (!key || !item || !*key)
        return E_INVALIDARG;
    m_replacements[upper(wideToUtf8(key))] = wideToUtf8(item);
    return S_OK;
}

HRESULT RegistryScript::ClearReplacements()
{
    m_replacements.clear();
    return S_OK;
}

HRESULT RegistryScript::StringRegister(LPCOLESTR script)
{
    return run(script, true);
}

HRESULT RegistryScript::StringUnregister(LPCOLESTR script)
{
    return run(script, false);
}

HRESULT RegistryScript::run(LPCOLESTR script, bool doRegister)
{
    if (!script)
        return E_INVALIDARG;
    std::vector<RootDef> roots;
    Parser parser(wideToUtf8(script));
    if (!parser.parse(&roots))
        return E_INVALIDARG;
    Runner runner(m_replacements);
    // Every replacement is checked before anything is written.
    for (const RootDef &root : roots) {
        for (const KeyDef &key : root.keys) {
            const HRESULT hr = runner.check(key);
            if (FAILED(hr))
                return hr;
        }
    }
    for (const RootDef &root : roots) {
        for (const KeyDef &key : root.keys) {
            const HRESULT hr = doRegister ? runner.registerKey(root.key, key) : runner.unregisterKey(root.key, key);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

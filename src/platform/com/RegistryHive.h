#pragma once

#include "WinTypes.h"

#include <map>
#include <string>
#include <vector>

// One hive of the file-backed registry: keys (case-insensitive, case kept) with typed values,
// kept in one file. Every change runs under an exclusive flock on "<file>.lock" and is written to
// "<file>.tmp" and renamed over the file, so other processes see all of it or nothing.
class RegistryHive
{
public:
    enum Which { Machine, User };

    struct Value
    {
        std::string name; // empty: the default value
        DWORD type = 0;
        std::vector<uint8_t> data;
    };
    struct Key
    {
        std::string path; // "Software\Classes\CLSID", as first created
        std::vector<Value> values;
    };
    typedef std::map<std::string, Key> Keys; // by lower-case path

    explicit RegistryHive(Which which);

    // BRASKO_WINREG_DIR/{machine,user}.hive when set; else /var/lib/brasko/winreg/machine.hive and
    // $XDG_CONFIG_HOME (or ~/.config)/brasko/winreg/user.hive.
    std::string filePath() const;

    // Reads the hive under a shared lock; ERROR_BADDB for a damaged file.
    LONG read(Keys *keys) const;
    // Reads, lets change() edit, and writes back when it returns ERROR_SUCCESS with changed set.
    template<class F>
    LONG update(F change)
    {
        Transaction t;
        LONG rc = begin(&t);
        if (rc != ERROR_SUCCESS)
            return rc;
        bool changed = false;
        rc = change(t.keys, changed);
        if (rc == ERROR_SUCCESS && changed)
            rc = commit(t);
        end(t);
        return rc;
    }

    static std::string lower(const std::string &path);
    static bool exists(const Keys &keys, const std::string &path);
    // Creates the key and every key above it; true when something was created.
    static bool create(Keys &keys, const std::string &path);
    // The direct subkeys' names, in order.
    static std::vector<std::string> subkeys(const Keys &keys, const std::string &path);
    static void removeTree(Keys &keys, const std::string &path);

private:
    struct Transaction
    {
        int lockFd = -1;
        Keys keys;
    };
    LONG begin(Transaction *t);
    LONG commit(const Transaction &t);
    void end(Transaction &t);
    int lock(bool exclusive) const;
    LONG load(Keys *keys) const;

    Which m_which;
};

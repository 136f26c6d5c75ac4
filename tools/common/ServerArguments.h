#pragma once

#include <map>
#include <string>

// The command line of a local server: --host H (127.0.0.1), --port N (0 = any free), --root DIR,
// --log FILE, --exit-with PID, plus the extras a server asked for with addOption and addSecret.
class ServerArguments
{
public:
    explicit ServerArguments(std::string name);

    void addOption(const std::string &flag, std::string *target);
    // A secret never comes from the command line, which every local account can read: flag
    // itself is refused; "<flag>-file FILE" reads it from a regular file of this user that
    // nobody else may read or write (mode 0600), else the environment variable env gives it.
    // what names it in messages ("key secret").
    void addSecret(const std::string &flag, const std::string &env, const std::string &what, std::string *target);

    // Reads the line; false with the reason (and the usage) on stderr. A host outside the
    // loopback range is refused.
    bool parse(int argc, char **argv);
    // Fills the secrets from their files or the environment; false with the reason on stderr.
    bool readSecrets();

    const std::string &name() const { return m_name; }
    const std::string &host() const { return m_host; }
    int port() const { return m_port; }
    const std::string &root() const { return m_root; }
    const std::string &logFile() const { return m_logFile; }
    const std::string &exitWith() const { return m_exitWith; }

private:
    struct Secret
    {
        std::string env;
        std::string what;
        std::string file;
        std::string *target = nullptr;
    };
    bool readSecretFile(const Secret &secret) const;

    std::string m_name;
    std::string m_host = "127.0.0.1";
    int m_port = 0;
    std::string m_root;
    std::string m_logFile;
    std::string m_exitWith;
    std::map<std::string, std::string *> m_options;
    std::map<std::string, Secret> m_secrets;
};

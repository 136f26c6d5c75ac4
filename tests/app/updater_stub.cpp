// Stands in for the updater program: records how it was started beside itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    (void)argc;
    std::string self = argv[0];
    const std::string::size_type slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    char cwd[4096] = {0};
    if (!getcwd(cwd, sizeof(cwd) - 1))
        cwd[0] = '\0';
    const std::string out = dir + "/updater_ran.txt";
    const std::string tmp = out + ".part";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "argv0=%s\ncwd=%s\n", argv[0], cwd);
    std::fclose(f);
    return std::rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 1;
}

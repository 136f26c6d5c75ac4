// Test helper, run as another user: in <folder>, turns the name "Regmora" into a link to <target>,
// then into the file <own> of the folder (a second name of it), over and over, each change one
// atomic rename, until killed. Prints "swapping" once the first round is done.
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4 || chdir(argv[1]) != 0)
        return 2;
    const char *target = argv[2];
    const char *own = argv[3];
    for (bool told = false;; told = true) {
        unlink("Regmora.link");
        unlink("Regmora.own");
        if (symlink(target, "Regmora.link") != 0 || rename("Regmora.link", "Regmora") != 0)
            return 1;
        if (link(own, "Regmora.own") != 0 || rename("Regmora.own", "Regmora") != 0)
            return 1;
        if (!told) {
            std::puts("swapping");
            std::fflush(stdout);
        }
    }
}

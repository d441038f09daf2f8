// A program for the tests of starting programs: writes each argument it
// was given, one a line between brackets, on standard error.
#include <cstdio>

int main(int count, char** arguments)
{
    for (int k = 1; k < count; ++k) {
        std::fprintf(stderr, "[%s]\n", arguments[k]);
    }
    return 0;
}

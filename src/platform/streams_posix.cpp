#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void file_guard_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // open returns the lowest free number, which is `fd`.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            close(opened);
        }
    }
}

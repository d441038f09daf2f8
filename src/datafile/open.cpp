#include "datafile/datafile.h"

#include <cstring>

// The default name's trailing blank is no part of the file's name on disk;
// any other name is used as typed.
const char* disk_name(const char* name)
{
    return std::strcmp(name, DEFAULT_FILE_NAME) == 0 ? DEFAULT_DISK_NAME : name;
}

std::FILE* open_data_file_quietly(const char* path, bool create, data_file* file, file_failure* failure,
                                  bool reader)
{
    *file = data_file{};
    file->loaded.complete = 1;
    file->stream = file_open_data(path, create, &file->state, failure, reader);
    return file->stream;
}

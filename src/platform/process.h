// What a process of railblocks sets up before anything else.
#pragma once

// Makes sure standard input, output and error are open (a closed one gets
// the null device, so that no file the program opens later can become
// one), has a failed write to a closed pipe or a file-size limit show as an
// error rather than end the process, and, where the system translates line
// ends (Windows), has every byte of the console streams pass as it is when
// they are not a terminal.  Call it first.  This function can't fail.
void process_start();

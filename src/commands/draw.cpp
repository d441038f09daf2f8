#include "commands/draw.h"

#include <cstdio>
#include <memory>

#include "diagram/diagram.h"
#include "dialogue/prompt.h"
#include "drawing/labelled_drawing.h"
#include "picture/picture_svg.h"
#include "picture/picture_text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "services/common.h"

int draw_command(const char* name, const char* path, bool svg, bool fine, bool labels)
{
    command_file file{};
    if (!open_command_file(path, command_use::READS, false, &file)) {
        return 2;
    }
    char wanted[sizeof(block::name)];
    // Compared as the menu compares it, with the name as the name question keeps it.
    const block* found =
        take_word(name, wanted, sizeof wanted) == 0 ? nullptr : find_block(wanted, file.list);
    file_identity identity{};
    if (found == nullptr && file_identity_of(name, &identity)) {
        tell("no block named " + shown(name) + " in " + shown(path) + "; '" + shown(name) +
             "' is a file: the block's name comes first (railblocks draw NAME " + shown(name) + ")");
        close_command_file(&file);
        return 1;
    }
    if (found == nullptr) {
        tell("no block named " + shown(name) + " in " + shown(path));
        close_command_file(&file);
        return 1;
    }
    // A picture of its own: no screen and no terminal is drawn on.
    auto frame = std::make_unique<video_frame>();
    draw_diagram_into(frame.get(), found);
    // On a terminal, the cells follow its character set, as the Display choice's do.
    bool ascii = !svg && console_is_terminal() && !console_takes_utf8();
    std::string text = labels ? labelled_svg(draw_labelled(found))
                       : svg  ? picture_svg(frame.get(), found->name)
                              : picture_text(frame.get(), fine, ascii);
    close_command_file(&file);
    return write_output(text);
}

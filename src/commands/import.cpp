/*
 * Replaces the records of a data file with those of a CSV or JSON input. `import_command` reads
 * the whole input, has `import_records` check it and build a list from a local pool, and only then
 * opens the data file and saves that list to it. Input that is refused therefore never gets as far
 * as the data file. The pool must outlive the save, since the list lives in it.
 */
#include "commands/exchange.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "commands/common.h"
#include "commands/import_fields.h"
#include "datafile/datafile.h"

// Gives every record of the list that starts at `first` back to `pool`.
static void give_back(block_pool* pool, block* first)
{
    // `next` is read before the release, because a block given back may no longer be read.
    while (first != nullptr) {
        block* next = first->next;
        release_block(pool, first);
        first = next;
    }
}

bool import_records(const std::string& text, bool json, const char* input, block_pool* pool, block** first)
{
    *first = nullptr;
    // Rows are parsed into plain values first, so a refused input takes no block from the pool.
    std::vector<block> records;
    bool sound = json ? import_json(text, input, &records) : import_csv(text, input, &records);
    if (!sound) {
        return false;
    }
    block_chain list{nullptr, nullptr};
    for (const block& r : records) {
        block* record = new_block(pool);
        if (record == nullptr) {
            // Hands back the blocks chained so far; `*first` stays null.
            give_back(pool, list.first);
            return false;
        }
        *record = r;
        chain_append(&list, record, record);
    }
    *first = list.first;
    return true;
}

static bool read_input(const char* input, std::string* text)
{
    if (std::strcmp(input, "-") == 0) {
        std::ostringstream contents;
        contents << std::cin.rdbuf();
        *text = contents.str();
        return !std::cin.bad();
    }
    // Binary mode keeps line ends and every other byte as they are on platforms that translate
    // text files.
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        tell(shown(input) + " cannot be read: " + std::strerror(errno));
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int import_command(const char* input, const char* path, const std::string& format)
{
    std::string text;
    if (!read_input(input, &text)) {
        return 2;
    }
    block_pool pool{};
    block* records = nullptr;
    const char* input_name = std::strcmp(input, "-") == 0 ? "standard input" : input;
    if (!import_records(text, format == "json", input_name, &pool, &records)) {
        free_pool(&pool);
        tell(shown(path) + " is left as it was");
        return 1;
    }
    command_file file{};
    if (!open_command_file(path, true, true, &file)) {
        free_pool(&pool);
        return 2;
    }
    save_outcome outcome{};
    // Saves the imported list rather than `file.list`, which is how the old records come to be
    // replaced.
    int saved = save_blocks_quietly(path, &file.file, records, &outcome);
    free_pool(&pool);
    close_command_file(&file);
    // Zero is failure here: `outcome` then holds either a refusal or the action that failed and
    // its reason.
    if (saved == 0) {
        tell(outcome.refusal != nullptr ? shown(path) + " " + outcome.refusal + ", so it is left unchanged"
                                        : shown(path) + " " + outcome.failure.action + ": " +
                                              outcome.failure.reason + "; it is left as it was");
        return 2;
    }
    if (outcome.backup_kept) {
        tell("the old contents of " + shown(path) + " are kept as " + shown(outcome.backup));
    }
    return 0;
}

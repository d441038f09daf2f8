#include "blocks/block.h"

#include <cstdio>
#include <cstring>
#include <new>

block* new_block()
{
    block* record = new (std::nothrow) block();
    if (record == nullptr) {
        std::fputs("\n\aError: out of memory.\n", stdout);
    }
    return record;
}

block* append_block(block* record, block* first)
{
    record->next = nullptr;
    if (first == nullptr) {
        record->prev = nullptr;
        return record;
    }
    block* last = first;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = record;
    record->prev = last;
    return first;
}

block* find_block(const char* name, block* from)
{
    for (block* record = from; record != nullptr; record = record->next) {
        if (std::strcmp(record->name, name) == 0) {
            return record;
        }
    }
    return nullptr;
}

void free_blocks(block* first)
{
    while (first != nullptr) {
        block* next = first->next;
        delete first;
        first = next;
    }
}

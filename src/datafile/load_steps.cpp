// The steps of a load that the sequential and the parallel reader both
// take: a usual line's record told and added to the list.
#include "datafile/loading.h"

void tell_usual(loading* load, long line, const block* record)
{
    if (load->observer == nullptr) {
        return;
    }
    line_report clean{};
    clean.fields = FIELD_COUNT;
    load->observer(load->context, line, &clean, record);
}

bool add_usual(loading* load, const block* scanned)
{
    block* record = new_block(load->pool);
    if (record == nullptr) {
        load->found.complete = 0;
        return false;
    }
    *record = *scanned;
    tell_usual(load, load->lines.number, record);
    chain_append(&load->list, record, record);
    return true;
}

// The project listing of a store already loaded, for the conversion's check
// of a selection.
#pragma once

#include "kvconv/SourceOverview.h"
#include "model/Store.h"

#include <cstdint>
#include <string>

namespace kvconv {

// The overview of what the store holds (its result and counts left as they
// are: the caller knows how the store was read).
SourceOverview overviewOfStore(const Store& store);

// What chooseProjects needs to check the options' selection against the
// store, without a pass over the entries unless a number past the project
// list is selected: the listed projects with their captions (no counts), the
// generated ones that a caption names, and the selected numbers past the list
// that entries use.
SourceOverview selectionOverviewOfStore(const Store& store, const DocumentOptions& options);

// A project as file names give it: its caption (UTF-8), "ohne Projekt" for
// project 0, "Projekt N" for a number no project has or a caption that is empty.
std::string projectNameOf(const Store& store, std::int32_t number);

} // namespace kvconv

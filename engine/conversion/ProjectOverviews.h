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

// A project as file names give it: its caption (UTF-8), "ohne Projekt" for
// project 0, "Projekt N" for a number no project has or a caption that is empty.
std::string projectNameOf(const Store& store, std::int32_t number);

} // namespace kvconv

// Allocation failures on demand, for the tests of the engine as it ships: a
// test program that links FailingAllocator.cpp has its global operator new
// and delete replaced, and a test arms them around the call under test so
// that the n-th allocation from then on, on any thread, throws
// std::bad_alloc (a nothrow new returns null), once.
#pragma once

#include <cstdint>

namespace kvconv::testsupport {

// The allocation after `skip` further ones fails; a negative value disarms.
void failOperatorNewAfter(std::int64_t skip);
// Allocations since the count was last cleared.
std::int64_t operatorNewCalls();
void clearOperatorNewCalls();
// Whether the armed failure has happened since it was armed.
bool operatorNewFailed();

} // namespace kvconv::testsupport

// Every place where the engine asks for memory that depends on the input
// passes through AllocationPoint(), so that tests can make any one of them fail
// on purpose and check that the conversion then ends the way it should.
#pragma once

#include <cstdint>

namespace kvconv {

// Throws std::bad_alloc when the failure countdown set below reaches this point.
void allocationPoint();

// Makes the allocation point reached after Skip further ones fail (once);
// a negative value switches the injection off.
void failAllocationAfter(std::int64_t skip);
// Number of allocation points passed since the counter was last cleared.
std::int64_t allocationPointsPassed();
void clearAllocationPointCounter();

// Memory the engine may still plan to use, in bytes; used to refuse work that
// cannot fit before the system starts killing processes.
std::uint64_t availableMemoryBytes();
// False when Bytes more would not fit in the memory still available; blocks
// below a MiB are not worth a look at the figures and always fit.
bool fitsInAvailableMemory(std::uint64_t bytes);
// Tests pin the figure; 0 restores the measurement.
void overrideAvailableMemoryBytes(std::uint64_t bytes);

} // namespace kvconv

// Every place where the engine asks for memory that depends on the input
// passes through allocationPoint(), so that tests can make any one of them
// fail on purpose and check that the conversion then ends the way it should.
// Only the engine built for tests (KVCONV_TESTING) counts them;
// in the programs the points compile to nothing.
#pragma once

#include <cstdint>

namespace kvconv {

#if defined(KVCONV_TESTING)
// Throws std::bad_alloc when the countdown set below reaches this point.
void allocationPoint();
// Makes the allocation point reached after `skip` further ones fail (once);
// a negative value switches the injection off.
void failAllocationAfter(std::int64_t skip);
// Number of allocation points passed since the counter was last cleared.
std::int64_t allocationPointsPassed();
void clearAllocationPointCounter();
#else
inline void allocationPoint() {}
#endif

} // namespace kvconv

#pragma once
// Handing memory that the allocator keeps free back to the system.
namespace nuvra::platform {

// Returns to the system the free pages that the allocator holds in every thread's arena. A large
// piece of passing work (the save of a long queue parses the old file and writes the new one, on a
// thread of its own) leaves megabytes free inside its arena: the allocator keeps them resident
// for the rest of the run, since only free memory at an arena's very end goes back by itself.
// Costs a walk over the free blocks; meant for after such work, not for a hot path.
void release_free_memory();

}  // namespace nuvra::platform

#pragma once

// Keeps memory that the program frees for its own reuse instead of handing it
// back to the system at once. Opening a large outline allocates tens of
// thousands of small texts; on virtual machines, where every fresh page costs
// a slow fault, returning and re-fetching that memory at each open took
// several times longer than the work itself. Call once at start.
void tuneMemoryAllocator();

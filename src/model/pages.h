#pragma once

#include <cstddef>

// Maps the memory pages of [start, start + length) writable without touching their content,
// so that a thread filling a large fresh buffer does not stop at every page. Safe to run
// beside a thread that is already writing there; does nothing where the system cannot.
void populatePages(void* start, std::size_t length);

#pragma once

#include <cstddef>

// From this size on (in bytes), the reader and the writer map the pages of a fresh output
// buffer on a second thread while they fill it: a large diary otherwise spends a fifth of its
// parse time, and its writing a page fault every 4 KiB, on the mapping.
inline constexpr std::ptrdiff_t populateFrom = 4 << 20;

// Maps the memory pages of [start, start + length) writable without touching their content,
// so that a thread filling a large fresh buffer does not stop at every page. Safe to run
// beside a thread that is already writing there; does nothing where the system cannot.
void populatePages(void* start, std::size_t length);

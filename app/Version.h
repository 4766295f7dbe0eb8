#pragma once
// The program's version: one place for the caption and the resource script,
// which the resource compiler's preprocessor reads too (so macros only).
#define BATHYRA_VERSION_TEXT "2.01"
#define BATHYRA_VERSION_BINARY 2, 1, 0, 0

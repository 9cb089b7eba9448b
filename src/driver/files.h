// The input and output files: settling their names, opening both, the prompt for an existing
// output file, and parking the standard output on NUL for the run.
#pragma once

#include "host/machine/port.h"

namespace rozu {

// 1 when `name` can be opened for reading, else 0.
int file_exists(const char* name);

// Writes the directory and base name of `path` followed by `extension` into dest; returns dest.
// The extension of a path is its last component's last '.' and what follows it. dest holds
// strlen(path) + strlen(extension) + 1 bytes; it may be path itself.
char* derive_output_name(char* dest, const char* path, const char* extension);

// Start-up step 5: refuses wildcards, makes both names absolute, derives the output name when
// -o= gave none, applies the same-name rule and opens the input file. Both buffers hold
// NAME_BUFFER_SIZE bytes. Ends the program on every failure; returns the input stream.
host::StreamId settle_names_and_open_input(char* input_name, char* output_name);

// Opens the output file, asking first when it exists (O, A, E, ESC). Does not return when the
// user refuses or the open fails.
host::StreamId open_output(const char* output_name);

// Sends the standard output to NUL for the run and ignores Ctrl-C; 0, or -1 when it stays.
int park_stdout(int* stdout_handle, int* saved_stdout);
// Gives the standard output its destination back.
void restore_stdout(int* stdout_handle, int* saved_stdout);

}  // namespace rozu

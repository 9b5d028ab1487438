// Lines of standard input, each read whole however long it is: no tail of a long line is ever
// taken for a line of its own.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/settings.h"
#include "driver/options.h"

// A line longer than this many characters is refused whole: read to its end and dropped.
constexpr size_t MAX_LINE_LENGTH = 1048576;

// Results of read_whole_line and read_protocol_line.
constexpr int LINE_END = 0;     // end of input (or a read error) before any character
constexpr int LINE_READ = 1;    // line.text holds the line without its line feed
constexpr int LINE_REFUSED = 2; // longer than MAX_LINE_LENGTH: line.text is empty

// Makes line hold at least bytes; the text it holds stays.
void reserve_line(LineBuffer& line, size_t bytes);
// Copies text into line, growing it as needed.
void copy_line(LineBuffer& line, const char* text);
// Frees the buffer; line is then empty again.
void release_line(LineBuffer& line);

// Reads one line from in into line, which grows to hold it (it starts at LINE_BUFFER_SIZE
// bytes, so an ordinary line allocates nothing once the first has been read). The length of a
// refused line goes to length when it is given.
int read_whole_line(FILE* in, LineBuffer& line, size_t* length = nullptr);
// read_whole_line from standard input; a refused line is reported in the dialect's way.
int read_protocol_line(LineBuffer& line);

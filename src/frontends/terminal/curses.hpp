// The wide-character curses interface, without the macros that curses
// otherwise defines over stdscr (clear, move, border ...), which would clash
// with ordinary names such as Screen::clear and Screen::border.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS 1
#endif
#include <curses.h>
